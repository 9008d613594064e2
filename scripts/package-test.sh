#!/usr/bin/env bash
# Builds the Debian packages from a build folder, installs them for real (apt-get, as root or through
# sudo), and checks that the installed program starts: on a private session bus with the installed
# simulated Skype client it attaches, then ends on SIGTERM and leaves a launch-on-start-up entry naming
# the installed program. The packages are removed again at the end.
# Usage: scripts/package-test.sh [build-folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

fail() {
    echo "package test: $*" >&2
    exit 1
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || fail "installing the packages needs root or sudo without a password"
    SUDO="sudo -n"
fi

out="$(mktemp -d)"
scratch="$(mktemp -d)"
installed=0
cleanup() {
    [ "$installed" = 1 ] && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq \
        orvi orvi-skypesim orvi-presenceserver >/dev/null 2>&1
    rm -rf "$out" "$scratch"
}
trap cleanup EXIT

targets=(orvi skypesim presenceserver)
programs=(/usr/bin/orvi /usr/bin/presenceserver /usr/bin/skypesim)
# The bridge is the orvi package's second program once its XMPP side is in the checkout, with its
# former name beside it for a release.
bridge=0
if [ -f "$here/tools/bridge/link/CMakeLists.txt" ]; then
    bridge=1
    targets+=(orvi-bridge)
    programs+=(/usr/bin/orvi-bridge /usr/bin/orvi-xmppbridge)
fi

echo "-- Building the packages"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
debs=("$out"/*.deb)
[ "${#debs[@]}" -eq 3 ] || fail "expected three packages, found: ${debs[*]}"
for deb in "${debs[@]}"; do
    echo "$(basename "$deb"): depends on $(dpkg-deb -f "$deb" Depends)"
done
libs=(libqt6widgets6 libqt6svg6)
if [ "$bridge" = 1 ]; then libs+=(libstrophe); fi
for lib in "${libs[@]}"; do
    dpkg-deb -f "$out"/orvi_*.deb Depends | grep -q "$lib" || fail "orvi does not depend on $lib"
done

echo "-- Installing them"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null
installed=1
for file in "${programs[@]}" /usr/share/applications/orvi.desktop \
    /usr/share/icons/hicolor/scalable/apps/orvi.svg; do
    [ -f "$file" ] || fail "$file is not installed"
done
desktop-file-validate /usr/share/applications/orvi.desktop || fail "the desktop entry is not valid"
if [ "$bridge" = 1 ]; then
    /usr/bin/orvi-bridge --help >/dev/null || fail "the installed orvi-bridge does not start"
    [ "$(readlink -f /usr/bin/orvi-xmppbridge)" = "$(readlink -f /usr/bin/orvi-bridge)" ] ||
        fail "/usr/bin/orvi-xmppbridge is not the bridge"
    warned="$(/usr/bin/orvi-xmppbridge --help 2>&1 >/dev/null)" ||
        fail "the installed orvi-xmppbridge does not start"
    [ "$(grep -c deprecated <<<"$warned")" = 1 ] ||
        fail "orvi-xmppbridge does not say once that its name is deprecated: $warned"
fi
# The web engine is a module the program loads on the first browse; it must come with the package.
dpkg -L orvi | grep -q '/liborvi_webengine\.so$' || fail "the orvi package lacks the web engine module"

echo "-- Starting the installed program"
home="$scratch/home"
mkdir -p "$home" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
echo '<Settings><LogFile>True</LogFile></Settings>' >"$home/Settings.xml"
# Everything on a private bus, in this scratch folder; it waits for events, never for a fixed time.
ORVI_HOME="$home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
    QT_QPA_PLATFORM=offscreen dbus-run-session -- bash -c '
set -euo pipefail
wait_for() { # what, command...: up to 120 s
    local what="$1"
    shift
    for _ in $(seq 1200); do "$@" 2>/dev/null && return 0; sleep 0.1; done
    echo "package test: $what did not happen" >&2
    return 1
}
has_skype() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner com.Skype.API 2>/dev/null | grep -q true
}
/usr/bin/presenceserver --port 0 --database :memory: >"$ORVI_HOME/port" &
server=$!
wait_for "the presence server listening" test -s "$ORVI_HOME/port"
export ORVI_PRESENCE_URL="http://127.0.0.1:$(head -n1 "$ORVI_HOME/port")"
export ORVI_SITE_URL="$ORVI_PRESENCE_URL"
/usr/bin/skypesim /usr/share/orvi-skypesim/scenarios/demo.json &
sim=$!
wait_for "the simulated Skype client on the bus" has_skype
/usr/bin/orvi &
orvi=$!
wait_for "orvi attaching to Skype" grep -q "SkypeControl1Pong" "$ORVI_HOME/Debug.log"
kill -TERM "$orvi"
status=0
wait "$orvi" || status=$?
kill "$sim" "$server"
wait "$sim" "$server" || true
[ "$status" = 0 ] || { echo "package test: orvi ended with $status after SIGTERM" >&2; exit 1; }
'
entry="$scratch/config/autostart/orvi.desktop"
[ -f "$entry" ] || fail "no launch-on-start-up entry was written"
grep -qx 'Exec=/usr/bin/orvi' "$entry" || fail "the start-up entry does not name /usr/bin/orvi: $(grep Exec "$entry")"
echo "-- The packages install and the installed program starts"
