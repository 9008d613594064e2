#!/usr/bin/python3
"""A private Prosody XMPP server on loopback for tests.

Everything lives in one folder of the caller's (config, data, pid file, log); the server listens for
clients on a free loopback port and on nothing else, so several runs can go on side by side as an
ordinary user, with the system's prosody service stopped.

As a module:
    server = Prosody(tmpdir)
    server.add_user("alice", "pw"); server.add_user("bob", "pw")
    server.add_roster("alice", "bob", "Bob")       # friends both ways, before they log in
    server.start(); ... server.port, server.domain ...; server.stop()

As a program (for tests in other languages):
    prosody.py serve DIR --user alice:pw --user bob:pw --friends alice,bob
prints "ready <port>" once clients can connect and runs until SIGTERM. The lines "stop" and "start" on
its standard input stop the server (answered "stopped") and start it again on the same port (answered
"ready <port>"), so a test can take the server away under its clients.
"""

import argparse
import ctypes
import os
import signal
import socket
import subprocess
import sys
import time

PROSODY = "prosody"
START_SECONDS = 30
STOP_SECONDS = 10
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A test runner killed without notice must not leave a server behind.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def _lua_string(text):
    """A Lua string literal holding text's UTF-8 bytes, whatever they are."""
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char.isascii() and char.isprintable() and char not in '"\\':
            out.append(char)
        else:
            out.append("\\%03d" % byte)
    return '"' + "".join(out) + '"'


def _lua_table(value):
    if isinstance(value, dict):
        items = "".join(f"[{_lua_value(k)}] = {_lua_value(v)}; " for k, v in value.items())
        return "{ " + items + "}"
    return "{ " + "".join(f"{_lua_value(v)}; " for v in value) + "}"


def _lua_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        return _lua_string(value)
    return _lua_table(value)


def _store_name(text):
    # The file names of Prosody's internal store: every non-alphanumeric byte as %xx.
    return "".join(chr(b) if chr(b).isascii() and chr(b).isalnum() else "%%%02x" % b
                   for b in text.encode("utf-8"))


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class ProsodyError(RuntimeError):
    pass


