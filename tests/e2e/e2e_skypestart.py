#!/usr/bin/python3
"""End-to-end run of a page command while the Skype client is not running: the program given
"IMTO://bob/" finds no Skype process, starts the program that ORVI_SKYPE_PATH names (here a small
script that starts skypesim with the demo scenario), attaches to it, and then runs the command.

Run it under its own bus:  dbus-run-session -- tests/e2e/e2e_skypestart.py --build BUILD --source SRC
"""

import os
import shlex
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvi_e2e import check, run_main, stop_orvi, wait_for  # noqa: E402


def skype_script(s, pid_file):
    """The stand-in for the Skype client's program: records its process id, then becomes skypesim."""
    path = os.path.join(s.tmp, "skype")
    skypesim = os.path.join(s.build, "tools/skypesim/skypesim")
    scenario = os.path.join(s.source, "tools/skypesim/scenarios/demo.json")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                f"echo $$ > {shlex.quote(pid_file)}\n"
                f"exec {shlex.quote(skypesim)} {shlex.quote(scenario)} 2>/dev/null\n")
    os.chmod(path, 0o755)
    return path


def started_pid(pid_file):
    try:
        with open(pid_file) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def run(s):
    # No window is looked at here: the offscreen platform is enough.
    s.env["QT_QPA_PLATFORM"] = "offscreen"
    s.start_presence_server()
    pid_file = os.path.join(s.tmp, "skype.pid")
    s.env["ORVI_SKYPE_PATH"] = skype_script(s, pid_file)
    s.env.pop("ORVI_SKYPE_EXE", None)
    with open(os.path.join(s.home, "Settings.xml"), "w") as f:
        f.write("<Settings><LogFile>True</LogFile></Settings>")
    check(not s.skype_on_bus(), "no Skype on the bus before the program starts")

    began = time.monotonic()
    orvi = s.start(s.orvi_argv("IMTO://bob/"), stderr=subprocess.DEVNULL)
    try:
        check(wait_for(lambda: started_pid(pid_file), 30) is not None, "the program starts the Skype client")
        check(f"Starting Skype: {s.env['ORVI_SKYPE_PATH']}" in s.log(), "the trace log says so")
        check(wait_for(lambda: s.skype_on_bus(), 30), "the started skypesim owns com.Skype.API")
        check(wait_for(lambda: "SkypeControl1Pong" in s.log(), 60), "the program attaches to it")
        check(wait_for(lambda: "OPEN IM bob " in s.commands(), 30),
              "the waiting command runs: OPEN IM bob in skypesim's command list")
        print(f"from the program's start to OPEN IM bob in skypesim: {time.monotonic() - began:.2f} s",
              flush=True)
        check(s.log().count("Starting Skype: ") == 1, "Skype is started once")
        stop_orvi(orvi)
    finally:
        pid = started_pid(pid_file)
        if pid is not None:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass


if __name__ == "__main__":
    sys.exit(run_main(run))
