/*
 * Runs the synchronized-browsing protocol over chat messages: the intake calls the handlers that
 * AssignTo installs, the page's buttons call the click methods, and completed navigations arrive
 * through SendSyncURL. The session lives in the shared state as SyncState (Idle, Inviting, On) and
 * SyncPartner, and every change of SyncState goes through SetState so the sync button follows it.
 * Each received message must pass FirstJudgement once before it may act. The two last-address
 * fields keep an address the partner sent from being sent straight back, and askedInviter with
 * invitationWithdrawn carries what happens while an invitation question is open.
 */
#include "browser/BrowserSync.h"

#include "autorespond/SentMessages.h"
#include "browser/BrowserNavigation.h"
#include "contacts/ContactBook.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/TraceLog.h"
#include "skype/SkypeNames.h"
#include "sysutil/CallHook.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace {
// Image index shown next to a partner who has no cached contact entry.
constexpr int UnknownPersonImage = 10;
// Enough chat messages to cover every repeat Skype sends of one of them.
constexpr qsizetype JudgedKept = 256;
// How much of a refused address the log keeps.
constexpr qsizetype LoggedAddressLength = 200;

const QString Caption = QStringLiteral("Synchronized Web Browsing");

// Whether the text starts with the marker, letter case ignored.
bool StartsWithMarker(const QByteArray &body, const char *marker) {
    const qsizetype length = qsizetype(std::strlen(marker));
    return body.size() >= length && qstrnicmp(body.constData(), marker, length) == 0;
}

QString Name(const QByteArray &name) {
    return QString::fromUtf8(name);
}

} // namespace

// Idle, and any value outside the three states, gets the idle look.
TSyncButtonLook SyncButtonLook(TSharedState::TSyncState state) {
    switch (state) {
    case TSharedState::TSyncState::Idle:
        break;
    case TSharedState::TSyncState::Inviting:
        return {QStringLiteral("Inviting "), true, 23};
    case TSharedState::TSyncState::On:
        return {QStringLiteral("SYNC ON"), true, 21};
    }
    return {QStringLiteral("START SYNC"), false, 22};
}

TSyncAddress ReadSyncAddress(const QByteArray &address) {
    // Checks run from cheapest to costliest, and the first that fails names the problem; the url
    // is empty whenever problem is not.
    if (address.isEmpty()) return {{}, QStringLiteral("empty")};
    // The length is counted in bytes of the UTF-8 text. In the blank check below, every byte up to
    // and including space is refused, and so is DEL; bytes of multi-byte UTF-8 characters lie
    // above that range and pass.
    if (address.size() > TBrowserSync::MaxAddressLength)
        return {{}, QStringLiteral("longer than %1 characters").arg(TBrowserSync::MaxAddressLength)};
    // A blank or control character would make the browser read something else than was shown.
    if (std::any_of(address.begin(), address.end(), [](char c) { return uchar(c) <= ' ' || c == '\x7f'; }))
        return {{}, QStringLiteral("holds a blank or control character")};
    // StrictMode makes QUrl mark a malformed address invalid instead of correcting it as tolerant
    // mode does.
    const QUrl url(QString::fromUtf8(address), QUrl::StrictMode);
    if (!url.isValid()) return {{}, QStringLiteral("not a well-formed address")};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {{}, QStringLiteral("not an http or https address")};
    if (url.host().isEmpty()) return {{}, QStringLiteral("no host")};
    return {url, {}};
}

TBrowserSync::TBrowserSync(TSettingsStore &settings, TSharedState &state, const TContactBook &contacts,
                           TSentMessages &sentMessages, TBrowserNavigation &browsing, TPrompts &prompts,
                           TTraceLog &log)
    : settings(settings), state(state), contacts(contacts), sentMessages(sentMessages), browsing(browsing),
      prompts(prompts), log(log) {}

// ExtractSyncURL is static and goes in as a plain function; the other handlers capture this, so
// the object must outlive the intake's use of them.
void TBrowserSync::AssignTo(TSyncHooks &intake) {
    intake.ExtractSyncURL = &TBrowserSync::ExtractSyncURL;
    intake.HandleSyncInvite = [this](const TSyncMessage &message) { return HandleSyncInvite(message); };
    intake.HandleSyncTerminate = [this](const TSyncMessage &message) { return HandleSyncTerminate(message); };
    intake.HandleSyncAccept = [this](const TSyncMessage &message) { return HandleSyncAccept(message); };
    intake.ApplySyncURL = [this](const TSyncMessage &message, const QByteArray &address) {
        ApplySyncURL(message, address);
    };
}

// ---- Sending ----------------------------------------------------------------------------------------

