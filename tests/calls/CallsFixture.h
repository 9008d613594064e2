/*
 * Builds the call tracker, forwarding, ring notification and mute keeper around one TSkypeControl
 * over FakeSkypeTransport. Settings live in a temporary directory, time comes from a test clock,
 * and the QTimers are plain ones that tests inspect or fire by hand. The constructor attaches the
 * link and announces protocol 4, then sends every later command through Reply, which answers
 * inside the send from the partners table and the shared nextCallId counter. Ring, Status and
 * Notify inject Skype's notifications, and Sent and Count read back the exact command texts. The
 * tracker's callbacks pass call events on to forwarding, ring notification and the autoResponded
 * list.
 */
#pragma once
// The call features on an attached Skype link over the fake transport, wired the way the main window
// wires them. Skype's side is a small model that answers each command inside its send, as the D-Bus
// link does: only the reply comes back inside; what Skype does later the test delivers itself.

#include "FakeSkypeTransport.h"
#include "ScriptedPrompts.h"
#include "TestDoubles.h"

#include "autorespond/SentMessages.h"
#include "calls/CallForwarding.h"
#include "calls/CallTracker.h"
#include "calls/MuteKeeper.h"
#include "calls/RingNotification.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "sysutil/pvlUrl.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

// A speaker mixer whose state lives in its fields. With present false it reports no state and
// refuses writes. Otherwise each write is appended to writes, so a test can tell a mute that was
// never touched from one that was set back.
class TFakeMixer final : public TSpeakerMixer {
public:
    bool present = true;
    bool muted = false;
    QList<bool> writes;
    std::optional<bool> SpeakersMuted() override {
        return present ? std::optional<bool>(muted) : std::nullopt;
    }
    bool SetSpeakersMuted(bool value) override {
        if (!present) return false;
        writes.append(value);
        muted = value;
        return true;
    }
};

struct TCallsFixture {
    static inline const TSkypeWindow Window = QStringLiteral(":1.9");
    static constexpr char Phone[] = "+15551234567";

