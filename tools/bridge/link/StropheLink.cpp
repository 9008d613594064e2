/*
 * Drives a libstrophe client connection from the Qt event loop. Socket notifiers and a one-second
 * tick call Pump, which runs libstrophe turns, and the static TStropheCallbacks route libstrophe's
 * calls back to the link through its user-data pointer. Connect builds a fresh connection each
 * time. On connect the link registers its handlers, asks for the roster and then sends its own
 * presence, and it reports Online only once the roster answer arrives. Presence is kept per
 * resource, and a contact shows its most reachable one. A drop clears all presence and schedules a
 * retry, doubling the wait after each failure or waiting longer after a refused login.
 */
#include "StropheLink.h"

#include <QSet>
#include <QSocketNotifier>

#include <strophe.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

namespace {

// The tick keeps Pump running while connected even when no notifier fires, so libstrophe's timers
// and keepalives still get turns.
constexpr int TickMs = 1000;
constexpr int FirstBackoffMs = 1000;
// The wait doubles after each failure and is capped: 1, 2, 4, 8, 16, 30, 30 s. Connected resets it
// to the first value.
constexpr int MaxBackoffMs = 30000;
// A refused password is not tried again soon: servers lock accounts that fail too often.
constexpr int AuthRetryMs = 5 * 60 * 1000;
// Once the stream is secured, Pump wants this many turns in a row with nothing received before it
// stops.
constexpr int TlsTurns = 4;
// A peer that floods the link must not keep the event loop from everything else.
constexpr int MaxTurns = 64;

constexpr const char *NsPing = "urn:xmpp:ping";
constexpr const char *NsDelay = "urn:xmpp:delay";
constexpr const char *NsLegacyDelay = "jabber:x:delay";
constexpr const char *NsStanzas = "urn:ietf:params:xml:ns:xmpp-stanzas";

struct TShowWord {
    TXmppShow Show;
    const char *Word; // the <show/> text; empty for plain available
};
// Available has an empty word, so no <show/> is sent for it. On the way in, an absent show (empty
// text) matches this entry and reads as Available.
constexpr std::array<TShowWord, 5> ShowWords{{{TXmppShow::Available, ""},
                                              {TXmppShow::Chat, "chat"},
                                              {TXmppShow::Away, "away"},
                                              {TXmppShow::ExtendedAway, "xa"},
                                              {TXmppShow::DoNotDisturb, "dnd"}}};

// How reachable a resource is; a contact shows its most reachable resource.
int Reach(TXmppShow show) {
    // A contact with one resource Away (2) and another DoNotDisturb (3) shows DoNotDisturb. Only a
    // strictly higher reach replaces the best so far.
    switch (show) {
    case TXmppShow::Chat:
        return 5;
    case TXmppShow::Available:
        return 4;
    case TXmppShow::DoNotDisturb:
        return 3;
    case TXmppShow::Away:
        return 2;
    case TXmppShow::ExtendedAway:
        return 1;
    case TXmppShow::Unavailable:
        return 0;
    }
    return 0;
}

QString Text(const char *utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Bare JIDs are keys: node and domain compare without case.
QString Bare(const QString &jid) {
    return jid.section(u'/', 0, 0).toLower();
}
QString ResourceOf(const QString &jid) {
    // Empty when the JID has no "/", so a resourceless presence is kept under the empty resource.
    return jid.section(u'/', 1);
}

QString ChildText(xmpp_stanza_t *stanza, const char *name) {
    xmpp_stanza_t *child = xmpp_stanza_get_child_by_name(stanza, name);
    if (!child) return {};
    // The text is copied into a QString and then freed with the context's allocator, which owns
    // it.
    char *text = xmpp_stanza_get_text(child);
    QString result = Text(text);
    xmpp_free(xmpp_stanza_get_context(stanza), text);
    return result;
}

// XML 1.0 forbids most control characters: one in a stanza would make the server drop the stream.
QByteArray XmlSafe(const QString &text) {
    // Tab, LF and CR are the only characters below 0x20 that survive. The noncharacters U+FFFE and
    // U+FFFF are removed as well.
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') safe.append(c);
    safe.remove(QChar(0xFFFE)).remove(QChar(0xFFFF));
    return safe.toUtf8();
}

QDateTime DelayStamp(xmpp_stanza_t *message) {
    // The current delay element is tried first and read as ISO with milliseconds, then converted
    // to UTC.
    if (xmpp_stanza_t *delay = xmpp_stanza_get_child_by_name_and_ns(message, "delay", NsDelay)) {
        QDateTime stamp =
            QDateTime::fromString(Text(xmpp_stanza_get_attribute(delay, "stamp")), Qt::ISODateWithMs);
        if (stamp.isValid()) return stamp.toUTC();
    }
    if (xmpp_stanza_t *delay = xmpp_stanza_get_child_by_name_and_ns(message, "x", NsLegacyDelay)) {
        // The legacy stamp has no zone, so it is parsed as local time and then marked UTC to read
        // it as UTC.
        QDateTime stamp =
            QDateTime::fromString(Text(xmpp_stanza_get_attribute(delay, "stamp")), "yyyyMMdd'T'HH:mm:ss");
        stamp.setTimeSpec(Qt::UTC);
        if (stamp.isValid()) return stamp;
    }
    // With no valid stamp, the message counts as sent now.
    return QDateTime::currentDateTimeUtc();
}

// The returned child is borrowed: the parent holds the only reference after the release below.
xmpp_stanza_t *NewChild(xmpp_stanza_t *parent, const char *name, const char *ns = nullptr) {
    xmpp_stanza_t *child = xmpp_stanza_new(xmpp_stanza_get_context(parent));
    xmpp_stanza_set_name(child, name);
    if (ns) xmpp_stanza_set_ns(child, ns);
    xmpp_stanza_add_child(parent, child);
    xmpp_stanza_release(child); // the parent holds it now
    return child;
}

void AddTextChild(xmpp_stanza_t *parent, const char *name, const QByteArray &text) {
    xmpp_stanza_t *child = NewChild(parent, name);
    xmpp_stanza_t *body = xmpp_stanza_new(xmpp_stanza_get_context(parent));
    xmpp_stanza_set_text(body, text.constData());
    xmpp_stanza_add_child(child, body);
    xmpp_stanza_release(body);
}

// Maps each connection to its link, because the socket-option callback gets no user data. Each
// entry is removed before its connection is released.
QHash<const xmpp_conn_t *, TStropheLink *> &Owners() {
    static QHash<const xmpp_conn_t *, TStropheLink *> owners;
    return owners;
}

bool DebugWanted() {
    return qEnvironmentVariableIntValue("ORVI_XMPP_DEBUG") > 0;
}

} // namespace

// libstrophe calls plain functions; these hand each call to its link and keep exceptions out of C.
struct TStropheCallbacks {
    // Always returns 1, so a handler that threw stays registered rather than being dropped by
    // libstrophe.
    template <typename F> static int Guarded(F &&work) {
        try {
            work();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "xmpp: %s\n", e.what());
        }
        return 1; // keep the handler
    }

