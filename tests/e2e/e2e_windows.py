#!/usr/bin/python3
"""End-to-end tour of every window: orvi under Xvfb with a tray host, attached to skypesim, with a
newer version and a start page on a loopback product site. It opens each window as a user does (the
update window and the welcome screen at start, the main window in basic and advanced mode on each
page, the tray menu in both modes, the Browser Sync help screen, the browser with the loopback page,
the favorites editor, the message editor to add and to edit, a question, the input box, the pickers,
Tell a Friend, a warning, About, the profile window and the synchronized browsing invitation) and
saves a picture of each as the X server shows it. It runs twice: on a desktop with the default light
palette, and on a dark desktop, whose palette reaches Qt programs through the qt6ct platform theme as
on a desktop that sets one; the main window must then be dark.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_windows.py --build BUILD --source SRC [--shots DIR]
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import (check, find_accessible, open_tray_menu, orvi_application, run_main, stop_orvi,  # noqa: E402
                      wait_for)
from e2e_browser import PAGES, Site  # noqa: E402
from e2e_extras import press  # noqa: E402

SETTINGS = "<Settings><LogFile>True</LogFile></Settings>"  # a new user: the welcome screen shows
# The product site on loopback names a newer version, so the update window shows.
PAGES["/orviversion.txt"] = b"99.0.0.0^ x^ http://127.0.0.1:9/orvi-99.0.0.0.deb~\r\n"
DARK_THEME = """[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="Monospace,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="Sans Serif,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
"""


# ---- Windows on the X server -------------------------------------------------------------------------

def visible_windows(s):
    """Ids of the program's mapped top-level windows."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "orvi"], env=s.env,
                         capture_output=True, text=True).stdout
    return out.split()


def window_name(s, window):
    return subprocess.run(["xdotool", "getwindowname", window], env=s.env, capture_output=True,
                          text=True).stdout.strip()


def window_area(s, window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=s.env,
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values.get("WIDTH", 0)) * int(values.get("HEIGHT", 0))


def main_window(s):
    """The largest of the program's windows: the main window while no larger one is open."""
    windows = visible_windows(s)
    return max(windows, key=lambda w: window_area(s, w)) if windows else None


def new_window(s, before, seconds=20):
    """The window that opened since `before` (a list of ids), once it is drawn."""
    found = wait_for(lambda: [w for w in visible_windows(s) if w not in before], seconds, step=0.25)
    if not found:
        return None
    time.sleep(0.7)  # drawn, and its contents laid out
    return found[-1]


def close_window(s, window, key="Escape"):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=s.env, capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], env=s.env, capture_output=True)
    return wait_for(lambda: window not in visible_windows(s), 10, step=0.25)


