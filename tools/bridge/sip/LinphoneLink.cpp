#include "LinphoneLink.h"

#include <linphone++/linphone.hh>

namespace {
// liblinphone asks for iterate() about this often.
constexpr int IterationMs = 20;
// A call in progress without a sound packet from the far end for this long has lost it (its hang-up
// never came, say while the server was down): it ends, rather than stay up for ever.
constexpr int SilentCallSeconds = 30;

std::string Utf8(const QString &text) {
    return text.toStdString();
}
QString FromUtf8(const std::string &text) {
    return QString::fromStdString(text);
}
} // namespace

class TLinphoneLink::TListener : public linphone::CoreListener {
public:
    explicit TListener(TLinphoneLink &link) : Link(link) {}
    void onCallStateChanged(const std::shared_ptr<linphone::Core> &,
                            const std::shared_ptr<linphone::Call> &call, linphone::Call::State state,
                            const std::string &) override {
        Link.CallStateChanged(call, int(state));
    }
    void onAccountRegistrationStateChanged(const std::shared_ptr<linphone::Core> &,
                                           const std::shared_ptr<linphone::Account> &,
                                           linphone::RegistrationState state, const std::string &) override {
        Link.RegistrationStateChanged(state == linphone::RegistrationState::Ok);
    }

private:
    TLinphoneLink &Link;
};

TLinphoneLink::TLinphoneLink(const TSipAccount &account, QObject *parent)
    : TCallLink(parent), Account(account) {
    linphone::LoggingService::get()->setLogLevel(linphone::LogLevel::Error);
    const auto factory = linphone::Factory::get();
    // liblinphone wants its folders with the trailing slash.
    const std::string folder = Utf8(State.path() + QLatin1Char('/'));
    factory->setConfigDir(folder);
    factory->setDataDir(folder);
    Core = factory->createCore(folder + "linphonerc", "", nullptr);
    Listener = std::make_shared<TListener>(*this);
    Core->addListener(Listener);

    const auto transports = factory->createTransports();
    // Only the transport asked for is open. UDP needs a port of its own, chosen by the system. Over
    // TCP and TLS nothing listens: requests come only over the connection to the provider, so nobody
    // else on the network can send the bridge SIP at all.
    const QString transport = Account.Transport.toLower();
    constexpr int ClientOnly = -2, AnyPort = -1, Closed = 0;
    transports->setUdpPort(transport == QLatin1String("udp") ? AnyPort : Closed);
    transports->setTcpPort(transport == QLatin1String("tcp") ? ClientOnly : Closed);
    transports->setTlsPort(transport == QLatin1String("tls") ? ClientOnly : Closed);
    Core->setTransports(transports);
    Core->setAudioPort(-1);
    Core->setMaxCalls(MaxCalls);
    Core->setNortpTimeout(SilentCallSeconds);
    Core->enableIpv6(false);
    Core->enableVideoCapture(false);
    Core->enableVideoDisplay(false);
    const auto noVideo = factory->createVideoActivationPolicy();
    noVideo->setAutomaticallyInitiate(false);
    noVideo->setAutomaticallyAccept(false);
    Core->setVideoActivationPolicy(noVideo);
    if (!Account.PlayFile.isEmpty() || !Account.RecordFile.isEmpty()) {
        Core->setUseFiles(true);
        Core->setPlayFile(Utf8(Account.PlayFile));
        Core->setRecordFile(Utf8(Account.RecordFile));
    }

    const auto identity = factory->createAddress(Utf8(Account.Address));
    const QString host =
        Account.Proxy.isEmpty() && identity ? FromUtf8(identity->getDomain()) : Account.Proxy;
    const auto server =
        factory->createAddress(Utf8(QStringLiteral("sip:%1;transport=%2").arg(host, transport)));
    if (identity && server) {
        const auto params = Core->createAccountParams();
        params->setIdentityAddress(identity);
        params->setServerAddress(server);
        params->enableOutboundProxy(true); // every request goes through the server
        params->enableRegister(true);
        params->setExpires(Account.RegisterSeconds);
        SipAccount = Core->createAccount(params);
        Core->addAuthInfo(factory->createAuthInfo(identity->getUsername(), "", Utf8(Account.Password), "", "",
                                                  identity->getDomain()));
    } else {
        qWarning("SIP address %s or server %s is not usable", qPrintable(Account.Address), qPrintable(host));
    }
    Iteration.setInterval(IterationMs);
    connect(&Iteration, &QTimer::timeout, this, [this] { Core->iterate(); });
}