    static void Log(void *data, xmpp_log_level_t level, const char *area, const char *msg) {
        // The user data is the link, given to the logger that the constructor hands to the
        // context.
        auto *link = static_cast<TStropheLink *>(data);
        const QByteArray where(area ? area : ""), text(msg ? msg : "");
        // libstrophe tells of a refused login only here, once every mechanism has failed; the link
        // says so in a line of its own.
        if (where == "auth" && level == XMPP_LEVEL_ERROR) {
            // The flag is read when the connection ends, to choose the long retry. The line itself
            // is not printed.
            link->AuthFailed = true;
            return;
        }
        // A stanza came in, so handlers may have queued answers: they leave on the next turn.
        if (level == XMPP_LEVEL_DEBUG && text.startsWith("RECV")) link->Received = true;
        if (text.contains("xmpp-sasl")) return; // may carry the password
        if (DebugWanted() || level == XMPP_LEVEL_ERROR)
            std::fprintf(stderr, "xmpp %s: %s\n", where.constData(), text.constData());
    }

    // Called once libstrophe has made the socket. The link then watches that descriptor with
    // notifiers before libstrophe's own keepalive setup runs.
    static int SockOpt(xmpp_conn_t *conn, void *sock) {
        const int fd = *static_cast<int *>(sock);
        const int on = 1;
        // Small stanzas should leave at once rather than wait for the previous one's ack.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (TStropheLink *link = Owners().value(conn)) link->WatchSocket(fd);
        return xmpp_sockopt_cb_keepalive(conn, sock);
    }

