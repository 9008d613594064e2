#!/usr/bin/python3
"""End-to-end run of the tray icon: orvi under Xvfb with a tray host, attached to skypesim. Every
Skype status, a call in progress and Skype quitting each change the icon's pixels in the tray host's
panel, as read back from the X server; statuses the web shows alike (invisible and offline) share one
picture, and every other state has a picture of its own.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_tray.py --build BUILD --source SRC [--shots DIR]
"""

import hashlib
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, run_main, stop_orvi, tray_area, wait_for  # noqa: E402


def tray_pixels(s):
    """A hash of the tray host's panel as the screen shows it, or None while there is no panel."""
    area = tray_area(s)
    if area is None:
        return None
    x, y, width, height = area
    out = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "rgb:-"],
                         env=s.env, capture_output=True)
    return hashlib.sha1(out.stdout).hexdigest() if out.returncode == 0 and out.stdout else None


def settled_pixels(s, before, seconds=15):
    """The panel's pixels once they differ from `before` and hold still for a moment (the icon is
    drawn again after each change), or None if they never change."""
    def changed_and_still():
        first = tray_pixels(s)
        if first is None or first == before:
            return None
        time.sleep(0.3)
        return first if tray_pixels(s) == first else None
    return wait_for(changed_and_still, seconds, step=0.2)


def run(s):
    s.start_display()
    s.start_presence_server()
    check(s.start_skypesim(), "skypesim owns com.Skype.API")
    with open(os.path.join(s.home, "Settings.xml"), "w") as f:
        f.write("<Settings><LogFile>True</LogFile><FirstTime>False</FirstTime></Settings>")
    orvi = s.start(s.orvi_argv(), stderr=subprocess.DEVNULL)
    check(wait_for(lambda: "SkypeControl1Pong" in s.log(), 30), "orvi attached to skypesim")
    check(wait_for(lambda: (s.presence_status("alice") or {}).get("code") == 1, 10),
          "the presence server shows alice online")
    online = settled_pixels(s, None)
    check(online is not None, "the tray host shows the icon")
    pictures = {"online": online}
    s.screenshot("tray-online.png")

    # Each status word, from the one before it; invisible comes after online, since the web shows
    # it as offline and the icon would not change from offline.
    last = online
    for word, state in [("AWAY", "away"), ("NA", "not available"), ("DND", "do not disturb"),
                        ("SKYPEME", "skype me"), ("OFFLINE", "offline"), ("ONLINE", "online again"),
                        ("INVISIBLE", "invisible")]:
        s.skypesim("SetUserStatus", word)
        picture = settled_pixels(s, last)
        check(picture is not None, f"the tray icon changes for {word}")
        pictures[state] = picture
        last = picture or last

    check(pictures["invisible"] == pictures["offline"], "invisible shows the offline picture, as the web does")
    check(pictures["online again"] == pictures["online"], "online shows the same picture each time")

    # A call the user places and bob answers: on a call.
    s.skypesim("SetUserStatus", "ONLINE")
    last = settled_pixels(s, last) or last
    call = int(re.search(r"\d+", s.skypesim("UserCalls", "bob")).group(0))
    pictures["on a call"] = settled_pixels(s, last, 30)
    check(pictures["on a call"] is not None, "the tray icon changes while a call is in progress")
    s.screenshot("tray-on-call.png")
    s.skypesim("EndCall", str(call))
    last = settled_pixels(s, pictures["on a call"] or last, 30) or last
    check(last == pictures["online"], "the call's end brings the online picture back")

    # Skype quits: not connected.
    s.skypesim("Quit")
    pictures["not connected"] = settled_pixels(s, last, 30)
    check(pictures["not connected"] is not None, "the tray icon changes when Skype quits")
    s.screenshot("tray-not-connected.png")

    distinct = {k: v for k, v in pictures.items() if k not in ("invisible", "online again")}
    check(None not in distinct.values() and len(set(distinct.values())) == len(distinct),
          "online, away, not available, do not disturb, skype me, offline, on a call and not connected "
          "each have a picture of their own")
    check(orvi.poll() is None, "orvi still runs")
    stop_orvi(orvi)


if __name__ == "__main__":
    sys.exit(run_main(run))
