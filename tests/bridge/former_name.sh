#!/usr/bin/env bash
# The bridge started by its former name: the same program, which says once on stderr that the name
# is going; by its own name it says nothing of the kind.
# Usage: former_name.sh <folder with orvi-bridge and orvi-xmppbridge>
set -uo pipefail
dir="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ "$(readlink -f "$dir/orvi-xmppbridge")" = "$(readlink -f "$dir/orvi-bridge")" ] ||
    fail "orvi-xmppbridge is not a link to orvi-bridge"
for name in orvi-bridge orvi-xmppbridge; do
    "$dir/$name" --help >"$out/$name.out" 2>"$out/$name.err" || fail "$name --help failed"
    grep -q -- "--config" "$out/$name.out" || fail "$name --help shows no options"
    # A config it cannot read: the same refusal by either name.
    "$dir/$name" --config "$out/absent.conf" >/dev/null 2>>"$out/$name.err" && fail "$name ran without a config"
done
grep -q "orvi-bridge: cannot read $out/absent.conf" "$out/orvi-xmppbridge.err" ||
    fail "the former name does not refuse a missing config as orvi-bridge does: $(cat "$out/orvi-xmppbridge.err")"
[ "$(grep -c deprecated "$out/orvi-xmppbridge.err")" = 2 ] ||
    fail "the former name does not say once per start that it is deprecated: $(cat "$out/orvi-xmppbridge.err")"
grep -q deprecated "$out/orvi-bridge.err" && fail "orvi-bridge calls its own name deprecated"
echo "1 passed, 0 failed"
