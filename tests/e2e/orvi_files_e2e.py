#!/usr/bin/python3
"""End-to-end runs of the built program on hostile or broken files: a settings file nested far
deeper than the format, and a trace log on a full disk. Each run starts orvi (offscreen) against a
fresh skypesim on this private bus, waits until it has attached, then ends it like a desktop would.

Run it under its own bus:  dbus-run-session -- tests/e2e/orvi_files_e2e.py --build BUILD --source SRC
"""

import argparse
import ast
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.dom.minidom

RESULTS = {"passed": 0, "failed": 0}


def check(condition, what):
    RESULTS["passed" if condition else "failed"] += 1
    print(f"{'PASS' if condition else 'FAIL'} {what}", flush=True)
    return condition


def wait_for(predicate, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def sim_call(method):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "com.Skype.API", "--object-path",
                          "/org/orvi/SkypeSim", "--method", "org.orvi.SkypeSim." + method],
                         capture_output=True, text=True)
    return out.stdout


def sim_commands():
    try:
        return list(ast.literal_eval(sim_call("Commands").strip())[0])
    except (ValueError, SyntaxError, IndexError):
        return []


class Run:
    """One orvi with its own home and current directory, and a skypesim of its own."""

    def __init__(self, args, name):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix=f"orvi-{name}-")
        self.home = os.path.join(self.tmp, "home")
        self.cwd = os.path.join(self.tmp, "cwd")
        os.makedirs(self.home)
        os.makedirs(self.cwd)
        self.env = dict(os.environ, ORVI_HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_STATE_HOME=os.path.join(self.tmp, "state"), QT_QPA_PLATFORM="offscreen",
                        ORVI_PRESENCE_URL="http://127.0.0.1:9")
        self.sim = subprocess.Popen([os.path.join(args.build, "tools/skypesim/skypesim"),
                                     os.path.join(args.source, "tools/skypesim/scenarios/demo.json")],
                                    stderr=subprocess.DEVNULL)
        self.orvi = None

    def path(self, name):
        return os.path.join(self.home, name)

    def start_orvi(self):
        check(wait_for(lambda: "true" in subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "com.Skype.API"],
            capture_output=True, text=True).stdout, 30), "skypesim owns com.Skype.API")
        self.orvi = subprocess.Popen([os.path.join(self.args.build, "src/shell/orvi")], env=self.env,
                                     cwd=self.cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def attached(self):
        return check(wait_for(lambda: "GET CURRENTUSERHANDLE" in sim_commands(), 60),
                     "orvi attaches to skypesim and asks who is logged in")

    def end_orvi(self):
        """SIGTERM, as at the end of a desktop session; returns what orvi wrote to standard error."""
        self.orvi.terminate()
        try:
            _, err = self.orvi.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            self.orvi.kill()
            _, err = self.orvi.communicate()
        check(self.orvi.returncode == 0, f"orvi ends normally (exit code {self.orvi.returncode})")
        return err

    def close(self):
        if self.orvi and self.orvi.poll() is None:
            self.orvi.kill()
            self.orvi.wait()
        sim_call("Quit")
        try:
            self.sim.wait(10)
        except subprocess.TimeoutExpired:
            self.sim.kill()
            self.sim.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def too_deep(run, levels):
    """A settings file nested far deeper than the format is put aside and a new one takes its place."""
    nested = "<Settings>" + "<a>" * levels + "</a>" * levels + "</Settings>"
    with open(run.path("Settings.xml"), "w") as f:
        f.write(nested)
    run.start_orvi()
    run.attached()
    run.end_orvi()
    aside = glob.glob(run.path("Settings.xml.bad-*"))
    check(len(aside) == 1 and open(aside[0]).read() == nested,
          f"the file nested {levels} deep is kept aside whole")
    with open(run.path("Settings.xml")) as f:
        text = f.read()
    try:
        root = xml.dom.minidom.parseString(text).documentElement.tagName
    except Exception:  # noqa: BLE001 - any failure to read it is the finding
        root = None
    check(text != nested and root == "Settings", "Settings.xml is a new, readable settings file")


def full_disk_log(run):
    """A trace log that cannot be written stops logging, says so once, and nothing else stops."""
    with open(run.path("Settings.xml"), "w") as f:
        f.write("<Settings><LogFile>True</LogFile></Settings>")
    os.symlink("/dev/full", run.path("Debug.log"))
    run.start_orvi()
    run.attached()
    check(run.orvi.poll() is None, "orvi keeps running with its log on a full disk")
    err = run.end_orvi()
    said = [line for line in err.splitlines() if "Debug.log" in line]
    check(len(said) == 1, f"one line on standard error says the log stopped: {said}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--shots", default="")  # taken by every end-to-end script; nothing is drawn here
    args = parser.parse_args()
    args.build, args.source = os.path.abspath(args.build), os.path.abspath(args.source)
    cases = [("deep-6000", lambda run: too_deep(run, 6000)),
             ("deep-100000", lambda run: too_deep(run, 100000)),
             ("full-disk", full_disk_log)]
    for name, case in cases:
        print(f"== {name}", flush=True)
        run = Run(args, name)
        try:
            case(run)
        finally:
            run.close()
    print(f"{RESULTS['passed']} passed, {RESULTS['failed']} failed", flush=True)
    return 1 if RESULTS["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
