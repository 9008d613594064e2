#!/usr/bin/python3
"""End-to-end run of call handling: orvi under Xvfb against skypesim on a private bus. Forwarding to a
phone that answers (answer, call, join; either side hangs up and both legs end), to a phone that
fails, is busy, refuses or never answers (the caller is told and let go), a caller who gives up while
the phone rings, the ring notification and its ration against callers who ring again and again, and
the user's own call to a stranger, read from skypesim's list of commands.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_calls.py --build BUILD --source SRC
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, run_main, stop_orvi, wait_for  # noqa: E402

PHONE = "+15551234567"      # answers after 4 s in the demo world
FAILING = "+15550000000"    # fails after 1 s
SILENT = "+15557654321"     # rings until someone ends the call
NO_ANSWER = "[Automated Response]: Your call could not be forwarded: there was no answer. Please call back later"
FAILED = "[Automated Response]: Your call could not be forwarded. Please call back later"
LINE_BUSY = "[Line busy, Please call back in a minute]"


def settings(forward_to="", ring_to="", rings=2, forward_rings=5):
    forwarding = "True" if forward_to else "False"
    notify = "True" if ring_to else "False"
    return ("<Settings><LogFile>True</LogFile><FirstTime>False</FirstTime>"
            "<LastOwnerSkypeUsername>alice</LastOwnerSkypeUsername>"
            "<Owner><SkypeHandle>alice</SkypeHandle><AdvancedMode>True</AdvancedMode>"
            # The auto-responder answers calls from strangers: never the user's own call to one.
            "<AutoRespond><AutoRespond_Enabled>True</AutoRespond_Enabled><When_Person_Not_on_contactlist>"
            "<RespondToCall><Enabled>True</Enabled></RespondToCall></When_Person_Not_on_contactlist></AutoRespond>"
            "<CallForwarding>"
            f"<CallForwarding_Enabled>{forwarding}</CallForwarding_Enabled><ForwardAllCalls>True</ForwardAllCalls>"
            f"<NotifyByRingMyRegularPhone><Enabled>{notify}</Enabled><Number>{ring_to}</Number>"
            f"<RingsBeforeHangup>{rings}</RingsBeforeHangup></NotifyByRingMyRegularPhone>"
            f"<ForwardToPSTN><Enabled>True</Enabled><Number>{forward_to}</Number>"
            f"<RingsBeforeHangup>{forward_rings}</RingsBeforeHangup></ForwardToPSTN>"
            "</CallForwarding></Owner></Settings>")


def start_orvi(s, text):
    with open(os.path.join(s.home, "Settings.xml"), "w") as f:
        f.write(text)
    # The trace log of an earlier run would answer the wait below.
    if os.path.exists(os.path.join(s.home, "Debug.log")):
        os.remove(os.path.join(s.home, "Debug.log"))
    orvi = s.start(s.orvi_argv(), stderr=subprocess.DEVNULL)
    check(wait_for(lambda: "PSTN_BALANCEdata: 207" in s.log(), 40), "orvi attached and read the SkypeOut balance")
    return orvi



def ring(s, caller):
    return int(re.search(r"\d+", s.skypesim("Ring", caller)).group(0))


def placed_id(s, target, after=0):
    """The id of the last call placed to the target (newer than the call `after`), from orvi's trace log."""
    found = [int(n) for n in re.findall(r"CALL (\d+) PARTNER_HANDLE " + re.escape(target), s.log())]
    return found[-1] if found and found[-1] > after else None


def forwarded(s, target):
    """bob rings and the program forwards him to the target: (bob's call, the target's call)."""
    s.skypesim("ClearCommands")
    bob = ring(s, "bob")
    check(wait_for(lambda: f"CALL {target}" in s.commands(), 10), f"{target} is called")
    check(f"SET CALL {bob} STATUS INPROGRESS" in s.commands(), "bob's call is answered")
    leg = wait_for(lambda: placed_id(s, target, after=bob), 10)
    check(leg is not None, "the program learned the outgoing call's id")
    return bob, leg


def forwarding_walk(s):
    orvi = start_orvi(s, settings(forward_to=PHONE))

    # The user's own call to a stranger is not touched.
    s.skypesim("ClearCommands")
    own = int(re.search(r"\d+", s.skypesim("UserCalls", "zed")).group(0))
    time.sleep(2)
    check(not any(c.startswith(f"SET CALL {own} ") or c.startswith("MESSAGE zed") for c in s.commands()),
          "the user's own call to a stranger is not touched")
    s.skypesim("EndCall", str(own))

    s.skypesim("ClearCommands")
    rung = time.monotonic()
    bob = ring(s, "bob")
    check(wait_for(lambda: f"CALL {PHONE}" in s.commands(), 10, step=0.01), "the phone is called")
    print(f"bob's RINGING to the program's CALL to the target: {time.monotonic() - rung:.3f} s", flush=True)
    commands = s.commands()
    check(f"SET CALL {bob} STATUS INPROGRESS" in commands, "bob's call is answered")
    check(commands.index(f"SET CALL {bob} STATUS INPROGRESS") < commands.index(f"CALL {PHONE}"),
          "the answer comes before the call to the phone")
    check("MESSAGE bob [Automated Response]: Your call is being forwarded" in commands, "bob is told by chat")
    phone = wait_for(lambda: placed_id(s, PHONE, after=bob), 10)
    check(phone is not None, "the program learned the outgoing call's id")
    joined = wait_for(lambda: f"SET CALL {bob} JOIN_CONFERENCE {phone}" in s.commands(), 20)
    check(joined, "bob's call joins the phone call's conference after the phone answers")
    check(not any("Line busy" in c for c in s.commands()), "the outgoing leg gets no line-busy answer")
    check(f"SET CALL {phone} STATUS  FINISHED" not in s.commands(), "the outgoing leg is not hung up while on")

    s.skypesim("EndCall", str(bob))
    check(wait_for(lambda: f"SET CALL {phone} STATUS  FINISHED" in s.commands(), 10),
          "bob hangs up: the phone call ends too")
    time.sleep(1)
    check(s.commands().count(f"SET CALL {phone} STATUS  FINISHED") == 1, "the phone call is ended once")
    check(orvi.poll() is None, "orvi still runs after the pair ended")

    # Now the phone side hangs up a connected pair.
    bob, phone = forwarded(s, PHONE)
    check(wait_for(lambda: f"SET CALL {bob} JOIN_CONFERENCE {phone}" in s.commands(), 20), "the second pair joins")
    s.skypesim("EndCall", str(phone))
    check(wait_for(lambda: f"SET CALL {bob} STATUS  FINISHED" in s.commands(), 10),
          "the phone hangs up: bob's call ends too")
    time.sleep(1)
    check(s.commands().count(f"SET CALL {bob} STATUS  FINISHED") == 1, "bob's call is ended once")
    check(f"SET CALL {phone} STATUS  FINISHED" not in s.commands(), "the ended phone call is not hung up again")
    check(orvi.poll() is None, "orvi still runs after the phone hung up")
    stop_orvi(orvi)


