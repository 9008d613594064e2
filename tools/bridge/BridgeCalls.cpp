/*
 * Keeps a map of call records keyed by bridge ids and moves each record through status words from
 * two sides. Client commands (place, answer, hold, hang up, join) call into the link and update
 * the record directly. The link's signals find the record by its link id and advance it. Every
 * status change made through Advance goes to all clients, while a change made on a client's
 * command is replied to that client and told to the others. Ended calls stay in the map for
 * queries until pruning drops the oldest, and the end of a host call ends every call joined to it.
 */
#include "BridgeCalls.h"

#include "CommandWords.h"
#include "SipNames.h"

#include <QDateTime>
#include <QTimer>

namespace {
using CommandWords::List;
using CommandWords::TakeNumber;
using CommandWords::TakeWord;

// The reply Set and Join give when the call id, or the host id to join, names no kept call.
const QString InvalidCallId = QStringLiteral("ERROR 19 Invalid call id");
} // namespace

// OwnDomain comes from the link's own address; SipNames uses it to turn a bare partner name into
// an address and an incoming address back into a name. The five connections route every link
// report to a handler that looks the call up by its link id.
TBridgeCalls::TBridgeCalls(TCallLink &link, const QString &gateway, QObject *parent)
    : QObject(parent), Link(link), OwnDomain(SipNames::DomainOf(link.OwnAddress())), Gateway(gateway) {
    connect(&link, &TCallLink::CallArrived, this, &TBridgeCalls::Arrived);
    connect(&link, &TCallLink::CallRinging, this, &TBridgeCalls::Ringing);
    connect(&link, &TCallLink::CallAnswered, this, &TBridgeCalls::Answered);
    connect(&link, &TCallLink::CallHeldByRemote, this, &TBridgeCalls::HeldByRemote);
    connect(&link, &TCallLink::CallEnded, this, &TBridgeCalls::Ended);
}

// The statuses in this list count as a live call. This decides what IdOf can match, what pruning
// keeps, what ACTIVECALLS lists and what counts against MaxActiveCalls; any other word, such as
// FINISHED, CANCELLED, FAILED or MISSED, is an ended call.
bool TBridgeCalls::IsActive(const QString &status) {
    static const QStringList active = {"UNPLACED",   "ROUTING", "RINGING",   "EARLYMEDIA",
                                       "INPROGRESS", "ONHOLD",  "REMOTEHOLD"};
    return active.contains(status);
}

QString TBridgeCalls::Place(const QString &target) {
    // A conference target ("bob, carol") is a call to its first name, as skypesim plays it.
    const QString partner = target.section(QLatin1Char(','), 0, 0).trimmed();
    // An empty first name, as in the target ", carol", fails before any record is made.
    if (partner.isEmpty()) return QStringLiteral("ERROR 34 Invalid target");
    const QString address = SipNames::AddressOf(partner, OwnDomain, Gateway);
    // SipNames returns an empty address when it cannot form one, and no record is made then
    // either.
    if (address.isEmpty()) return QStringLiteral("ERROR 34 Invalid target");
    TBridgeCall call;
    call.Partner = partner;
    call.Status = QStringLiteral("UNPLACED");
    // The record is kept before the link is asked, so the id exists and counts as active
    // (UNPLACED) while Link.Place runs.
    const int id = Keep(call);
    // A link id of 0 means the link could not start the call; it is stored as it is and judged in
    // the deferred step.
    const int linkId = Link.Place(address);
    Calls[id].LinkId = linkId;
    // The client learns the id before the outcome, as from Skype.
    QTimer::singleShot(0, this, [this, id, linkId] {
        // The deferred step does nothing if the call was pruned, hung up or already moved on
        // before the event loop ran it. Otherwise a failed placement becomes FAILED with reason 1
        // and a started one ROUTING, each broadcast by Advance.
        if (!Calls.contains(id) || Calls[id].Status != QLatin1String("UNPLACED")) return;
        if (!linkId) {
            Calls[id].FailureReason = 1;
            Advance(id, QStringLiteral("FAILED"));
            return;
        }
        Advance(id, QStringLiteral("ROUTING"));
    });
    // The reply is the UNPLACED status, e.g. "CALL 12 STATUS UNPLACED" for the first call.
    return StatusText(id);
}

