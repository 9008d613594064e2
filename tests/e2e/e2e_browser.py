#!/usr/bin/python3
"""End-to-end run of the Browser Sync page: orvi under Xvfb against skypesim, with the product site
served on loopback by this script. The web engine must not start until the user browses; the
"Orvi Community" button then shows the page served here. Resident memory is reported before and
after. A page command handed to a second copy runs in the first, whatever the user answers to its
question; a command link clicked in the page runs the same way, and one that a script follows is
dropped.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_browser.py --build BUILD --source SRC [--shots DIR]
"""

import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, find_named, run_main, wait_for  # noqa: E402

PAGES = {
    "/": b"<html><head><title>Orvi community</title></head><body style='font-family:sans-serif'>"
         b"<h1>Orvi community, served on loopback</h1><p>The embedded browser shows this page.</p>"
         b"<p><a href='/second.html'>Second page</a></p></body></html>",
    "/second.html": b"<html><head><title>Second</title></head><body><h1>Second page</h1></body></html>",
    # One link over the whole page: a click anywhere on the view is a click on it.
    "/command.html": b"<html><body><a href='IMTO://bob~hello%20from%20a%20link/' style='position:fixed;"
                     b"left:0;top:0;width:100%;height:100%;display:block'>Write to bob</a></body></html>",
    "/redirect.html": b"<html><body><script>location.href='ADDCONTACT://x/';</script></body></html>",
}


class Site:
    """The product site on loopback, recording the paths asked for and when each request came."""

    def __init__(self):
        self.requested = []
        self.times = []  # monotonic time of each request, beside requested
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.times.append(time.monotonic())
                site.requested.append(self.path)
                body = PAGES.get(self.path)
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                body = body or b"<html><body>none</body></html>"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1])
    return 0


def press(s, name):
    """Clicks the control where it is on the screen. (Its accessible action would wait for the help
    window that showing the Browser Sync page opens, and time out.)"""
    import pyatspi
    item = wait_for(lambda: find_named(name), 20, step=0.25)
    if item is None:
        return False
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        return False
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], env=s.env)
    return True


def close_help_screen(s):
    """The Browser Sync help screen comes up the first time the page is shown; a user closes it."""
    found = wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "Synchronized Web"], env=s.env,
                                            capture_output=True, text=True).stdout.split(), 20)
    for window in found or []:
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=s.env, capture_output=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Escape"], env=s.env)


def find_text(part):
    """The first accessible whose name holds the text (a message box's label is named by its text)."""
    from orvi_e2e import find_accessible, orvi_application
    return find_accessible(orvi_application(), lambda a: part in (a.name or ""))


def answer_box(s, text, button):
    """Clicks a button of the message box that shows the text, once it is on the screen."""
    import pyatspi
    from orvi_e2e import find_accessible
    label = wait_for(lambda: find_text(text), 20, step=0.25)
    if not check(label is not None, f"a box says: {text}"):
        return False
    item = find_accessible(label.parent, lambda a: a.name == button and a.getRoleName() == "push button")
    if item is None:
        return False
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], env=s.env)
    return wait_for(lambda: find_text(text) is None, 20, step=0.25)


def hand_over(s, command, question, answer, then_ok=None):
    """A second copy hands the command over; the running copy asks, and the user answers."""
    second = subprocess.run(s.orvi_argv(command), env=s.env, timeout=20, capture_output=True)
    check(second.returncode == 0, f"the second copy with {command} ends by itself")
    check(answer_box(s, question, answer), f"the user answers {answer}")
    if then_ok:
        check(answer_box(s, then_ok, "OK"), "the user presses OK on the summary")


def extents(name):
    """Where a control named so is on the screen: (x, y, width, height), or None."""
    import pyatspi
    item = wait_for(lambda: find_named(name), 20, step=0.25)
    if item is None:
        return None
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height) if box.width > 0 and box.height > 0 else None


def click_at(s, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=s.env)


