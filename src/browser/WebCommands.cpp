/*
 * Page commands are parsed, held until Skype is attached, and then dispatched by their word to
 * handlers that check every name, ask the user before anything acts on other people, and drive
 * Skype through TSkypeControl. AcceptWebCommand either runs a command at once or stores it in
 * WebCommands and starts Skype and the attach cycle; Pong runs the stored one later. The executing
 * flag spans each run, so a command arriving while a confirmation is open is dropped. CreateChat
 * relies on RawMessage being fed Skype's replies during its send to learn the new chat's name.
 */
#include "browser/WebCommands.h"

#include "contacts/ContactBook.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "skype/SkypeNames.h"

#include <QScopedValueRollback>
#include <QUrl>

namespace {
// Passed to SendMessageOnce as the hold: the same text to the same user within this many seconds
// comes back Held instead of being sent again.
constexpr int SendImHoldSeconds = 10;

QByteArray SkypeName(const QString &argument) {
    return argument.toLower().toUtf8();
}

// A separator goes before every user but the first: {"a","b","c"} with "," gives "a,b,c", and an
// empty list gives an empty text.
QByteArray Joined(const QList<QByteArray> &users, const char *separator) {
    QByteArray text;
    for (const QByteArray &user : users)
        text += (text.isEmpty() ? QByteArray() : QByteArray(separator)) + user;
    return text;
}

QString Listed(const QList<QByteArray> &users) {
    return QString::fromUtf8(Joined(users, ", "));
}
} // namespace

QStringList ParseWebCommand(const QString &text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) return {QString()};
    // The character before the first "/" (normally ":") is not part of the word.
    QStringList list{text.left(qMax<qsizetype>(0, slash - 1))};
    QString rest = text.mid(slash + 2);
    const qsizetype end = rest.indexOf(QLatin1Char('/'));
    rest = end < 0 ? QString() : rest.left(end);
    qsizetype tilde;
    // Empty pieces between two tildes are kept ("a~~b" gives "a", "", "b"); only an empty last
    // piece is dropped by the check below.
    while ((tilde = rest.indexOf(QLatin1Char('~'))) >= 0) {
        list.append(rest.left(tilde));
        rest = rest.mid(tilde + 1);
    }
    if (!rest.isEmpty()) list.append(rest);
    return list;
}

QString PlainCommandText(const QString &text) {
    QString plain;
    plain.reserve(text.size());
    // Drops every Other_Control character (tab, CR, LF and the like) and the Unicode line and
    // paragraph separators; all other characters, spaces included, pass unchanged.
    for (QChar c : text)
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator)
            plain.append(c);
    return plain;
}

// Decoding runs only after ParseWebCommand has split at "~", so a tilde written as "%7E" stays
// inside its argument.
QString DecodedArgument(const QString &argument) {
    return QUrl::fromPercentEncoding(argument.toUtf8());
}

TWebCommands::TWebCommands(TSkypeControl &skype, TSettingsStore &settings, const TSharedState &state,
                           TContactBook &contacts, TPrompts &prompts, TTraceLog &log)
    : skype(skype), settings(settings), state(state), contacts(contacts), prompts(prompts), log(log) {}

QString TWebCommands::Caption() {
    return QStringLiteral("Orvi web buttons");
}

// While Skype is connected the command runs at once; otherwise it replaces whatever command was
// waiting, and only that latest one runs at the next Pong.
void TWebCommands::AcceptWebCommand(const QString &text) {
    Guarded(log, [&] {
        if (executing) {
            log.WriteLog(QStringLiteral("Web command dropped: a question about another one is open"));
            return;
        }
        WebCommands = ParseWebCommand(text);
        if (state.SkypeConnected) return ExecuteWebCommands();
        // Attached means running; a client of another process name must not be started twice. A text
        // without a command has nothing to start Skype for.
        if (WebCommands.size() > 1 && StartSkypeIfNotRunning) StartSkypeIfNotRunning();
        if (StartAttachCycle) StartAttachCycle();
    });
}

void TWebCommands::Pong() {
    if (WebCommands.size() > 1) ExecuteWebCommands();
}

void TWebCommands::ExecuteWebCommands() {
    // Taken off the list first: a refused or unknown command must not run again at the next attachment.
    const QStringList command = std::exchange(WebCommands, {});
    // Fewer than two entries means a word without arguments or nothing waiting; a run already in
    // progress also blocks this one, which is consumed all the same.
    if (command.size() < 2 || executing) return;
    QStringList arguments;
    for (const QString &argument : command.mid(1))
        arguments.append(DecodedArgument(argument));
    // The rollback keeps executing set for the length of this call and restores it on every exit,
    // exceptions included, so the flag cannot stay set.
    const QScopedValueRollback<bool> busy(executing, true);
    // Uppercasing the word makes the dispatch ignore case: "imto" and "IMTO" reach the same
    // handler.
    Guarded(log, [&] { Execute(command.first().toUpper(), arguments); });
}

