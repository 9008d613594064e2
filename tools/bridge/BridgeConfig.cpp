/*
 * Turns the config file and the environment into a TBridgeConfig or one error message. Read parses
 * the file with ReadFile, lays the jid and password variables over its values, then ApplyValues
 * checks the XMPP keys, then the SIP keys, then allow, stopping at the first error. PathFor picks
 * the file beforehand. Read takes that path together with whether it was named, and this decides
 * whether a missing file is an error.
 */
#include "BridgeConfig.h"

#include "SipNames.h"
#include "XmppNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The only keys a line may set. Any other key fails the whole file with the line's number, so a
// misspelt key is reported rather than ignored.
const QStringList Keys = {"jid",         "password",      "host",           "port",      "tls",
                          "allow",       "sip_address",   "sip_password",   "sip_proxy", "sip_transport",
                          "sip_gateway", "sip_play_file", "sip_record_file"};

struct TFileValues {
    QHash<QString, QString> Values;
    QString Error;
};

// Stops at the first bad line and returns no values with the error. A key given twice keeps its
// last value.
TFileValues ReadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    TFileValues read;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        // Only a line that starts with "#" after trimming is a comment; a "#" later in a line
        // stays part of the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        // A line without "=" fails here, and so does a line with an empty key such as "=x".
        if (equals < 0 || !Keys.contains(key))
            return {{},
                    QStringLiteral("%1, line %2: expected one of %3, then \"=\" and the value")
                        .arg(path)
                        .arg(number)
                        .arg(Keys.join(QStringLiteral(", ")))};
        // The value is everything after the first "=": "password=a=b" stores "a=b" under password.
        read.Values.insert(key, line.mid(equals + 1).trimmed());
    }
    // Checked only when the file itself holds a password, and only after parsing. Group or other
    // read permission, as with mode 640, refuses the file. Passwords from the environment are
    // merged later and do not count here.
    if ((read.Values.contains(QStringLiteral("password")) ||
         read.Values.contains(QStringLiteral("sip_password"))) &&
        (QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return {{},
                QStringLiteral("%1 holds a password and other users can read it; "
                               "make it private with: chmod 600 %1")
                    .arg(path)};
    return read;
}

// An empty sip_address means no calls and no error, and the other sip_ keys are then ignored.
QString ApplySipValues(const QHash<QString, QString> &values, TSipAccount &sip) {
    sip.Address = values.value(QStringLiteral("sip_address"));
    if (sip.Address.isEmpty()) return {};
    if (!sip.Address.startsWith(QLatin1String("sip"))) sip.Address.prepend(QStringLiteral("sip:"));
    if (SipNames::DomainOf(sip.Address).isEmpty())
        return QStringLiteral("sip_address %1 is not a SIP address like sip:alice@example.org")
            .arg(sip.Address);
    sip.Password = values.value(QStringLiteral("sip_password"));
    if (sip.Password.isEmpty()) return QStringLiteral("no sip_password for %1").arg(sip.Address);
    sip.Proxy = values.value(QStringLiteral("sip_proxy"));
    sip.Gateway = values.value(QStringLiteral("sip_gateway"));
    sip.PlayFile = values.value(QStringLiteral("sip_play_file"));
    sip.RecordFile = values.value(QStringLiteral("sip_record_file"));
    // Lowercased, so "TLS" passes as "tls"; when absent it is udp.
    sip.Transport = values.value(QStringLiteral("sip_transport"), QStringLiteral("udp")).toLower();
    if (!QStringList{"udp", "tcp", "tls"}.contains(sip.Transport))
        return QStringLiteral("sip_transport %1 is not one of udp, tcp, tls").arg(sip.Transport);
    return {};
}

QString ApplyXmppValues(const QHash<QString, QString> &values, TXmppAccount &account) {
    account.Jid = values.value(QStringLiteral("jid")).toLower();
    account.Password = values.value(QStringLiteral("password"));
    account.Host = values.value(QStringLiteral("host"));
    // Read merges the environment before this, so a password from ORVI_XMPP_PASSWORD with no jid
    // anywhere is refused too.
    if (account.Jid.isEmpty()) {
        // Without a jid there is no chat; a detail of an XMPP account left over means one was meant.
        for (const char *key : {"password", "host", "port", "tls"})
            if (values.contains(QLatin1String(key)))
                return QStringLiteral("%1 is given but no jid: the XMPP address to log in with, like "
                                      "alice@example.org")
                    .arg(QLatin1String(key));
        return {};
    }
    const QString domain = XmppNames::DomainOf(account.Jid);
    if (!account.Jid.contains(QLatin1Char('@')) || XmppNames::NameOf(account.Jid, domain).isEmpty())
        return QStringLiteral("jid %1 is not a bare XMPP address like alice@example.org").arg(account.Jid);
    if (account.Password.isEmpty()) return QStringLiteral("no password for %1").arg(account.Jid);
    // Without a port key Account.Port keeps its default; "0", "65536" and "abc" are refused.
    if (values.contains(QStringLiteral("port"))) {
        bool ok = false;
        const uint port = values.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return QStringLiteral("port %1 is not a port number (1 to 65535)")
                .arg(values.value(QStringLiteral("port")));
        account.Port = quint16(port);
    }
    // The mode names are matched case-sensitively, so "Required" is refused, while a missing tls
    // means required.
    const QString tls = values.value(QStringLiteral("tls"), QStringLiteral("required"));
    static const QHash<QString, TXmppTls> modes = {
        {"required", TXmppTls::Required}, {"optional", TXmppTls::Optional}, {"off", TXmppTls::Off}};
    if (!modes.contains(tls)) return QStringLiteral("tls %1 is not one of required, optional, off").arg(tls);
    account.Tls = modes.value(tls);
    return {};
}

QString ApplyValues(const QHash<QString, QString> &values, TBridgeConfig &config) {
    if (const QString error = ApplyXmppValues(values, config.Account); !error.isEmpty()) return error;
    if (const QString error = ApplySipValues(values, config.Sip); !error.isEmpty()) return error;
    if (config.Account.Jid.isEmpty() && config.Sip.Address.isEmpty())
        return QStringLiteral("no account: give jid (chat and presence over XMPP), sip_address (calls "
                              "over SIP) or both");
    // Allowed is rebuilt from scratch: names are split on commas, trimmed, and empty ones dropped,
    // so "Orvi, ,Other" gives Orvi and Other. A bare "allow=" yields an empty value rather than
    // the default and is refused below.
    config.Allowed.clear();
    for (const QString &name :
         values.value(QStringLiteral("allow"), QStringLiteral("Orvi")).split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty()) config.Allowed.append(name.trimmed());
    if (config.Allowed.isEmpty()) return QStringLiteral("allow names no application");
    return {};
}
} // namespace

