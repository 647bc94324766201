#!/usr/bin/env bash
# Runs the Windows test programs under 64-bit Wine, in a prefix of their own.
#   wine_run.sh PREFIX start     create the prefix when missing, start its server
#   wine_run.sh PREFIX run EXE   run one program (its exit status is the test's)
#   wine_run.sh PREFIX stop      shut the prefix's server down
# The 64-bit loader is named directly: the plain "wine" command may pick a
# 32-bit loader, which this machine cannot run.
set -euo pipefail
export WINEPREFIX="$1"
export WINEDEBUG=-all
export DISPLAY=
# No Mono or Gecko installer dialogs when the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=${QM_WINE64:-/usr/lib/wine/wine64}
wineserver=${QM_WINESERVER:-/usr/lib/wine/wineserver64}
case "$2" in
  start)
    # The server outlives this script: it must not hold the test's output
    # open, or the test never ends. Its messages go to a log instead.
    mkdir -p "$WINEPREFIX"
    log="$WINEPREFIX/start.log"
    # A server left over from an interrupted run would refuse a second one.
    "$wineserver" -k >/dev/null 2>&1 || true
    # Keep one server for all the tests of this run, not one per program.
    if ! "$wineserver" -p >"$log" 2>&1 </dev/null; then
      cat "$log"; exit 1
    fi
    # Start Wine's own services here too (creating the prefix when missing):
    # started by a test program they would hold its output open.
    boot=--init
    [ -f "$WINEPREFIX/system.reg" ] && boot=
    if ! "$wine" wineboot $boot >>"$log" 2>&1 </dev/null; then
      cat "$log"; exit 1
    fi
    ;;
  run)
    "$wine" "$3"
    ;;
  stop)
    "$wineserver" -k >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 PREFIX start|run EXE|stop" >&2
    exit 2
    ;;
esac
