// Arbitrary page-command texts, parsed and carried out against a fake Skype link with a user who says
// yes to every question. Besides crashes and sanitizer findings it traps when an argument keeps a
// separator, or when a command sent to Skype holds a control character or a target that the name
// check would have refused.

#include "FakeSkypeTransport.h"
#include "ScriptedPrompts.h"

#include "browser/WebCommands.h"
#include "contacts/ContactBook.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "skype/SkypeNames.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
const TSkypeWindow Skype = QStringLiteral(":1.7");

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// The targets of a command that names users: what follows the command words, split where Skype
// splits it.
void RequireSafeTargets(const QByteArray &command) {
    static const QList<QPair<QByteArray, QByteArray>> targets{
        {"CALL ", ", "}, {"CHAT CREATE ", ","}, {"OPEN FILETRANSFER ", ", "}, {"VOICEMAIL ", ","}};
    for (const auto &[prefix, separator] : targets) {
        if (!command.startsWith(prefix)) continue;
        for (const QByteArray &name : command.mid(prefix.size()).split(separator.front()))
            Require(IsCommandSafeName(name.trimmed(), TNameUse::Joined));
    }
    if (command.startsWith("MESSAGE ") || command.startsWith("OPEN IM ")) {
        const QByteArray rest = command.mid(8);
        Require(IsCommandSafeName(rest.left(rest.indexOf(' '))));
    }
}

struct TWorld {
    QTemporaryDir dir;
    TSettingsStore settings{TSettingsLocations{dir.filePath(QStringLiteral("Settings.xml")),
                                               dir.filePath(QStringLiteral("bare/Settings.xml"))}};
    TTraceLog log{settings, dir.filePath(QStringLiteral("Debug.log"))};
    FakeSkypeTransport transport;
    TSkypeControl skype{transport};
    TContactBook contacts{settings, skype, log};
    TScriptedPrompts prompts;
    TSharedState state;
    TWebCommands commands{skype, settings, state, contacts, prompts, log};

    TWorld() {
        settings.Load();
        settings.SelectOwner(QStringLiteral("alice"));
        transport.DeliverAttach(Skype, SkypeAttachStatus::Success);
        transport.autoReply = [](const QByteArray &command) -> QList<QByteArray> {
            if (command.startsWith("CHAT CREATE ")) return {"CHAT #alice/$x;1 STATUS DIALOG"};
            return {};
        };
        skype.OnCopyData = [this](const QByteArray &raw) { commands.RawMessage(raw); };
        commands.SendMessageOnce = [this](const QByteArray &user, const QString &text, int) {
            skype.SendIM(user, text.toUtf8());
            return TSentMessages::TResult::Sent;
        };
        state.SkypeConnected = true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static TWorld world;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QStringList list = ParseWebCommand(text);
    Require(!list.isEmpty());
    for (const QString &argument : list.mid(1))
        Require(!argument.contains(QLatin1Char('~')) && !argument.contains(QLatin1Char('/')));

    world.transport.sent.clear();
    world.prompts.shown.clear();
    world.prompts.confirmAnswers.clear();
    for (int i = 0; i < 4; ++i)
        world.prompts.confirmAnswers.enqueue(true);
    world.commands.AcceptWebCommand(text);
    Require(world.commands.WebCommands.isEmpty());
    for (const auto &sent : world.transport.sent) {
        for (char c : sent.text)
            Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        RequireSafeTargets(sent.text);
    }
    return 0;
}
