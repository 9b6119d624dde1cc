#!/usr/bin/env bash
# The grammar assistant at work: the engine library's page renderer
# (kestrel_engine.dll under Wine) plays a page session on a mock clock
# against the stand-in browser: a sentence with two errors is typed,
# checked, marked and counted on the badge, then corrected from the badge's
# menus. It shows each step with its mock time and draws the badge's states
# into build/grammar-demo/ (PNG pictures, with the Linux pictures tool).
#
#   scripts/grammar-demo.sh <windows build dir> <pictures tool> [--check]
#
# With --check it also checks that every step found what it acts on, that
# the badge counted both errors, that the review menu offered the corrected
# sentence, that the field ends clean under the green check and that every
# picture was drawn.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
snapshot=$2
mode=${3:-}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

out="${KESTREL_BUILD_DIR:-$root/build}/grammar-demo"
rm -rf "$out"
mkdir -p "$out"

source "$root/scripts/wine-env.sh"
kestrel_wine_start "$build"
kestrel_on_exit kestrel_wine_stop

echo
echo "== grammar assistant (kestrel_engine.dll, page session on a mock clock)"
"$build/wine-run" "$build/kestrel_grammar_demo.exe" \
  "$(windows_path "$root/tools/grammar_demo/session.json")" \
  "$(windows_path "$out")" </dev/null | tr -d '\r' | tee "$out/demo.txt"

pictures=0
while read -r dump png field; do
  "$snapshot" --field="$field" "$out/$dump" "$out/$png"
  pictures=$((pictures + 1))
done <"$out/pictures.txt"
echo "badge pictures: $pictures in $out"

if [ "$mode" = "--check" ]; then
  fail() {
    echo "grammar demo: FAILED: $1"
    exit 1
  }
  if grep -qF '(nothing to act on)' "$out/demo.txt"; then
    fail "a step found nothing to act on"
  fi
  grep -qF ' badge: red "2" (2 issues)' "$out/demo.txt" ||
    fail "the badge never counted both errors"
  grep -qF 'corrected: "This is good and this is right."' "$out/demo.txt" ||
    fail "no review menu with the corrected sentence"
  last_badge=$(grep ' badge: ' "$out/demo.txt" | tail -n 1 || true)
  [[ "$last_badge" == *"green check"* ]] ||
    fail "the badge does not end on the green check ($last_badge)"
  grep -qx 'final text: "This is good and this is right."' "$out/demo.txt" ||
    fail "the field does not end corrected"
  [ "$pictures" -ge 4 ] || fail "only $pictures badge pictures"
  while read -r dump png field; do
    [ -s "$out/$png" ] || fail "no picture $png"
  done <"$out/pictures.txt"
  echo "grammar demo: ok"
fi