    static void ConnEvent(xmpp_conn_t *, xmpp_conn_event_t event, int, xmpp_stream_error_t *stream,
                          void *data) {
        auto *link = static_cast<TStropheLink *>(data);
        // Set by the destructor: events that fire while the connection is being torn down are
        // ignored.
        if (link->Destroying) return;
        Guarded([&] {
            if (event == XMPP_CONN_CONNECT) {
                link->Connected();
            } else if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
                // A drop counts as a refused login if the log saw an auth error on this connection
                // or the stream ended with not-authorized.
                const bool notAuthorized = stream && stream->type == XMPP_SE_NOT_AUTHORIZED;
                link->Disconnected(link->AuthFailed || notAuthorized);
            }
        });
    }

    static int Message(xmpp_conn_t *, xmpp_stanza_t *stanza, void *data) {
        return Guarded([&] { static_cast<TStropheLink *>(data)->TakeMessage(stanza); });
    }
    static int Presence(xmpp_conn_t *, xmpp_stanza_t *stanza, void *data) {
        return Guarded([&] { static_cast<TStropheLink *>(data)->TakePresence(stanza); });
    }
    static int Iq(xmpp_conn_t *, xmpp_stanza_t *stanza, void *data) {
        return Guarded([&] { static_cast<TStropheLink *>(data)->AnswerIq(stanza); });
    }
    // Sets the state to Online whether or not the roster came, so StateChanged Online always
    // follows the first roster signals. Returning 0 removes the one-shot id handler.
    static int RosterResult(xmpp_conn_t *, xmpp_stanza_t *stanza, void *data) {
        auto *link = static_cast<TStropheLink *>(data);
        Guarded([&] {
            if (Text(xmpp_stanza_get_type(stanza)) == u"result")
                link->TakeRosterItems(xmpp_stanza_get_child_by_ns(stanza, XMPP_NS_ROSTER), true);
            else
                std::fprintf(stderr, "xmpp: the server did not hand over the roster\n");
            link->SetState(TXmppConnState::Online);
        });
        return 0; // one answer per request
    }
};

// xmpp_initialize runs once per process for all links. The logger lives in a member because the
// context keeps a pointer to it for its whole life. The tick starts only in Connect.
TStropheLink::TStropheLink(const TXmppAccount &account, QObject *parent)
    : TXmppLink(parent), Account(account), Own(Bare(account.Jid)) {
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmpp_initialize(); });
    Logger = std::make_unique<xmpp_log_t>(xmpp_log_t{&TStropheCallbacks::Log, this});
    Ctx = xmpp_ctx_new(nullptr, Logger.get());

    Tick.setInterval(TickMs);
    connect(&Tick, &QTimer::timeout, this, &TStropheLink::Pump);
    ReconnectTimer.setSingleShot(true);
    BackoffMs = FirstBackoffMs;
    connect(&ReconnectTimer, &QTimer::timeout, this, &TStropheLink::Connect);
}

// Destroying is set first so that connection events fired during release are ignored. The
// connection leaves Owners before it is released, and the context is freed last.
TStropheLink::~TStropheLink() {
    Destroying = true;
    DropSocket();
    if (Conn) {
        Owners().remove(Conn);
        xmpp_conn_release(Conn);
    }
    xmpp_ctx_free(Ctx);
}

// A JID without a non-empty node and domain, such as "alice" or "@server", is reported and never
// connected: no retry is scheduled either.
void TStropheLink::Start() {
    const QString domain = Own.section(u'@', 1);
    if (Own.section(u'@', 0, 0).isEmpty() || domain.isEmpty() || !Own.contains(u'@')) {
        std::fprintf(stderr, "xmpp: \"%s\" is not an account address (name@server)\n", qPrintable(Own));
        return;
    }
    Connect();
}

// Also the reconnect timer's slot. The old connection and notifiers go first, and the
// per-connection flags are reset, so a hidden presence is not taken back on the new stream.
void TStropheLink::Connect() {
    if (Conn) {
        Owners().remove(Conn);
        xmpp_conn_release(Conn);
        Conn = nullptr;
    }
    DropSocket();
    AuthFailed = false;
    PresenceSent = false;
    SetState(TXmppConnState::Connecting);

    Conn = xmpp_conn_new(Ctx);
    Owners().insert(Conn, this);
    // A fresh connection each time: nothing of a dropped session is resumed.
    long flags = XMPP_CONN_FLAG_DISABLE_SM;
    if (Account.Tls == TXmppTls::Required) flags |= XMPP_CONN_FLAG_MANDATORY_TLS;
    if (Account.Tls == TXmppTls::Off) flags |= XMPP_CONN_FLAG_DISABLE_TLS;
    xmpp_conn_set_flags(Conn, flags);
    xmpp_conn_set_jid(Conn, Own.toUtf8().constData());
    xmpp_conn_set_pass(Conn, Account.Password.toUtf8().constData());
    xmpp_conn_set_sockopt_callback(Conn, &TStropheCallbacks::SockOpt);

    const QByteArray host = Account.Host.toUtf8();
    // An empty host passes nullptr, so libstrophe resolves the JID's domain; port 0 means the
    // default. If the call fails it goes through the normal retry path with backoff.
    if (xmpp_connect_client(Conn, host.isEmpty() ? nullptr : host.constData(), Account.Port,
                            &TStropheCallbacks::ConnEvent, this) != XMPP_EOK) {
        Disconnected(false);
        return;
    }
    Tick.start();
    Pump();
}

