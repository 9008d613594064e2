#!/usr/bin/env bash
# The presence server under load, beside nginx serving a static badge of the same size on this machine in
# the same run: badge reads and updates per second with wrk at 1, 16 and 64 keep-alive connections, each
# with its ratio to nginx's rate, then the server's resident memory with 100,000 users stored.
# The server keeps its statuses in SQLite (its default store). nginx runs one worker, as the server is
# one thread.
# Usage: bench/bench_presenceserver.sh [build-folder] [seconds per run, default 3]
# Needs wrk, nginx-light and python3 (scripts/setup.sh installs them).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
seconds="${2:-3}"
server_bin="$build/tools/presenceserver/presenceserver"
[ -x "$server_bin" ] || { echo "no $server_bin: build the presenceserver target first" >&2; exit 1; }
for tool in wrk nginx python3 curl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
chmod 755 "$work" # nginx's worker reads the badge as another user
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

salt=bench-salt
"$server_bin" --port 0 --salt "$salt" --database "$work/presence.db" >"$work/port" 2>"$work/server.log" &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
server="http://127.0.0.1:$(head -n1 "$work/port")"

# Update addresses with valid tokens for many users, and a Lua script that walks through them.
python3 - "$salt" "$work" <<'EOF'
import hashlib, sys, urllib.parse
salt, work = sys.argv[1].encode(), sys.argv[2]
with open(f"{work}/updates.txt", "w") as out:
    for i in range(100000):
        user = f"user{i}"
        token = hashlib.md5(salt + user.encode()).hexdigest()
        out.write(f"/updatepresence.php?username={urllib.parse.quote(user)}&status={i % 7}&uniqid={token}\n")
EOF
cat >"$work/updates.lua" <<EOF
local paths = {}
for line in io.lines("$work/updates.txt") do paths[#paths + 1] = line end
local at = 0
request = function()
    at = at % #paths + 1
    return wrk.format("GET", paths[at])
end
EOF

# One user known before the reads; nginx serves the very badge the server answers for them.
curl -fsS "$server$(head -n1 "$work/updates.txt")" >/dev/null
badge_path="/badge?username=user0"
mkdir -p "$work/www"
curl -fsS "$server$badge_path" >"$work/www/badge.svg"
nginx_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$work/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx-body;
    proxy_temp_path $work/nginx-proxy;
    fastcgi_temp_path $work/nginx-fastcgi;
    uwsgi_temp_path $work/nginx-uwsgi;
    scgi_temp_path $work/nginx-scgi;
    types { image/svg+xml svg; }
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
        keepalive_requests 1000000;
    }
}
EOF
nginx -p "$work" -c "$work/nginx.conf" &
pids+=("$!")
for _ in $(seq 100); do curl -fsS "http://127.0.0.1:$nginx_port/badge.svg" >/dev/null 2>&1 && break; sleep 0.1; done
nginx="http://127.0.0.1:$nginx_port/badge.svg"
echo "badge: $(wc -c <"$work/www/badge.svg") bytes from both; $seconds s per run"

# Requests per second of one wrk run; a run with errors or answers other than 2xx/3xx stops the benchmark.
rate() {
    local connections="$1"
    shift
    local threads=$((connections < 2 ? 1 : 2))
    local out
    out="$(wrk -t"$threads" -c"$connections" -d"${seconds}s" "$@")"
    if grep -qE "Non-2xx|Socket errors" <<<"$out"; then
        echo "wrk reported failures:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$out"
}

median() { printf "%s\n" "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

# Each figure is the median of three runs, taken in turn with the others', so that a burst of other work
# on the machine skews one run rather than one column.
printf "%-12s %12s %12s %12s %8s %8s\n" connections "badges/s" "updates/s" "nginx/s" badges updates
for connections in 1 16 64; do
    b=() u=() n=()
    for _ in 1 2 3; do
        b+=("$(rate "$connections" "$server$badge_path")")
        u+=("$(rate "$connections" -s "$work/updates.lua" "$server")")
        n+=("$(rate "$connections" "$nginx")")
    done
    badges="$(median "${b[@]}")" updates="$(median "${u[@]}")" static="$(median "${n[@]}")"
    awk -v c="$connections" -v b="$badges" -v u="$updates" -v n="$static" \
        'BEGIN { printf "%-12s %12s %12s %12s %8.2f %8.2f\n", c, b, u, n, b / n, u / n }'
done
echo "(the two last columns: the server's rate over nginx's static badge)"

rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$server_pid/status"; }
echo "server resident memory after the runs: $(rss) MB"
# Every one of the 100,000 users stored (most are after the update runs; this makes sure of all).
python3 - "$server" "$work/updates.txt" <<'EOF'
import http.client, json, random, sys, urllib.parse
url = urllib.parse.urlsplit(sys.argv[1])
conn = http.client.HTTPConnection(url.hostname, url.port)
paths = open(sys.argv[2]).read().split()
for path in paths:
    conn.request("GET", path)
    reply = conn.getresponse()
    reply.read()
    if reply.status != 200:
        sys.exit(f"update answered {reply.status}")
for i in random.sample(range(len(paths)), 200):
    conn.request("GET", f"/status?username=user{i}")
    reply = conn.getresponse()
    if json.loads(reply.read()).get("code") != i % 7:
        sys.exit(f"user{i} is not stored")
EOF
echo "server resident memory with 100000 users stored: $(rss) MB (store file $(du -m "$work"/presence.db* | awk '{ s += $1 } END { print s }') MB)"