def mean_brightness(path):
    """The mean grey level of a picture, 0 (black) to 1 (white); None when it cannot be read."""
    out = subprocess.run(["convert", path, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True)
    try:
        return float(out.stdout.strip())
    except ValueError:
        return None


class Tour:
    """One palette's pass: names each picture after the palette, and keeps its own copy of the main
    window's picture for the palette check even when the run saves no pictures."""

    def __init__(self, s, palette):
        self.s = s
        self.palette = palette
        self.shown = []

    def shoot(self, window, what):
        if window is None:
            return
        name = f"{self.palette}-{what}.png"
        self.shown.append(f"{what} ({window_name(self.s, window)})")
        self.s.screenshot(name, window)

    def open_and_shoot(self, what, action, close_key="Escape"):
        """Does what opens a window, saves its picture and closes it; whether it opened."""
        before = visible_windows(self.s)
        action()
        window = new_window(self.s, before)
        if not check(window is not None, f"{self.palette}: {what} opens"):
            return False
        self.shoot(window, what)
        check(close_window(self.s, window, close_key), f"{self.palette}: {what} closes with {close_key}")
        return True


# ---- The accessibility tree ----------------------------------------------------------------------

RUNNING = {"pid": None}  # the copy on tour

def showing(a):
    import pyatspi
    return a.getState().contains(pyatspi.STATE_SHOWING)


def control(name, role=None):
    """A control on the screen of the running copy by its caption (ignoring the blanks around it) and,
    if given, its role."""
    def wanted(a):
        return (a.name or "").strip() == name and (role is None or a.getRoleName() == role) and showing(a)
    return wait_for(lambda: find_accessible(orvi_application(RUNNING["pid"]), wanted), 10, step=0.25)


def all_controls(name, role, root=None, depth=0):
    """Every control with that caption and role under root, in the tree's order."""
    root = root or orvi_application(RUNNING["pid"])
    found = []
    if root is None or depth > 40:
        return found
    try:
        if (root.name or "").strip() == name and root.getRoleName() == role and showing(root):
            found.append(root)
        for i in range(root.childCount):
            found += all_controls(name, role, root.getChildAtIndex(i), depth + 1)
    except Exception:
        pass
    return found


def click(s, name, role=None):
    item = control(name, role)
    return item is not None and press(s, item)


def hand_over(s, command):
    """A second copy hands a page command to the running one."""
    subprocess.run(s.orvi_argv(command), env=s.env, timeout=20, capture_output=True)


# ---- The tour -------------------------------------------------------------------------------------

def start_screens(s, tour, orvi):
    """The update window comes first, then the new user's welcome screen (20 s after start)."""
    for title, what, key in [("Orvi Version update", "update", "Escape"),
                             ("Orvi - Welcome New User!", "splash-welcome", "Return")]:
        shown = wait_for(lambda: [w for w in visible_windows(s) if window_name(s, w) == title], 40, step=0.25)
        if check(bool(shown), f"{tour.palette}: {title} shows"):
            time.sleep(0.7)
            tour.shoot(shown[0], what)
            check(close_window(s, shown[0], key), f"{tour.palette}: {title} closes with {key}")
    check(orvi.poll() is None, f"{tour.palette}: orvi runs after the start screens")


def shoot_tray_menu(s, tour, what):
    """The tray menu is a pop-up beside the tray: the picture is of the whole screen."""
    if check(open_tray_menu(s), f"{tour.palette}: the tray menu opens"):
        time.sleep(0.7)
        s.screenshot(f"{tour.palette}-{what}.png")
        tour.shown.append(f"{what} (the whole screen)")
        subprocess.run(["xdotool", "key", "Escape"], env=s.env)
        time.sleep(0.3)


def main_window_pages(s, tour, site):
    shot = os.path.join(s.tmp, f"{tour.palette}-main.png")
    main = main_window(s)
    subprocess.run(["import", "-window", main, shot], env=s.env, capture_output=True)
    tour.shoot(main, "main-basic")
    brightness = mean_brightness(shot)
    if tour.palette == "dark":
        check(brightness is not None and brightness < 0.4,
              f"on a dark desktop the main window is dark (mean grey {brightness})")
    else:
        check(brightness is not None and brightness > 0.6,
              f"on a light desktop the main window is light (mean grey {brightness})")

    shoot_tray_menu(s, tour, "tray-menu-basic")
    # The toolbar's switch says in its name whether it is on.
    check(click(s, "Advanced OFF", "check box"), f"{tour.palette}: Advanced is switched on")
    check(control("Advanced ON", "check box") is not None, f"{tour.palette}: the window is in advanced mode")
    shoot_tray_menu(s, tour, "tray-menu-advanced")
    for tab, what in [("Web Presence", "main-advanced-webpresence"), ("Auto Responder", "main-autoresponder"),
                      ("Call Forwarding", "main-callforwarding")]:
        if check(click(s, tab, "page tab"), f"{tour.palette}: the {tab} page is chosen"):
            time.sleep(0.5)
            tour.shoot(main_window(s), what)

    # The Browser Sync page: its help screen the first time, then the loopback start page.
    tour.open_and_shoot("help-browsersync", lambda: click(s, "Browser Sync", "page tab"), "Return")
    check(wait_for(lambda: "/" in site.requested, 60, step=0.5), f"{tour.palette}: the browser asks for the start page")
    time.sleep(2)
    tour.shoot(main_window(s), "main-browsersync")
    tour.open_and_shoot("favorites-editor", lambda: click(s, "Edit", "push button"))


def auto_responder_dialogs(s, tour):
    click(s, "Auto Responder", "page tab")
    time.sleep(0.3)
    tour.open_and_shoot("message-editor-add", lambda: click(s, "Add"))
    tour.open_and_shoot("message-editor-edit", lambda: click(s, "Edit"))
    tour.open_and_shoot("question-delete-message", lambda: click(s, "Delete"))


def call_forwarding_dialogs(s, tour):
    click(s, "Call Forwarding", "page tab")
    time.sleep(0.3)
    # Forwarding on, to a Skype user, from some contacts only: each Change and Add/Remove can be used.
    check(click(s, "Forward my Skype and SkypeIN Calls:", "check box"), f"{tour.palette}: forwarding is switched on")
    time.sleep(0.5)
    tour.open_and_shoot("input-forward-phone", lambda: press(s, all_controls("Change", "push button")[0]))
    click(s, "Forward to this Skype username:", "radio button")
    time.sleep(0.5)
    tour.open_and_shoot("picker-contact", lambda: press(s, all_controls("Change", "push button")[1]))
    click(s, "Forward ONLY calls from the following contacts:", "radio button")
    time.sleep(0.5)
    tour.open_and_shoot("picker-contacts-add-remove", lambda: click(s, "Add/Remove", "push button"))
    time.sleep(0.3)
    tour.shoot(main_window(s), "main-callforwarding-on")


def other_dialogs(s, tour):
    tour.open_and_shoot("tell-a-friend", lambda: click(s, "Tell a Friend", "push button"))
    tour.open_and_shoot("warning-create-chat-alone", lambda: hand_over(s, "CREATECHAT://alice~Hello/"))
    tour.open_and_shoot("question-create-chat", lambda: hand_over(s, "CREATECHAT://bob~carol~Lunch/"))
    tour.open_and_shoot("profile", lambda: hand_over(s, "SKYPEPROFILE://bob/"))

    def about():
        main = main_window(s)
        subprocess.run(["xdotool", "windowfocus", "--sync", main, "key", "alt+h"], env=s.env)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "a"], env=s.env)
    tour.open_and_shoot("about", about)
    tour.open_and_shoot("question-sync-invitation",
                        lambda: s.skypesim("ContactWrites", "bob", "[URLSYNCInvite]bob"))