void TStropheLink::Pump() {
    // Send calls Pump, and Send is called from handlers that run inside xmpp_run_once. The guard
    // makes such nested calls return, and the outer loop writes their stanzas on its next turn.
    if (Pumping || !Conn) return;
    Pumping = true;
    // What handlers queue during a turn is written at the start of the next one, so turn until a
    // turn takes nothing in. Decrypted TLS data is invisible to the notifier: a few more turns then.
    const int quietWanted = xmpp_conn_is_secured(Conn) ? TlsTurns : 1;
    int quiet = 0, turns = 0;
    // Without TLS the loop stops after the first turn that receives nothing. With TLS it needs
    // four such turns in a row. Either way it stops after 64 turns.
    for (; quiet < quietWanted && turns < MaxTurns; ++turns) {
        Received = false;
        xmpp_run_once(Ctx, 0);
        quiet = Received ? 0 : quiet + 1;
    }
    Pumping = false;
    // A stanza queued while the socket was full, or a flood cut short, waits for the socket.
    if (WriteNotifier)
        WriteNotifier->setEnabled(TcpPending || turns == MaxTurns || xmpp_conn_send_queue_len(Conn) > 0);
}

// Takes the caller's reference to the stanza, and pumps at once so the stanza is written without
// waiting for the tick.
void TStropheLink::Send(xmpp_stanza_t *stanza) {
    xmpp_send(Conn, stanza);
    xmpp_stanza_release(stanza);
    Pump();
}

// A new socket replaces any notifiers from an earlier one. TcpPending keeps the write notifier
// enabled until the first writable signal shows that the TCP connect has finished.
void TStropheLink::WatchSocket(int fd) {
    DropSocket();
    TcpPending = true; // writable once the TCP connection is made
    ReadNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(ReadNotifier.get(), &QSocketNotifier::activated, this, &TStropheLink::Pump);
    WriteNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(WriteNotifier.get(), &QSocketNotifier::activated, this, [this] {
        TcpPending = false;
        Pump();
    });
}

// The notifiers are disabled and deleted later rather than now, so one that is emitting is not
// destroyed under itself.
void TStropheLink::DropSocket() {
    // libstrophe has closed (or is about to close) the socket; a notifier may be mid-signal.
    for (auto *notifier : {&ReadNotifier, &WriteNotifier}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        notifier->release()->deleteLater();
    }
    TcpPending = false;
}

// Emits only on a real change, so repeated Connecting or Offline calls stay silent.
void TStropheLink::SetState(TXmppConnState state) {
    if (state == ConnState) return;
    ConnState = state;
    Q_EMIT StateChanged(state);
}

// A completed connection resets the backoff and the refused-login flag.
void TStropheLink::Connected() {
    BackoffMs = FirstBackoffMs;
    AuthFailed = false;
    xmpp_handler_add(Conn, &TStropheCallbacks::Message, nullptr, "message", nullptr, this);
    xmpp_handler_add(Conn, &TStropheCallbacks::Presence, nullptr, "presence", nullptr, this);
    xmpp_handler_add(Conn, &TStropheCallbacks::Iq, nullptr, "iq", nullptr, this);
    // The roster first, so that contacts' presence, which the initial presence brings, finds them.
    RequestRoster();
    SendOwnPresence();
}

