#pragma once
// The auto-responder on the fake transport with a hand-set clock, scripted prompts and alice's owner
// record. A small Skype world answers "GET CHATMESSAGE" and echoes every "MESSAGE" the program sends
// as a new chat message of alice's, as Skype does. Its replies are handled either inside the send
// (as on the D-Bus link) or queued and delivered after it.

#include "FakeSkypeTransport.h"
#include "ScriptedPrompts.h"
#include "TestDoubles.h"

#include "autorespond/AutoResponder.h"
#include "contacts/ContactBook.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "skype/SkypeControl.h"

#include <QFile>
#include <QHash>
#include <QQueue>
#include <QTemporaryDir>

class TAutoResponderFixture final : public TAutoResponderView {
public:
    enum class TReplies { InsideSend, Queued };

    struct TChatMessage {
        QByteArray from;
        QByteArray body;
    };

    // Whether the friends list (bob and carol) has arrived when the test begins.
    enum class TFriendsList { In, NotYet };

    explicit TAutoResponderFixture(TReplies replies = TReplies::InsideSend,
                                   TFriendsList friendsList = TFriendsList::In)
        : replies(replies) {
        settings.Load();
        settings.SelectOwner(QStringLiteral("alice"));
        state.CurrentUserHandle = "alice";
        log.Start();
        if (friendsList == TFriendsList::In) FriendsListArrives();
        skype.Attach(4);
        transport.DeliverAttach(SkypeWindow, SkypeAttachStatus::Success);
        transport.autoReply = [this](const QByteArray &command) { return Reply(command); };
        skype.OnChatMsgInfo = [this](int id, TSkypeChatMsgProperty property, const QByteArray &data) {
            responder.SkypeControl1ChatMsgInfo(id, property, data);
        };
        transport.sent.clear();
    }

    // Settings of the owner in force.
    TXMLAutoRespondType AutoRespond() const { return settings.CurrentOwner().AutoRespond(); }
    TAutoRespondRules Rules() const { return RulesOf(AutoRespond()); }
    // The list with its defaults and the rules pointing at their texts, as the first refresh leaves them.
    void Prepare() { ResponseDefaults::Prepare(AutoRespond()); }

    // Skype's answer to the friends search.
    void FriendsListArrives() { contacts.SearchResult(stUsers, {"bob", "carol"}); }

    // Someone writes: Skype announces a new chat message with a property that is neither sender nor text.
    int Receive(const QByteArray &from, const QByteArray &body) {
        const int id = nextChatMessage++;
        world.insert(id, {from, body});
        Notify("CHATMESSAGE " + QByteArray::number(id) + " STATUS RECEIVED");
        return id;
    }
    void Notify(const QByteArray &text) {
        transport.DeliverNotification(SkypeWindow, text);
        Drain();
    }

    // The commands sent that start with one of the words.
    QList<QByteArray> Sent(const QList<QByteArray> &starts = {"MESSAGE ", "SET CALL "}) const {
        QList<QByteArray> texts;
        for (const QByteArray &text : transport.SentTexts())
            for (const QByteArray &start : starts)
                if (text.startsWith(start)) texts.append(text);
        return texts;
    }

    QStringList LogLines() const { return ReadTraceLines(log.LogFilePath()); }

    std::optional<TXMLCHATMSGType> Record(int id) const {
        const TXMLIMStackType stack = settings.WorkingDocument().IMStack();
        return stack.Item(stack.IndexOfChatMessage(id));
    }

    // View.
    void RefreshWindow() override {
        ++refreshes;
        if (refreshShows) shown = responder.RefreshResponseMessages();
    }
    void SaveSettings() override { ++saves; }
    void ShowWindowNormal() override { ++normalRequests; }

    static inline const TSkypeWindow SkypeWindow = QStringLiteral(":1.5");

    TReplies replies;
    QTemporaryDir dir;
    TSettingsStore settings{TSettingsLocations{dir.filePath(QStringLiteral("Settings.xml")),
                                               dir.filePath(QStringLiteral("bare/Settings.xml"))}};
    TMemoryLogSwitch logSwitch;
    TTraceLog log{logSwitch, dir.filePath(QStringLiteral("Debug.log"))};
    TSharedState state;
    FakeSkypeTransport transport;
    TSkypeControl skype{transport};
    TTestClock clock;
    TSentMessages sentMessages{clock, [this](const QByteArray &recipient, const QByteArray &text) {
                                   return skype.SendIM(recipient, text);
                               }};
    TScriptedPrompts prompts;
    TContactBook contacts{settings, skype, log};
    int refreshes = 0;
    int saves = 0;
    int normalRequests = 0;
    bool refreshShows = true;
    TAutoResponderPageState shown;
    TAutoResponder responder{settings, state, contacts, skype, log, sentMessages, clock, prompts, *this};

    // Delivers the replies queued so far, and those they bring, in order.
    void Drain() {
        while (!queued.isEmpty())
            transport.DeliverNotification(SkypeWindow, queued.dequeue());
    }

private:
    QList<QByteArray> Reply(const QByteArray &command) {
        QList<QByteArray> answer = SkypeAnswer(command);
        if (replies == TReplies::InsideSend) return answer;
        queued.append(answer);
        return {};
    }

    QList<QByteArray> SkypeAnswer(const QByteArray &command) {
        const QList<QByteArray> words = command.split(' ');
        if (command.startsWith("GET CHATMESSAGE ") && words.size() == 4) {
            const int id = words.at(2).toInt();
            if (!world.contains(id)) return {"ERROR 14 Invalid message id"};
            const QByteArray &value = words.at(3) == "FROM_HANDLE" ? world[id].from : world[id].body;
            return {"CHATMESSAGE " + words.at(2) + ' ' + words.at(3) + ' ' + value};
        }
        if (command.startsWith("MESSAGE ")) {
            // The program's own message comes back as a chat message from the user.
            const int id = nextChatMessage++;
            world.insert(id, {"alice", command.mid(command.indexOf(' ', 8) + 1)});
            return {"CHATMESSAGE " + QByteArray::number(id) + " STATUS SENDING"};
        }
        return {};
    }

    QHash<int, TChatMessage> world;
    QQueue<QByteArray> queued;
    int nextChatMessage = 864;
};