namespace BridgeConfig {

const std::array<const char *, 2> ConfigVariables = {"ORVI_BRIDGE_CONFIG", "ORVI_XMPP_CONFIG"};

QString PathFor(const QString &commandLinePath, const QProcessEnvironment &environment) {
    if (!commandLinePath.isEmpty()) return commandLinePath;
    // A variable that is set but empty counts as unset, and the search goes on.
    for (const char *variable : ConfigVariables)
        if (const QString path = environment.value(QLatin1String(variable)); !path.isEmpty()) return path;
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    const QString path = base + QStringLiteral("/orvi-bridge/bridge.conf");
    // A config written for the program's former name still serves until one is written for this name.
    const QString former = base + QStringLiteral("/orvi-xmppbridge/bridge.conf");
    // The former path is chosen only when the new one is absent and the former exists. With
    // neither present, the new path is returned, so errors name it.
    return !QFileInfo::exists(path) && QFileInfo::exists(former) ? former : path;
}

TBridgeConfigResult Read(const QString &path, bool named, const QProcessEnvironment &environment) {
    TFileValues file;
    // An unnamed file that does not exist leaves the values empty, so the environment alone can
    // supply an account.
    if (named || QFileInfo::exists(path)) file = ReadFile(path);
    if (!file.Error.isEmpty()) return {{}, file.Error};
    // Each of these variables, when present, replaces the file's value, even when it is set to an
    // empty string.
    for (const auto &[key, variable] :
         {std::pair{"jid", "ORVI_XMPP_JID"}, std::pair{"password", "ORVI_XMPP_PASSWORD"},
          std::pair{"sip_password", "ORVI_SIP_PASSWORD"}})
        if (environment.contains(QLatin1String(variable)))
            file.Values.insert(QLatin1String(key), environment.value(QLatin1String(variable)));
    TBridgeConfigResult result;
    result.Error = ApplyValues(file.Values, result.Config);
    // Only an unnamed, missing file gets the path appended, telling the user where a file was
    // looked for.
    if (!result.Error.isEmpty() && !named && !QFileInfo::exists(path))
        result.Error = QStringLiteral("%1 (no config file at %2)").arg(result.Error, path);
    return result;
}

} // namespace BridgeConfig
