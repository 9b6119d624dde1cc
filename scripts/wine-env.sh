# Sourced by the scripts: a private Wine prefix under the Windows build
# folder. The first Wine process starts wineserver, which inherits its
# stderr; starting it persistent, with stdio on /dev/null, keeps test
# output pipes from being held open after the last test.
kestrel_wine_start() {
  local build_dir=$1
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

kestrel_wine_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
}