// Handlers may read arguments.at(0), because ExecuteWebCommands calls this only with at least one
// argument. An unknown word is logged and does nothing else.
void TWebCommands::Execute(const QString &word, const QStringList &arguments) {
    if (word == QLatin1String("IMTO")) return ImTo(arguments);
    if (word == QLatin1String("SENDIMTO")) return SendImTo(arguments);
    if (word == QLatin1String("SVMTO")) return VoicemailTo(arguments);
    if (word == QLatin1String("ADDCONTACT")) {
        skype.OpenAddAFriend();
        return;
    }
    if (word == QLatin1String("CREATECHAT")) return CreateChat(arguments);
    if (word == QLatin1String("CREATECONFCALL")) return CreateConfCall(arguments);
    if (word == QLatin1String("SKYPEPROFILE")) {
        QList<QByteArray> users;
        // Only the first argument is used; if it names the current user, OtherUsers leaves the
        // list empty and no profile is shown, with no warning.
        if (OtherUsers(arguments.mid(0, 1), users) && !users.isEmpty() && ShowSkypeProfile)
            ShowSkypeProfile(users.first());
        return;
    }
    if (word == QLatin1String("OPENFILETRANSFER")) return OpenFileTransfer(arguments);
    log.WriteLog(QStringLiteral("Web command not known: ") + word);
}

bool TWebCommands::IsCurrentUser(const QByteArray &name) const {
    return QString::fromUtf8(name).compare(settings.CurrentOwner().SkypeHandle(), Qt::CaseInsensitive) == 0;
}

void TWebCommands::Warn(const QString &text) {
    prompts.Inform(Caption(), text, TPrompts::TIcon::Warning);
}

bool TWebCommands::Ask(const QString &text) {
    return prompts.Confirm(Caption(), text, TPrompts::TIcon::Question);
}

// Stops at the first name that fails CommandNameProblem, so one bad name refuses the whole command
// even when the names before it passed.
bool TWebCommands::OtherUsers(const QStringList &names, QList<QByteArray> &users) {
    for (const QString &name : names) {
        const QByteArray user = SkypeName(name);
        if (IsCurrentUser(user)) continue;
        const QString problem = CommandNameProblem(user, TNameUse::FromPage);
        if (!problem.isEmpty()) {
            Warn(QStringLiteral("This web button names a Skype user that cannot be used (%1).").arg(problem));
            return false;
        }
        users.append(user);
    }
    return true;
}

void TWebCommands::ImTo(const QStringList &arguments) {
    const QByteArray user = SkypeName(arguments.at(0));
    // Checked before OtherUsers, which would skip the current user silently; here the page is told
    // instead. An optional second argument goes to OpenIM with its control characters removed.
    if (IsCurrentUser(user)) return Warn(QStringLiteral("You can not send an Instant Message to yourself."));
    QList<QByteArray> users;
    if (!OtherUsers({arguments.at(0)}, users)) return;
    skype.OpenIM(user, arguments.size() > 1 ? PlainCommandText(arguments.at(1)).toUtf8() : QByteArray());
}

void TWebCommands::SendImTo(const QStringList &arguments) {
    if (arguments.size() < 2) return;
    const QString message = PlainCommandText(arguments.last());
    // The last argument is the message and every one before it a recipient: "alice~bob~See you"
    // sends "See you" to alice and bob.
    const QStringList names = arguments.mid(0, arguments.size() - 1);
    QList<QByteArray> users;
    if (!OtherUsers(names, users)) return;
    if (users.isEmpty()) return Warn(QStringLiteral("You can not send an Instant Message to yourself."));
    if (!Ask(QStringLiteral("A web page asks to send this message to %1:\n\n\"%2\"\n\nSend it?")
                 .arg(Listed(users), message)))
        return;
    QList<QByteArray> sent;
    QList<QByteArray> held;
    QList<QByteArray> failed;
    for (const QByteArray &user : users) {
        // When SendMessageOnce is unset, every user is counted as failed.
        switch (SendMessageOnce ? SendMessageOnce(user, message, SendImHoldSeconds)
                                : TSentMessages::TResult::Failed) {
        case TSentMessages::TResult::Sent:
            sent.append(user);
            break;
        case TSentMessages::TResult::Held:
            held.append(user);
            break;
        case TSentMessages::TResult::Refused:
        case TSentMessages::TResult::Failed:
            failed.append(user);
            break;
        }
    }
    const QString quoted = QStringLiteral("\n    \"%1\"").arg(message);
    QStringList lines{sent.isEmpty() ? QStringLiteral("The following message was not sent:") + quoted
                                     : QStringLiteral("The following message was sent to Skype user:  ") +
                                           Listed(sent) + quoted};
    if (!held.isEmpty())
        lines.append(QStringLiteral("Not sent again to: %1 (the same message went to them moments ago)")
                         .arg(Listed(held)));
    if (!failed.isEmpty())
        lines.append(
            QStringLiteral("Sending failed to: %1 (Skype did not take the message)").arg(Listed(failed)));
    // OtherUsers leaves out only the current user, so a users list shorter than names means the
    // user was among the named recipients.
    if (users.size() < names.size()) lines.append(QStringLiteral("Not sent to yourself."));
    prompts.Inform(Caption(), lines.join(QLatin1Char('\n')),
                   failed.isEmpty() ? TPrompts::TIcon::Information : TPrompts::TIcon::Warning);
}

