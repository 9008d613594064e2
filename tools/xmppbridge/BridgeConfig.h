#pragma once
// The bridge's configuration: a file of "key=value" lines ("#" starts a comment line) with the keys
// jid, password, host, port, tls (required, optional or off) and allow (the application names that
// may attach, comma-separated; "Orvi" when absent). ORVI_XMPP_JID and ORVI_XMPP_PASSWORD override
// the file. Calls come from a SIP account when sip_address is given: sip_password, sip_proxy,
// sip_transport (udp, tcp or tls), sip_gateway (the host that places calls to phone numbers),
// sip_play_file and sip_record_file (WAV files that stand for the microphone and the speaker);
// ORVI_SIP_PASSWORD overrides the file. Passwords never come from the command line, where every
// user can read them, and a file that holds one must not be readable by other users.

#include "CallLink.h"
#include "XmppLink.h"

#include <QProcessEnvironment>
#include <QStringList>

struct TBridgeConfig {
    TXmppAccount Account;
    TSipAccount Sip; // no Address: no calls
    QStringList Allowed;
};

struct TBridgeConfigResult {
    TBridgeConfig Config;
    QString Error; // empty when Config is usable
};

namespace BridgeConfig {
// The file to read: the one named on the command line, else $ORVI_XMPP_CONFIG, else
// $XDG_CONFIG_HOME/orvi-xmppbridge/bridge.conf (~/.config when XDG_CONFIG_HOME is unset).
QString PathFor(const QString &commandLinePath, const QProcessEnvironment &environment);
// Reads it. A missing file is an error only when it was named (on the command line or in
// $ORVI_XMPP_CONFIG) or the environment does not give the address and password.
TBridgeConfigResult Read(const QString &path, bool named, const QProcessEnvironment &environment);
} // namespace BridgeConfig
