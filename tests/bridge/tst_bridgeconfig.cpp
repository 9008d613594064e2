// The bridge's config file and its environment overrides.

#include "BridgeConfig.h"

#include <QtTest>

// Registers the enum with Qt's meta-type system so that a value of it can be held in a QVariant.
Q_DECLARE_METATYPE(TXmppTls)

class TestBridgeConfig : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the whole test object, removed with it; every Write reuses the
    // same file name in it, so each call replaces the file the previous call left.
    QTemporaryDir Dir;

    // Writes the text as bridge.conf in Dir and returns its path, or an empty path when the file
    // cannot be opened or not every byte is written. The default mode is owner read and write
    // only, the mode the reader accepts for a file that holds a password.
    QString Write(const QByteArray &text,
                  QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
        const QString path = Dir.filePath(QStringLiteral("bridge.conf"));
        QFile file(path);
        // A short write counts as a failure as well, so a half-written file is never handed to the
        // reader.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return {};
        file.close();
        // The mode is applied after the content is written and closed; readableByOthers passes a
        // wider mode here to get a file the reader must refuse.
        file.setPermissions(permissions);
        return path;
    }

    // Reads the text as the config file, with the environment's "NAME=value" pairs.
    TBridgeConfigResult ReadWith(const QByteArray &text, const QStringList &environment) {
        // A fresh, empty environment rather than the process's own, so that variables such as
        // ORVI_XMPP_PASSWORD in the shell running the tests cannot change a result.
        QProcessEnvironment env;
        // The name is the text before the first '=' and the value is everything after it, so
        // "A=b=c" gives name A and value "b=c".
        for (const QString &pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        // With true, an absent file is reported as unreadable, as missingFile shows; every row
        // here writes a file, so that case does not arise.
        return BridgeConfig::Read(Write(text), true, env);
    }

private Q_SLOTS:
    void read_data() {
        // Each row gives the config text, the environment, a fragment the error must contain, and
        // the jid and password expected when there is no error.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QString>("error");           // a part of it; empty for none
        QTest::addColumn<QString>("jid");
        QTest::addColumn<QString>("password");

        // Holds six lines: a comment, a jid in mixed case, a password containing '=' with a
        // trailing blank, an empty line, a host and a port. Rows below append a seventh line to
        // it.
        const QByteArray full =
            "# mine\njid = Alice@Example.org\npassword=s3cret=x \n\nhost=127.0.0.1\nport=5222\n";
        // The jid comes back lower-cased, and the password keeps everything after the first '=' on
        // its line but loses the trailing blank: "s3cret=x " gives "s3cret=x".
        QTest::newRow("complete") << full << QStringList() << ""
                                  << "alice@example.org"
                                  << "s3cret=x";
        // Both environment variables take precedence over the values in the file.
        QTest::newRow("environment wins")
            << full << QStringList{"ORVI_XMPP_JID=bob@example.org", "ORVI_XMPP_PASSWORD=pw"} << ""
            << "bob@example.org"
            << "pw";
        // A password given only in the environment is enough to complete the account.
        QTest::newRow("password from the environment only")
            << QByteArray("jid=alice@example.org\n") << QStringList{"ORVI_XMPP_PASSWORD=pw"} << ""
            << "alice@example.org"
            << "pw";
        QTest::newRow("no jid") << QByteArray("password=pw\n") << QStringList() << "no jid"
                                << ""
                                << "";
        QTest::newRow("no password") << QByteArray("jid=alice@example.org\n") << QStringList()
                                     << "no password"
                                     << ""
                                     << "";
        // Only a bare address is accepted: a resource after '/' or a missing "@server" is refused.
        QTest::newRow("jid with a resource") << QByteArray("jid=alice@example.org/home\npassword=pw\n")
                                             << QStringList() << "not a bare XMPP address"
                                             << ""
                                             << "";
        QTest::newRow("jid without a server")
            << QByteArray("jid=alice\npassword=pw\n") << QStringList() << "not a bare XMPP address"
            << ""
            << "";
        // The appended port line comes after the valid port=5222, so it is checked as well, and
        // the error quotes the bad value.
        QTest::newRow("port not a number") << full + "port=52x2\n"
                                           << QStringList() << "port 52x2"
                                           << ""
                                           << "";
        QTest::newRow("port out of range") << full + "port=70000\n"
                                           << QStringList() << "port 70000"
                                           << ""
                                           << "";
        // Zero written in the file is refused, although values shows that an omitted port reads as
        // zero.
        QTest::newRow("port zero") << full + "port=0\n"
                                   << QStringList() << "port 0"
                                   << ""
                                   << "";
        QTest::newRow("unknown tls") << full + "tls=maybe\n"
                                     << QStringList() << "tls maybe"
                                     << ""
                                     << "";
        QTest::newRow("misspelt key") << full + "pasword=x\n"
                                      << QStringList() << "line 7"
                                      << ""
                                      << "";
        QTest::newRow("line without a value") << full + "allow\n"
                                              << QStringList() << "line 7"
                                              << ""
                                              << "";
        // After splitting on commas and dropping blank entries nothing is left, and an empty allow
        // list is refused.
        QTest::newRow("empty allow list") << full + "allow= , \n"
                                          << QStringList() << "allow names no"
                                          << ""
                                          << "";
    }
    void read() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, environment);
        QFETCH(QString, error);
        QFETCH(QString, jid);
        QFETCH(QString, password);
        const TBridgeConfigResult result = ReadWith(text, environment);
        // On an error row only the fragment is checked; the config is not inspected. QVERIFY2
        // prints the actual error when the fragment is missing.
        if (!error.isEmpty()) {
            QVERIFY2(result.Error.contains(error), qPrintable(result.Error));
            return;
        }
        QCOMPARE(result.Error, QString());
        QCOMPARE(result.Config.Account.Jid, jid);
        QCOMPARE(result.Config.Account.Password, password);
    }

    void values() {
        // One file that sets every XMPP key, with an allow list that has blanks around its entries
        // and a trailing comma.
        const TBridgeConfigResult result = BridgeConfig::Read(
            Write(
                "jid=a@b.org\npassword=pw\nhost=xmpp.b.org\nport=5223\ntls=off\nallow=Orvi, Test Client ,\n"),
            true, {});
        QCOMPARE(result.Error, QString());
        QCOMPARE(result.Config.Account.Host, "xmpp.b.org");
        QCOMPARE(result.Config.Account.Port, quint16(5223));
        QCOMPARE(result.Config.Account.Tls, TXmppTls::Off);
        // Entries are trimmed and the empty one after the last comma is dropped: "Orvi, Test
        // Client ," gives two names.
        QCOMPARE(result.Config.Allowed, (QStringList{"Orvi", "Test Client"}));

        // The defaults when only jid and password are given: port 0 for none given, TLS required,
        // an allow list of "Orvi" alone, and no SIP account.
        const TBridgeConfigResult defaults =
            BridgeConfig::Read(Write("jid=a@b.org\npassword=pw\n"), true, {});
        QCOMPARE(defaults.Config.Account.Port, quint16(0));
        QCOMPARE(defaults.Config.Account.Tls, TXmppTls::Required);
        QCOMPARE(defaults.Config.Allowed, QStringList{"Orvi"});
        QCOMPARE(defaults.Config.Sip.Address, QString()); // no calls
    }

    void sipAccount_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QString>("error");           // a part of it; empty for none
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        // A complete XMPP account, so each row tests only its SIP lines.
        const QByteArray xmpp = "jid=a@b.org\npassword=pw\n";
        QTest::newRow("complete") << xmpp + "sip_address=sip:a@sip.b.org\nsip_password=spw\n"
                                  << QStringList() << ""
                                  << "sip:a@sip.b.org"
                                  << "spw";
        // The "sip:" scheme is prefixed when the address lacks it.
        QTest::newRow("scheme added") << xmpp + "sip_address=a@sip.b.org\nsip_password=spw\n"
                                      << QStringList() << ""
                                      << "sip:a@sip.b.org"
                                      << "spw";
        // As for XMPP, the SIP password may come from the environment alone.
        QTest::newRow("password from the environment") << xmpp + "sip_address=sip:a@sip.b.org\n"
                                                       << QStringList{"ORVI_SIP_PASSWORD=env"} << ""
                                                       << "sip:a@sip.b.org"
                                                       << "env";
        QTest::newRow("no password") << xmpp + "sip_address=sip:a@sip.b.org\n"
                                     << QStringList() << "no sip_password"
                                     << ""
                                     << "";
        // An address with no user part before '@' is refused.
        QTest::newRow("no user part") << xmpp + "sip_address=sip:sip.b.org\nsip_password=spw\n"
                                      << QStringList() << "not a SIP address"
                                      << ""
                                      << "";
        // An unknown transport is refused, and the error quotes the value.
        QTest::newRow("unknown transport")
            << xmpp + "sip_address=sip:a@sip.b.org\nsip_password=spw\nsip_transport=sctp\n"
            << QStringList() << "sip_transport sctp"
            << ""
            << "";
    }
    void sipAccount() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, environment);
        QFETCH(QString, error);
        QFETCH(QString, address);
        QFETCH(QString, password);
        const TBridgeConfigResult result = ReadWith(text, environment);
        if (!error.isEmpty()) {
            QVERIFY2(result.Error.contains(error), qPrintable(result.Error));
            return;
        }
        QCOMPARE(result.Error, QString());
        QCOMPARE(result.Config.Sip.Address, address);
        QCOMPARE(result.Config.Sip.Password, password);
        // No row sets sip_transport, so every successful row sees the default, udp.
        QCOMPARE(result.Config.Sip.Transport, "udp");
    }

    // Either account alone serves; a detail of an XMPP account without its jid is a mistake to report.
    void oneAccount_data() {
        // Rows give the config text, an error fragment, and whether a chat account and a call
        // account are expected.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); // a part of it; empty for none
        QTest::addColumn<bool>("chat");
        QTest::addColumn<bool>("calls");
        const QByteArray xmpp = "jid=a@b.org\npassword=pw\n";
        const QByteArray sip = "sip_address=sip:a@sip.b.org\nsip_password=spw\n";
        QTest::newRow("XMPP only") << xmpp << "" << true << false;
        QTest::newRow("SIP only") << sip << "" << false << true;
        QTest::newRow("both") << xmpp + sip << "" << true << true;
        // A file with neither account is refused, even with a valid allow list.
        QTest::newRow("neither") << QByteArray("allow=Orvi\n") << "no account" << false << false;
        // An XMPP key left without a jid is reported by its key name instead of being silently
        // ignored.
        QTest::newRow("SIP only, an XMPP password left") << sip + "password=pw\n"
                                                         << "password is given but no jid" << false << false;
        QTest::newRow("SIP only, an XMPP host left") << sip + "host=xmpp.b.org\n"
                                                     << "host is given but no jid" << false << false;
        // The allow list is checked even when only calls are configured.
        QTest::newRow("SIP only, no application allowed") << sip + "allow=,\n"
                                                          << "allow names no" << false << false;
    }
    void oneAccount() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QFETCH(bool, chat);
        QFETCH(bool, calls);
        const TBridgeConfigResult result = ReadWith(text, {});
        if (!error.isEmpty()) {
            QVERIFY2(result.Error.contains(error), qPrintable(result.Error));
            return;
        }
        QCOMPARE(result.Error, QString());
        // Chat counts as configured when the jid is non-empty, and calls when the SIP address is
        // non-empty.
        QCOMPARE(!result.Config.Account.Jid.isEmpty(), chat);
        QCOMPARE(!result.Config.Sip.Address.isEmpty(), calls);
        QCOMPARE(result.Config.Allowed, QStringList{"Orvi"});
    }

    // A password in a file others can read is refused; without a password in it the mode is no secret.
    void readableByOthers() {
        const QByteArray text = "jid=a@b.org\npassword=pw\n";
        // Mode 0640: the group may read the file.
        const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        const QString path = Write(text, shared);
        const TBridgeConfigResult result = BridgeConfig::Read(path, true, {});
        // The error names the exact chmod command for this path, ready to copy.
        QVERIFY2(result.Error.contains("chmod 600 " + path), qPrintable(result.Error));
        // A refused file yields no password in the config.
        QVERIFY(result.Config.Account.Password.isEmpty());
        // The SIP password is as secret.
        const QString sipOnly = Write("jid=a@b.org\nsip_address=sip:a@b.org\nsip_password=pw\n", shared);
        QProcessEnvironment xmppPassword;
        xmppPassword.insert("ORVI_XMPP_PASSWORD", "pw");
        QVERIFY(BridgeConfig::Read(sipOnly, true, xmppPassword).Error.contains("chmod 600"));

        QProcessEnvironment env;
        env.insert("ORVI_XMPP_PASSWORD", "pw");
        // A file that every user may read is accepted when it holds no password; the password
        // comes from the environment.
        QCOMPARE(BridgeConfig::Read(Write("jid=a@b.org\n", shared | QFileDevice::ReadOther), true, env).Error,
                 QString());
    }

    void missingFile() {
        const QString path = Dir.filePath(QStringLiteral("absent.conf"));
        // With true, an absent file is an error naming the path.
        QVERIFY(BridgeConfig::Read(path, true, {}).Error.contains("cannot read " + path));
        QProcessEnvironment env;
        env.insert("ORVI_XMPP_JID", "a@b.org");
        env.insert("ORVI_XMPP_PASSWORD", "pw");
        // With false, an absent file is accepted when the environment alone gives a complete
        // account.
        QCOMPARE(BridgeConfig::Read(path, false, env).Error, QString());
        env.remove("ORVI_XMPP_PASSWORD");
        // Without a complete account the error names the path where the file was expected.
        QVERIFY(BridgeConfig::Read(path, false, env).Error.contains("no config file at " + path));
    }

    void path() {
        // Each insert adds a source that takes precedence over the ones before: HOME, then
        // XDG_CONFIG_HOME, then ORVI_XMPP_CONFIG, then ORVI_BRIDGE_CONFIG, and an explicit path
        // beats them all.
        QProcessEnvironment env;
        env.insert("HOME", "/home/al");
        QCOMPARE(BridgeConfig::PathFor({}, env), "/home/al/.config/orvi-bridge/bridge.conf");
        env.insert("XDG_CONFIG_HOME", "/cfg");
        QCOMPARE(BridgeConfig::PathFor({}, env), "/cfg/orvi-bridge/bridge.conf");
        env.insert("ORVI_XMPP_CONFIG", "/etc/b.conf");
        QCOMPARE(BridgeConfig::PathFor({}, env), "/etc/b.conf");
        env.insert("ORVI_BRIDGE_CONFIG", "/etc/c.conf");
        QCOMPARE(BridgeConfig::PathFor({}, env), "/etc/c.conf");
        QCOMPARE(BridgeConfig::PathFor("/x.conf", env), "/x.conf");
    }

    // A config written for the program's former name is read until there is one under the new name.
    void pathOfFormerName() {
        QProcessEnvironment env;
        // Points the config home into Dir, so which files exist is under the test's control.
        env.insert("XDG_CONFIG_HOME", Dir.path());
        const QString current = Dir.filePath("orvi-bridge/bridge.conf");
        const QString former = Dir.filePath("orvi-xmppbridge/bridge.conf");
        // When neither file exists, the path under the new name is returned.
        QCOMPARE(BridgeConfig::PathFor({}, env), current);
        QVERIFY(QDir(Dir.path()).mkpath("orvi-xmppbridge"));
        // Opening a QFile for writing creates an empty file; the temporary object closes it at the
        // end of the statement.
        QVERIFY(QFile(former).open(QIODevice::WriteOnly));
        // Only the former file exists, so it is chosen.
        QCOMPARE(BridgeConfig::PathFor({}, env), former);
        QVERIFY(QDir(Dir.path()).mkpath("orvi-bridge"));
        QVERIFY(QFile(current).open(QIODevice::WriteOnly));
        // Once both exist, the new name takes precedence.
        QCOMPARE(BridgeConfig::PathFor({}, env), current);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBridgeConfig)
#include "tst_bridgeconfig.moc"
