#pragma once
// Page commands: "IMTO://alice/", "SENDIMTO://alice~bob~See you/" and the other command words, from
// the command line, a second copy, or a link in the embedded browser. A command that arrives before
// Skype is attached waits for the next PONG. A page is not the user: what sends a message, places a
// call, records sound or adds people to a chat is shown to the user and confirmed first, and every
// name goes into a command only through the name check.

#include "autorespond/SentMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TContactBook;
class TPrompts;
class TSettingsStore;
class TSkypeControl;
class TTraceLog;
struct TSharedState;

// The command word, then the arguments split at "~"; the first "/" after "://" ends the arguments.
// An empty last argument is not added.
QStringList ParseWebCommand(const QString &text);

// Message and topic texts from a page, with their control characters (line breaks included) removed.
QString PlainCommandText(const QString &text);

// An argument as the page meant it: browsers hand links over percent-encoded ("hello%20there").
QString DecodedArgument(const QString &argument);

class TWebCommands {
public:
    TWebCommands(TSkypeControl &skype, TSettingsStore &settings, const TSharedState &state,
                 TContactBook &contacts, TPrompts &prompts, TTraceLog &log);

    // Sends a message unless the same one went to the same user within the hold.
    std::function<TSentMessages::TResult(const QByteArray &user, const QString &text, int holdSeconds)>
        SendMessageOnce;
    std::function<void()> StartAttachCycle;
    // The Skype client's process is looked for and, when missing, started.
    std::function<void()> StartSkypeIfNotRunning;
    std::function<void(const QByteArray &user)> ShowSkypeProfile;
    // Skype too old for voicemail: the download page and the program's window in front.
    std::function<void()> OfferSkypeDownload;

    // The command waiting for the connection: the word, then the arguments.
    QStringList WebCommands;

    // A command that arrives while a question about another one is open is logged and dropped, so
    // that a page or a crowd of second copies cannot pile questions up.
    void AcceptWebCommand(const QString &text);
    // Runs the waiting command, if any; the list is empty afterwards, whatever the outcome.
    void ExecuteWebCommands();
    // Skype answered: a waiting command runs now.
    void Pong();
    // Every raw text from Skype: while a "CHAT CREATE" of ours is being sent, its reply names the chat.
    void RawMessage(const QByteArray &raw);

    static QString Caption();

private:
    void Execute(const QString &word, const QStringList &arguments);
    void ImTo(const QStringList &arguments);
    void SendImTo(const QStringList &arguments);
    void VoicemailTo(const QStringList &arguments);
    void CreateChat(const QStringList &arguments);
    void CreateConfCall(const QStringList &arguments);
    void OpenFileTransfer(const QStringList &arguments);
    // The users of the list, the current user left out; false (after a warning) when a name fails the check.
    bool OtherUsers(const QStringList &names, QList<QByteArray> &users);
    bool IsCurrentUser(const QByteArray &name) const;
    void Warn(const QString &text);
    bool Ask(const QString &text);

    TSkypeControl &skype;
    TSettingsStore &settings;
    const TSharedState &state;
    TContactBook &contacts;
    TPrompts &prompts;
    TTraceLog &log;

    bool executing = false;
    bool awaitingChatReply = false;
    QByteArray createdChat;
};
