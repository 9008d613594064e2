#pragma once
// The SIP side of the bridge as the Skype side sees it: one account's calls. Addresses are SIP URIs
// ("sip:bob@example.org"); turning them into Skype names is the Skype side's business. Each call has
// an id of the link's own, never reused. A fake stands in for it in tests.

#include <QObject>
#include <QString>

// How to reach the SIP account. Proxy empty means the address's domain; Gateway is the host (and
// port) that places calls to phone numbers, empty when there is none. With PlayFile or RecordFile
// set, calls play and record WAV files instead of the sound devices (for tests).
struct TSipAccount {
    QString Address; // sip:alice@example.org
    QString Password;
    QString Proxy;
    QString Transport = QStringLiteral("udp"); // udp, tcp or tls
    QString Gateway;
    QString PlayFile;
    QString RecordFile;
    // How long a registration lasts; the link renews it before then. A server that restarted and
    // forgot its registrations reaches the user again within this time.
    int RegisterSeconds = 300;
};

class TCallLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TCallLink() override = default;

    // The account's own address, known before it registers.
    virtual QString OwnAddress() const = 0;
    virtual bool IsRegistered() const = 0;
    // Places a call; 0 when it could not even be started (a malformed address, no network).
    virtual int Place(const QString &address) = 0;
    // Answers a ringing incoming call; false when it is no longer there to answer.
    virtual bool Answer(int id) = 0;
    // Ends a call in any state: hangs up, cancels or declines.
    virtual void End(int id) = 0;
    // Declines a ringing incoming call as busy: the user cannot take another one now.
    virtual void Refuse(int id) = 0;
    // Joins a call in progress to the host call's local conference, in which the remote parties hear
    // each other and the user is no part; false when it could not be done.
    virtual bool Join(int id, int hostId) = 0;
    // Puts a call in progress on hold (held) or takes it off; false when the call cannot be.
    virtual bool Hold(int id, bool held) = 0;
    // The user's microphone, for every call now and later: muted, the far ends hear silence.
    virtual void SetMicMuted(bool muted) = 0;

Q_SIGNALS:
    void RegistrationChanged(bool registered);
    void CallArrived(int id, const QString &fromAddress, const QString &displayName);
    // The far end rings (earlyMedia: it sends its own sound before answering, like a phone network).
    void CallRinging(int id, bool earlyMedia);
    void CallAnswered(int id);
    // The far end put the call on hold (held) or took it off.
    void CallHeldByRemote(int id, bool held);
    // sipCode: the final response that ended the call, 0 for a hang-up after answering or for no
    // response at all; byRemote: the far end or the network ended it, not End().
    void CallEnded(int id, int sipCode, bool byRemote);
};
