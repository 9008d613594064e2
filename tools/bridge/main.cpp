// orvi-bridge: the Skype desktop API on the D-Bus session bus, for an XMPP account (chat and
// presence), a SIP account (calls) or both.
// Usage: orvi-bridge [--config FILE]

#include "BridgeCalls.h"
#include "BridgeCommands.h"
#include "BridgeConfig.h"
#include "BridgeSkypeApi.h"
#include "NoChatLink.h"
#include "link/StropheLink.h"
#ifdef ORVI_BRIDGE_SIP
#include "sip/LinphoneLink.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {
// Used as the application name, as the prefix of every log line and in Fail's messages.
constexpr const char *Name = "orvi-bridge";
// Only the file name of argv[0] is compared, so a link started through any path is recognised.
constexpr const char *FormerName = "orvi-xmppbridge";

// Prints "orvi-bridge: message" on stderr and returns 1, so main can return its result as the exit
// status.
int Fail(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", Name, qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(Name));
    // Started by its former name (a link kept for one release), it says so once and works the same.
    if (argc > 0 && QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == QLatin1String(FormerName))
        std::fprintf(stderr, "%s: the name %s is deprecated and goes away in the next release; run %s\n",
                     Name, FormerName, Name);
    // The log is stderr, shared with whatever started the bridge: each line says whose it is.
    qSetMessagePattern(QStringLiteral("%1: %{message}").arg(QLatin1String(Name)));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Offers an XMPP account (chat and presence), a SIP account (calls) or both to Orvi as a Skype\n"
        "client: owns com.Skype.API on the session bus.\n"
        "The config file has key=value lines: for XMPP jid, password, host, port, tls (required,\n"
        "optional, off); for SIP sip_address, sip_password, sip_proxy, sip_transport (udp, tcp, tls),\n"
        "sip_gateway, and sip_play_file and sip_record_file for WAV files in place of the sound devices;\n"
        "allow (application names that may attach, default Orvi). ORVI_XMPP_JID, ORVI_XMPP_PASSWORD\n"
        "and ORVI_SIP_PASSWORD override the file.\n"
        "Prints \"ready\" once it owns com.Skype.API."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("The config file (default $ORVI_BRIDGE_CONFIG, else "
                                                         "$XDG_CONFIG_HOME/orvi-bridge/bridge.conf)."),
                                          QStringLiteral("file"));
    parser.addOption(configOption);
    parser.process(app);

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString path = BridgeConfig::PathFor(parser.value(configOption), environment);
    // Read is told whether the config location was named explicitly, either by --config or by any
    // variable listed in ConfigVariables.
    bool named = parser.isSet(configOption);
    for (const char *variable : BridgeConfig::ConfigVariables)
        named = named || environment.contains(QLatin1String(variable));
    const TBridgeConfigResult config = BridgeConfig::Read(path, named, environment);
    if (!config.Error.isEmpty()) return Fail(config.Error);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Fail(QStringLiteral("no session bus: %1").arg(bus.lastError().message()));
    const TSipAccount &sip = config.Config.Sip;
    std::unique_ptr<TCallLink> callLink;
    std::unique_ptr<TBridgeCalls> calls;
#ifdef ORVI_BRIDGE_SIP
    // The SIP link exists only when sip_address is set. It starts at once, before the Skype API is
    // taken, and calls is created only along with it.
    if (!sip.Address.isEmpty()) {
        auto linphone = std::make_unique<TLinphoneLink>(sip);
        linphone->Start();
        callLink = std::move(linphone);
        calls = std::make_unique<TBridgeCalls>(*callLink, sip.Gateway);
    }
#else
    // A build without SIP refuses a config that asks for calls rather than ignoring it.
    if (!sip.Address.isEmpty()) return Fail(QStringLiteral("this build has no calls: leave out sip_address"));
#endif
    // Without an XMPP account the user is reachable by calls alone.
    std::unique_ptr<TStropheLink> xmpp;
    std::unique_ptr<TNoChatLink> noChat;
    // Exactly one of xmpp and noChat is created; without a JID the chat side is a TNoChatLink over
    // the call link.
    if (!config.Config.Account.Jid.isEmpty())
        xmpp = std::make_unique<TStropheLink>(config.Config.Account);
    else
        noChat = std::make_unique<TNoChatLink>(*callLink);
    TXmppLink &chat = xmpp ? static_cast<TXmppLink &>(*xmpp) : *noChat;
    // calls is null when there is no SIP account.
    TBridgeCommands commands(chat, calls.get());
    TBridgeSkypeApi api(commands, config.Config.Allowed, bus);
    // If Start fails the bridge exits with status 1 and names the likely owners of the bus name.
    if (!api.Start())
        return Fail(
            QStringLiteral("cannot take com.Skype.API: is Skype, skypesim or another bridge running on "
                           "this bus?"));
    // "ready" is printed only after the API is owned, and flushed at once so a parent reading a
    // pipe sees it without waiting for the buffer.
    std::printf("ready\n");
    std::fflush(stdout);
    // The account named in the log is the XMPP JID when there is one, else the SIP address.
    const QString account = xmpp ? config.Config.Account.Jid : sip.Address;
    std::fprintf(stderr, "%s: %s is Skype user %s\n", Name, qPrintable(account),
                 qPrintable(commands.OwnName()));
    // The XMPP connection starts only after the API is taken; from then on it reconnects by
    // itself.
    if (xmpp) xmpp->Start();
    // The Qt event loop drives both links' timers and sockets, and its exit code is the bridge's.
    return app.exec();
}