// The keys are taken before the maps are cleared, so each contact that showed any presence gets
// exactly one Unavailable after the Offline state. The roster items are kept.
void TStropheLink::Disconnected(bool authFailed) {
    DropSocket();
    Tick.stop();
    const QList<QString> known = Shows.keys();
    Resources.clear();
    Shows.clear();
    SetState(TXmppConnState::Offline);
    // Nothing is known of anyone's presence while the link is down.
    for (const QString &jid : known)
        Q_EMIT ShowChanged(jid, TXmppShow::Unavailable);

    if (authFailed) {
        ReconnectTimer.setInterval(AuthRetryMs);
        std::fprintf(stderr,
                     "xmpp: the server refused the login of %s (wrong password?); next try in %d min\n",
                     qPrintable(Own), AuthRetryMs / 60000);
    } else {
        ReconnectTimer.setInterval(BackoffMs);
        std::fprintf(stderr, "xmpp: no connection for %s; next try in %d s\n", qPrintable(Own),
                     BackoffMs / 1000);
        // The wait doubles after it is used: the first failure waits 1 s and the next waits 2 s.
        BackoffMs = std::min(BackoffMs * 2, MaxBackoffMs);
    }
    ReconnectTimer.start();
}

// Sends nothing while the user stays hidden on a connection that never announced them. After
// SetOwnPresence(Away, "x"), it sends a presence with show "away" and the status. Switching to
// Unavailable afterwards sends one presence of type "unavailable".
void TStropheLink::SendOwnPresence() {
    if (OwnShow == TXmppShow::Unavailable && !PresenceSent) return; // never seen: nothing to take back
    xmpp_stanza_t *presence = xmpp_presence_new(Ctx);
    if (OwnShow == TXmppShow::Unavailable) {
        xmpp_stanza_set_type(presence, "unavailable");
    } else {
        for (const TShowWord &word : ShowWords)
            if (word.Show == OwnShow && *word.Word) AddTextChild(presence, "show", word.Word);
        if (!OwnStatus.isEmpty()) AddTextChild(presence, "status", XmlSafe(OwnStatus));
    }
    PresenceSent = OwnShow != TXmppShow::Unavailable;
    Send(presence);
}

// The id handler is added before the request is sent, so the answer always finds it.
void TStropheLink::RequestRoster() {
    char *id = xmpp_uuid_gen(Ctx);
    xmpp_stanza_t *iq = xmpp_iq_new(Ctx, "get", id);
    NewChild(iq, "query", XMPP_NS_ROSTER);
    xmpp_id_handler_add(Conn, &TStropheCallbacks::RosterResult, id, this);
    xmpp_free(Ctx, id);
    Send(iq);
}

// With wholeRoster, any item that is absent from the answer is removed and signalled. A push
// changes only the items it lists. The account's own JID is skipped, an unknown subscription
// becomes "none", and an unchanged item emits nothing.
void TStropheLink::TakeRosterItems(xmpp_stanza_t *query, bool wholeRoster) {
    static const QStringList subscriptions{u"none"_qs, u"to"_qs, u"from"_qs, u"both"_qs};
    QSet<QString> seen;
    for (xmpp_stanza_t *node = query ? xmpp_stanza_get_children(query) : nullptr; node;
         node = xmpp_stanza_get_next(node)) {
        if (Text(xmpp_stanza_get_name(node)) != u"item") continue;
        const QString jid = Bare(Text(xmpp_stanza_get_attribute(node, "jid")));
        const QString subscription = Text(xmpp_stanza_get_attribute(node, "subscription"));
        if (jid.isEmpty() || jid == Own) continue;
        if (subscription == u"remove") {
            if (RosterItems.remove(jid)) Q_EMIT RosterItemRemoved(jid);
            continue;
        }
        const TXmppRosterItem item{jid, Text(xmpp_stanza_get_attribute(node, "name")),
                                   subscriptions.contains(subscription) ? subscription : u"none"_qs};
        seen.insert(jid);
        if (RosterItems.value(jid) == item) continue;
        RosterItems.insert(jid, item);
        Q_EMIT RosterItemChanged(item);
    }
    if (!wholeRoster) return;
    for (const QString &jid : RosterItems.keys()) {
        if (seen.contains(jid)) continue;
        RosterItems.remove(jid);
        Q_EMIT RosterItemRemoved(jid);
    }
}

// Each presence updates one resource of the contact: an unavailable presence removes that
// resource, and a typeless one sets its show, with an unknown show word read as Available. The
// contact's overall show is then recomputed.
void TStropheLink::TakePresence(xmpp_stanza_t *presence) {
    const QString from = Text(xmpp_stanza_get_from(presence));
    const QString bare = Bare(from);
    const QString type = Text(xmpp_stanza_get_type(presence));
    if (bare.isEmpty() || bare == Own) return;
    if (type == u"unavailable") {
        auto found = Resources.find(bare);
        if (found == Resources.end()) return;
        found->remove(ResourceOf(from));
        if (found->isEmpty()) Resources.erase(found);
    } else if (type.isEmpty()) {
        const QString word = ChildText(presence, "show").trimmed();
        TXmppShow show = TXmppShow::Available;
        for (const TShowWord &known : ShowWords)
            if (word == QLatin1String(known.Word)) show = known.Show;
        Resources[bare].insert(ResourceOf(from), show);
    } else {
        return; // subscription requests and errors say nothing about being there
    }
    UpdateShow(bare);
}

