#!/bin/sh
# Runs the Windows build's tests under Wine: tools/wine-tests.sh BUILD JOBS
# One Wine prefix of the build's own (BUILD/wine, made once), one wineserver and its services
# kept running for the whole run, so that the JOBS test programs at a time do not each pay
# Wine's start-up; a virtual X display for the GDI window. Prints how long the run took.
set -eu
if [ "${1:-}" = --on-display ]; then
  shift
  build=$1
  jobs=$2
  wineserver --persistent || true  # or one already runs for this prefix
  # Wine's own services, started now with nothing of ours open: started by a test program, they
  # would inherit its output and keep CTest waiting for the end of it.
  wine cmd.exe /c exit < /dev/null > /dev/null 2>&1
  status=0
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 60 || status=$?
  wineserver --kill || true
  exit $status
fi
build=$1
jobs=$2
export WINEPREFIX="$(cd "$build" && pwd)/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows-test: making the Wine prefix $WINEPREFIX"
  wineboot --init < /dev/null > /dev/null 2>&1
  wineserver --wait
fi
status=0
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" "$0" --on-display "$build" "$jobs" || status=$?
echo "windows-test: $(($(date +%s) - start)) s under Wine"
exit $status