QString TBridgeCalls::Get(QString rest) const {
    const int id = TakeNumber(rest);
    const QString property = TakeWord(rest);
    // The id is checked before any property, so a bad id wins over a bad property name; the
    // property map is then built afresh for each query.
    if (!Calls.contains(id)) return QStringLiteral("ERROR 11 Invalid call id");
    const TBridgeCall &call = Calls[id];
    const bool phone = SipNames::IsPhoneNumber(call.Partner);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // DURATION counts whole seconds from the answer while the call is live, and is 0 otherwise:
    // answered at 10000 ms and asked at 75500 ms gives 65. CONF_PARTICIPANTS_COUNT is 2 for any
    // joined call, and TYPE joins direction and partner kind, e.g. OUTGOING_PSTN.
    const QMap<QString, QString> values = {
        {"TIMESTAMP", QString::number(call.StartedMs / 1000)},
        {"PARTNER_HANDLE", call.Partner},
        {"PARTNER_DISPNAME", call.DisplayName},
        {"CONF_ID", QString::number(call.ConfId)},
        {"CONF_PARTICIPANTS_COUNT", call.ConfId ? QStringLiteral("2") : QStringLiteral("0")},
        {"TYPE",
         QStringLiteral("%1_%2").arg(call.Incoming ? "INCOMING" : "OUTGOING", phone ? "PSTN" : "P2P")},
        {"STATUS", call.Status},
        {"FAILUREREASON", QString::number(call.FailureReason)},
        {"SUBJECT", QString()},
        {"PSTN_NUMBER", phone ? call.Partner : QString()},
        {"DURATION",
         QString::number(call.AnsweredMs && IsActive(call.Status) ? (now - call.AnsweredMs) / 1000 : 0)},
        {"PSTN_STATUS", QString()},
        {"SEEN", call.Seen ? QStringLiteral("TRUE") : QStringLiteral("FALSE")}};
    if (!values.contains(property)) return QStringLiteral("ERROR 13 Invalid property");
    return QStringLiteral("CALL %1 %2 %3").arg(id).arg(property, values.value(property));
}

QString TBridgeCalls::Set(QString rest) {
    const int id = TakeNumber(rest);
    const QString property = TakeWord(rest);
    const QString value = TakeWord(rest);
    if (!Calls.contains(id)) return InvalidCallId;
    TBridgeCall &call = Calls[id];
    // Hanging up a call that is already over changes nothing and tells nobody; the reply is still
    // its current status.
    if (property == QLatin1String("STATUS") && value == QLatin1String("FINISHED")) {
        if (IsActive(call.Status)) {
            HangUp(call);
            // The caller learns it from the reply; every other client must hear it too.
            Q_EMIT Notification(StatusText(id), TAudience::OthersThanCaller);
            // The host's own notification goes out first, then EndConference announces each member
            // to everyone.
            if (call.ConfId == id) EndConference(id);
        }
        return StatusText(id);
    }
    // Hold and resume both go through SetStatus, which checks the current status itself.
    // INPROGRESS counts as a resume only for an ONHOLD call, so on a ringing incoming call it
    // falls through to answering.
    if (property == QLatin1String("STATUS") &&
        (value == QLatin1String("ONHOLD") ||
         (value == QLatin1String("INPROGRESS") && call.Status == QLatin1String("ONHOLD"))))
        return SetStatus(id, value);
    if (property == QLatin1String("STATUS") && value == QLatin1String("INPROGRESS") && call.Incoming &&
        call.Status == QLatin1String("RINGING")) {
        // In progress first: the link may report the answer before Answer() returns, and the client
        // learns it from this reply.
        call.AnsweredMs = QDateTime::currentMSecsSinceEpoch();
        call.Status = value;
        // If the link reports the answer inside Answer(), Answered finds AnsweredMs set and
        // INPROGRESS in place, so Advance emits nothing twice. On failure the record is put back
        // as it was.
        if (!Link.Answer(call.LinkId)) {
            call.AnsweredMs = 0;
            call.Status = QStringLiteral("RINGING");
            return QStringLiteral("ERROR 21 Cannot set call property STATUS to INPROGRESS");
        }
        Q_EMIT Notification(StatusText(id), TAudience::OthersThanCaller);
        return StatusText(id);
    }
    // The value of JOIN_CONFERENCE is the id of the host call.
    if (property == QLatin1String("JOIN_CONFERENCE")) return Join(id, value);
    if (property == QLatin1String("SEEN")) {
        // SEEN can only become true; the value word is ignored.
        call.Seen = true;
        return QStringLiteral("CALL %1 SEEN TRUE").arg(id);
    }
    // Every other property or status, e.g. STATUS RINGING, ends here.
    return QStringLiteral("ERROR 21 Cannot set call property %1 to %2").arg(property, value);
}

