#!/usr/bin/python3
"""End-to-end run of synchronized browsing between two Orvi users through a real chat server: a private
Prosody on loopback, and for alice and for bob a session bus of their own with an XMPP bridge and an
Orvi on it, pages served on loopback by this script. bob picks alice as his partner and starts the
session with the Browser Sync page's buttons, alice says Yes to the invitation, and a page that bob
opens in his view is then asked for by alice's view.

Both Orvi report to this run's accessibility bus (not to one of their own buses), so both are driven
through the accessibility tree, each found by its process. Their windows share one screen at the same
place, so a side's window is raised before it is typed into.

Latency: from the site receiving bob's request for the page to the site receiving alice's, both
stamped by the page server; bob's Orvi sends the address only once his view has loaded it, so the
figure includes that load, the chat message through both bridges and the server, and alice's view
starting its request.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_xmppsync.py --build BUILD --source SRC [--shots DIR]
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_browser import Site  # noqa: E402
from e2e_extras import press  # noqa: E402
from e2e_xmpp import start_friends, with_server  # noqa: E402
from orvi_e2e import check, find_accessible, run_main, wait_for  # noqa: E402

# Neither is new to Orvi (no welcome screen comes up in the middle of the run); the Browser Sync page
# is opened with the toolbar's Orvi Community button.
SETTINGS = {user: f"""<Settings><LogFile>True</LogFile><FirstTime>False</FirstTime>
<LastOwnerSkypeUsername>{user}</LastOwnerSkypeUsername><Owner><SkypeHandle>{user}</SkypeHandle></Owner></Settings>"""
            for user in ("alice", "bob")}
INVITATION = "bob is inviting you to a Synchronized browser session. Do you accept?"
HELP = "Synchronized Web surfing with a friend!"
CAPTION = "Synchronized Web Browsing"  # the picker's and both questions'
LAUNCH = "Would you like to launch a Browser Session with: alice?"


def accessibility_bus():
    """The address of this run's accessibility bus (started on demand by the session bus)."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                          GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    return reply.unpack()[0]


def application(side):
    """The accessible application of one side's Orvi."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == side.orvi.pid:
                return app
        except Exception:
            continue
    return None


def showing(accessible):
    import pyatspi
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def find(side, name, seconds=20):
    """The side's control with this name that is on the screen (hidden windows keep theirs)."""
    return wait_for(lambda: find_accessible(application(side), lambda a: a.name == name and showing(a)),
                    seconds, step=0.25)


def click(side, name, seconds=20):
    """Clicks a control of the side's main window, raised first: the other side's may cover it."""
    item = find(side, name, seconds)
    return item is not None and to_front(side) and press(side.s, item)


def click_in_dialog(side, title, name, seconds=20):
    """Clicks a control of the side's dialog with this title (dialogs share names like OK)."""
    def control():
        dialog = find_accessible(application(side), lambda a: a.name == title and a.getRoleName() in ("dialog", "alert")
                                 and showing(a))
        return find_accessible(dialog, lambda a: a.name == name and a.getRoleName() not in ("dialog", "alert") and showing(a))
    item = wait_for(control, seconds, step=0.25)
    return item is not None and press(side.s, item)


def close_help(side):
    """The Browser Sync help screen may come up the first time the page is shown; its OK closes it."""
    click_in_dialog(side, HELP, "OK", 5)


def main_window(side):
    """The side's main window once it is on the screen: its largest (the tray icon is one too)."""
    def size(window):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=side.env,
                                  capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        return int(values.get("WIDTH", 0)) * int(values.get("HEIGHT", 0))
    shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(side.orvi.pid)], env=side.env,
                           capture_output=True, text=True).stdout.split()
    largest = max(shown, key=size, default=None)
    return largest if largest is not None and size(largest) >= 200 * 200 else None


def to_front(side):
    """Raises the side's main window and gives it the keyboard (both stand at the same place, and
    there is no window manager to do it on a click)."""
    window = wait_for(lambda: main_window(side), 30)
    if window is None:
        return False
    subprocess.run(["xdotool", "windowraise", window], env=side.env, capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=side.env, capture_output=True)
    return True


