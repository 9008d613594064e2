// The handlers of SkypeControl1's contact events: the friends search result and the user properties.
// Each writes its trace line and hands over to the contact book.

#include "shell/Mainfrm.h"

namespace {
QString Text(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}
} // namespace

void TMainForm::SkypeControl1SearchResult(TSkypeSearchType searchType, const QList<QByteArray> &list) {
    Guarded(log, [&] {
        QStringList lines;
        for (const QByteArray &item : list)
            lines.append(Text(item));
        log.WriteLog(QStringLiteral("SkypeControl1SearchResult:  SearchType: ") +
                     Text(SkypeWordOf(searchType)) + QStringLiteral("  Results: ") +
                     lines.join(QStringLiteral("\r\n")));
        Contacts.SearchResult(searchType, list);
    });
}

void TMainForm::SkypeControl1UserInfo(const QByteArray &username, TSkypeUserProperty property,
                                      const QByteArray &data) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1UserInfo:  Username: ") + Text(username) +
                     QStringLiteral("  UserProperty: ") + Text(SkypeWordOf(property)) +
                     QStringLiteral("   data: ") + Text(data));
        Contacts.UserInfo(username, property, data);
    });
}