TLinphoneLink::~TLinphoneLink() {
    Iteration.stop();
    Core->removeListener(Listener);
    Core->stop();
}

void TLinphoneLink::Start() {
    if (Core->start() != 0) qWarning("The SIP core did not start");
    if (SipAccount) {
        Core->addAccount(SipAccount);
        Core->setDefaultAccount(SipAccount);
    }
    Iteration.start();
}

int TLinphoneLink::Place(const QString &address) {
    const auto target = linphone::Factory::get()->createAddress(Utf8(address));
    if (!target) return 0;
    const auto params = Core->createCallParams(nullptr);
    params->enableVideo(false);
    // A call that still rings here cannot be paused to free the sound for a new one, so liblinphone
    // would refuse to place any call until it is answered (a phone rung while a caller waits). The
    // ringing call has no sound to lose: share the sound for this one invitation.
    const auto current = Core->getCurrentCall();
    const bool ringingHere = current && (current->getState() == linphone::Call::State::IncomingReceived ||
                                         current->getState() == linphone::Call::State::IncomingEarlyMedia);
    if (ringingHere) Core->setMediaResourceMode(linphone::MediaResourceMode::SharedMediaResources);
    const auto call = Core->inviteAddressWithParams(target, params);
    if (ringingHere) Core->setMediaResourceMode(linphone::MediaResourceMode::ExclusiveMediaResources);
    if (!call) return 0;
    const int id = NextId++;
    Calls.insert(id, call);
    return id;
}

bool TLinphoneLink::Answer(int id) {
    const auto call = Calls.value(id);
    if (!call || call->getState() != linphone::Call::State::IncomingReceived) return false;
    const auto params = Core->createCallParams(call);
    params->enableVideo(false);
    return call->acceptWithParams(params) == 0;
}

void TLinphoneLink::End(int id) {
    const auto call = Calls.value(id);
    if (!call) return;
    EndedHere.insert(id);
    if (call->getState() == linphone::Call::State::IncomingReceived)
        call->decline(linphone::Reason::Declined);
    else
        call->terminate();
}

void TLinphoneLink::Decline(int id, bool busy) {
    const auto call = Calls.value(id);
    if (!call || call->getState() != linphone::Call::State::IncomingReceived) return End(id);
    EndedHere.insert(id);
    call->decline(busy ? linphone::Reason::Busy : linphone::Reason::Declined);
}

void TLinphoneLink::Refuse(int id) { Decline(id, true); }

int TLinphoneLink::UdpPort() const {
    const auto used = Core->getTransportsUsed();
    return used ? used->getUdpPort() : 0;
}

bool TLinphoneLink::Join(int id, int hostId) {
    const auto call = Calls.value(id);
    const auto host = Calls.value(hostId);
    if (!call || !host || id == hostId) return false;
    if (!Conference) {
        const auto params = Core->createConferenceParams();
        params->enableVideo(false);
        params->enableLocalParticipant(false); // the user is forwarding, not talking
        Conference = Core->createConferenceWithParams(params);
        if (!Conference) return false;
    }
    for (const int joining : {hostId, id}) {
        if (Joined.contains(joining)) continue;
        if (Conference->addParticipant(Calls.value(joining)) < 0) return false;
        Joined.insert(joining);
    }
    return true;
}