def ended_alone(s, bob, what, told):
    check(wait_for(lambda: f"SET CALL {bob} STATUS  FINISHED" in s.commands(), 15),
          f"the target {what}: bob's answered call is ended")
    check(not any("JOIN_CONFERENCE" in c for c in s.commands()), f"the target {what}: nothing is joined")
    check(s.commands().count(f"MESSAGE bob {told}") == 1, f"the target {what}: bob is told so once")


def target_does_not_connect(s):
    """The forwarded caller is never left in an answered, silent call."""
    orvi = start_orvi(s, settings(forward_to=FAILING))
    ended_alone(s, forwarded(s, FAILING)[0], "fails", FAILED)
    stop_orvi(orvi)

    orvi = start_orvi(s, settings(forward_to=SILENT))
    bob, leg = forwarded(s, SILENT)
    s.skypesim("RawNotify", f"CALL {leg} STATUS BUSY")
    ended_alone(s, bob, "is busy", LINE_BUSY)
    s.skypesim("EndCall", str(leg))  # skypesim itself still rings it

    bob, leg = forwarded(s, SILENT)
    s.skypesim("EndCall", str(leg))
    ended_alone(s, bob, "refuses", NO_ANSWER)

    bob, leg = forwarded(s, SILENT)
    s.skypesim("EndCall", str(bob))
    check(wait_for(lambda: f"SET CALL {leg} STATUS  FINISHED" in s.commands(), 10),
          "bob gives up while the phone rings: the phone call is cancelled")
    check(orvi.poll() is None, "orvi still runs")
    stop_orvi(orvi)

    # The target rings and rings: after its two rings (10 s) both calls end.
    orvi = start_orvi(s, settings(forward_to=SILENT, forward_rings=2))
    started = time.monotonic()
    bob, leg = forwarded(s, SILENT)
    ended_alone(s, bob, "never answers", NO_ANSWER)
    print(f"unanswered forwarding given up after {time.monotonic() - started:.1f} s (2 rings = 10 s)", flush=True)
    check(f"SET CALL {leg} STATUS  FINISHED" in s.commands(), "the target never answers: its call is ended")
    check("SET MUTE OFF" in s.commands(), "the target never answers: the microphone is given back")
    check(orvi.poll() is None, "orvi still runs")
    stop_orvi(orvi)


def ring_storm(s):
    """Callers who ring and hang up again and again, and a phone that fails: the phone is called once."""
    orvi = start_orvi(s, settings(ring_to=FAILING, rings=2))
    s.skypesim("ClearCommands")
    for i in range(20):
        call = ring(s, "bob" if i % 2 else f"caller{i}")
        time.sleep(0.3)
        s.skypesim("EndCall", str(call))
    time.sleep(3)
    placed = s.commands().count(f"CALL {FAILING}")
    print(f"20 incoming calls in 6 s with a failing phone placed {placed} call(s) to it", flush=True)
    check(placed == 1, "a failing phone is called once, not for every following caller")
    check("Ring notification not placed for" in s.log(), "the calls not placed are logged")
    check(orvi.poll() is None, "orvi still runs after the storm")
    stop_orvi(orvi)


def ring_notification(s):
    orvi = start_orvi(s, settings(ring_to=SILENT, rings=2))
    s.skypesim("ClearCommands")
    started = time.monotonic()
    ring(s, "bob")
    check(wait_for(lambda: f"CALL {SILENT}" in s.commands(), 10), "the ring notification calls the phone")
    notification = wait_for(lambda: placed_id(s, SILENT), 10)
    ended = wait_for(lambda: f"SET CALL {notification} STATUS  FINISHED" in s.commands(), 30)
    check(ended, "the phone call is hung up after the set rings")
    print(f"ring notification hung up after {time.monotonic() - started:.1f} s (2 rings = 10 s)", flush=True)
    check(s.commands().count(f"CALL {SILENT}") == 1, "its own call to the phone places no second call")
    stop_orvi(orvi)


def run(s):
    s.start_display()
    s.start_presence_server()
    check(s.start_skypesim(), "skypesim owns com.Skype.API")
    forwarding_walk(s)
    target_does_not_connect(s)
    ring_notification(s)
    ring_storm(s)


if __name__ == "__main__":
    sys.exit(run_main(run))