bool TBrowserSync::Send(const QByteArray &recipient, const char *marker, const QString &payload) {
    // Held means the same text already went to this recipient within HoldSeconds and is not
    // repeated; it counts as gone out, so callers keep their state.
    switch (sentMessages.SendMessageOnce(recipient, QLatin1String(marker) + payload, HoldSeconds)) {
    case TSentMessages::TResult::Sent:
    case TSentMessages::TResult::Held:
        return true;
    case TSentMessages::TResult::Refused:
        log.WriteLog(QStringLiteral("Browser sync: %1 not sent: %2")
                         .arg(QLatin1String(marker), CommandNameProblem(recipient)));
        return false;
    case TSentMessages::TResult::Failed:
        log.WriteLog(QStringLiteral("Browser sync: %1 not sent: Skype could not be reached")
                         .arg(QLatin1String(marker)));
        return false;
    }
    // Reached only for a result outside the four cases.
    return false;
}

bool TBrowserSync::SendOwnName(const QByteArray &recipient, const char *marker) {
    return Send(recipient, marker, settings.CurrentOwner().SkypeHandle());
}

void TBrowserSync::SetState(TSyncState syncState) {
    // Every state change goes through here, so the button's look is set together with the state.
    state.SyncState = syncState;
    CallHook(Hooks.ShowSyncButton, SyncButtonLook(syncState));
}

bool TBrowserSync::IsPartner(const QByteArray &name) const {
    // Nobody is the partner while SyncPartner is empty, so no message matches before a partner is
    // picked.
    return !state.SyncPartner.isEmpty() && SameText(Name(name), Name(state.SyncPartner));
}

// A new session starts with nothing sent or received.
void TBrowserSync::StartSession(const QByteArray &partner) {
    state.SyncPartner = partner;
    // Clearing both addresses keeps the last page of an earlier session from suppressing the first
    // send or match of the new one.
    lastSyncURLReceived.clear();
    lastSyncURLSent.clear();
}

void TBrowserSync::EndSession() {
    // Already Idle: nothing is sent, so ending twice sends one termination. The state turns Idle
    // before the send while SyncPartner is kept, so the termination reaches the partner of the
    // ended session.
    if (state.SyncState == TSyncState::Idle) return;
    SetState(TSyncState::Idle);
    SendOwnName(state.SyncPartner, TerminateMarker);
}

// ---- The page's controls ----------------------------------------------------------------------------

void TBrowserSync::btnSyncBrowserClick() {
    Guarded(log, [&] {
        // The second emptiness check covers a picker that was cancelled or whose choice was
        // refused; a declined question leaves the state Idle.
        if (state.SyncState != TSyncState::Idle) return EndSession();
        if (state.SyncPartner.isEmpty()) PickSyncPartner();
        if (state.SyncPartner.isEmpty()) return;
        const QString question = QStringLiteral("Would you like to launch a Browser Session with: %1?")
                                     .arg(Name(state.SyncPartner));
        if (prompts.Confirm(Caption, question)) ProposeSession();
    });
    // The click checked or unchecked the button; it shows the state again, whatever happened.
    CallHook(Hooks.ShowSyncButton, SyncButtonLook(state.SyncState));
}

void TBrowserSync::ProposeSession() {
    // StartSession with the current partner only clears the last addresses. A failed invitation
    // send returns the state to Idle, so the button never shows Inviting for a message that did
    // not go out.
    StartSession(state.SyncPartner);
    // Inviting before the send: the partner's answer may be handled inside it.
    SetState(TSyncState::Inviting);
    if (!SendOwnName(state.SyncPartner, InviteMarker)) SetState(TSyncState::Idle);
}

void TBrowserSync::btnChangeUsernameClick() {
    Guarded(log, [&] { PickSyncPartner(); });
}

void TBrowserSync::PickSyncPartner() {
    // Skype users only: a telephone number cannot browse.
    TContactChoices choices;
    // Labels are lowercased for the picker; the handle it returns is checked again below before it
    // is taken.
    for (const TContactChoice &choice : contacts.Choices())
        if (!choice.handle.contains('+'))
            choices.append({choice.label.toLower(), choice.handle, choice.imageIndex});
    const std::optional<QByteArray> chosen =
        prompts.PickContact(Caption, QStringLiteral("Select a Skype User to Browse with:"), choices);
    if (!chosen) return;
    // A refused or cancelled choice leaves the partner and any session as they were.
    if (const QString problem = SkypeUserNameProblem(*chosen); !problem.isEmpty()) {
        log.WriteLog(QStringLiteral("Browser sync: partner not taken: ") + problem);
        return;
    }
    // A session belongs to its partner: another partner ends it.
    if (!IsPartner(*chosen)) EndSession();
    // EndSession ran while SyncPartner still named the old partner, so its termination reached
    // them; choosing the same partner again keeps the session going.
    state.SyncPartner = *chosen;
    ShowPartner();
}