bool TLinphoneLink::Hold(int id, bool held) {
    using State = linphone::Call::State;
    const auto call = Calls.value(id);
    if (!call || Joined.contains(id)) return false; // a joined pair's calls are the conference's
    const State state = call->getState();
    if (state == State::Pausing || state == State::Resuming) {
        // The last hold or resume is still on its way to the far end: this one follows once it
        // has settled, as the user sees it done at once.
        if (held == (state == State::Pausing))
            ReverseWhenSettled.remove(id);
        else
            ReverseWhenSettled.insert(id);
        return true;
    }
    if (held) return (state == State::StreamsRunning || state == State::PausedByRemote) && call->pause() == 0;
    return state == State::Paused && call->resume() == 0;
}

void TLinphoneLink::SetMicMuted(bool muted) {
    MicMuted = muted;
    Core->enableMic(!muted);
    for (const auto &call : Calls)
        MuteFilePlayer(call);
}

void TLinphoneLink::MuteFilePlayer(const std::shared_ptr<linphone::Call> &call) {
    // With files for sound, the play file is the microphone, and it feeds the encoder directly: the
    // core's mute (a capture device's) and its gains do not reach it. Pausing the file does.
    if (!Core->getUseFiles()) return;
    const auto player = call->getPlayer();
    if (!player) return;
    if (MicMuted)
        player->pause();
    else
        player->start();
}

void TLinphoneLink::CallStateChanged(const std::shared_ptr<linphone::Call> &call, int state) {
    using State = linphone::Call::State;
    int id = IdOf(call.get());
    if (State(state) == State::IncomingReceived && !id) {
        id = NextId++;
        Calls.insert(id, call);
        const auto from = call->getRemoteAddress();
        Q_EMIT CallArrived(id, FromUtf8(from->asStringUriOnly()), FromUtf8(from->getDisplayName()));
        return;
    }
    if (!id) return; // an outgoing call before Place() has its id, or one already forgotten
    switch (State(state)) {
    case State::OutgoingRinging:
        Q_EMIT CallRinging(id, false);
        break;
    case State::OutgoingEarlyMedia:
        Q_EMIT CallRinging(id, true);
        break;
    case State::PausedByRemote:
        if (!HeldByRemote.contains(id)) {
            HeldByRemote.insert(id);
            Q_EMIT CallHeldByRemote(id, true);
        }
        break;
    case State::Paused:
        if (ReverseWhenSettled.remove(id)) call->resume();
        break;
    case State::StreamsRunning:
        MuteFilePlayer(call); // its streams are new: a mute from before has to reach them
        if (HeldByRemote.remove(id)) Q_EMIT CallHeldByRemote(id, false);
        if (ReverseWhenSettled.remove(id)) call->pause();
        [[fallthrough]];
    case State::Connected:
        if (!Answered.contains(id)) {
            Answered.insert(id);
            Q_EMIT CallAnswered(id);
        }
        break;
    case State::End:
    case State::Error:
    case State::Released: {
        const auto error = call->getErrorInfo();
        const int code = error ? error->getProtocolCode() : 0;
        const bool byRemote = !EndedHere.contains(id);
        Forget(id);
        Q_EMIT CallEnded(id, code >= 300 ? code : 0, byRemote);
        break;
    }
    default:
        break;
    }
}

void TLinphoneLink::RegistrationStateChanged(bool registered) {
    if (registered == Registered) return;
    Registered = registered;
    Q_EMIT RegistrationChanged(registered);
}

int TLinphoneLink::IdOf(const linphone::Call *call) const {
    for (auto it = Calls.cbegin(); it != Calls.cend(); ++it)
        if (it->get() == call) return it.key();
    return 0;
}

void TLinphoneLink::Forget(int id) {
    Calls.remove(id);
    EndedHere.remove(id);
    Answered.remove(id);
    HeldByRemote.remove(id);
    ReverseWhenSettled.remove(id);
    // The conference goes with its last call.
    if (Joined.remove(id) && Joined.isEmpty() && Conference) {
        Conference->terminate();
        Conference.reset();
    }
}