def tour(s, palette, site):
    t = Tour(s, palette)
    home = os.path.join(s.tmp, f"home-{palette}")
    os.makedirs(home)
    with open(os.path.join(home, "Settings.xml"), "w") as f:
        f.write(SETTINGS)
    env = dict(s.env, ORVI_HOME=home, ORVI_SITE_URL=site.url)
    if palette == "dark":
        config = os.path.join(s.tmp, "config-dark")
        os.makedirs(os.path.join(config, "qt6ct"))
        with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
            f.write(DARK_THEME)
        env.update(XDG_CONFIG_HOME=config, QT_QPA_PLATFORMTHEME="qt6ct")
    saved_env, s.env, saved_home = s.env, env, s.home
    s.home = home
    orvi = s.start(s.orvi_argv(), stderr=subprocess.DEVNULL)
    RUNNING["pid"] = orvi.pid
    try:
        check(wait_for(lambda: "SkypeControl1Pong" in s.log(), 30), f"{palette}: orvi attached to skypesim")
        start_screens(s, t, orvi)
        main_window_pages(s, t, site)
        auto_responder_dialogs(s, t)
        call_forwarding_dialogs(s, t)
        other_dialogs(s, t)
        check(orvi.poll() is None, f"{palette}: orvi still runs after the tour")
        stop_orvi(orvi, f"{palette}: orvi ends on SIGTERM")
    finally:
        s.env, s.home = saved_env, saved_home
    print(f"{palette} windows: " + ", ".join(t.shown), flush=True)


def run(s):
    if not shutil.which("import") or not shutil.which("xdotool"):
        check(False, "ImageMagick's import and xdotool are installed")
        return
    site = Site()
    try:
        s.start_display()
        s.start_presence_server()
        check(s.start_skypesim(), "skypesim owns com.Skype.API")
        for palette in ("light", "dark"):
            tour(s, palette, site)
    finally:
        site.close()


if __name__ == "__main__":
    sys.exit(run_main(run))