// Shows holds only contacts that have some presence: reaching Unavailable removes the entry, and a
// signal is emitted only when the best show changes.
void TStropheLink::UpdateShow(const QString &bareJid) {
    TXmppShow best = TXmppShow::Unavailable;
    for (TXmppShow show : Resources.value(bareJid))
        if (Reach(show) > Reach(best)) best = show;
    if (Shows.value(bareJid, TXmppShow::Unavailable) == best) return;
    if (best == TXmppShow::Unavailable)
        Shows.remove(bareJid);
    else
        Shows.insert(bareJid, best);
    Q_EMIT ShowChanged(bareJid, best);
}

// Only messages of type chat, normal or no type are taken: groupchat, headline and error messages
// are dropped. So are messages with an empty or missing body.
void TStropheLink::TakeMessage(xmpp_stanza_t *message) {
    const QString type = Text(xmpp_stanza_get_type(message));
    const QString from = Bare(Text(xmpp_stanza_get_from(message)));
    if ((!type.isEmpty() && type != u"chat" && type != u"normal") || from.isEmpty()) return;
    char *body = xmpp_message_get_body(message);
    if (!body) return;
    const QString text = QString::fromUtf8(body);
    xmpp_free(Ctx, body);
    if (!text.isEmpty()) Q_EMIT ChatReceived(from, text, DelayStamp(message));
}

// Every get or set that has an id is answered. A roster push or a ping gets a result, and anything
// else gets a service-unavailable error.
void TStropheLink::AnswerIq(xmpp_stanza_t *iq) {
    const QString type = Text(xmpp_stanza_get_type(iq));
    const char *id = xmpp_stanza_get_id(iq);
    if ((type != u"get" && type != u"set") || !id)
        return; // answers need no answer, and one without id gets none
    const char *from = xmpp_stanza_get_from(iq);
    xmpp_stanza_t *roster = xmpp_stanza_get_child_by_name_and_ns(iq, "query", XMPP_NS_ROSTER);
    // Roster pushes come from the account itself; from anyone else they are forged.
    const bool push = type == u"set" && roster && (!from || Bare(Text(from)) == Own);
    const bool ping = type == u"get" && xmpp_stanza_get_child_by_name_and_ns(iq, "ping", NsPing);
    if (push) TakeRosterItems(roster, false);

    // Built here: libstrophe's own reply helpers fail on the server's stanzas, which carry no "from".
    xmpp_stanza_t *reply = xmpp_iq_new(Ctx, push || ping ? "result" : "error", id);
    if (from) xmpp_stanza_set_to(reply, from);
    if (!push && !ping) {
        xmpp_stanza_t *error = NewChild(reply, "error");
        xmpp_stanza_set_type(error, "cancel");
        NewChild(error, "service-unavailable", NsStanzas);
    }
    Send(reply);
}

// The argument is made bare and lower case first, so any case or a resource in it still finds the
// contact.
TXmppShow TStropheLink::ShowOf(const QString &bareJid) const {
    return Shows.value(Bare(bareJid), TXmppShow::Unavailable);
}

// The new presence is stored even while offline. Connected sends it on the next connection.
void TStropheLink::SetOwnPresence(TXmppShow show, const QString &statusText) {
    if (show == OwnShow && statusText == OwnStatus) return;
    OwnShow = show;
    OwnStatus = statusText;
    if (ConnState == TXmppConnState::Online) SendOwnPresence();
}

// True means the message was handed to the connection, not that it was delivered.
bool TStropheLink::SendChat(const QString &bareJid, const QString &body) {
    const QString to = Bare(bareJid);
    if (ConnState != TXmppConnState::Online || to.isEmpty()) return false;
    char *id = xmpp_uuid_gen(Ctx);
    xmpp_stanza_t *message = xmpp_message_new(Ctx, "chat", XmlSafe(to).constData(), id);
    xmpp_free(Ctx, id);
    xmpp_message_set_body(message, XmlSafe(body).constData());
    Send(message);
    return true;
}
