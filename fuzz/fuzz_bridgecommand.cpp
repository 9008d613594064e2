// Arbitrary texts as commands to the XMPP bridge, as the name and address of a chat peer, and as
// a chat message arriving. Besides crashes and sanitizer findings it traps when a name the bridge
// hands out would fail Orvi's name check, when a name and its address do not lead back to each
// other, or when a chat goes to an address that has no name.

#include "BridgeCommands.h"
#include "FakeXmppLink.h"
#include "XmppNames.h"
#include "skype/SkypeNames.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {
const QString Own = QStringLiteral("example.org");

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Every name in a reply or notification that carries names.
void RequireSafeNames(const QString &text) {
    static const QRegularExpression named(QStringLiteral(
        "^(?:USER (\\S+) |CHATMESSAGE \\d+ FROM_HANDLE (.*)$|USERS (.*)$|CURRENTUSERHANDLE (.*)$)"));
    const QRegularExpressionMatch match = named.match(text);
    if (!match.hasMatch()) return;
    for (int group = 1; group <= 4; ++group)
        for (const QString &name : match.captured(group).split(QStringLiteral(", "), Qt::SkipEmptyParts))
            Require(IsCommandSafeName(name.toUtf8(), TNameUse::Joined));
}

void RequireRoundTrip(const QString &text) {
    if (const QString jid = XmppNames::JidOf(text, Own); !jid.isEmpty())
        Require(XmppNames::NameOf(jid, Own) == text.toLower());
    if (const QString name = XmppNames::NameOf(text, Own); !name.isEmpty()) {
        Require(IsCommandSafeName(name.toUtf8(), TNameUse::Joined));
        Require(XmppNames::JidOf(name, Own) == text.toLower());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_bridgecommand";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The bridge logs every roster entry and chat it leaves out: thousands of lines a second would
    // slow the run and bury a finding's report.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Require(quiet);

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    RequireRoundTrip(text);

    TFakeXmppLink link;
    link.Items = {{text, text, QStringLiteral("both")},
                  {QStringLiteral("bob@example.org"), text, QStringLiteral("to")}};
    TBridgeCommands commands(link);
    QObject::connect(&commands, &TBridgeCommands::Notification, &commands,
                     [](const QString &notification, TAudience) { RequireSafeNames(notification); });
    link.Writes(text, text);
    link.Show(text, TXmppShow::Away);
    RequireSafeNames(commands.Handle(text));
    RequireSafeNames(commands.Handle(QStringLiteral("SEARCH FRIENDS")));
    RequireSafeNames(commands.Handle(QStringLiteral("GET CHATMESSAGE 1 FROM_HANDLE")));
    for (const TFakeXmppLink::TSentChat &sent : link.Sent)
        Require(!XmppNames::NameOf(sent.Jid, Own).isEmpty());
    QCoreApplication::processEvents(); // the sent messages' outcome
    return 0;
}
