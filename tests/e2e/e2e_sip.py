#!/usr/bin/python3
"""End-to-end run of call handling over real SIP: a private Kamailio and a private Prosody on
loopback, alice's bridge with her SIP account (sound from and to files) and her Orvi attached to it,
and test phones for bob (who calls her), carol (another SIP user) and the phone gateway (every "+"
number reaches it). Each phone plays a tone of its own and records what it hears, and the recordings
are checked by their content: the two parties of a forwarded call hear each other, and alice's own
tone is not in what they hear.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_sip.py --build BUILD --source SRC [--shots DIR]
"""

import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, run_main, stop_orvi, wait_for  # noqa: E402
from e2e_xmpp import Side  # noqa: E402

NUMBER = "+15551234567"   # reaches the gateway phone
WAIT = 60                 # seconds for anything SIP to happen: CI is slow, and runs under the sanitizers
TONES = {"alice": 1000, "bob": 440, "carol": 700, "gateway": 600}
FORWARDED = "[Automated Response]: Your call is being forwarded"
NO_ANSWER = "[Automated Response]: Your call could not be forwarded: there was no answer. Please call back later"
FAILED = "[Automated Response]: Your call could not be forwarded. Please call back later"
LINE_BUSY = "[Line busy, Please call back in a minute]"
ONCALL = 10
ONLINE = 1


def settings(forward_to="", to_phone=True, only=(), ring_to="", rings=2, forward_rings=5):
    """alice's Settings.xml: forwarding to a number or a SIP user (all callers, or only those named),
    or the ring notification."""
    contacts = "".join(f"<FrwContact>{name}</FrwContact>" for name in only)
    return ("<Settings><LogFile>True</LogFile><FirstTime>False</FirstTime>"
            "<LastOwnerSkypeUsername>alice</LastOwnerSkypeUsername>"
            "<Owner><SkypeHandle>alice</SkypeHandle><AdvancedMode>True</AdvancedMode><CallForwarding>"
            f"<CallForwarding_Enabled>{bool(forward_to)}</CallForwarding_Enabled>"
            f"<ForwardAllCalls>{not only}</ForwardAllCalls>"
            f"<ForwardcontactsList>{contacts}</ForwardcontactsList>"
            f"<NotifyByRingMyRegularPhone><Enabled>{bool(ring_to)}</Enabled><Number>{ring_to}</Number>"
            f"<RingsBeforeHangup>{rings}</RingsBeforeHangup></NotifyByRingMyRegularPhone>"
            f"<ForwardToPSTN><Enabled>{to_phone}</Enabled><Number>{forward_to if to_phone else ''}</Number>"
            f"<RingsBeforeHangup>{forward_rings}</RingsBeforeHangup></ForwardToPSTN>"
            f"<ForwardToSkypeUser><Enabled>{not to_phone}</Enabled>"
            f"<SkypeUser>{'' if to_phone else forward_to}</SkypeUser>"
            f"<RingsBeforeHangup>{forward_rings}</RingsBeforeHangup></ForwardToSkypeUser>"
            "</CallForwarding></Owner></Settings>")


class Lines:
    """The lines a process prints, gathered by a thread of their own."""

    def __init__(self, stream):
        self.lines = []
        self.times = []  # when each line came, appended before it
        self.since = 0  # where the lines that count begin
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.times.append(time.monotonic())
            self.lines.append(line.strip())

    def time_of(self, prefix):
        """When the first counted line with this prefix came."""
        return next((t for t, line in zip(self.times[self.since:], self.counted()) if line.startswith(prefix)), None)

    def counted(self):
        return self.lines[self.since:]

    def find(self, predicate, seconds=WAIT):
        return wait_for(lambda: next((line for line in self.counted() if predicate(line)), None), seconds)

    def count(self, prefix):
        return sum(1 for line in self.counted() if line.startswith(prefix))