QString TBridgeCalls::SetStatus(int id, const QString &status) {
    // Hold and resume: the user holds a call in progress (or one the far end holds), and resumes
    // what they held.
    TBridgeCall &call = Calls[id];
    const bool hold = status == QLatin1String("ONHOLD");
    // Holding is allowed from INPROGRESS or REMOTEHOLD, and resuming only from ONHOLD. The link is
    // asked only when the step is allowed, the status changes only if the link agrees, and only
    // the caller hears of it, through the reply.
    const bool allowed =
        hold ? call.Status == QLatin1String("INPROGRESS") || call.Status == QLatin1String("REMOTEHOLD")
             : call.Status == QLatin1String("ONHOLD");
    if (!allowed || !Link.Hold(call.LinkId, hold))
        return QStringLiteral("ERROR 21 Cannot set call property STATUS to %1").arg(status);
    call.Status = status;
    return StatusText(id);
}

QString TBridgeCalls::SetMute(const QString &value) {
    // Muting is one flag for the microphone across all calls, not per call.
    if (value != QLatin1String("ON") && value != QLatin1String("OFF"))
        return QStringLiteral("ERROR 1 Invalid MUTE value");
    const bool muted = value == QLatin1String("ON");
    const QString reply = QStringLiteral("MUTE ") + value;
    // Setting the current value again gives the same reply but neither touches the link nor
    // notifies anyone.
    if (muted == Muted) return reply;
    Muted = muted;
    Link.SetMicMuted(muted);
    Q_EMIT Notification(reply, TAudience::OthersThanCaller);
    return reply;
}

QString TBridgeCalls::Join(int id, const QString &hostText) {
    bool ok = false;
    const int host = hostText.toInt(&ok);
    // Only the host id is checked here; Set already checked the joined call's id.
    if (!ok || !Calls.contains(host)) return InvalidCallId;
    if (!Link.Join(Calls[id].LinkId, Calls[host].LinkId))
        return QStringLiteral("ERROR 21 Cannot set call property JOIN_CONFERENCE to %1").arg(hostText);
    // Both calls record the host's id, the host included; that is how Set and Ended recognise a
    // host (ConfId equal to its own id). Joining 14 into 12 replies "CALL 14 CONF_ID 12", then
    // everyone hears "CALL 12 CONF_ID 12".
    Calls[id].ConfId = host;
    Calls[host].ConfId = host;
    // The host call reports its conference after the reply.
    QTimer::singleShot(0, this, [this, host] {
        Q_EMIT Notification(QStringLiteral("CALL %1 CONF_ID %1").arg(host), TAudience::All);
    });
    return QStringLiteral("CALL %1 CONF_ID %2").arg(id).arg(host);
}

void TBridgeCalls::HangUp(TBridgeCall &call) {
    // Ended first, so that the link's report of this end finds no call to tell about.
    call.Status = call.AnsweredMs ? QStringLiteral("FINISHED") : QStringLiteral("CANCELLED");
    Link.End(std::exchange(call.LinkId, 0));
}

void TBridgeCalls::EndConference(int host) {
    // The host call ended: every call joined into it ends as well.
    for (auto it = Calls.begin(); it != Calls.end(); ++it)
        if (it.key() != host && it->ConfId == host && IsActive(it->Status)) {
            HangUp(*it);
            Q_EMIT Notification(StatusText(it.key()), TAudience::All);
        }
}

QString TBridgeCalls::Search(const QString &type) const {
    QStringList ids;
    // Ids come in ascending order, which is the map's order. CALLS lists every kept call, and a
    // type matching none of the three words gives an empty list.
    for (auto it = Calls.cbegin(); it != Calls.cend(); ++it)
        if (type == QLatin1String("CALLS") ||
            (type == QLatin1String("ACTIVECALLS") && IsActive(it->Status)) ||
            (type == QLatin1String("MISSEDCALLS") && it->Status == QLatin1String("MISSED")))
            ids.append(QString::number(it.key()));
    return List(QStringLiteral("CALLS"), ids);
}

