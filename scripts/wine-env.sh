# Sourced by the scripts: a private Wine prefix under the Windows build
# folder. The first Wine process starts wineserver, which inherits its
# stderr; starting it persistent, with stdio on /dev/null, keeps test
# output pipes from being held open after the last test.
#
# The outermost script that starts the server owns it and stops it when it
# ends (kestrel_wine_stop, from its EXIT trap); scripts it runs find the
# server running and leave it to their caller. Stopping it ends every Wine
# process of the prefix.
kestrel_wine_start() {
  local build_dir=$1
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  if [ "${KESTREL_WINE_OWNER:-}" != "$WINEPREFIX" ]; then
    export KESTREL_WINE_OWNER=$WINEPREFIX
    kestrel_wine_owned=1
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Runs `$1` when the calling script ends, however it ends: an interrupt or
# a TERM becomes an exit, so the EXIT trap runs for them too.
kestrel_on_exit() {
  trap "$1" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

kestrel_wine_stop() {
  if [ "${kestrel_wine_owned:-0}" = 1 ] && [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # Until the server and the processes it served are gone.
    wineserver -w </dev/null >/dev/null 2>&1 || true
    kestrel_wine_owned=0
    unset KESTREL_WINE_OWNER
  fi
}

# The ids and command lines of the processes still running in the Wine
# prefix `$1`, one a line; nothing when none is left. Looked up with the
# variable unset, so the lookup does not find itself.
kestrel_wine_leftovers() {
  env -u WINEPREFIX -u KESTREL_WINE_OWNER bash -c '
    for environ in /proc/[0-9]*/environ; do
      if grep -qzxF "WINEPREFIX=$1" "$environ" 2>/dev/null; then
        pid=${environ#/proc/}
        pid=${pid%/environ}
        echo "$pid $(tr "\0" " " <"/proc/$pid/cmdline" 2>/dev/null)"
      fi
    done' _ "$1"
}