class Kit:
    """The test phone program: the server, the tones and their measure, the phones."""

    def __init__(self, s):
        self.s = s
        self.program = os.path.join(s.build, "tests/bridge/sip/sipphone")
        self.files = os.path.join(s.tmp, "sound")
        os.makedirs(self.files)
        for name, hertz in TONES.items():
            subprocess.run([self.program, "tone", self.tone(name), str(hertz), "60"], check=True)
        self.recordings = 0

    def tone(self, name):
        return os.path.join(self.files, f"{name}.wav")

    def start_server(self):
        self.server = self.s.start([self.program, "server"] + [f"{n}:{n}-secret" for n in TONES],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = self.server.stdout.readline().split()
        self.host = ready[1] if len(ready) == 2 and ready[0] == "ready" else ""
        return bool(self.host)

    def phone(self, name, answer="auto"):
        self.recordings += 1
        return Phone(self, name, answer, os.path.join(self.files, f"{name}-heard-{self.recordings}.wav"))

    def power(self, path, tail, *hertz):
        """{hertz: power per sample} over the last `tail` seconds of a recording, and its length."""
        out = subprocess.run([self.program, "power", path, str(tail)] + [str(h) for h in hertz],
                             capture_output=True, text=True).stdout.split("\n")
        values = dict(line.split() for line in out if line)
        return float(values.pop("seconds", 0)), {float(k): float(v) for k, v in values.items()}


class Phone:
    """One test phone: its events ("incoming 1 sip:bob@...", "answered 1", "ended 1 486 remote") and
    its commands."""

    def __init__(self, kit, name, answer, recording):
        self.kit = kit
        self.name = name
        self.recording = recording
        self.proc = kit.s.start([kit.program, "phone", f"sip:{name}@127.0.0.1", f"{name}-secret", kit.host,
                                 kit.tone(name), recording, answer],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.events = Lines(self.proc.stdout)
        self.registered = self.events.find(lambda e: e == "registered") is not None

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def call(self, user):
        self.send(f"call sip:{user}@127.0.0.1")
        return self.events.find(lambda e: e.startswith("placed "), 10)

    def event(self, prefix, seconds=WAIT):
        return self.events.find(lambda e: e.startswith(prefix), seconds)

    def quit(self):
        """Ends the phone, so that its recording is complete."""
        if self.proc.poll() is None:
            self.send("quit")
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    def hears(self, tone, silent, tail=3):
        """Its recording's last seconds are dominated by `tone`, far above every tone in `silent`."""
        seconds, power = self.kit.power(self.recording, tail, tone, *silent, 250, 1500, 2500)
        heard = power.get(float(tone), 0)
        others = {h: p for h, p in power.items() if h != float(tone)}
        loudest = max(others.values()) if others else 0
        print(f"{self.name} heard {tone} Hz at {heard:.3g}, {heard / max(loudest, 1e-9):.3g} times the "
              f"loudest other band, in {seconds:.1f} s", flush=True)
        return seconds >= 1 and heard > 1e4 and all(heard > 20 * p for p in others.values())


class Alice:
    """alice's machine: the bridge with XMPP and SIP, Orvi restarted with each settings, and a test
    client of the API that hears the bridge's notifications."""

    def __init__(self, s, kit, server):
        sip = (f"sip_address=sip:alice@127.0.0.1\nsip_password=alice-secret\nsip_proxy={kit.host}\n"
               f"sip_gateway={kit.host}\nsip_play_file={kit.tone('alice')}\n"
               f"sip_record_file={os.path.join(kit.files, 'alice-heard.wav')}\n")
        self.side = Side(s, "alice", settings(), server, bridge_config=sip)
        self.client = None
        self.orvi = None

    def stop_orvi(self):
        exceptions = [line for line in self.log().splitlines() if "Exception" in line]
        check(not exceptions, "alice's Orvi wrote no Exception line to its trace log")
        for line in exceptions:
            print(f"  {line}", flush=True)
        stop_orvi(self.orvi, "alice's Orvi ends on SIGTERM")

    def start_orvi(self, text):
        if self.orvi:
            self.stop_orvi()
        with open(os.path.join(self.side.home, "Settings.xml"), "w") as f:
            f.write(text)
        log = os.path.join(self.side.home, "Debug.log")
        if os.path.exists(log):
            os.remove(log)
        self.side.start_orvi()
        self.orvi = self.side.orvi
        return wait_for(lambda: "PSTN_BALANCEdata: PROVIDER" in self.side.log(), WAIT)

    def log(self):
        return self.side.log()

    def calls_left(self):
        return self.client.invoke("SEARCH ACTIVECALLS")

    def messages_to_caller(self, start):
        """The chat messages alice's side sent from the mark start on, by their text."""
        self.client.listen()
        ids = [n.split()[1] for _, n in self.client.heard[start:]
               if n.startswith("CHATMESSAGE ") and n.endswith(" STATUS SENDING")]
        prefix = "CHATMESSAGE {} BODY "
        return [self.client.invoke(f"GET CHATMESSAGE {i} BODY")[len(prefix.format(i)):] for i in ids]

    def heard(self, start):
        self.client.listen()
        return [n for _, n in self.client.heard[start:]]


def no_leg_left(alice, phones, what):
    for phone in phones:
        placed_or_taken = phone.events.count("incoming") + phone.events.count("placed")
        check(wait_for(lambda: phone.events.count("ended") == placed_or_taken, WAIT),
              f"{what}: every call of {phone.name} ended")
    check(wait_for(lambda: alice.calls_left() == "CALLS", WAIT), f"{what}: the bridge has no call left")
    check(alice.orvi.poll() is None, f"{what}: Orvi still runs")


def bob_calls(alice, kit):
    """bob calls alice once her bridge is registered (until then the server says she is not there)."""
    bob = kit.phone("bob")
    check(bob.registered, "bob's phone registered")
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        bob.events.since = len(bob.events.lines)  # an earlier try's lines no longer count
        placed = (bob.call("alice") or "placed 0").split()[1]
        ended = bob.events.find(lambda e: e.startswith(f"ended {placed} ") or e == f"ringing {placed}")
        if ended and ended.startswith("ringing"):
            return bob
        time.sleep(1)
    check(False, "bob's call rings at alice's")
    return bob


def forwarded_pair(s, alice, kit, target, what, told=True):
    """bob calls and is forwarded to target: the two hear each other and not alice. Returns bob's
    phone with the pair joined. told: bob is told by chat (not when he was told the same within
    the last ten seconds)."""
    start = alice.client.mark()
    bob = bob_calls(alice, kit)
    check(target.event("incoming ") is not None, f"{what}: the target's phone rings")
    check(target.event("answered ") is not None, f"{what}: the target answers")
    check(bob.event("answered ") is not None, f"{what}: alice's side answered bob")
    joined = alice.client.await_heard(lambda n: " CONF_ID " in n, WAIT, start)
    if check(joined, f"{what}: the two calls are joined"):
        rang, answered = bob.events.time_of("ringing "), target.events.time_of("answered ")
        print(f"{what}: bob's call ringing at alice's to the target's phone ringing: "
              f"{target.events.time_of('incoming ') - rang:.3f} s; the target's answer to the conference: "
              f"{joined[0] - answered:.3f} s (Orvi waits 3 s)", flush=True)
    check(wait_for(lambda: (s.presence_status("alice") or {}).get("code") == ONCALL, 30),
          f"{what}: the web shows alice on a call")
    if told:
        check(FORWARDED in alice.messages_to_caller(start), f"{what}: bob is told by chat")
    time.sleep(5)  # sound each way after the join
    return bob


def hear_each_other(bob, target, what):
    other = TONES[target.name]
    check(bob.hears(other, [TONES["bob"], TONES["alice"]]), f"{what}: bob hears the target and not alice")
    check(target.hears(TONES["bob"], [other, TONES["alice"]]), f"{what}: the target hears bob and not alice")


def forwarding_to_a_number(s, alice, kit):
    check(alice.start_orvi(settings(forward_to=NUMBER)),
          "Orvi attached and learned that the provider bills phone calls")
    gateway = kit.phone("gateway")
    bob = forwarded_pair(s, alice, kit, gateway, "to a number")
    bob.send("hangup")
    check(gateway.event("ended ") is not None, "bob hangs up: the gateway's leg ends too")
    no_leg_left(alice, [bob, gateway], "bob hung up")
    check(wait_for(lambda: (s.presence_status("alice") or {}).get("code") == ONLINE, 30),
          "after the call the web shows alice's own status again")
    bob.quit()
    gateway.quit()
    hear_each_other(bob, gateway, "to a number")

    # Now the number's side hangs up.
    gateway = kit.phone("gateway")
    bob = forwarded_pair(s, alice, kit, gateway, "to a number again", told=False)
    gateway.send("hangup")
    check(bob.event("ended ") is not None, "the number hangs up: bob's leg ends too")
    no_leg_left(alice, [bob, gateway], "the number hung up")
    bob.quit()
    gateway.quit()

    # The caller gives up while the join waits.
    start = alice.client.mark()
    gateway = kit.phone("gateway")
    bob = bob_calls(alice, kit)
    check(gateway.event("answered ") is not None, "join pending: the number answered")
    bob.send("hangup")
    check(gateway.event("ended ") is not None, "bob hangs up before the join: the number's leg ends")
    no_leg_left(alice, [bob, gateway], "bob hung up before the join")
    time.sleep(4)  # past the join's wait
    check(not any(" JOIN_CONFERENCE " in n for n in alice.heard(start)), "nothing is joined after bob left")
    bob.quit()
    gateway.quit()


def forwarding_to_a_user(s, alice, kit):
    check(alice.start_orvi(settings(forward_to="carol", to_phone=False)), "Orvi restarted to forward to carol")
    carol = kit.phone("carol", "2")  # lets it ring a while
    bob = forwarded_pair(s, alice, kit, carol, "to carol")
    carol.send("hangup")
    check(bob.event("ended ") is not None, "carol hangs up: bob's leg ends too")
    no_leg_left(alice, [bob, carol], "carol hung up")
    bob.quit()
    carol.quit()
    hear_each_other(bob, carol, "to carol")


def forwarding_only_chosen(s, alice, kit):
    check(alice.start_orvi(settings(forward_to=NUMBER, only=["bob"])), "Orvi restarted to forward only bob")
    gateway = kit.phone("gateway")
    carol = kit.phone("carol")
    start = alice.client.mark()
    carol.send("call sip:alice@127.0.0.1")
    check(wait_for(lambda: any(n.endswith(" STATUS RINGING") for n in alice.heard(start)), WAIT),
          "carol's call rings at alice's")
    time.sleep(5)
    check(gateway.events.count("incoming") == 0, "carol is not a chosen contact: nothing is forwarded")
    check(carol.events.count("answered") == 0, "carol's call is not answered")
    carol.send("hangup")
    no_leg_left(alice, [carol, gateway], "carol gave up")
    bob = forwarded_pair(s, alice, kit, gateway, "the chosen bob")
    bob.send("hangup")
    no_leg_left(alice, [bob, gateway], "bob hung up")
    for phone in (bob, carol, gateway):
        phone.quit()


def ring_notification(s, alice, kit):
    check(alice.start_orvi(settings(ring_to=NUMBER, rings=2)), "Orvi restarted with the ring notification")
    gateway = kit.phone("gateway", "never")
    bob = bob_calls(alice, kit)
    rung = time.monotonic()
    check(gateway.event("incoming ") is not None, "the user's phone rings")
    stopped = gateway.event("ended ")
    check(stopped is not None and stopped.endswith(" remote"), "the bridge stops the user's phone ringing")
    print(f"the user's phone rang for {time.monotonic() - rung:.1f} s (2 rings = 10 s)", flush=True)
    check(gateway.events.count("answered") == 0, "the user's phone is never answered")
    bob.send("hangup")
    no_leg_left(alice, [bob, gateway], "the ring notification")
    check(gateway.events.count("incoming") == 1, "exactly one call to the user's phone")
    bob.quit()
    gateway.quit()


def target_does_not_connect(s, alice, kit):
    """bob is told and let go; no leg is left up."""
    # The phone's answer (None: no phone behind the number), what the bridge says of the call to the
    # number, what bob is told, and the rings Orvi waits for.
    cases = [("busy", "busy", "BUSY", LINE_BUSY, 5), ("decline", "declines", "REFUSED", NO_ANSWER, 5),
             ("never", "never answers", "CANCELLED", NO_ANSWER, 2), (None, "fails", "FAILED", FAILED, 5)]
    for answer, what, status, told, rings in cases:
        check(alice.start_orvi(settings(forward_to=NUMBER, forward_rings=rings)), f"Orvi restarted: the number {what}")
        gateway = kit.phone("gateway", answer) if answer else None
        start = alice.client.mark()
        bob = bob_calls(alice, kit)
        check(bob.event("ended ") is not None, f"the number {what}: bob's call ends")
        check(wait_for(lambda: any(n.endswith(" STATUS " + status) for n in alice.heard(start)), 20),
              f"the number {what}: the call to it ends as {status}")
        if gateway:
            check(gateway.events.count("incoming") == 1 and gateway.events.count("answered") == 0,
                  f"the number {what}: its phone rang once and was not answered")
        check(wait_for(lambda: told in alice.messages_to_caller(start), 20), f"the number {what}: bob is told")
        no_leg_left(alice, [bob] + ([gateway] if gateway else []), f"the number {what}")
        bob.quit()
        if gateway:
            # Away for good: the next case finds no phone behind the number.
            gateway.quit()


def run(s):
    s.start_display()
    s.start_presence_server()
    sys.path.insert(0, os.path.join(s.source, "tests/bridge"))
    from prosody import Prosody

    server = Prosody(os.path.join(s.tmp, "prosody"))
    try:
        for user in TONES:
            server.add_user(user, "pw")
        for friend in ("bob", "carol"):
            server.add_roster("alice", friend, friend.capitalize())
        server.start()
        kit = Kit(s)
        if not check(kit.start_server(), "the SIP server is up"):
            return
        alice = Alice(s, kit, server)
        check(alice.side.ready, "alice's bridge owns com.Skype.API")
        alice.client = alice.side.client()
        check(alice.client.attached, "the test client attached to alice's bridge")
        forwarding_to_a_number(s, alice, kit)
        forwarding_to_a_user(s, alice, kit)
        forwarding_only_chosen(s, alice, kit)
        ring_notification(s, alice, kit)
        target_does_not_connect(s, alice, kit)
        alice.stop_orvi()
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(run_main(run))