void TWebCommands::VoicemailTo(const QStringList &arguments) {
    // A client too old for voicemail gets the warning and the download offer instead; the name is
    // never looked at.
    if (!state.SkypeVersionOK) {
        Warn(QStringLiteral(
            "To use \"Send VoiceMail\" functionality, Please download latest version of Skype"));
        if (OfferSkypeDownload) OfferSkypeDownload();
        return;
    }
    const QByteArray user = SkypeName(arguments.at(0));
    if (IsCurrentUser(user)) return Warn(QStringLiteral("You can not send a Voice Mail to yourself."));
    QList<QByteArray> users;
    if (!OtherUsers({arguments.at(0)}, users)) return;
    if (!Ask(QStringLiteral(
                 "A web page asks to record a voicemail for %1 from your microphone.\n\nStart recording?")
                 .arg(QString::fromUtf8(user))))
        return;
    skype.Voicemail(user);
    skype.Focus();
}

void TWebCommands::CreateChat(const QStringList &arguments) {
    // The last argument is the topic and the rest are the members; with a single argument there
    // are no members and the warning below is shown.
    const QString topic = PlainCommandText(arguments.last());
    QList<QByteArray> users;
    if (!OtherUsers(arguments.mid(0, arguments.size() - 1), users)) return;
    if (users.isEmpty())
        return Warn(QStringLiteral("You can not create a Chat with yourself. Add some other Skype users"));
    if (!Ask(QStringLiteral("A web page asks to create a chat with %1, topic \"%2\".\n\nCreate it?")
                 .arg(Listed(users), topic)))
        return;
    // Skype's reply, handled inside the send, names the new chat; only that reply counts.
    createdChat.clear();
    // Set only around the send, so RawMessage ignores chat replies that arrive at any other time.
    awaitingChatReply = true;
    skype.CreateChat(Joined(users, ","));
    awaitingChatReply = false;
    // No reply named a chat during the send, so no chat is opened and no topic is set.
    if (createdChat.isEmpty()) {
        log.WriteLog(QStringLiteral("Web command: CHAT CREATE failed; the topic is dropped"));
        return;
    }
    const QByteArray chat = std::exchange(createdChat, {});
    skype.OpenChat(chat);
    skype.SetChatTopic(chat, topic.toUtf8());
}

void TWebCommands::RawMessage(const QByteArray &raw) {
    // Example: "CHAT #x STATUS DIALOG" loses its 5-character "CHAT " prefix and is cut at the next
    // blank, giving "#x". Only the first such reply during a send is kept.
    if (!awaitingChatReply || !createdChat.isEmpty() || !raw.startsWith("CHAT #")) return;
    const QByteArray rest = raw.mid(5);
    const qsizetype blank = rest.indexOf(' ');
    createdChat = blank < 0 ? rest : rest.left(blank);
}

void TWebCommands::CreateConfCall(const QStringList &arguments) {
    QList<QByteArray> users;
    if (!OtherUsers(arguments, users)) return;
    if (users.isEmpty())
        return Warn(
            QStringLiteral("You can not create a Conference Call with yourself. Add some other Skype users"));
    if (!Ask(
            QStringLiteral(
                "A web page asks to call %1.\n\nCalls to phone numbers cost SkypeOut credit. Place the call?")
                .arg(Listed(users))))
        return;
    skype.PlaceCall(Joined(users, ", "));
}

void TWebCommands::OpenFileTransfer(const QStringList &arguments) {
    QList<QByteArray> users;
    if (!OtherUsers(arguments, users)) return;
    // Every named user must be in the contact book before anything opens; one unknown name refuses
    // the whole transfer.
    for (const QByteArray &user : users)
        if (contacts.FindContactByHandle(QString::fromUtf8(user)) < 0)
            return Warn(QStringLiteral("You can only send files to people in your contact list."));
    // The list is empty here only when every name was the current user, since the loop above then
    // had nothing to check.
    if (users.isEmpty())
        return Warn(QStringLiteral("You can not send a file to yourself. Add some other Skype users"));
    skype.OpenFileTransfer(Joined(users, ", "));
}