void TBrowserSync::ShowPartner() {
    const QString name = Name(state.SyncPartner);
    // The cached contact, when there is one, gives the label and the online-status image.
    const std::optional<TXMLUserType> entry =
        settings.ContactCache().Item(contacts.FindContactByHandle(name));
    if (entry)
        CallHook(Hooks.ShowPartner, ContactLabel(*entry), StatusImageIndex(entry->ONLINESTATUS()));
    else
        CallHook(Hooks.ShowPartner, name, UnknownPersonImage);
}

void TBrowserSync::SendSyncURL(const QString &address) {
    // Nothing goes out without a partner or outside an On session, so pages reached while inviting
    // stay local.
    if (state.SyncPartner.isEmpty() || state.SyncState != TSyncState::On) return;
    // Whatever this completion is, the navigation the partner asked for is over: an address reached
    // later (after a redirect, or the user going back there) is the user's own.
    const QString received = std::exchange(lastSyncURLReceived, QString());
    // Worked case: the partner sends A, and FollowAddress sets the received address to A. The
    // navigation completes at A, the received address is cleared, A becomes the last sent, and
    // nothing goes out. A later completion at A is then skipped by the next check, while a
    // redirect to B is sent.
    if (SameText(address, received)) {
        lastSyncURLSent = address;
        return;
    }
    if (SameText(address, lastSyncURLSent)) return;
    // An address that the partner's ReadSyncAddress would refuse is not sent.
    if (const QString problem = ReadSyncAddress(address.toUtf8()).problem; !problem.isEmpty()) {
        log.WriteLog(QStringLiteral("Browser sync: address not sent (%1): %2").arg(problem, address));
        return;
    }
    // The last sent address is set before the send and put back on failure, so a failed send does
    // not block a later try with the same address.
    const QString before = std::exchange(lastSyncURLSent, address);
    if (!Send(state.SyncPartner, AddressMarker, address)) lastSyncURLSent = before;
}

// ---- Messages from the partner ----------------------------------------------------------------------

bool TBrowserSync::FirstJudgement(const TSyncMessage &message) {
    // The key holds the chat message id, the lowercased sender and a hash of the body; the same id
    // from another sender or with other text counts as a new message.
    const TJudged key{message.chatMsgId, message.sender.toLower(), qHash(message.body)};
    if (judged.contains(key)) return false;
    // At JudgedKept entries the oldest is dropped, so a message repeated after 256 newer ones
    // would be judged again; the search is linear over at most 256 keys.
    if (judged.size() >= JudgedKept) judged.removeFirst();
    judged.append(key);
    return true;
}

QByteArray TBrowserSync::ExtractSyncURL(const QByteArray &body) {
    if (!StartsWithMarker(body, AddressMarker)) return {};
    // The address is what follows the marker, with surrounding whitespace removed; a body without
    // the marker, or with nothing after it, gives an empty array.
    return body.mid(qsizetype(std::strlen(AddressMarker))).trimmed();
}

bool TBrowserSync::HandleSyncInvite(const TSyncMessage &message) {
    if (!StartsWithMarker(message.body, InviteMarker)) return false;
    // Every message carrying the marker returns true, a repeat included, and only its first
    // arrival is judged.
    if (FirstJudgement(message)) Guarded(log, [&] { JudgeInvitation(message.sender); });
    return true;
}

void TBrowserSync::JudgeInvitation(const QByteArray &inviter) {
    // An invitation from the partner of a session that is already on needs no answer and is
    // dropped silently.
    if (state.SyncState == TSyncState::On && IsPartner(inviter)) return;
    // While a question is open, another invitation is dropped rather than queued, and the user is
    // not asked.
    if (!askedInviter.isEmpty()) {
        log.WriteLog(QStringLiteral("Browser sync: invitation from %1 ignored: another one is being asked")
                         .arg(Name(inviter)));
        return;
    }
    if (const QString problem = CommandNameProblem(inviter); !problem.isEmpty()) {
        log.WriteLog(QStringLiteral("Browser sync: invitation ignored: ") + problem);
        return;
    }
    CallHook(Hooks.BringToFront);
    bool accepted = false;
    {
        // askedInviter is set before the prompt so that terminations handled while it is open can
        // be recognised as a withdrawal; the scope guard clears it however the block is left.
        askedInviter = inviter;
        invitationWithdrawn = false;
        const auto done = qScopeGuard([this] { askedInviter.clear(); });
        accepted = prompts.Confirm(
            Caption,
            Name(inviter) +
                QStringLiteral(" is inviting you to a Synchronized browser session. Do you accept?"));
    }
    // A withdrawn invitation has nobody waiting for the answer.
    if (invitationWithdrawn) return;
    // The answer is acted on only after the question has closed, so askedInviter is already clear
    // by then.
    if (accepted)
        AcceptInvitation(inviter);
    else
        SendOwnName(inviter, TerminateMarker); // the inviter stops waiting
}