class Prosody:
    def __init__(self, tmpdir, domain="localhost"):
        self.dir = os.path.abspath(tmpdir)
        self.domain = domain
        self.port = 0
        self.proc = None
        self.rosters = {}
        self.data = os.path.join(self.dir, "data")
        self.config = os.path.join(self.dir, "prosody.cfg.lua")
        self.log = os.path.join(self.dir, "prosody.log")
        self.output = os.path.join(self.dir, "prosody.out")
        self.certs = os.path.join(self.dir, "certs")
        os.makedirs(self.data, mode=0o700, exist_ok=True)
        os.makedirs(self.certs, mode=0o700, exist_ok=True)

    # --- accounts and rosters, kept in the files that the internal store reads ---

    def _store_file(self, store, user):
        folder = os.path.join(self.data, _store_name(self.domain), store)
        os.makedirs(folder, mode=0o700, exist_ok=True)
        return os.path.join(folder, _store_name(user) + ".dat")

    def _write_store(self, store, user, table):
        path = self._store_file(store, user)
        with open(path + ".tmp", "w", encoding="ascii") as f:
            f.write("return " + _lua_table(table) + ";\n")
        os.replace(path + ".tmp", path)

    def add_user(self, name, password):
        self._write_store("accounts", name, {"password": password})

    def add_roster(self, owner, contact, name=""):
        """owner and contact become friends both ways (subscription "both"); owner's entry for contact
        carries name. Call it while neither is logged in: the server keeps a logged-in user's roster."""
        self._set_item(owner, contact, name)
        other = self.rosters.get(contact, {}).get(self.jid(owner), {}).get("name", "")
        self._set_item(contact, owner, other)

    def _set_item(self, owner, contact, name):
        roster = self.rosters.setdefault(owner, {False: {"version": 1, "pending": {}}})
        roster[self.jid(contact)] = {"subscription": "both", "name": name, "groups": {}}
        roster[False]["version"] += 1
        self._write_store("roster", owner, roster)

    def jid(self, user):
        return f"{user}@{self.domain}"

    # --- the server ---

    def _write_config(self):
        lines = [
            "run_as_root = true -- only matters when the tests themselves run as root",
            f"pidfile = {_lua_string(os.path.join(self.dir, 'prosody.pid'))}",
            f"data_path = {_lua_string(self.data)}",
            f"certificates = {_lua_string(self.certs)}",
            f"log = {{ info = {_lua_string(self.log)} }}",
            'interfaces = { "127.0.0.1" }',
            f"c2s_ports = {{ {self.port} }}",
            "c2s_direct_tls_ports = { }",
            "s2s_ports = { }",
            "http_ports = { }",
            "https_ports = { }",
            'modules_enabled = { "roster"; "saslauth"; "disco"; "ping"; "posix" }',
            'modules_disabled = { "s2s"; "admin_shell"; "admin_socket"; "dialback"; "tls" }',
            "c2s_require_encryption = false",
            "allow_unencrypted_plain_auth = true",
            'authentication = "internal_plain"',
            'storage = "internal"',
            f"admin_socket = {_lua_string(os.path.join(self.dir, 'admin.sock'))}",
            f"VirtualHost {_lua_string(self.domain)}",
            "",
        ]
        with open(self.config, "w", encoding="ascii") as f:
            f.write("\n".join(lines))

    def _log_text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def start(self):
        """Runs the server and returns once it accepts clients. The port stays the same from one start
        to the next; only a first start, or one whose port another process took, picks a new one."""
        if self.proc:
            return
        for _attempt in range(5):
            if not self.port:
                self.port = _free_port()
            if self._try_start():
                return
            self.port = 0
        raise ProsodyError("prosody did not start; see " + self.log)

    def _try_start(self):
        self._write_config()
        log_start = len(self._log_text())
        with open(self.output, "ab") as out:
            self.proc = subprocess.Popen(
                [PROSODY, "--config", self.config, "-F"], stdin=subprocess.DEVNULL, stdout=out,
                stderr=subprocess.STDOUT, cwd=self.dir, preexec_fn=_die_with_parent,
                env=dict(os.environ, PROSODY_CONFIG=self.config))
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            log = self._log_text()[log_start:]
            if "Failed to open server port" in log or self.proc.poll() is not None:
                break
            if "Hello and welcome" in log and _accepts(self.port):
                return True
            time.sleep(0.05)
        self.stop()
        return False

    def stop(self):
        if not self.proc:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(STOP_SECONDS)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()


def _serve(args):
    _die_with_parent()
    server = Prosody(args.dir)
    for account in args.user:
        name, _, password = account.partition(":")
        server.add_user(name, password)
    for group in args.friends:
        names = [n for n in group.split(",") if n]
        for i, owner in enumerate(names):
            for contact in names[i + 1:]:
                server.add_roster(owner, contact, contact)
                server.add_roster(contact, owner, owner)

    def end(_signum, _frame):
        server.stop()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    server.start()
    print(f"ready {server.port}", flush=True)
    for line in sys.stdin:
        if line.strip() == "stop":
            server.stop()
            print("stopped", flush=True)
        elif line.strip() == "start":
            server.start()
            print(f"ready {server.port}", flush=True)
    signal.pause()  # stdin closed: serve until told to end


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    serve = sub.add_parser("serve", help="run a server with the given accounts until SIGTERM")
    serve.add_argument("dir")
    serve.add_argument("--user", action="append", default=[], metavar="NAME:PASSWORD")
    serve.add_argument("--friends", action="append", default=[], metavar="NAME,NAME[,...]")
    args = parser.parse_args()
    try:
        _serve(args)
    except ProsodyError as e:
        print(e, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
