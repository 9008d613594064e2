/*
 * Derives the chat account and connection state from the call link; each registration change
 * re-emits StateChanged with Online or Connecting.
 */
#include "NoChatLink.h"

#include "SipNames.h"

TNoChatLink::TNoChatLink(TCallLink &calls, QObject *parent) : TXmppLink(parent), Calls(calls) {
    connect(&calls, &TCallLink::RegistrationChanged, this, [this] { Q_EMIT StateChanged(State()); });
}

QString TNoChatLink::OwnJid() const {
    return SipNames::BareOf(Calls.OwnAddress()).toLower();
}

TXmppConnState TNoChatLink::State() const {
    return Calls.IsRegistered() ? TXmppConnState::Online : TXmppConnState::Connecting;
}
