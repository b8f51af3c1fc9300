#!/usr/bin/env bash
# Runs Windows programs of the cross build under Wine, in a Wine prefix of the
# build's own (so nothing touches ~/.wine and builds do not share a server).
#   scripts/wine.sh PREFIX start            create the prefix, start its server
#   scripts/wine.sh PREFIX run PROGRAM ...   run PROGRAM (starting the server first)
#   scripts/wine.sh PREFIX stop             stop this prefix's server
# The server and Wine's background services are started with their output
# on /dev/null: started from a test instead, they would inherit its pipes and
# keep the test runner waiting for them after the test has ended.
set -euo pipefail
prefix=$1
action=$2
shift 2

mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEDEBUG=-all
# No Mono or Gecko installer prompts: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

start() {
  # One caller at a time, so parallel tests wait until the prefix is ready.
  exec 9>"$WINEPREFIX/.start.lock"
  flock 9
  # Exit status 2: this prefix's server runs already. The lock is not handed
  # on to the server or to the services that the boot leaves running.
  if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
  fi
  exec 9>&-
}

case "$action" in
  start) start ;;
  run)
    start
    exec wine "$@"
    ;;
  stop) wineserver -k 2>/dev/null || true ;;
  *)
    echo "usage: $0 PREFIX start|run PROGRAM ARGS...|stop" >&2
    exit 2
    ;;
esac