void TBridgeCalls::Arrived(int linkId, const QString &fromAddress, const QString &displayName) {
    const QString partner = SipNames::NameOf(fromAddress, OwnDomain);
    // A caller whose address yields no name is ended without a record. A caller beyond
    // MaxActiveCalls live calls is refused instead, so with 8 live calls a ninth never reaches the
    // clients.
    if (partner.isEmpty()) {
        qWarning("Incoming call declined: the caller's address has no Skype name");
        Link.End(linkId);
        return;
    }
    if (ActiveCount() >= MaxActiveCalls) {
        qWarning("Incoming call refused busy: too many calls at once");
        Link.Refuse(linkId);
        return;
    }
    TBridgeCall call;
    call.LinkId = linkId;
    call.Partner = partner;
    call.DisplayName = SipNames::DisplayNameOf(displayName);
    call.Incoming = true;
    call.Status = QStringLiteral("RINGING");
    // The record starts as RINGING and is announced to all clients with its new id.
    Q_EMIT Notification(StatusText(Keep(call)), TAudience::All);
}

void TBridgeCalls::Ringing(int linkId, bool earlyMedia) {
    const int id = IdOf(linkId);
    // Only outgoing calls take ringing reports; an incoming call is already RINGING from Arrived.
    if (!id || Calls[id].Incoming) return;
    // Skype shows a call to a phone number as EARLYMEDIA while the phone network rings.
    const bool phone = SipNames::IsPhoneNumber(Calls[id].Partner);
    Advance(id, earlyMedia || phone ? QStringLiteral("EARLYMEDIA") : QStringLiteral("RINGING"));
}

void TBridgeCalls::Answered(int linkId) {
    const int id = IdOf(linkId);
    if (!id) return;
    // The first answer time stands, so a repeated report, or one after the client answered through
    // Set, keeps DURATION counting from the first.
    if (!Calls[id].AnsweredMs) Calls[id].AnsweredMs = QDateTime::currentMSecsSinceEpoch();
    Advance(id, QStringLiteral("INPROGRESS"));
}

void TBridgeCalls::HeldByRemote(int linkId, bool held) {
    const int id = IdOf(linkId);
    if (!id) return;
    // A call the user holds stays so, whatever the far end does meanwhile.
    if (held && Calls[id].Status == QLatin1String("INPROGRESS")) Advance(id, QStringLiteral("REMOTEHOLD"));
    if (!held && Calls[id].Status == QLatin1String("REMOTEHOLD")) Advance(id, QStringLiteral("INPROGRESS"));
}

void TBridgeCalls::Ended(int linkId, int sipCode, bool byRemote) {
    const int id = IdOf(linkId);
    if (!id) return;
    TBridgeCall &call = Calls[id];
    // SipCallEnds turns the SIP code, the direction, whether the call was answered and who ended
    // it into the final status and failure reason. Calls ended through HangUp never get here,
    // since IdOf no longer matches them.
    const TSipCallEnd end = SipCallEnds::EndOf(sipCode, call.Incoming, call.AnsweredMs != 0, byRemote);
    call.FailureReason = end.FailureReason;
    call.LinkId = 0;
    Advance(id, end.Status);
    // When a host call ends from the far side, the bridge ends its members and announces them.
    if (call.ConfId == id) EndConference(id);
}

int TBridgeCalls::Keep(const TBridgeCall &kept) {
    const int id = NextId++;
    TBridgeCall call = kept;
    // StartedMs is stamped here; it is what TIMESTAMP reports.
    call.StartedMs = QDateTime::currentMSecsSinceEpoch();
    Calls.insert(id, call);
    // Pruning walks from the lowest id, skips live calls, and stops once no more than KeptCalls
    // remain: with 201 records and call 12 finished, only call 12 goes. The new record is UNPLACED
    // or RINGING as Place and Arrived pass it in, so it survives.
    for (auto it = Calls.begin(); Calls.size() > KeptCalls && it != Calls.end();)
        it = IsActive(it->Status) ? std::next(it) : Calls.erase(it);
    return id;
}

int TBridgeCalls::IdOf(int linkId) const {
    for (auto it = Calls.cbegin(); it != Calls.cend(); ++it)
        if (linkId && it->LinkId == linkId && IsActive(it->Status)) return it.key();
    return 0;
}

int TBridgeCalls::ActiveCount() const {
    // Arrived compares this count of live calls against MaxActiveCalls.
    return int(
        std::count_if(Calls.cbegin(), Calls.cend(), [](const TBridgeCall &c) { return IsActive(c.Status); }));
}

void TBridgeCalls::Advance(int id, const QString &status) {
    // A repeated report of the same status emits nothing, so each notification is a real change.
    if (Calls[id].Status == status) return;
    Calls[id].Status = status;
    Q_EMIT Notification(StatusText(id), TAudience::All);
}

QString TBridgeCalls::StatusText(int id) const {
    // For an id no longer kept, the status part is empty.
    return QStringLiteral("CALL %1 STATUS %2").arg(id).arg(Calls.value(id).Status);
}
