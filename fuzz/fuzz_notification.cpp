// Arbitrary bytes from "Skype" through the data hook: cut into word and rest, parsed, dispatched to
// every event. Besides crashes and sanitizer findings it traps when an event breaks what handlers
// rely on (ids not negative, list items clean, values without leading spaces).

#include "FakeSkypeTransport.h"

#include "skype/SkypeControl.h"

#include <cstddef>
#include <cstdint>

namespace {

// Fuzzer bytes reach a TSkypeControl through a fake transport as notifications from one Skype
// window, and every event gets a handler that traps when its arguments break what handlers rely
// on. The transport and control are static and built once, so control state persists across
// inputs. On the first call, handlers are assigned before a successful attach is delivered from
// this same window, so each later block arrives on an attached link. Each input sets
// control.Protocol from its first byte, then delivers the remaining bytes as one block.
const TSkypeWindow Skype = QStringLiteral(":1.7");

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// A value may hold spaces inside but must not start with one, and must carry no NUL byte.
void RequireValue(const QByteArray &value) {
    Require(!value.startsWith(' ') && !value.contains('\0'));
}

// A token, such as a user, chat or handle, must hold no space and no NUL anywhere.
void RequireToken(const QByteArray &token) {
    Require(!token.contains(' ') && !token.contains('\0'));
}

void AssignAll(TSkypeControl &c) {
    // Events without data get a handler that does nothing, so dispatch always finds a handler to
    // call.
    const TNotifyEvent notify = [](TSkypeControl &) {};
    c.OnAttachSuccess = c.OnAttachPending = c.OnAttachRefused = c.OnAPINotAvailable = c.OnAPIAvailable =
        notify;
    c.OnPong = c.OnCallHistoryChanged = c.OnIMHistoryChanged = notify;
    c.OnError = [](int code, const QByteArray &text) {
        Require(code > 0);
        RequireValue(text);
    };
    c.OnUserStatus = [](TSkypeUserStatus s) { Require(!SkypeWordOf(s).isEmpty()); };
    c.OnUserInfo = [](const QByteArray &user, TSkypeUserProperty p, const QByteArray &data) {
        Require(!user.isEmpty() && !SkypeWordOf(p).isEmpty());
        RequireToken(user);
        RequireValue(data);
    };
    c.OnName = RequireValue;
    // The protocol an event reports must equal the one this input set in control.Protocol.
    c.OnProtocol = [&c](int n) { Require(n == c.Protocol); };
    c.OnCallInfo = [](int id, TSkypeCallProperty p, const QByteArray &data) {
        Require(id >= 0 && !SkypeWordOf(p).isEmpty());
        RequireValue(data);
    };
    c.OnMessageInfo = [](int id, TSkypeMessageProperty p, const QByteArray &data) {
        Require(id >= 0 && !SkypeWordOf(p).isEmpty());
        RequireValue(data);
    };
    c.OnChatMsgInfo = [](int id, TSkypeChatMsgProperty p, const QByteArray &data) {
        Require(id >= 0 && !SkypeWordOf(p).isEmpty());
        RequireValue(data);
    };
    c.OnChatInfo = [](const QByteArray &chat, TSkypeChatProperty p, const QByteArray &data) {
        Require(!chat.isEmpty() && !SkypeWordOf(p).isEmpty());
        RequireToken(chat);
        RequireValue(data);
    };
    c.OnConnStatus = [](TSkypeConnStatus s) { Require(!SkypeWordOf(s).isEmpty()); };
    c.OnCurrentUserHandle = [](const QByteArray &h) {
        Require(!h.isEmpty());
        RequireToken(h);
    };
    c.OnSearchResult = [](TSkypeSearchType t, QList<QByteArray> list) {
        Require(!SkypeWordOf(t).isEmpty());
        for (const QByteArray &item : list) {
            // Items come already split at commas, so a comma left in one means the list was cut
            // wrong.
            Require(!item.isEmpty() && !item.contains(','));
            RequireToken(item);
        }
    };
    c.OnAudioInInfo = c.OnAudioOutInfo = RequireToken;
    c.OnMuteInfo = [](bool) {};
    // Only spSkypeOut is accepted as a privilege here.
    c.OnPrivilegeInfo = [](TSkypePrivilege p, bool) { Require(p == spSkypeOut); };
    c.OnProfileInfo = [](TSkypeProfile p, const QByteArray &d) {
        Require(!SkypeWordOf(p).isEmpty() && !d.isEmpty());
        RequireToken(d);
    };
    c.OnVersionInfo = [](const QByteArray &v) {
        Require(!v.isEmpty());
        RequireToken(v);
    };
    c.OnNotSupportedError = [](const QByteArray &text) { Require(text.endsWith(')')); };
    c.OnCopyData = [](const QByteArray &raw) { Require(!raw.contains('\0')); };
}

} // namespace

// The first byte picks the protocol in force (-1 to 5, outside values included; a digit d is protocol
// d - 2, as the seeds use it); the rest is the block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static FakeSkypeTransport transport;
    static TSkypeControl control(transport);
    // The static lambda runs once, before the first input is delivered.
    static const bool ready = [] {
        AssignAll(control);
        transport.DeliverAttach(Skype, SkypeAttachStatus::Success);
        return true;
    }();
    Require(ready);
    // An empty input has no protocol byte, so nothing is delivered.
    if (size == 0) return 0;
    // data[0] % 7 is 0 to 6, so the protocol is -1 to 5; for example byte '4' (52) gives 52 % 7 =
    // 3, minus 1, protocol 2.
    control.Protocol = int(data[0] % 7) - 1;
    const QByteArray block(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // A false return from the transport for this block traps as well.
    Require(transport.DeliverNotification(Skype, block));
    return 0;
}