void TBrowserSync::AcceptInvitation(const QByteArray &inviter) {
    // A session with someone else, on or being set up, ends first.
    if (!IsPartner(inviter)) EndSession();
    StartSession(inviter);
    SetState(TSyncState::On);
    ShowPartner();
    if (!SendOwnName(inviter, AcceptMarker)) return SetState(TSyncState::Idle);
    // After the answer: showing the page may open its help screen, and the inviter should not wait
    // for the user to read it.
    browsing.ShowBrowserTab();
}

bool TBrowserSync::HandleSyncTerminate(const TSyncMessage &message) {
    if (!StartsWithMarker(message.body, TerminateMarker)) return false;
    if (!FirstJudgement(message)) return true;
    if (state.SyncState != TSyncState::Idle && IsPartner(message.sender)) {
        // A termination while inviting means the partner declined; while On, it means they ended
        // the session.
        const bool declined = state.SyncState == TSyncState::Inviting;
        log.WriteLog(QStringLiteral("Browser sync: %1 %2")
                         .arg(Name(message.sender), declined ? QStringLiteral("declined the invitation")
                                                             : QStringLiteral("ended the session")));
        SetState(TSyncState::Idle);
        // The user waits for the answer; an invitation question of another inviter stays the only one.
        if (declined && askedInviter.isEmpty())
            prompts.Inform(Caption, Name(message.sender) +
                                        QStringLiteral(" declined your invitation to a Synchronized "
                                                       "browser session."));
    } else if (!askedInviter.isEmpty() && SameText(Name(message.sender), Name(askedInviter))) {
        // The withdrawal only sets a flag; JudgeInvitation reads it once the open question
        // returns, and then sends no answer.
        log.WriteLog(QStringLiteral("Browser sync: %1 withdrew the invitation").arg(Name(message.sender)));
        invitationWithdrawn = true;
    } else {
        // A termination from anyone else, or one arriving after the session already ended, changes
        // nothing.
        log.WriteLog(QStringLiteral("Browser sync: termination from %1 ignored: no session with them")
                         .arg(Name(message.sender)));
    }
    return true;
}

bool TBrowserSync::HandleSyncAccept(const TSyncMessage &message) {
    if (!StartsWithMarker(message.body, AcceptMarker)) return false;
    if (!FirstJudgement(message)) return true;
    // An acceptance counts only while inviting and only from the invited partner; one that arrives
    // after the user ended the invitation leaves the state Idle.
    if (state.SyncState == TSyncState::Inviting && IsPartner(message.sender)) {
        log.WriteLog(QStringLiteral("Browser sync: %1 accepted").arg(Name(message.sender)));
        SetState(TSyncState::On);
    } else {
        log.WriteLog(QStringLiteral("Browser sync: acceptance from %1 ignored: not invited")
                         .arg(Name(message.sender)));
    }
    return true;
}

void TBrowserSync::ApplySyncURL(const TSyncMessage &message, const QByteArray &address) {
    // Repeats of an address message are dropped before any other check, so an old address is not
    // followed again.
    if (FirstJudgement(message)) Guarded(log, [&] { FollowAddress(message.sender, address); });
}

void TBrowserSync::FollowAddress(const QByteArray &sender, const QByteArray &address) {
    if (state.SyncState != TSyncState::On || !IsPartner(sender)) {
        log.WriteLog(QStringLiteral("Browser sync: address from %1 ignored: not the partner of a session")
                         .arg(Name(sender)));
        return;
    }
    const TSyncAddress reading = ReadSyncAddress(address);
    if (!reading.problem.isEmpty()) {
        // The logged address is cut to LoggedAddressLength bytes so a long text does not flood the
        // log.
        log.WriteLog(QStringLiteral("Browser sync: address from %1 ignored (%2): %3")
                         .arg(Name(sender), reading.problem, Name(address.left(LoggedAddressLength))));
        return;
    }
    const QString target = reading.url.toString();
    // Already at the target: nothing is loaded and the received address is left alone, since no
    // navigation will complete for SendSyncURL to match.
    if (SameText(browsing.LocationURL(), target)) return;
    // Set before navigating, so that on the completion that follows, SendSyncURL recognises the
    // address as the partner's and does not send it back.
    lastSyncURLReceived = target;
    log.WriteLog(QStringLiteral("Browser sync: following %1 to %2").arg(Name(sender), target));
    browsing.NavigateTo(reading.url);
    // The web engine is made now if nobody has browsed yet.
    browsing.Realize();
}
