#pragma once
// The command words of the page commands ("IMTO://alice/"). Each is also a URL scheme: the desktop
// entry registers the program for them, and the embedded browser hands such links to the program.

#include <QString>
#include <QStringList>

inline QStringList WebCommandWords() {
    return {QStringLiteral("IMTO"),         QStringLiteral("SENDIMTO"),
            QStringLiteral("SVMTO"),        QStringLiteral("ADDCONTACT"),
            QStringLiteral("CREATECHAT"),   QStringLiteral("CREATECONFCALL"),
            QStringLiteral("SKYPEPROFILE"), QStringLiteral("OPENFILETRANSFER")};
}

inline bool IsWebCommandScheme(const QString &scheme) {
    return WebCommandWords().contains(scheme, Qt::CaseInsensitive);
}
