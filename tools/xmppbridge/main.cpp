// orvi-xmppbridge: the Skype desktop API on the D-Bus session bus, for an XMPP account.
// Usage: orvi-xmppbridge [--config FILE]

#include "BridgeCommands.h"
#include "BridgeConfig.h"
#include "BridgeSkypeApi.h"
#include "link/StropheLink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

namespace {
int Fail(const QString &message) {
    std::fprintf(stderr, "orvi-xmppbridge: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvi-xmppbridge"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Offers an XMPP account to Orvi as a Skype client: owns com.Skype.API on the session bus.\n"
        "The config file has key=value lines: jid, password, host, port, tls (required, optional, off)\n"
        "and allow (application names that may attach, default Orvi). ORVI_XMPP_JID and\n"
        "ORVI_XMPP_PASSWORD override the file. Prints \"ready\" once it owns com.Skype.API."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("The config file (default $ORVI_XMPP_CONFIG, else "
                                                         "$XDG_CONFIG_HOME/orvi-xmppbridge/bridge.conf)."),
                                          QStringLiteral("file"));
    parser.addOption(configOption);
    parser.process(app);

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = BridgeConfig::PathFor(parser.value(configOption), environment);
    const bool named = parser.isSet(configOption) || environment.contains(QStringLiteral("ORVI_XMPP_CONFIG"));
    const TBridgeConfigResult config = BridgeConfig::Read(path, named, environment);
    if (!config.Error.isEmpty()) return Fail(config.Error);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Fail(QStringLiteral("no session bus: %1").arg(bus.lastError().message()));
    TStropheLink link(config.Config.Account);
    TBridgeCommands commands(link);
    TBridgeSkypeApi api(commands, config.Config.Allowed, bus);
    if (!api.Start())
        return Fail(
            QStringLiteral("cannot take com.Skype.API: is Skype, skypesim or another bridge running on "
                           "this bus?"));
    std::printf("ready\n");
    std::fflush(stdout);
    std::fprintf(stderr, "orvi-xmppbridge: %s is Skype user %s\n", qPrintable(config.Config.Account.Jid),
                 qPrintable(commands.OwnName()));
    link.Start();
    return app.exec();
}