def type_address(side, url):
    """Types the address into the side's address box and presses Return, as a user does."""
    box = wait_for(lambda: find_accessible(application(side), lambda a: a.getRoleName() == "text"
                                           and a.parent is not None and a.parent.getRoleName() == "combo box"),
                   20, step=0.25)
    if box is None or not to_front(side) or not press(side.s, box):
        return False
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "ctrl+a"], env=side.env)
    subprocess.run(["xdotool", "type", "--delay", "20", url], env=side.env)
    subprocess.run(["xdotool", "key", "Return"], env=side.env)
    return True


def sync(s, server, site):
    s.start_display()
    s.start_presence_server()
    s.env["ORVI_SITE_URL"] = site.url
    bus = accessibility_bus()
    os.environ["AT_SPI_BUS_ADDRESS"] = bus  # before this process first asks for the tree
    alice, bob = start_friends(s, server, SETTINGS, bus)
    check(wait_for(lambda: "UserProperty: ONLINESTATUS   data: ONLINE" in bob.log(), 30),
          "bob's contact list has alice online")
    check(application(alice) is not None and application(bob) is not None,
          "both Orvi are in the accessibility tree")

    # bob opens the Browser Sync page and picks alice as his partner.
    check(click(bob, "Orvi Community"), "bob presses Orvi Community")
    check(wait_for(lambda: f"Browser: navigate complete: {site.url}/" in bob.log(), 60), "bob's view shows the site")
    close_help(bob)
    check(click(bob, "Change"), "bob presses Change beside the partner box")
    check(click_in_dialog(bob, CAPTION, "alice"), "bob picks alice in the list")
    check(click_in_dialog(bob, CAPTION, "OK"), "bob confirms his partner")

    # bob starts the session; alice is asked and says Yes.
    check(click(bob, "Start SYNC"), "bob presses Start SYNC")
    check(find(bob, LAUNCH) is not None, "bob is asked: " + LAUNCH)
    check(click_in_dialog(bob, CAPTION, "Yes"), "bob says Yes")
    check(find(alice, INVITATION, 30) is not None, "alice is asked: " + INVITATION)
    check(click_in_dialog(alice, CAPTION, "Yes"), "alice says Yes")
    check(wait_for(lambda: "Browser sync: alice accepted" in bob.log(), 30), "bob's Orvi hears alice accept")
    close_help(alice)
    # alice's view opens the start page and shares it; bob's view is there already.
    check(wait_for(lambda: f"Browser: navigate complete: {site.url}/" in alice.log(), 60),
          "alice's view shows the start page")

    # bob opens a page; alice's view follows.
    path = "/second.html"
    url = site.url + path
    before = site.requested.count(path)
    check(type_address(bob, url), "bob types an address into his address box")
    check(wait_for(lambda: f"Browser: navigate complete: {url}" in bob.log(), 60), "bob's view loaded the page")
    if not check(wait_for(lambda: f"Browser sync: following bob to {url}" in alice.log(), 60),
                 "alice's Orvi follows bob to the page"):
        print("\n".join(line for line in alice.log().splitlines() if "sync" in line.lower() or "Browser" in line), flush=True)
    asked = wait_for(lambda: [t for t, p in zip(site.times, site.requested) if p == path][before:before + 2]
                     if site.requested.count(path) >= before + 2 else None, 60)
    if check(asked is not None, "the site is asked for the page by bob's view and then by alice's"):
        print(f"bob's view asks for the page -> alice's view asks for it: {(asked[1] - asked[0]) * 1000:.1f} ms",
              flush=True)
    check(wait_for(lambda: f"Browser: navigate complete: {url}" in alice.log(), 60), "alice's view loaded the page")
    time.sleep(2)  # the pages are drawn
    for side in (alice, bob):
        to_front(side)
        time.sleep(0.5)
        s.screenshot(f"e2e-xmppsync-{side.user}.png")


def run(s):
    site = Site()
    try:
        with_server(s, lambda s, server: sync(s, server, site))
    finally:
        site.close()


if __name__ == "__main__":
    sys.exit(run_main(run))
