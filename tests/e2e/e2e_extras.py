#!/usr/bin/python3
"""End-to-end run of the extras: the built program under Xvfb against skypesim and a presence server
that serves a newer version file. The update window shows once and the welcome screen waits for it;
Tell a Friend to the two contacts puts two MESSAGE commands in skypesim's list; the Browser Sync
page's help screen shows with its text at a size that can be seen, and closes.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_extras.py --build BUILD --source SRC [--shots DIR]
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, find_accessible, find_named, orvi_application, wait_for, run_main, stop_orvi  # noqa: E402

NEWER_VERSION = "99.0.0.0"


def start_presence_server_with_version(s, version_file):
    proc = s.start([os.path.join(s.build, "tools/presenceserver/presenceserver"), "--port", "0",
                    "--database", ":memory:", "--version-file", version_file],
                   stdout=subprocess.PIPE, text=True)
    port = int(proc.stdout.readline().strip())
    s.presence_url = f"http://127.0.0.1:{port}"
    s.env["ORVI_PRESENCE_URL"] = s.presence_url
    s.env["ORVI_SITE_URL"] = s.presence_url


def windows_named(s, name):
    return subprocess.run(["xdotool", "search", "--name", name], env=s.env, capture_output=True,
                          text=True).stdout.split()


def window_size(s, window):
    """Width and height of an X window, (0, 0) when it has none."""
    out = subprocess.run(["xdotool", "getwindowgeometry", window], env=s.env, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if "Geometry:" in line:
            width, _, height = line.split()[-1].partition("x")
            return int(width), int(height)
    return 0, 0


def key_to(s, window, *keys):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=s.env, capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", *keys], env=s.env)


def press(s, accessible):
    """Clicks the control where it is on the screen. (Its accessible action would wait for the modal
    window that the click opens, and time out.)"""
    import pyatspi
    try:
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return False
    if box.width <= 0 or box.height <= 0:
        return False
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], env=s.env)
    return True


def find_in(root, name):
    return find_accessible(root, lambda a: a.name == name)


def dialog_named(title):
    app = orvi_application()
    return find_accessible(app, lambda a: a.name == title and a.getRoleName() in ("dialog", "frame", "window"))


def messages(s):
    return [c for c in s.commands() if c.startswith("MESSAGE ") and not c.startswith("MESSAGE orvi-presence")]


def run(s):
    s.start_display()
    version_file = os.path.join(s.tmp, "orviversion.txt")
    with open(version_file, "w") as f:
        f.write(f"{NEWER_VERSION}^ x^ http://127.0.0.1:9/orvi-{NEWER_VERSION}.deb~\r\n")
    start_presence_server_with_version(s, version_file)
    check(s.start_skypesim(), "skypesim owns com.Skype.API")
    with open(os.path.join(s.home, "Settings.xml"), "w") as f:
        f.write("<Settings><LogFile>True</LogFile></Settings>")

    stderr_path = os.path.join(s.tmp, "orvi-stderr.txt")
    stderr_file = open(stderr_path, "w")
    orvi = s.start(s.orvi_argv(), stderr=stderr_file)
    check(wait_for(lambda: "SkypeControl1Pong" in s.log(), 30), "orvi attached to skypesim")

    # The version file names a newer Orvi: the update window, once.
    box = wait_for(lambda: windows_named(s, "Orvi Version update"), 40, step=0.25)
    check(bool(box), "a newer version on the server shows the update window")
    time.sleep(0.5)
    s.screenshot("e2e-extras-update.png")
    # The welcome screen's time (20 s after start) comes while the update window is open: it waits.
    check(wait_for(lambda: "5.0- TimerShowStartSplashTimer triggered" in s.log(), 60, step=0.25),
          "the welcome screen's timer has fired")
    time.sleep(1)
    check(not windows_named(s, "Orvi - Welcome New User!"), "the welcome screen waits while the update window is open")
    if box:
        key_to(s, box[0], "Escape")
    check(wait_for(lambda: not windows_named(s, "Orvi Version update"), 10), "Cancel closes the update window")
    check(orvi.poll() is None, "after Cancel orvi keeps running")
    welcome = wait_for(lambda: windows_named(s, "Orvi - Welcome New User!"), 10, step=0.25)
    check(bool(welcome), "the welcome screen follows once the update window has closed")
    time.sleep(0.5)
    s.screenshot("e2e-extras-welcome.png")
    if welcome:
        key_to(s, welcome[0], "Return")
    check(wait_for(lambda: not windows_named(s, "Orvi - Welcome New User!"), 10), "OK closes the welcome screen")
    check(s.log().count("Check_For_LatestVersion of Orvi") == 1, "the version file was asked for once")

    # Tell a Friend to both contacts (the phone number is not offered).
    s.skypesim("ClearCommands")
    button = wait_for(lambda: find_named("Tell a Friend"), 10)
    check(button is not None and press(s, button), "the toolbar's Tell a Friend is pressed")
    picker = wait_for(lambda: dialog_named("Tell your Friends"), 10, step=0.25)
    if check(picker is not None, "the Tell a Friend picker shows"):
        add_all = find_in(picker, "Add All >>")
        check(add_all is not None and press(s, add_all), "Add All >> picks every contact")
        time.sleep(0.5)
        s.screenshot("e2e-extras-tellafriend.png")
        ok = find_in(picker, "OK")
        check(ok is not None and press(s, ok), "OK sends the invitation")
        question = wait_for(lambda: windows_named(s, "Tell your Friends"), 10, step=0.25)
        if question:
            key_to(s, question[-1], "y")
    sent = wait_for(lambda: len(messages(s)) >= 2 and messages(s), 15, step=0.25) or messages(s)
    check(len(sent) == 2, f"two MESSAGE commands reached skypesim ({len(sent)})")
    check(sorted(c.split(" ", 2)[1] for c in sent) == ["bob", "carol"], "one message to bob and one to carol")
    check(all("Hello Everybody, help build the Skype Community." in c for c in sent), "each carries the invitation")

    # The Browser Sync page: its help screen comes up the first time, with its text, at a height that
    # shows it, and OK closes it.
    community = wait_for(lambda: find_named("Orvi Community"), 10)
    check(community is not None and press(s, community), "the Orvi Community button is pressed")
    shown = wait_for(lambda: windows_named(s, "Synchronized Web surfing"), 30, step=0.25)
    if check(bool(shown), "the Browser Sync help screen shows"):
        time.sleep(0.5)
        s.screenshot("e2e-extras-browsersync-help.png")
        size = window_size(s, shown[0])
        check(size[0] >= 300 and size[1] >= 100, f"the help screen has a size one can see ({size[0]} x {size[1]})")
        key_to(s, shown[0], "Return")
        check(wait_for(lambda: not windows_named(s, "Synchronized Web surfing"), 10), "OK closes the help screen")

    # Closing ends the run as usual.
    stop_orvi(orvi)
    stderr_file.close()
    with open(stderr_path, errors="replace") as f:
        errors = f.read()
    check("Negative sizes" not in errors, "no window was given a negative size")


if __name__ == "__main__":
    sys.exit(run_main(run))
