#!/usr/bin/env bash
# One session of a real MCP client (the official TypeScript SDK) with
# kestrel-mcp, against the stand-in browser, all under Wine.
#
#   scripts/mcp-session.sh <windows build dir> [--check]
#
# The stand-in browser writes an owner record below a fresh root and serves
# the pipe named in it; the client starts kestrel-mcp with that record,
# lists the tools and calls one. Under Wine the companion is the Wine test
# build, whose record reader accepts the access list Wine reports for an
# owner-only file; the shipped kestrel-mcp.exe is the same program without
# that.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mode=${2:-}
bin="$build/didive/browser/kestrel_mcp"
client_dir="$root/tools/mcp_client"

source "$root/scripts/wine-env.sh"
kestrel_wine_start "$build"
kestrel_on_exit kestrel_wine_stop

if [ ! -d "$client_dir/node_modules/@modelcontextprotocol/sdk" ]; then
  (cd "$client_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

work=$(mktemp -d "$build/mcp-session.XXXXXX")
record_root="$work/records"
standin_out="$work/kestrel.out"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "starting the stand-in browser"
"$build/wine-run" "$bin/kestrel.exe" --root="$(windows_path "$record_root")" \
  --connections=1 --timeout-ms=60000 >"$standin_out" 2>/dev/null </dev/null &
standin=$!
cleanup() {
  kill "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
  rm -rf "$work"
  kestrel_wine_stop
}
kestrel_on_exit cleanup

# Wine can take a while to start a program on a busy machine: wait up to a
# minute for the stand-in's ready line, and no longer than it lives.
record=""
for _ in $(seq 600); do
  record=$(sed -n 's/^ready //p' "$standin_out" | tr -d '\r')
  [ -n "$record" ] && break
  kill -0 "$standin" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$record" ]; then
  echo "the stand-in browser did not start" >&2
  exit 1
fi

echo "stand-in browser: owner record $record"
args=()
[ "$mode" = "--check" ] && args+=(--check)
node "$client_dir/client.mjs" "${args[@]}" -- \
  "$build/wine-run" "$bin/kestrel-mcp-wine-testing.exe" "$record"
