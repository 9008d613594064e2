/*
 * Carries the simulator's control calls to the command and API objects, and turns any non-empty
 * error text into an error reply to the caller. Calls that yield an id return the TSimResult's id,
 * which is 0 alongside an error in the shown code. All state lives in the shared world and API
 * objects; this class holds only references to them.
 */
#include "Control.h"

#include <QCoreApplication>
#include <QTimer>

TSimControl::TSimControl(TSimWorld &world, TSimSkypeApi &api, QObject *parent)
    : QObject(parent), World(world), Api(api) {}

// An empty text means success. The boolean lets a caller make one follow-up action depend on
// success.
bool TSimControl::Check(const QString &error) {
    if (!error.isEmpty()) sendErrorReply(QStringLiteral("org.orvi.SkypeSim.Error"), error);
    return error.isEmpty();
}

// The commands object changes the status silently, so the USERSTATUS notification is sent here,
// and only after a successful change. When nobody is logged in, nothing is touched.
void TSimControl::SetUserStatus(const QString &status) {
    if (Check(World.LoggedIn ? Api.Commands().SetUserStatus(status) : QStringLiteral("nobody is logged in")))
        Api.Notify("USERSTATUS " + status);
}

// The connection word is validated here, because TSimCommands::SetConnStatus accepts anything.
void TSimControl::SetConnStatus(const QString &status) {
    static const QStringList words = {"OFFLINE", "CONNECTING", "PAUSING", "ONLINE", "LOGGEDOUT"};
    if (Check(words.contains(status) ? QString()
                                     : QStringLiteral("unknown connection status %1").arg(status)))
        Api.Commands().SetConnStatus(status);
}

void TSimControl::LogOut() {
    Api.LogOut();
}

// A failed LogIn on the API object becomes the error reply.
void TSimControl::LogIn() {
    Check(Api.LogIn() ? QString() : QStringLiteral("could not take com.Skype.API again"));
}

// The id is returned even when an error reply was sent.
int TSimControl::Checked(const TSimResult &result) {
    Check(result.Error);
    return result.Id;
}

int TSimControl::ContactWrites(const QString &handle, const QString &text) {
    return Checked(Api.Commands().ContactWrites(handle, text));
}

int TSimControl::StrangerWrites(const QString &handle, const QString &text) {
    return Checked(Api.Commands().StrangerWrites(handle, text));
}

// On error the caller receives an empty name together with the error reply.
QString TSimControl::CreateGroupChat(const QStringList &members) {
    QString error;
    const QString name = Api.Commands().CreateGroupChat(members, &error);
    Check(error);
    return name;
}

int TSimControl::ChatWrites(const QString &chat, const QString &handle, const QString &text) {
    return Checked(Api.Commands().ChatWrites(chat, handle, text));
}

int TSimControl::UserTypes(const QString &handle, const QString &text) {
    return Checked(Api.Commands().UserTypes(handle, text));
}

void TSimControl::AddFriend(const QString &handle, const QString &fullName) {
    Check(Api.Commands().AddFriend(handle, fullName));
}

void TSimControl::RemoveFriend(const QString &handle) {
    Check(Api.Commands().RemoveFriend(handle));
}

void TSimControl::RawNotify(const QString &text) {
    Api.Notify(text);
}

int TSimControl::PartnerInvites(const QString &handle) {
    return Checked(Api.Commands().Partners().Invites(handle));
}

int TSimControl::PartnerSendsAddress(const QString &handle, const QString &address) {
    return Checked(Api.Commands().Partners().SendsAddress(handle, address));
}

int TSimControl::PartnerTerminates(const QString &handle) {
    return Checked(Api.Commands().Partners().Terminates(handle));
}

int TSimControl::Ring(const QString &handle) {
    return Checked(Api.Commands().Ring(handle));
}

void TSimControl::AnswerCall(int id) {
    Check(Api.Commands().AnswerCall(id));
}

void TSimControl::EndCall(int id) {
    Check(Api.Commands().EndCall(id));
}

int TSimControl::UserCalls(const QString &target) {
    return Checked(Api.Commands().UserCalls(target));
}

void TSimControl::SetBalance(qlonglong hundredths) {
    Check(Api.Commands().SetBalance(hundredths));
}

void TSimControl::SetPrivilege(const QString &privilege, bool granted) {
    Check(Api.Commands().SetPrivilege(privilege, granted));
}

void TSimControl::SetContactProperty(const QString &handle, const QString &property, const QString &value) {
    Check(Api.Commands().SetContactProperty(handle, property, value));
}

// Only the exact lowercase words allow, refuse and ask are accepted. Anything else leaves the
// policy unchanged.
void TSimControl::SetAuthorization(const QString &policy) {
    if (Check(QStringList{"allow", "refuse", "ask"}.contains(policy)
                  ? QString()
                  : QStringLiteral("the policy is allow, refuse or ask, not %1").arg(policy)))
        World.Authorization = policy;
}

int TSimControl::ReleaseAuthorization() {
    return Api.ReleaseAuthorization();
}

void TSimControl::Quit() {
    // After this call's own answer has gone out.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// Returns the API object's record of commands it received, until ClearCommands empties it.
QStringList TSimControl::Commands() {
    return Api.Received();
}

void TSimControl::ClearCommands() {
    Api.ClearReceived();
}