    // Members are built in declaration order: dir exists before the settings paths are taken,
    // skype before the sent lambda that sends through it, and the timers before the features that
    // are handed them.
    TCallsFixture()
        : settings(TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")}),
          skype(transport), log(logSwitch, dir.filePath("Debug.log")),
          sent(clock,
               [this](const QByteArray &to, const QByteArray &text) { return skype.SendIM(to, text); }),
          launcher(noBrowser, prompts), mutes(settings, skype, mixer, log),
          tracker(settings, state, skype, log, clock, tmrOnCall),
          forwarding(settings, state, skype, log, tracker, sent, mutes, prompts, launcher,
                     {tmrSendCallForwardResponse, tmrMuteStuff}),
          ring(settings, state, log, tracker, prompts, clock, tmrHangupCallNotify) {
        settings.Load();
        tracker.SetSpeakerMute = [this](bool mute) { mutes.SetSpeakerMute(mute); };
        tracker.PublishPresence = [this](int code, bool) { published.append(code); };
        tracker.ForwardingBranch = [this](const TCallEvent &event) { return forwarding.Branch(event); };
        tracker.NotificationBranch = [this](const TCallEvent &event) { return ring.Branch(event); };
        // The auto-responder answers incoming calls only.
        tracker.AutoRespondCall = [this](const TCallEvent &event) {
            if (event.Incoming())
                autoResponded.append(QStringLiteral("%1 %2").arg(event.callId).arg(event.name));
        };
        // When a call ends, both features drop their state for it. IsCallReferenced tells the
        // tracker that a call still belongs to a forwarded pair or a ring notification.
        tracker.OnCallEnded = [this](int callId) {
            forwarding.EndForwardedPair(callId);
            ring.CallEnded(callId);
        };
        tracker.IsCallReferenced = [this](int callId) {
            return forwarding.IsPairCall(callId) || ring.IsNotificationCall(callId);
        };
        skype.OnCallInfo = [this](int id, TSkypeCallProperty property, const QByteArray &value) {
            tracker.CallInfo(id, property, value);
        };
        skype.OnSearchResult = [this](TSkypeSearchType type, const QList<QByteArray> &list) {
            // Only call searches reach the tracker; tests send an empty 'CALLS ' answer to stand
            // for Skype's empty list of active calls.
            if (type == stCalls) tracker.CallsResult(list);
        };
        skype.OnMuteInfo = [this](bool muted) { mutes.MicrophoneReported(muted); };
        skype.OnPrivilegeInfo = [this](TSkypePrivilege p, bool granted) {
            forwarding.SkypeControl1PrivilegeInfo(p, granted);
        };
        skype.OnProfileInfo = [this](TSkypeProfile p, const QByteArray &v) {
            forwarding.SkypeControl1ProfileInfo(p, v);
        };
        // The attach and PROTOCOL 4 go out before autoReply is set, and sent is cleared
        // afterwards, so Sent() starts empty and holds only what a test provokes.
        transport.DeliverAttach(Window, SkypeAttachStatus::Success);
        Notify("PROTOCOL 4");
        transport.autoReply = [this](const QByteArray &command) { return Reply(command); };
        transport.sent.clear();
    }

    // Forwarding on, to the phone (SkypeOut credit reported) or to a Skype user.
    void ForwardTo(const QString &target, bool phone = true) {
        const TXMLCallForwardingType f = settings.CurrentOwner().CallForwarding();
        f.SetCallForwarding_Enabled(true);
        f.ForwardToPSTN().SetEnabled(phone);
        f.ForwardToSkypeUser().SetEnabled(!phone);
        if (phone)
            f.ForwardToPSTN().SetNumber(target);
        else
            f.ForwardToSkypeUser().SetSkypeUser(target);
        // This is set even for a Skype user target; tests whose outcome depends on reported credit
        // set it back afterwards.
        state.SkypeOutAvailable = true;
    }
    void RingPhone(const QString &number, int rings) {
        const TXMLNotifyByRingMyRegularPhoneType r =
            settings.CurrentOwner().CallForwarding().NotifyByRingMyRegularPhone();
        r.SetEnabled(true);
        r.SetNumber(number);
        r.SetRingsBeforeHangup(rings);
        state.SkypeOutAvailable = true;
    }

    // Someone calls the user: Skype's first notification of a new incoming call.
    int Ring(const QByteArray &caller) {
        // Ids come from the counter that Reply also uses, so a call the features place right after
        // this ring gets the next id: the first Ring in a fixture is 101 and the placed call is
        // 102.
        const int id = nextCallId++;
        partners.insert(id, caller);
        Notify("CALL " + QByteArray::number(id) + " STATUS RINGING");
        return id;
    }
    void Status(int id, const QByteArray &status) {
        Notify("CALL " + QByteArray::number(id) + " STATUS " + status);
    }
    void Notify(const QByteArray &text) { transport.DeliverNotification(Window, text); }

    QList<QByteArray> Sent() const { return transport.SentTexts(); }
    int Count(const QByteArray &command) const { return int(Sent().count(command)); }
    // This is the hang-up text that the features send, and Count matches it exactly. Reply splits
    // on single spaces and takes the last word, so 'SET CALL 102 STATUS  FINISHED' is answered
    // 'CALL 102 STATUS FINISHED'.
    static QByteArray End(int id) { return "SET CALL " + QByteArray::number(id) + " STATUS  FINISHED"; }
    // Precondition: the tracker still holds a record for id, since value() is taken without a
    // check.
    TXMLCallType Record(int id) const { return tracker.Record(id).value(); }

    // Skype's reply to a command, given inside its send.
    QList<QByteArray> Reply(const QByteArray &command) {
        const QList<QByteArray> words = command.split(' ');
        // 'GET CALL 101 PARTNER_HANDLE' is answered 'CALL 101 PARTNER_HANDLE bob' when Ring stored
        // bob for 101; an id that was never stored gives an empty handle.
        if (command.startsWith("GET CALL ") && command.endsWith(" PARTNER_HANDLE"))
            return {"CALL " + words[2] + " PARTNER_HANDLE " + partners.value(words[2].toInt())};
        // This case is checked before the plain SET CALL case, which would otherwise answer a join
        // with a STATUS line. 'SET CALL 101 JOIN_CONFERENCE 102' gives 'CALL 101 JOIN_CONFERENCE
        // 102' and 'CALL 102 CONF_ID 102'.
        if (command.startsWith("SET CALL ") && words.size() > 4 && words[3] == "JOIN_CONFERENCE")
            return {"CALL " + words[2] + " JOIN_CONFERENCE " + words[4],
                    "CALL " + words[4] + " CONF_ID " + words[4]};
        if (command.startsWith("SET CALL ")) return {"CALL " + words[2] + " STATUS " + words.last()};
        // A placed call. With placeCallWorks false the error is returned and no id is used up;
        // otherwise 'CALL +15551234567' takes the next id, records the target as its partner and
        // reports it UNPLACED.
        if (command.startsWith("CALL ")) {
            if (!placeCallWorks) return {"ERROR 92 CALL: Invalid target"};
            const int id = nextCallId++;
            partners.insert(id, command.mid(5));
            return {"CALL " + QByteArray::number(id) + " STATUS UNPLACED"};
        }
        // 'SET MUTE ON' is echoed as 'MUTE ON'; any command not matched above gets no reply.
        if (command == "SET MUTE ON" || command == "SET MUTE OFF") return {command.mid(4)};
        return {};
    }

    QTemporaryDir dir;
    TSettingsStore settings;
    FakeSkypeTransport transport;
    TSkypeControl skype;
    TMemoryLogSwitch logSwitch;
    TTraceLog log;
    TTestClock clock;
    TSharedState state;
    TScriptedPrompts prompts;
    TNoBrowser noBrowser;
    TSentMessages sent;
    TpvlUrl launcher;
    TFakeMixer mixer;
    QTimer tmrOnCall, tmrSendCallForwardResponse, tmrMuteStuff, tmrHangupCallNotify;
    TMuteKeeper mutes;
    TCallTracker tracker;
    TCallForwarding forwarding;
    TRingNotification ring;

    // Partner handle for each call id, filled by Ring, by placed calls and by tests that insert
    // directly.
    QHash<int, QByteArray> partners;
    int nextCallId = 101;
    bool placeCallWorks = true;
    QList<int> published;
    // One 'id name' line for each auto-responder call, where name is the event's property word,
    // for example '17 PARTNER_HANDLE'.
    QStringList autoResponded;
};
