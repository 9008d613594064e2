#pragma once
// A private Kamailio SIP server for the length of a test: its own config in a temporary folder, on a
// loopback port (UDP and TCP), with a registrar (locations in memory), digest authentication against the
// test's accounts, and a route that hands every "+" number to the account "gateway", which stands in
// for a phone gateway. Every new INVITE is logged with the time it reached the server ("INVITE at
// <seconds since the epoch> call <Call-ID> from <user> to <user>"), and each 200 answer with its SDP
// ("ANSWER <Call-ID> <body>"). Nothing of the machine's own Kamailio service is used or touched.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <sys/prctl.h>

class TKamailioProcess {
public:
    static QString Program() {
        return QStandardPaths::findExecutable("kamailio", {"/usr/sbin", "/usr/local/sbin"});
    }

    // users: "name:password". False when the server did not come up.
    bool Start(const QStringList &users) {
        port = FreeUdpPort();
        return port && WriteConfig(users) && Launch();
    }
    // Ends the server as an administrator would; everything it knew (the registrations) is gone.
    void Stop() {
        process.terminate();
        if (!process.waitForFinished(20000)) process.kill();
        process.waitForFinished(5000);
    }
    // The same server again, on the same port, knowing nobody until they register anew.
    bool Restart() {
        Stop();
        return Launch();
    }

    // Codecs (SDP names, comma-separated) the server leaves in every offer, as a provider may; set
    // before Start. Empty: all that the phones offer.
    QString KeptCodecs;

    quint16 Port() const { return port; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QByteArray Log() { return process.readAll(); }

    ~TKamailioProcess() { Stop(); }

private:
    bool Launch() {
        process.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes must not leave a server behind.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // In the foreground (-DD), logging to stderr (-E), with small memory pools.
        process.start(Program(), {"-f", dir.filePath("kamailio.cfg"), "-DD", "-E", "-Y", dir.path(), "-m",
                                  "32", "-M", "8"});
        if (!process.waitForStarted(30000)) return false;
        // Ready once it listens: its port is taken.
        for (int i = 0; i < 300; ++i) {
            if (process.state() != QProcess::Running) return false;
            QUdpSocket probe;
            if (!probe.bind(QHostAddress::LocalHost, port)) return true;
            probe.close();
            process.waitForFinished(100);
        }
        return false;
    }

    static quint16 FreeUdpPort() {
        QUdpSocket socket;
        return socket.bind(QHostAddress::LocalHost, 0) ? socket.localPort() : 0;
    }

    QString KeepCodecsLine() const {
        return QStringLiteral("  if (is_method(\"INVITE\") && has_body(\"application/sdp\")) "
                              "sdp_keep_codecs_by_name(\"%1\");")
            .arg(KeptCodecs);
    }

    bool WriteConfig(const QStringList &users) {
        QString passwords;
        for (const QString &user : users)
            passwords += QStringLiteral("    if ($fU == \"%1\") $var(password) = \"%2\";\n")
                             .arg(user.section(u':', 0, 0), user.section(u':', 1));
        QFile file(dir.filePath("kamailio.cfg"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(QString::fromUtf8(R"cfg(#!KAMAILIO
debug=2
log_stderror=yes
children=2
disable_tcp=no
tcp_children=1
auto_aliases=no
dns=no
rev_dns=no
dns_srv_lb=no
dns_try_naptr=no
use_dns_cache=no
listen=udp:127.0.0.1:%1
listen=tcp:127.0.0.1:%1
loadmodule "kex.so"
loadmodule "corex.so"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "xlog.so"
loadmodule "auth.so"
%3
modparam("usrloc", "db_mode", 0)
modparam("registrar", "gruu_enabled", 0)
# Short registrations are allowed: a test renews them every few seconds.
modparam("registrar", "min_expires", 1)

request_route {
  if (!mf_process_maxfwd_header("10")) { sl_send_reply("483", "Too Many Hops"); exit; }
  if (is_method("INVITE") && !has_totag()) xlog("L_NOTICE", "INVITE at $TV(Sn) call $ci from $fU to $rU\n");
%4
  if (is_method("OPTIONS|SUBSCRIBE|PUBLISH|MESSAGE|NOTIFY")) { sl_send_reply("405", "Not Here"); exit; }
  if (has_totag()) {
    loose_route();
    t_relay();
    exit;
  }
  if (is_method("CANCEL")) {
    if (t_check_trans()) t_relay();
    exit;
  }
  if (is_method("ACK")) { t_relay(); exit; }
  if (is_method("REGISTER|INVITE")) {
    $var(password) = "";
%2
    if ($var(password) == "" || !pv_auth_check("$fd", "$var(password)", "0", "1")) {
      auth_challenge("$fd", "0");
      exit;
    }
    consume_credentials();
  }
  # One contact per account: a phone that registers again replaces the one of an earlier test.
  if (is_method("REGISTER")) { save("location", "0x04"); exit; }
  record_route();
  if ($rU =~ "^\+[0-9]+$") $rU = "gateway";
  if (!lookup("location")) { sl_send_reply("480", "Temporarily Unavailable"); exit; }
  t_relay();
}
# The codecs a call settled on: each answer's SDP.
onreply_route { if ($rs == 200 && has_body("application/sdp")) xlog("L_NOTICE", "ANSWER $ci $rb\n"); }
)cfg")
                       .arg(port)
                       .arg(passwords)
                       .arg(KeptCodecs.isEmpty() ? QString() : QStringLiteral("loadmodule \"sdpops.so\""))
                       .arg(KeptCodecs.isEmpty() ? QString() : KeepCodecsLine())
                       .toUtf8());
        return true;
    }

    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
};
