/*
 * Lets bridge tests stand in for the SIP side without a network. Requests are recorded in the
 * public lists, and queries are answered from public fields. Refusing makes Place return 0 and
 * makes Answer, Join and Hold return false without recording them, though Place still logs the
 * address, and End and Refuse always record. Place and Arrive draw ids from one counter that
 * starts at 100.
 */
#pragma once
// A call link the test drives: calls arrive, ring, are answered and end on request, and what the
// bridge asks of it is recorded.

#include "CallLink.h"

#include <QStringList>

class TFakeCallLink : public TCallLink {
    Q_OBJECT
public:
    explicit TFakeCallLink(const QString &own = QStringLiteral("sip:alice@example.org"),
                           QObject *parent = nullptr)
        : TCallLink(parent), Own(own) {}

    QString OwnAddress() const override { return Own; }
    bool IsRegistered() const override { return Registered; }
    int Place(const QString &address) override {
        Placed.append(address);
        return Refusing ? 0 : NextId++;
    }
    // Reports the answer before returning, as liblinphone does.
    bool Answer(int id) override {
        if (Refusing) return false;
        Answered.append(id);
        Q_EMIT CallAnswered(id);
        return true;
    }
    void End(int id) override { Ended.append(id); }
    void Refuse(int id) override { Refused.append(id); }
    bool Join(int id, int hostId) override {
        if (Refusing) return false;
        Joined.append({id, hostId});
        return true;
    }

    // Sets what IsRegistered answers and announces the change as the link's own signal.
    void Register(bool registered) {
        Registered = registered;
        Q_EMIT RegistrationChanged(registered);
    }

    bool Hold(int id, bool held) override {
        if (Refusing) return false;
        Held.append({id, held});
        return true;
    }
    void SetMicMuted(bool muted) override { MicMuted = muted; }

    int Arrive(const QString &from, const QString &displayName = {}) {
        const int id = NextId++;
        Q_EMIT CallArrived(id, from, displayName);
        return id;
    }

    QString Own;
    bool Registered = true;
    bool Refusing = false;
    bool MicMuted = false;
    int NextId = 100;
    QStringList Placed;
    QList<int> Answered;
    QList<int> Ended;
    QList<int> Refused;
    QList<std::pair<int, int>> Joined;
    QList<std::pair<int, bool>> Held;
};
