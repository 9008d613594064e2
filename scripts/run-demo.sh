#!/usr/bin/env bash
# The main job: Orvi attached to the simulated Skype client, publishing to a local presence server.
# Sets up a fresh Debian machine, builds, then starts presenceserver, skypesim (demo scenario) and
# orvi on a private session bus; under Xvfb with a tray host when there is no display.
#
# Usage: scripts/run-demo.sh [--screenshot-and-exit] [build-folder]
#   --screenshot-and-exit  take the screenshot once Orvi is connected, then stop everything.
# Otherwise it runs until Orvi is closed (tray "Exit", File > Exit) or Ctrl+C. It fails, saying why,
# when a part does not start or Orvi does not connect to the simulated Skype client.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

once=0
args=()
for a in "$@"; do
    case "$a" in
    --screenshot-and-exit) once=1 ;;
    --inner) ;;
    *) args+=("$a") ;;
    esac
done
build="${args[0]:-$here/build}"

# First pass: set up, build, and re-enter on a private bus so the demo never meets another Skype API.
if [ "${1:-}" != "--inner" ]; then
    bash "$here/scripts/setup.sh"
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)" --target orvi skypesim presenceserver
    exec dbus-run-session -- bash "$0" --inner "$@"
fi

fail() {
    echo "run-demo: $*" >&2
    exit 1
}

# Waits up to 60 s for a command to succeed; a busy machine may be slow, a broken demo never gets there.
wait_for() {
    local _
    for _ in $(seq 600); do "$@" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}

pids=()
cleanup() {
    # Newest first: Orvi closes (publishing offline) while Skype, the server and the display still run.
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:97
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    wait_for xdpyinfo >/dev/null || fail "Xvfb did not start on $DISPLAY"
    trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
    pids+=($!)
    echo "Started Xvfb on $DISPLAY with a tray host."
fi

# A desktop session provides a private runtime folder; a bare shell may not.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d)"
    export XDG_RUNTIME_DIR
fi

home="${ORVI_HOME:-$build/demo-home}"
mkdir -p "$home"
export ORVI_HOME="$home"
# Keep the demo's launch-on-startup entry and window settings out of the user's own ~/.config.
export XDG_CONFIG_HOME="$home/config"
# Trace logging on, so the log shows what happens.
[ -f "$home/Settings.xml" ] || echo '<Settings><LogFile>True</LogFile></Settings>' >"$home/Settings.xml"

portfile="$(mktemp)"
# The demo keeps its statuses beside its other files, not in the user's own data folder.
"$build/tools/presenceserver/presenceserver" --port 0 --database "$home/presence.db" >"$portfile" &
pids+=($!)
wait_for test -s "$portfile" || fail "the presence server did not start"
port="$(head -n1 "$portfile")"
rm -f "$portfile"
export ORVI_PRESENCE_URL="http://127.0.0.1:$port"
# The demo's Skype client is skypesim: a page command before attachment must find it by that name.
export ORVI_SKYPE_EXE=skypesim ORVI_SKYPE_PATH="$build/tools/skypesim/skypesim"

has_skype() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner com.Skype.API | grep -q true
}
"$build/tools/skypesim/skypesim" "$here/tools/skypesim/scenarios/demo.json" &
pids+=($!)
wait_for has_skype || fail "the simulated Skype client did not come on the bus"

# Orvi empties its log at start; an earlier run's log is removed first, so nothing of it can be
# read as this run's (nor hide this run's lines behind its length).
log="$home/Debug.log"
rm -f "$log"
"$build/src/shell/orvi" &
orvi=$!
pids+=($orvi)

connected_or_gone() {
    ! kill -0 "$orvi" || grep "SkypeControl1Pong" "$log" >/dev/null
}
wait_for connected_or_gone || fail "Orvi did not connect to the simulated Skype client; see $log"
kill -0 "$orvi" 2>/dev/null || fail "Orvi ended before it connected; see $log"
echo "Orvi is connected to the simulated Skype client."

# The window itself, not the whole screen. Its title begins with "Orvi"; give it a moment to paint.
shot="$build/demo-screenshot.png"
orvi_window() { xdotool search --onlyvisible --name '^Orvi' | head -n1 | grep .; }
wait_for orvi_window >/dev/null || fail "Orvi's window is not on the screen"
window="$(orvi_window)"
sleep 1
import -window "$window" "$shot" || fail "the screenshot could not be taken"
echo "Screenshot of the window: $shot"
echo "Trace log: $log   Settings: $home/Settings.xml"

if [ "$once" = 1 ]; then
    exit 0
fi

cat <<EOF
Orvi runs, publishing to the presence server at $ORVI_PRESENCE_URL.
Drive the simulated Skype client from another shell on this bus:
  export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'
  gdbus call --session --dest com.Skype.API --object-path /org/orvi/SkypeSim --method org.orvi.SkypeSim.SetUserStatus AWAY
  curl -s '$ORVI_PRESENCE_URL/status?username=alice'
Close Orvi (File > Exit) or press Ctrl+C to stop.
EOF
wait "$orvi" || true
