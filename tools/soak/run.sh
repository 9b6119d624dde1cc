#!/usr/bin/env bash
# A soak run of kestrel-mcp under faults, under Wine on this machine.
#
#   tools/soak/run.sh <windows build dir> [--minutes N | --seconds N] [--seed S]
#
# Ten minutes unless told. The driver (soak_driver_win.cc) starts the
# stand-in browser and kestrel-mcp (the Wine test build) itself, runs a
# seeded mix of calls against it and breaks the browser side at random
# moments; every frame goes through its ledger. Meanwhile the companion's
# Wine process is sampled once a second for VmRSS (rss_sampler.py). Exit
# code 0 only when the ledger holds no mismatch, the companion ended with 0
# once its input ended, and, for runs of ten minutes or more, its resident
# memory grew by less than 5 MiB after the first minute.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
usage() {
  echo "usage: tools/soak/run.sh <windows build dir> [--minutes N | --seconds N] [--seed S]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd)
shift
seconds=600
seed=""
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) [ $# -ge 2 ] || usage; seconds=$(($2 * 60)); shift 2 ;;
    --seconds) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    --seed) [ $# -ge 2 ] || usage; seed=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || usage
[ -z "$seed" ] || [[ "$seed" =~ ^[0-9]+$ ]] || usage
[ -n "$seed" ] || seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')

bin="$build/didive/browser/kestrel_mcp"
companion_exe="kestrel-mcp-wine-testing.exe"
ninja -C "$build" kestrel-mcp-wine-testing kestrel_browser_standin >/dev/null
driver="$build/tools/soak/kestrel_mcp_soak_driver.exe"
ninja -C "$build" kestrel_mcp_soak_driver >/dev/null

source "$root/scripts/wine-env.sh"
kestrel_wine_start "$build"

work=$(mktemp -d "$build/soak.XXXXXX")
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  kestrel_wine_stop
}
kestrel_on_exit cleanup

python3 "$root/tools/soak/rss_sampler.py" "$companion_exe" \
  "$build/wineprefix" "$work/rss.samples" &
sampler_pid=$!
pids+=("$sampler_pid")

"$build/wine-run" "$driver" --companion="$(windows_path "$bin/$companion_exe")" \
  --browser="$(windows_path "$bin/kestrel.exe")" \
  --root="$(windows_path "$work/records")" --seconds="$seconds" \
  --seed="$seed" </dev/null &
driver_pid=$!
pids+=("$driver_pid")
driver_rc=0
wait "$driver_pid" || driver_rc=$?

# The sampler ends with the companion; a little time for its last line.
for _ in $(seq 30); do
  kill -0 "$sampler_pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true

# Growth is measured from the sample at one minute (or, for runs shorter
# than two minutes, half-way) to the last one.
baseline=60
[ "$seconds" -ge 120 ] || baseline=$((seconds / 2))
memory_rc=0
if [ -s "$work/rss.samples" ]; then
  awk -v baseline="$baseline" -v enforce="$([ "$seconds" -ge 600 ] && echo 1 || echo 0)" '
    { t = $1; rss = $2; if (rss > peak) peak = rss; last = rss; n++
      if (base == "" && t >= baseline) base = rss }
    END {
      if (base == "") base = last
      growth = last - base
      printf "\nkestrel-mcp resident memory (VmRSS of its Wine process, %d samples, one a second)\n", n
      printf "  peak %.1f MiB, final %.1f MiB\n", peak / 1024, last / 1024
      printf "  growth after %d s: %+.2f MiB%s\n", baseline, growth / 1024,
        enforce ? " (limit 5 MiB)" : " (not checked on runs under 10 minutes)"
      exit (enforce && growth >= 5 * 1024) ? 1 : 0
    }' "$work/rss.samples" || memory_rc=1
else
  echo "no memory samples of kestrel-mcp" >&2
  memory_rc=1
fi

if [ "$driver_rc" -ne 0 ]; then
  echo "soak: FAILED (driver exit code $driver_rc; seed $seed)" >&2
  exit 1
fi
if [ "$memory_rc" -ne 0 ]; then
  echo "soak: FAILED (memory growth; seed $seed)" >&2
  exit 1
fi
echo "soak: passed (seed $seed)"
