#!/usr/bin/env bash
# A voice for the intelligibility check: writes the built-in voice's WAV for a text.
# builtin-voice.sh TEXT OUT.wav
# KORALI_BUILD: the build folder (default build); KORALI_VOICE_SPEED: the speed, 1 to 5
# (default 3); KORALI_VOICE_SETTINGS: extra settings lines (such as
# "[SINTETIZADOR]\nCORTEFON3=400"), appended to a private settings file.
set -eu
build="${KORALI_BUILD:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Korali"
printf '[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\nVELOCIDADE=%s\r\n' \
  "${KORALI_VOICE_SPEED:-3}" > "$work/Korali/Korali.ini"
printf "${KORALI_VOICE_SETTINGS:-}\n" >> "$work/Korali/Korali.ini"
XDG_CONFIG_HOME="$work" KORALI_DRIVE_C="${KORALI_DATA_ROOT:-$build/share/korali}" KORALI_CONSOLE=headless \
  KORALI_AUDIO="wav:$2" "$build/bin/korali-say" "$1" > /dev/null < /dev/null
