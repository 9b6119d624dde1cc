# Sourced by the scripts: one line per step on the terminal, the step's
# output in a log file.
#
#   kestrel_steps_init <log dir>
#   kestrel_step [--full] <label> <log name> <command...>
#
# A step prints "<label>: ok (12 s)" when its command succeeds. While it
# runs on a terminal, a build's progress ("[123/456]") shows in one line
# that updates in place. When the command fails the step prints the end of
# its log (with --full, the whole log: test output) and where the log is,
# and returns the command's status.

kestrel_steps_init() {
  kestrel_log_dir=$1
  mkdir -p "$kestrel_log_dir"
}

kestrel_step() {
  local full=0
  if [ "$1" = "--full" ]; then
    full=1
    shift
  fi
  local label=$1 log="$kestrel_log_dir/$2.log"
  shift 2
  local tty=0
  [ -t 1 ] && tty=1
  local start=$SECONDS status
  [ $tty = 1 ] && printf '%s ...' "$label"
  # The command's status, not the filter's, whatever the caller's errexit
  # and pipefail are.
  local errexit=0
  [[ $- == *e* ]] && errexit=1
  set +e
  "$@" 2>&1 </dev/null | tee "$log" |
    awk -v label="$label" -v tty=$tty '
      tty && /^\[[0-9]+\/[0-9]+\]/ {
        printf "\r\033[K%s %s", label, $1
        fflush()
      }'
  status=${PIPESTATUS[0]}
  [ $errexit = 1 ] && set -e
  [ $tty = 1 ] && printf '\r\033[K'
  local took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    echo "$label: ok (${took} s)"
    return 0
  fi
  echo "$label: FAILED (${took} s, status $status)"
  if [ $full = 1 ]; then
    cat "$log"
  else
    echo "-- the last lines of its log:"
    tail -n 40 "$log"
  fi
  echo "-- full log: $log"
  return "$status"
}
