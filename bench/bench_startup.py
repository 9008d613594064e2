#!/usr/bin/python3
"""Start-up of the program as a user meets it: under Xvfb with a tray host, attached to skypesim,
the browser page never opened. For each round a fresh settings folder; the time from starting the
program to the trace line of the handler that puts "Connected to Skype" in the status bar
(SkypeControl1Pong), and the resident memory (VmRSS) a few seconds later, once the friends list and
the first presence update are in. Prints the median of each, its ratio to the 40 MB reference and,
given a second build (an older commit, say), both programs' figures taken in turn in the same run and
their ratios.

Run it under its own bus:
  dbus-run-session -- bench/bench_startup.py [--build BUILD] [--before OLDER_BUILD] [--rounds N]
An older commit's build, for --before:
  git archive COMMIT | tar -x -C /tmp/orvi-old && cmake -S /tmp/orvi-old -B /tmp/orvi-old/build -G Ninja \\
      -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build /tmp/orvi-old/build --target orvi
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from orvi_e2e import Session, wait_for  # noqa: E402

REFERENCE_KB = 40 * 1024
SETTLE_SECONDS = 3


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_round(s, orvi_path):
    home = tempfile.mkdtemp(prefix="home-", dir=s.tmp)
    with open(os.path.join(home, "Settings.xml"), "w") as f:
        f.write("<Settings><LogFile>True</LogFile><FirstTime>False</FirstTime></Settings>")
    env = dict(s.env, ORVI_HOME=home)
    log = os.path.join(home, "Debug.log")

    def connected():
        try:
            with open(log, errors="replace") as f:
                return "SkypeControl1Pong" in f.read()
        except OSError:
            return False

    started = time.monotonic()
    orvi = subprocess.Popen([orvi_path], env=env, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(connected, 60, step=0.01):
            raise RuntimeError(f"{orvi_path} did not attach to skypesim")
        elapsed = time.monotonic() - started
        time.sleep(SETTLE_SECONDS)
        memory = rss_kb(orvi.pid)
    finally:
        orvi.send_signal(signal.SIGTERM)
        try:
            orvi.wait(15)
        except subprocess.TimeoutExpired:
            orvi.kill()
            orvi.wait()
    return elapsed, memory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--before", default="", help="the build of an older commit to compare with")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = {"this build": os.path.join(build, "src/shell/orvi")}
    if args.before:
        programs = {"before": os.path.join(os.path.abspath(args.before), "src/shell/orvi"), **programs}
    for path in programs.values():
        if not os.access(path, os.X_OK):
            sys.exit(f"no {path}: build the orvi target first")

    s = Session(build, os.path.join(HERE, ".."), "")
    for variable in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
        s.env.pop(variable)  # a user without a screen reader
    results = {name: [] for name in programs}
    try:
        s.start_display()
        s.start_presence_server()
        if not s.start_skypesim():
            sys.exit("skypesim did not start")
        for _ in range(args.rounds):
            for name, path in programs.items():  # in turn, so both see the same machine load
                results[name].append(one_round(s, path))
    finally:
        s.close()

    medians = {}
    for name, rows in results.items():
        seconds = statistics.median(r[0] for r in rows)
        memory = statistics.median(r[1] for r in rows)
        medians[name] = (seconds, memory)
        print(f"{name}: start to 'Connected to Skype' {seconds:.3f} s (median of {len(rows)}; "
              f"{min(r[0] for r in rows):.3f} to {max(r[0] for r in rows):.3f}), "
              f"resident memory {memory / 1024:.1f} MB = {memory / REFERENCE_KB:.2f} x the 40 MB reference")
    if "before" in medians:
        (old_s, old_m), (new_s, new_m) = medians["before"], medians["this build"]
        print(f"this build / before: start-up time {new_s / old_s:.2f}, resident memory {new_m / old_m:.2f}")


if __name__ == "__main__":
    main()
