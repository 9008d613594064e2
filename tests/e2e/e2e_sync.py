#!/usr/bin/python3
"""End-to-end run of synchronized browsing: orvi under Xvfb against skypesim, with pages served on
loopback by this script. bob (played through skypesim's control) invites alice, she accepts in the
question box, bob's addresses load in her embedded browser and are not sent back, a file: address
from bob and an address from carol are ignored, and closing orvi ends the session.

Latency: the time from just before bob's address message is handed to skypesim (a control call made
in this process) to orvi's trace line "Browser sync: following bob to ..." (written right before the
view is asked to load), and to the loopback server receiving the view's request. Both are observed
by polling every millisecond, so each figure is high by up to a millisecond or so.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_sync.py --build BUILD --source SRC [--shots DIR]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_browser import Site, close_help_screen, press  # noqa: E402
from orvi_e2e import check, find_named, run_main, start_attached, stop_orvi, wait_for  # noqa: E402

# alice is new to orvi: basic mode, the Browser Sync tab hidden until she accepts.
SETTINGS = "<Settings><LogFile>True</LogFile></Settings>"
QUESTION = "bob is inviting you to a Synchronized browser session. Do you accept?"
SAMPLES = 5


class Control:
    """skypesim's control, called from this process: no gdbus start-up inside a measured time."""

    def __init__(self):
        from gi.repository import Gio
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def writes(self, handle, text):
        """The friend writes alice a chat message; returns the time just before the call."""
        from gi.repository import Gio, GLib
        started = time.monotonic()
        self.bus.call_sync("com.Skype.API", "/org/orvi/SkypeSim", "org.orvi.SkypeSim", "ContactWrites",
                           GLib.Variant("(ss)", (handle, text)), None, Gio.DBusCallFlags.NONE, 5000, None)
        return started


def first_seen(predicates, seconds):
    """Polls every millisecond; the time at which each predicate first held, None for one that never did."""
    seen = [None] * len(predicates)
    deadline = time.monotonic() + seconds
    while None in seen and time.monotonic() < deadline:
        for i, predicate in enumerate(predicates):
            if seen[i] is None and predicate():
                seen[i] = time.monotonic()
        time.sleep(0.001)
    return seen


def completed(s, url):
    return f"Browser: navigate complete: {url}" in s.log()


def follow(s, control, site, path):
    """bob sends an address; returns the two latencies in milliseconds (None when not seen)."""
    url = site.url + path
    started = control.writes("bob", "[URLSYNC]" + url)
    line, request = first_seen([lambda: f"Browser sync: following bob to {url}" in s.log(),
                                lambda: path in site.requested], 30)
    check(line is not None, f"orvi follows bob to {path}")
    check(request is not None, f"the embedded browser asks the loopback site for {path}")
    check(wait_for(lambda: completed(s, url), 30), f"the embedded browser loaded {path}")
    return [None if t is None else (t - started) * 1000 for t in (line, request)]


def sync(s, site):
    orvi = start_attached(s, SETTINGS, site.url)
    control = Control()

    # bob invites; alice answers the question box.
    control.writes("bob", "[URLSYNCInvite]bob")
    check(wait_for(lambda: find_named(QUESTION), 20, step=0.25) is not None, "alice is asked: " + QUESTION)
    check(press(s, "Yes"), "alice says Yes")
    check(wait_for(lambda: "MESSAGE bob [URLSYNCAccept]alice" in s.commands(), 20), "bob gets the acceptance")
    close_help_screen(s)
    # The page shown first (the start page) is the first one alice shares.
    check(wait_for(lambda: completed(s, site.url + "/"), 60), "the embedded browser loaded the start page")
    check(wait_for(lambda: f"MESSAGE bob [URLSYNC]{site.url}/" in s.commands(), 10),
          "alice's page goes to bob")

    # bob's addresses load in alice's view; the last one stays for the screenshot.
    paths = [f"/?sample={i}" for i in range(1, SAMPLES)] + ["/second.html"]
    figures = [follow(s, control, site, path) for path in paths]
    time.sleep(2)  # the page is drawn, and anything sent back would have gone out
    s.screenshot("e2e-sync.png")
    echoed = [c for c in s.commands()
              if c.startswith("MESSAGE bob [URLSYNC]") and ("sample" in c or c.endswith("/second.html"))]
    check(not echoed, f"nothing bob sent is sent back to him: {echoed}")
    for (line, request), path in zip(figures, paths):
        print(f"latency {path}: trace line {line:.1f} ms, request at the site {request:.1f} ms"
              if line is not None and request is not None else f"latency {path}: not measured", flush=True)
    lines = [f[0] for f in figures if f[0] is not None]
    requests = [f[1] for f in figures if f[1] is not None]
    if lines and requests:
        print(f"bob's address message into skypesim -> orvi starts loading it: median {statistics.median(lines):.1f} ms "
              f"(the view's request reaches the site: median {statistics.median(requests):.1f} ms), "
              f"{len(lines)} samples", flush=True)

    # A file: address from bob and an address from carol change nothing.
    shown = s.log().count("Browser: navigate complete:")
    control.writes("bob", "[URLSYNC]file:///etc/passwd")
    check(wait_for(lambda: "Browser sync: address from bob ignored (not an http or https address): "
                           "file:///etc/passwd" in s.log(), 10), "bob's file: address is logged and ignored")
    control.writes("carol", f"[URLSYNC]{site.url}/?carol")
    check(wait_for(lambda: "Browser sync: address from carol ignored: not the partner of a session" in s.log(), 10),
          "an address from carol, who is not the partner, is ignored")
    time.sleep(2)
    check(s.log().count("Browser: navigate complete:") == shown and "?carol" not in "".join(site.requested),
          "the view stays on bob's last page")

    # Closing orvi ends the session with bob.
    stop_orvi(orvi)
    check("MESSAGE bob [URLSYNCTerminate]alice" in s.commands(), "closing orvi tells bob the session ended")


def run(s):
    site = Site()
    try:
        sync(s, site)
    finally:
        site.close()


if __name__ == "__main__":
    sys.exit(run_main(run))
