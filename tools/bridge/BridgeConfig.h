#pragma once
// The bridge's configuration: a file of "key=value" lines ("#" starts a comment line). Chat and
// presence come from an XMPP account when jid is given: password, host, port, tls (required, optional
// or off); ORVI_XMPP_JID and ORVI_XMPP_PASSWORD override the file. Calls come from a SIP account when
// sip_address is given: sip_password, sip_proxy, sip_transport (udp, tcp or tls), sip_gateway (the
// host that places calls to phone numbers), sip_play_file and sip_record_file (WAV files that stand
// for the microphone and the speaker); ORVI_SIP_PASSWORD overrides the file. One of the two accounts
// at least. allow names the applications that may attach (comma-separated; "Orvi" when absent).
// Passwords never come from the command line, where every user can read them, and a file that holds
// one must not be readable by other users.

#include "CallLink.h"
#include "XmppLink.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <array>

struct TBridgeConfig {
    TXmppAccount Account; // no Jid: no chat
    TSipAccount Sip;      // no Address: no calls
    QStringList Allowed;
};

struct TBridgeConfigResult {
    TBridgeConfig Config;
    QString Error; // empty when Config is usable
};

namespace BridgeConfig {
// The variables that name the config file, the current name first.
extern const std::array<const char *, 2> ConfigVariables;
// The file to read: the one named on the command line, else $ORVI_BRIDGE_CONFIG (or its former name
// $ORVI_XMPP_CONFIG), else $XDG_CONFIG_HOME/orvi-bridge/bridge.conf (~/.config when XDG_CONFIG_HOME
// is unset), or orvi-xmppbridge/bridge.conf there while only that one exists.
QString PathFor(const QString &commandLinePath, const QProcessEnvironment &environment);
// Reads it. A missing file is an error only when it was named (on the command line or in one of
// ConfigVariables) or the environment does not give an account.
TBridgeConfigResult Read(const QString &path, bool named, const QProcessEnvironment &environment);
} // namespace BridgeConfig
