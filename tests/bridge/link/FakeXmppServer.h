/*
 * Read drives the exchange as a fixed sequence: text from the client piles up in Pending until one
 * step's marker is complete, then Pending is cleared and a canned reply is written. Stream headers
 * are answered with PLAIN before LoggedIn and with resource binding after. Any auth is accepted,
 * the bind gets the fixed address alice@localhost/r, and the first roster query gets RosterItems.
 * From binding on, reads are also kept in Heard, which Answered and RoundTrip search.
 */
#pragma once
// A scripted XMPP server for one plain-text client on loopback: it logs the client in (PLAIN, one
// resource), answers its roster request with a given roster, and then sends whatever a test gives it,
// so that a test can hand the link stanzas that no real server would pass on.

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TFakeXmppServer : public QObject {
    Q_OBJECT
public:
    explicit TFakeXmppServer(QByteArray rosterItems) : RosterItems(std::move(rosterItems)) {
        // Listens on a loopback port the system picks; Port() reports it.
        Server.listen(QHostAddress::LocalHost);
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            Client = Server.nextPendingConnection();
            connect(Client, &QTcpSocket::readyRead, this, &TFakeXmppServer::Read);
        });
    }

    quint16 Port() const { return Server.serverPort(); }
    void Send(const QByteArray &xml) {
        // Does nothing before a client has connected.
        if (Client) Client->write(xml);
    }
    // Everything the client sent since its resource was bound.
    const QByteArray &Received() const { return Heard; }

    // Sends a ping and waits for its answer: all that was sent before has then been handled.
    bool RoundTrip(int timeoutMs) {
        // A fresh id per call, sync1, sync2 and so on, so an earlier answer cannot satisfy a later
        // wait.
        const QByteArray id = "sync" + QByteArray::number(++Syncs);
        Send("<iq type='get' id='" + id + "' from='localhost'><ping xmlns='urn:xmpp:ping'/></iq>");
        // qWaitFor keeps processing events while it waits, so the client's reply can be read.
        return QTest::qWaitFor([&] { return Answered(id, "result"); }, timeoutMs);
    }

    bool Answered(const QByteArray &id, const QByteArray &type) const {
        static const QRegularExpression iq(QStringLiteral("<iq [^>]*>"));
        // Checks each opening iq tag in Heard: for example, <iq type="result" id="sync1"> answers
        // id sync1 with type result, in either quote style.
        for (const auto &match : iq.globalMatch(QString::fromUtf8(Heard))) {
            const QByteArray tag = match.captured().toUtf8();
            if (HasAttribute(tag, "id", id) && HasAttribute(tag, "type", type)) return true;
        }
        return false;
    }

private:
    static bool HasAttribute(const QByteArray &tag, const QByteArray &name, const QByteArray &value) {
        // The leading space requires the name to start after whitespace, so a longer attribute
        // name ending in the same letters does not match.
        return tag.contains(" " + name + "=\"" + value + "\"") ||
               tag.contains(" " + name + "='" + value + "'");
    }

    static QByteArray IdOf(const QByteArray &text, const QString &child) {
        // Finds the first iq whose opening tag is followed directly by the named child; for
        // example, <iq type='set' id='b1'><bind ...> gives b1 for bind, and an incomplete or
        // absent one gives an empty id.
        const QRegularExpression iq(QStringLiteral("<iq [^>]*id=[\"']([^\"']+)[\"'][^>]*>\\s*<") + child);
        const auto match = iq.match(QString::fromUtf8(text));
        return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
    }

    void Read() {
        Pending += Client->readAll();
        if (Bound) Heard += Pending;
        // The client opens a stream twice, before and after the SASL success, so the offered
        // feature depends on LoggedIn.
        if (Pending.contains("<stream:stream")) {
            Pending.clear();
            Client->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' id='s' from='localhost' "
                          "version='1.0'><stream:features>" +
                          (LoggedIn ? QByteArray("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>")
                                    : QByteArray("<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                                 "<mechanism>PLAIN</mechanism></mechanisms>")) +
                          "</stream:features>");
        } else if (Pending.contains("</auth>")) {
            Pending.clear();
            LoggedIn = true;
            Client->write("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        } else if (const QByteArray id = IdOf(Pending, QStringLiteral("bind")); !id.isEmpty()) {
            Pending.clear();
            Bound = true;
            Client->write("<iq type='result' id='" + id +
                          "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>alice@localhost/r</jid>"
                          "</bind></iq>");
        } else if (const QByteArray id = IdOf(Pending, QStringLiteral("query"));
                   !id.isEmpty() && !RosterSent) {
            Pending.clear();
            // Only the first roster query is answered; later ones match no step.
            RosterSent = true;
            // RosterItems goes in unchanged, so a test can supply any XML.
            Client->write("<iq type='result' id='" + id + "'><query xmlns='jabber:iq:roster'>" + RosterItems +
                          "</query></iq>");
        }
    }

    QTcpServer Server;
    QTcpSocket *Client = nullptr;
    QByteArray RosterItems;
    QByteArray Pending;
    QByteArray Heard;
    bool LoggedIn = false;
    bool Bound = false;
    bool RosterSent = false;
    int Syncs = 0;
};
