#!/bin/sh
# The Portuguese TTS of a build (KORALI_BUILD, default build) as a check.py voice:
#   tts-voice.sh TEXT OUT.wav
# Its own settings folder, so the user's settings do not change what is measured.
set -e
build=${KORALI_BUILD:-$(dirname "$0")/../../build}
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
KORALI_DRIVE_C="$build/share/korali" XDG_CONFIG_HOME="$settings" "$build/bin/korali-tts" --wav "$2" "$1"
