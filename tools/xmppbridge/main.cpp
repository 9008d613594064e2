// orvi-xmppbridge: the Skype desktop API on the D-Bus session bus, for an XMPP account.
// Usage: orvi-xmppbridge [--config FILE]

#include "BridgeCalls.h"
#include "BridgeCommands.h"
#include "BridgeConfig.h"
#include "BridgeSkypeApi.h"
#include "link/StropheLink.h"
#ifdef ORVI_BRIDGE_SIP
#include "sip/LinphoneLink.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <memory>

namespace {
// Returns exit status 1 so that main can end with return Fail(...).
int Fail(const QString &message) {
    std::fprintf(stderr, "orvi-xmppbridge: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvi-xmppbridge"));
    // The log is stderr, shared with whatever started the bridge: each line says whose it is.
    qSetMessagePattern(QStringLiteral("orvi-xmppbridge: %{message}"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Offers an XMPP account to Orvi as a Skype client: owns com.Skype.API on the session bus.\n"
        "The config file has key=value lines: jid, password, host, port, tls (required, optional, off)\n"
        "and allow (application names that may attach, default Orvi); for calls sip_address,\n"
        "sip_password, sip_proxy, sip_transport (udp, tcp, tls), sip_gateway, and sip_play_file and\n"
        "sip_record_file for WAV files in place of the sound devices. ORVI_XMPP_JID,\n"
        "ORVI_XMPP_PASSWORD and ORVI_SIP_PASSWORD override the file.\n"
        "Prints \"ready\" once it owns com.Skype.API."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("The config file (default $ORVI_XMPP_CONFIG, else "
                                                         "$XDG_CONFIG_HOME/orvi-xmppbridge/bridge.conf)."),
                                          QStringLiteral("file"));
    parser.addOption(configOption);
    // On --help or an unknown option, QCommandLineParser shows its message and ends the program
    // here.
    parser.process(app);

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = BridgeConfig::PathFor(parser.value(configOption), environment);
    // A file counts as named when it came from --config or $ORVI_XMPP_CONFIG; Read then treats its
    // absence as an error.
    const bool named = parser.isSet(configOption) || environment.contains(QStringLiteral("ORVI_XMPP_CONFIG"));
    const TBridgeConfigResult config = BridgeConfig::Read(path, named, environment);
    // A bad config ends the run before the session bus is touched.
    if (!config.Error.isEmpty()) return Fail(config.Error);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Fail(QStringLiteral("no session bus: %1").arg(bus.lastError().message()));
    // The XMPP link is only built here; it is started last, once the bus name is owned.
    TStropheLink link(config.Config.Account);
    const TSipAccount &sip = config.Config.Sip;
    std::unique_ptr<TCallLink> callLink;
    std::unique_ptr<TBridgeCalls> calls;
#ifdef ORVI_BRIDGE_SIP
    // Without sip_address calls stays null, and the commands get nullptr for it.
    if (!sip.Address.isEmpty()) {
        auto linphone = std::make_unique<TLinphoneLink>(sip);
        linphone->Start();
        callLink = std::move(linphone);
        // calls keeps a reference to *callLink; callLink is declared first, so it is destroyed
        // after calls.
        calls = std::make_unique<TBridgeCalls>(*callLink, sip.Gateway);
    }
#else
    if (!sip.Address.isEmpty()) return Fail(QStringLiteral("this build has no calls: leave out sip_address"));
#endif
    TBridgeCommands commands(link, calls.get());
    TBridgeSkypeApi api(commands, config.Config.Allowed, bus);
    // Start fails when com.Skype.API cannot be taken on this bus.
    if (!api.Start())
        return Fail(
            QStringLiteral("cannot take com.Skype.API: is Skype, skypesim or another bridge running on "
                           "this bus?"));
    // The flush lets a parent that reads stdout through a pipe see "ready" at once.
    std::printf("ready\n");
    std::fflush(stdout);
    std::fprintf(stderr, "orvi-xmppbridge: %s is Skype user %s\n", qPrintable(config.Config.Account.Jid),
                 qPrintable(commands.OwnName()));
    // Connecting to the XMPP server waits until the API is on the bus; from then on everything
    // runs from the event loop.
    link.Start();
    return app.exec();
}
