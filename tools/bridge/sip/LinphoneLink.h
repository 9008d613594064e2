#pragma once
// The SIP side of the bridge on liblinphone's C++ API. The core has no thread of its own here: the
// Qt event loop drives it through iterate() on a timer, so every signal comes from the loop's thread.
// Its state lives in a private temporary folder: nothing of it is needed across runs.

#include "CallLink.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace linphone {
class Account;
class Call;
class Core;
class Conference;
class CoreListener;
} // namespace linphone

class TLinphoneLink : public TCallLink {
    Q_OBJECT
public:
    // Calls the core holds at once, ending ones included; it answers further INVITEs busy itself,
    // before they cost a call object. Above the bridge's own limit, which refuses the same way.
    static constexpr int MaxCalls = 12;

    explicit TLinphoneLink(const TSipAccount &account, QObject *parent = nullptr);
    ~TLinphoneLink() override;

    QString OwnAddress() const override { return Account.Address; }
    bool IsRegistered() const override { return Registered; }
    int Place(const QString &address) override;
    bool Answer(int id) override;
    void End(int id) override;
    void Refuse(int id) override;
    bool Join(int id, int hostId) override;
    bool Hold(int id, bool held) override;
    void SetMicMuted(bool muted) override;

    // Registers with the server; the link keeps itself registered from then on.
    void Start();
    // Turns a ringing incoming call down as busy (486) or declined (603), as a phone would.
    void Decline(int id, bool busy);
    // The local UDP port the link takes SIP on; 0 when it has none.
    int UdpPort() const;

private:
    class TListener;
    friend class TListener;
    void CallStateChanged(const std::shared_ptr<linphone::Call> &call, int state);
    void RegistrationStateChanged(bool registered);
    void MuteFilePlayer(const std::shared_ptr<linphone::Call> &call);
    int IdOf(const linphone::Call *call) const;
    void Forget(int id);

    TSipAccount Account;
    QTemporaryDir State;
    QTimer Iteration;
    std::shared_ptr<linphone::Core> Core;
    std::shared_ptr<TListener> Listener;
    std::shared_ptr<linphone::Account> SipAccount;
    QHash<int, std::shared_ptr<linphone::Call>> Calls;
    QSet<int> EndedHere; // ended through End(): not the far end's doing
    QSet<int> Answered;
    QSet<int> HeldByRemote;
    QSet<int> ReverseWhenSettled; // held or resumed while the last change was still under way
    std::shared_ptr<linphone::Conference> Conference; // one at a time: a forwarded pair
    QSet<int> Joined;
    bool Registered = false;
    bool MicMuted = false;
    int NextId = 1;
};
