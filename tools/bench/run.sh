#!/usr/bin/env bash
# The relay benchmark of kestrel-mcp, under Wine on this machine.
#
#   tools/bench/run.sh <windows build dir> [--quick]
#
# Builds the programs it needs (the driver is not part of the normal build),
# starts two stand-in browsers, one served directly (the floor) and one
# behind kestrel-mcp, and runs the driver (relay_bench_win.cc), which also
# starts kestrel-mcp and the TypeScript SDK server. All figures come from
# this one run. While it runs, the Wine processes of kestrel-mcp are sampled
# every 5 ms for VmRSS and VmHWM (/proc/<pid>/status of the Linux process
# that runs the .exe, memory_sampler.py); the peaks are printed at the end. --quick makes a
# short run that only shows that everything works.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: tools/bench/run.sh <windows build dir> [--quick]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
driver_args=()
[ "${1:-}" = "--quick" ] && driver_args+=(--quick)

client_dir="$root/tools/mcp_client"
bin="$build/didive/browser/kestrel_mcp"
companion_exe="kestrel-mcp-wine-testing.exe"

ninja -C "$build" kestrel-mcp-wine-testing kestrel_browser_standin \
  kestrel_mcp_relay_bench >/dev/null
if [ ! -d "$client_dir/node_modules/zod" ]; then
  (cd "$client_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

source "$root/scripts/wine-env.sh"
kestrel_wine_start "$build"

work=$(mktemp -d "$build/bench.XXXXXX")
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

# Three stand-ins: the floor's, the companion's (one connection for the
# timed loads, three for the memory loads) and the FIFO companion's.
start_standin() {  # name connections
  "$build/wine-run" "$bin/kestrel.exe" \
    --root="$(windows_path "$work/$1")" --connections="$2" \
    --timeout-ms=1200000 >"$work/$1.out" 2>/dev/null </dev/null &
  pids+=($!)
}
start_standin floor 1
start_standin companion 4
start_standin companion-fifo 1
record_of() {
  local record=""
  for _ in $(seq 300); do
    record=$(sed -n 's/^ready //p' "$work/$1.out" | tr -d '\r')
    [ -n "$record" ] && break
    sleep 0.1
  done
  [ -n "$record" ] || { echo "the stand-in browser did not start" >&2; exit 1; }
  printf '%s' "$record"
}
floor_record=$(record_of floor)
companion_record=$(record_of companion)
companion_fifo_record=$(record_of companion-fifo)

# Wine passes none of its pipes to a Linux program, so the SDK server gets
# Linux FIFOs for stdin and stdout, and so does a second kestrel-mcp, for
# the same path; the driver opens their other ends.
mkfifo "$work/sdk.in" "$work/sdk.out" "$work/cfifo.in" "$work/cfifo.out"
node "$client_dir/sdk_echo_server.mjs" <"$work/sdk.in" >"$work/sdk.out" &
pids+=($!)
"$build/wine-run" "$bin/$companion_exe" "$companion_fifo_record" \
  <"$work/cfifo.in" >"$work/cfifo.out" &
pids+=($!)

python3 "$root/tools/bench/memory_sampler.py" "$companion_exe" \
  "$build/wineprefix" "$work/memory.samples" &
sampler_pid=$!
pids+=("$sampler_pid")

"$build/wine-run" "$build/tools/bench/kestrel_mcp_relay_bench.exe" \
  --floor-record="$floor_record" --companion-record="$companion_record" \
  --companion="$(windows_path "$bin/$companion_exe")" \
  --sdk-in="$(windows_path "$work/sdk.in")" \
  --sdk-out="$(windows_path "$work/sdk.out")" \
  --companion-fifo-in="$(windows_path "$work/cfifo.in")" \
  --companion-fifo-out="$(windows_path "$work/cfifo.out")" "${driver_args[@]}"

kill -TERM "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true

# The companions in the order their Linux processes began: the one on FIFOs
# (its shell forks before the driver starts anything), the one of the timed
# loads on Wine pipes, then memory loads 1 to 3.
echo
echo "Peak memory of kestrel-mcp (Linux process running the .exe under Wine;"
echo "VmHWM = peak resident set, sampled every 5 ms)"
sort -k2,2n -k1,1n "$work/memory.samples" | awk '
  { order[++n] = $1; hwm[$1] = $4; rss[$1] = $3 }
  END {
    split("timed loads on FIFOs (small calls, 32 in flight)|timed loads (small, 1 MiB and 7 MiB answers, 32 in flight)|load 1, idle|load 2, 7 MiB answers relayed|load 3, client stops reading", name, "|")
    for (i = 1; i <= n; ++i)
      printf "  %-62s VmHWM %7.1f MiB  max VmRSS %7.1f MiB\n",
        name[i], hwm[order[i]] / 1024, rss[order[i]] / 1024
  }'