def go_to(s, address):
    """Types an address into the address box (left of Go) and presses Enter, as a user does."""
    go = extents("Go")
    if not check(go is not None, "the Go button is on the screen"):
        return False
    click_at(s, go[0] - 100, go[1] + go[3] // 2)
    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace", "type", "--delay", "20", address], env=s.env)
    subprocess.run(["xdotool", "key", "Return"], env=s.env)
    return wait_for(lambda: f"Browser: navigate complete: {address}" in s.log(), 60)


def click_page(s):
    """Clicks the page shown, well below the browser's toolbars."""
    toolbar = extents("Help organize the Skype community")
    if check(toolbar is not None, "the browser's toolbar is on the screen"):
        click_at(s, toolbar[0] + 20, toolbar[1] + toolbar[3] + 120)


def page_commands(s, orvi, site):
    # Both answers to a handed-over command's question; the running copy lives on after each.
    hand_over(s, "SENDIMTO://bob~hello%20there/", "A web page asks to send this message to bob", "Yes",
              then_ok="The following message was sent to Skype user:  bob")
    check(wait_for(lambda: "MESSAGE bob hello there" in s.commands(), 20), "the message went out decoded")
    check(find_text("hello%20there") is None, "no box shows the text percent-encoded")
    time.sleep(1)  # the second copy is long gone: a crash under the answered question shows by now
    check(orvi.poll() is None, "orvi lives on after Yes")
    hand_over(s, "CREATECONFCALL://+15551234567/", "A web page asks to call +15551234567", "No")
    time.sleep(1)
    check(orvi.poll() is None, "orvi lives on after No")
    check(not any(c.startswith("CALL ") for c in s.commands()), "No places no call")
    # Markup in a name: refused by the name check, shown as written.
    hand_over(s, "CREATECONFCALL://<b>~bob~<!--~+19005550100/", 'the name "<b>" holds "<"', "OK")
    check(not any(c.startswith("CALL ") for c in s.commands()), "the hidden number is never called")
    second = subprocess.run(s.orvi_argv("IMTO://bob~again/"), env=s.env, timeout=20, capture_output=True)
    check(second.returncode == 0 and wait_for(lambda: "OPEN IM bob again" in s.commands(), 20),
          "the running copy still answers a following command")

    # A command link the user clicks in the page runs as from the command line.
    check(go_to(s, f"{site.url}/command.html"), "the page with a command link is shown")
    click_page(s)
    check(wait_for(lambda: "OPEN IM bob hello from a link" in s.commands(), 20),
          "the clicked link opens the IM window in skypesim")
    # A script that follows a command link by itself is dropped.
    check(go_to(s, f"{site.url}/redirect.html"), "the page whose script follows a command link is shown")
    check(wait_for(lambda: "Browser: page command dropped, not the user's click on a link: addcontact:"
                           in s.log(), 20), "the script's command is logged and dropped")
    check("OPEN ADDAFRIEND" not in s.commands(), "the script's command does not run")
    check(orvi.poll() is None, "orvi is still running")


def browse(s, site):
    s.start_display()
    s.start_presence_server()
    s.env["ORVI_SITE_URL"] = site.url
    check(s.start_skypesim(), "skypesim owns com.Skype.API")
    with open(os.path.join(s.home, "Settings.xml"), "w") as f:
        f.write("<Settings><LogFile>True</LogFile></Settings>")

    s.stderr_path = os.path.join(s.tmp, "orvi.stderr")
    orvi = s.start(s.orvi_argv(), stderr=open(s.stderr_path, "w"))
    check(wait_for(lambda: "SkypeControl1Pong" in s.log(), 30), "orvi attached to skypesim")
    check(wait_for(lambda: find_named("Connected to Skype"), 30, step=0.25) is not None,
          "the status bar shows Connected to Skype")
    time.sleep(2)  # let start-up settle before measuring
    unused = resident_kib(orvi.pid)
    print(f"resident memory, browser unused: {unused} KiB", flush=True)
    check("Browser: starting the web engine" not in s.log() and not site.requested,
          "no web engine is started while nobody browses")

    check(press(s, "Orvi Community"), "the Orvi Community button is pressed")
    check(wait_for(lambda: "/" in site.requested, 60), "the embedded browser asks the loopback site for its page")
    check(wait_for(lambda: f"Browser: navigate complete: {site.url}/" in s.log(), 60),
          "the embedded browser finished loading the loopback page")
    with open(s.stderr_path, encoding="utf-8", errors="replace") as f:
        errors = f.read()
    check("initialized from a plugin" not in errors, "the web engine starts without its plugin warning")
    close_help_screen(s)
    time.sleep(3)  # the page is drawn
    loaded = resident_kib(orvi.pid)
    print(f"resident memory, after loading a local page: {loaded} KiB "
          f"(web engine helper processes not counted)", flush=True)
    s.screenshot("e2e-browser.png")

    # A second copy hands its page command to the running one and ends.
    second = subprocess.run(s.orvi_argv("IMTO://bob/"), env=s.env, timeout=20, capture_output=True)
    check(second.returncode == 0, "the second copy ends by itself")
    check(wait_for(lambda: "OPEN IM bob " in s.commands(), 20),
          "the running copy opens the IM window in skypesim (OPEN IM bob)")
    page_commands(s, orvi, site)


def run(s):
    site = Site()
    try:
        browse(s, site)
    finally:
        site.close()


if __name__ == "__main__":
    sys.exit(run_main(run))
