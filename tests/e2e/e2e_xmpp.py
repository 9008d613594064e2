#!/usr/bin/python3
"""End-to-end run of two Orvi users through a real chat server: a private Prosody on loopback, and for
alice and for bob a session bus of their own with an XMPP bridge and an Orvi on it. alice is away with
the away rule on; bob's side writes to her through bob's bridge as a Skype API client would, and her
auto-response comes back to bob's bridge. alice's status reaches bob's contact list, and both Orvi stay
attached while the server goes away and comes back.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_xmpp.py --build BUILD --source SRC [--shots DIR]
"""

import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, read_log, run_main, wait_for  # noqa: E402

AWAY_IM = "[Auto Response]: I am currently away from my computer, I will return your IM"

# alice with the auto-responder and its away rule for messages on (the default texts).
ALICE_SETTINGS = """<Settings><LogFile>True</LogFile><LastOwnerSkypeUsername>alice</LastOwnerSkypeUsername>
<Owner><SkypeHandle>alice</SkypeHandle><AdvancedMode>True</AdvancedMode><AutoRespond>
<AutoRespond_Enabled>True</AutoRespond_Enabled>
<When_Im_NOT_on_Call><RespondToIM><Enabled>True</Enabled></RespondToIM></When_Im_NOT_on_Call>
</AutoRespond></Owner></Settings>"""
BOB_SETTINGS = """<Settings><LogFile>True</LogFile><LastOwnerSkypeUsername>bob</LastOwnerSkypeUsername>
<Owner><SkypeHandle>bob</SkypeHandle></Owner></Settings>"""

CLIENT_XML = """<node><interface name="com.Skype.API.Client"><method name="Notify">
<arg type="s" name="notification" direction="in"/></method></interface></node>"""


class SkypeClient:
    """A Skype API client on one bus, as another application would attach to Skype: it sends
    commands with Invoke and hears the notifications that Skype calls Notify with."""

    def __init__(self, address, name):
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.context = GLib.MainContext.default()
        self.heard = []  # (monotonic time, notification)
        node = Gio.DBusNodeInfo.new_for_xml(CLIENT_XML)
        self.bus.register_object("/com/Skype/Client", node.interfaces[0], self._notify, None, None)
        self.attached = self.invoke("NAME " + name) == "OK" and self.invoke("PROTOCOL 8").startswith("PROTOCOL")

    def _notify(self, _bus, _sender, _path, _interface, _method, params, invocation):
        self.heard.append((time.monotonic(), params.unpack()[0]))
        invocation.return_value(None)

    def invoke(self, command):
        try:
            reply = self.bus.call_sync("com.Skype.API", "/com/Skype", "com.Skype.API", "Invoke",
                                       GLib.Variant("(s)", (command,)), GLib.VariantType("(s)"),
                                       Gio.DBusCallFlags.NONE, 5000, None)
            return reply.unpack()[0]
        except GLib.Error as e:
            return "D-Bus error: " + e.message

    def listen(self):
        while self.context.iteration(False):
            pass

    def mark(self):
        """Where the notifications heard from now on begin (every client of this process shares one
        main context, so one client's wait may take in another's notifications)."""
        self.listen()
        return len(self.heard)

    def await_heard(self, predicate, seconds, start):
        """The first notification (time, text) from start on that predicate accepts, or None."""
        def found():
            self.listen()
            return next((h for h in self.heard[start:] if predicate(h[1])), None)
        return wait_for(found, seconds, step=0.001)


