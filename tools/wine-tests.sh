#!/bin/sh
# Runs the Windows build's tests under Wine: tools/wine-tests.sh WIN_BUILD JOBS LINUX_BUILD
# First the Windows build's own tests (CTest, JOBS at a time), then windows_build_test of the
# Linux build: the Windows programs against the Linux ones, the zip unpacked and the installer
# run. One Wine prefix of the build's own (WIN_BUILD/wine, made once), one wineserver and its
# services kept running for the whole run, so that no test program pays Wine's start-up; a
# virtual X display for the GDI window. Prints how long the run took.
set -eu
if [ "${1:-}" = --on-display ]; then
  shift
  build=$1
  jobs=$2
  linux=$3
  wineserver --persistent || true  # or one already runs for this prefix
  # Wine's own services, started now with nothing of ours open: started by a test program, they
  # would inherit its output and keep CTest waiting for the end of it.
  wine cmd.exe /c exit < /dev/null > /dev/null 2>&1
  # Wine's sound devices, listed once now: in a new prefix, test programs that list them at
  # once may find none (1 or 2 in 16).
  wine "$build/bin/korali-say.exe" a < /dev/null > /dev/null 2>&1 || true
  # The tests' temporary folders off drive C:, which they stand in folders of their own.
  mkdir -p "$build/temp"
  temp=$(winepath -w "$build/temp" 2> /dev/null)
  for name in TEMP TMP; do
    wine reg add 'HKCU\Environment' /v $name /d "$temp" /f < /dev/null > /dev/null 2>&1
  done
  status=0
  # The cases tests/failing-under-wine.txt names (one a line, "#" comments) are left out.
  failing=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/[][().*+?^$|\\]/\\&/g' tests/failing-under-wine.txt |
    paste -sd '|' -)
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 60 ${failing:+-E "^($failing)\$"} || status=$?
  KORALI_BIN_DIR="$linux/bin" KORALI_WINDOWS_BIN_DIR="$build/bin" KORALI_SOURCE_DIR="$(pwd)" \
    KORALI_WINDOWS_ZIP="$build/korali-wifi-1.0-win32.zip" KORALI_WINDOWS_INSTALLER="$build/korali-wifi-1.0-setup.exe" \
    "$linux/bin/windows_build_test" || status=$?
  wineserver --kill || true
  exit $status
fi
build=$(cd "$1" && pwd)
jobs=$2
linux=$(cd "$3" && pwd)
# No menu entries on this machine's desktop for the shortcuts the installer's test makes.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# waveOut's driver on ALSA's null device: the machine may have no sound card, and then Wine
# lists no waveOut device at all. The null device takes every buffer and reports it played.
printf '%s\n' '</usr/share/alsa/alsa.conf>' 'pcm.!default { type null }' > "$build/alsa-null.conf"
export ALSA_CONFIG_PATH="$build/alsa-null.conf"
start=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows-test: making the Wine prefix $WINEPREFIX"
  wineboot --init < /dev/null > /dev/null 2>&1
  wineserver --wait
fi
status=0
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" "$0" --on-display "$build" "$jobs" "$linux" || status=$?
echo "windows-test: $(($(date +%s) - start)) s under Wine"
exit $status