class Side:
    """One user's machine: a session bus, the bridge for the account and Orvi."""

    def __init__(self, s, user, settings, server, a11y_bus=None, bridge_config=""):
        """a11y_bus: the accessibility bus this Orvi reports to, so that a test can drive it (each
        bus of its own would otherwise start an accessibility bus of its own); None: Orvi is not
        accessible. bridge_config: further lines of the bridge's config (its SIP account)."""
        self.s = s
        self.user = user
        root = os.path.join(s.tmp, user)
        self.home = os.path.join(root, "home")
        os.makedirs(self.home)
        self.env = dict(s.env)
        if not a11y_bus:
            for key in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
                self.env.pop(key, None)
        self.env.update({"ORVI_HOME": self.home, "XDG_CONFIG_HOME": os.path.join(root, "config"),
                         "XDG_STATE_HOME": os.path.join(root, "state"),
                         "XDG_RUNTIME_DIR": os.path.join(root, "run")})
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        with open(os.path.join(self.home, "Settings.xml"), "w") as f:
            f.write(settings)
        bus = self.start(["dbus-daemon", "--session", "--print-address", "--nofork"], stdout=subprocess.PIPE,
                         text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        if a11y_bus:
            name = self.start([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "a11y_bus_name.py"), a11y_bus],
                              stdout=subprocess.PIPE, text=True)
            name.stdout.readline()
        config = os.path.join(root, "bridge.conf")
        with open(os.open(config, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(f"jid={user}@{server.domain}\npassword=pw\nhost=127.0.0.1\nport={server.port}\n"
                    "tls=off\nallow=Orvi,E2E\n" + bridge_config)
        self.bridge = self.start([os.path.join(s.build, "tools/bridge/orvi-bridge"), "--config", config],
                                 stdout=subprocess.PIPE, text=True)
        self.ready = self.bridge.stdout.readline().strip() == "ready"

    def start(self, argv, **kw):
        proc = subprocess.Popen(argv, env=self.env, **kw)
        self.s.procs.append(proc)
        return proc

    def start_orvi(self):
        self.orvi = self.start(self.s.orvi_argv(), stderr=subprocess.DEVNULL)

    def log(self):
        return read_log(self.home)

    def client(self):
        return SkypeClient(self.env["DBUS_SESSION_BUS_ADDRESS"], "E2E")


def chat_id_received(text):
    words = text.split()
    return len(words) == 4 and words[0] == "CHATMESSAGE" and words[2:] == ["STATUS", "RECEIVED"]


def status_at_bob(status):
    return f"SkypeControl1UserInfo:  Username: alice  UserProperty: ONLINESTATUS   data: {status}"


def with_server(s, body):
    """Runs body(s, server) with a private Prosody that is stopped afterwards, whatever happened."""
    sys.path.insert(0, os.path.join(s.source, "tests/bridge"))
    from prosody import Prosody

    server = Prosody(os.path.join(s.tmp, "prosody"))
    try:
        body(s, server)
    finally:
        server.stop()


def start_friends(s, server, settings, a11y_bus=None):
    """alice and bob, friends of each other on the server, each with a bridge and an attached Orvi;
    settings maps each user to the Settings.xml their Orvi starts with."""
    for user in ("alice", "bob"):
        server.add_user(user, "pw")
    server.add_roster("alice", "bob", "Bob")
    server.add_roster("bob", "alice", "Alice")
    server.start()

    alice = Side(s, "alice", settings["alice"], server, a11y_bus)
    bob = Side(s, "bob", settings["bob"], server, a11y_bus)
    check(alice.ready and bob.ready, "both bridges own com.Skype.API on their buses")
    alice.start_orvi()
    bob.start_orvi()
    for side in (alice, bob):
        check(wait_for(lambda: "SkypeControl1AttachSuccess" in side.log() and "SkypeControl1Pong" in side.log(), 30),
              f"{side.user}'s Orvi attached to the bridge")
    return alice, bob


def run(s):
    with_server(s, run_with_server)


def run_with_server(s, server):
    s.start_display()
    s.start_presence_server()
    alice, bob = start_friends(s, server, {"alice": ALICE_SETTINGS, "bob": BOB_SETTINGS})
    bob_client = bob.client()
    alice_client = alice.client()
    check(bob_client.attached and alice_client.attached, "the test clients attached beside Orvi")
    check(wait_for(lambda: status_at_bob("ONLINE") in bob.log(), 30), "bob's contact list has alice online")

    # alice goes away; her Orvi hears it, and so does bob's contact list.
    alice_client.invoke("SET USERSTATUS AWAY")
    check(wait_for(lambda: "SkypeControl1UserStatus: AWAY" in alice.log(), 15), "alice's Orvi knows she is away")
    check(wait_for(lambda: status_at_bob("AWAY") in bob.log(), 15), "alice's status reached bob's contact list")
    s.screenshot("e2e-xmpp-away.png")

    # bob writes; alice's Orvi answers through her bridge, and the answer arrives at bob's.
    start = bob_client.mark()
    sent = time.monotonic()
    reply = bob_client.invoke("MESSAGE alice are you there?")
    check(reply.startswith("CHATMESSAGE "), f"bob's bridge took the message: {reply}")
    arrived = bob_client.await_heard(chat_id_received, 30, start)
    if check(arrived is not None, "a chat message arrived at bob's bridge"):
        print(f"bob's MESSAGE to alice's auto-response at bob's bridge: {(arrived[0] - sent) * 1000:.1f} ms",
              flush=True)
        message = arrived[1].split()[1]
        check(bob_client.invoke(f"GET CHATMESSAGE {message} FROM_HANDLE").endswith(" FROM_HANDLE alice"),
              "it is from alice")
        body = bob_client.invoke(f"GET CHATMESSAGE {message} BODY")
        check(body == f"CHATMESSAGE {message} BODY {AWAY_IM}", f"it is the away auto-response: {body}")

    # The server goes away and comes back: the bridges reconnect, both Orvi stay attached.
    start = bob_client.mark()
    server.stop()
    check(bob_client.await_heard(lambda n: n in ("CONNSTATUS OFFLINE", "CONNSTATUS CONNECTING"), 30, start),
          "bob's bridge tells its clients the connection dropped")
    starts = bob_client.mark(), alice_client.mark()
    server.start()
    check(bob_client.await_heard(lambda n: n == "CONNSTATUS ONLINE", 90, starts[0]), "bob's bridge is online again")
    check(alice_client.await_heard(lambda n: n == "CONNSTATUS ONLINE", 90, starts[1]),
          "alice's bridge is online again")
    bodies = alice.log().count("ChatMsgProperty: BODY")
    bob_client.invoke("MESSAGE alice back again?")
    check(wait_for(lambda: alice.log().count("ChatMsgProperty: BODY") > bodies, 30),
          "alice's Orvi reads bob's message after the server's return")
    for side in (alice, bob):
        check(side.orvi.poll() is None and side.log().count("SkypeControl1AttachSuccess") == 1,
              f"{side.user}'s Orvi stayed attached throughout")
    s.screenshot("e2e-xmpp-after-restart.png")


if __name__ == "__main__":
    sys.exit(run_main(run))
