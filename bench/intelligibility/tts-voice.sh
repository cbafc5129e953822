#!/bin/sh
# The Portuguese TTS of a build (KORALI_BUILD, default build) as a check.py voice:
#   tts-voice.sh TEXT OUT.wav
# Its own settings folder, so the user's settings do not change what is measured.
#
# KORALI_TTS_TAKE=1..4 renders the text slightly perturbed, by changes no listener hears:
# every duration x1.01 (1) or x0.99 (2), a leading silence of 60 ms (3) or 68 ms (4) instead
# of 64. The recogniser's figure for one render moves by a few points under such changes, so
# a change of the voice is judged by the mean over takes 0-4 (0 or unset: the render as the
# speech server makes it).
set -e
build=${KORALI_BUILD:-$(dirname "$0")/../../build}
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export KORALI_DRIVE_C="$build/share/korali" XDG_CONFIG_HOME="$settings"
take=${KORALI_TTS_TAKE:-0}
[ "$take" = 0 ] && exec "$build/bin/korali-tts" --wav "$2" "$1"
factor=0.8
lead=64
case $take in
  1) factor=0.808 ;;
  2) factor=0.792 ;;
  3) lead=60 ;;
  4) lead=68 ;;
  *) echo "tts-voice.sh: KORALI_TTS_TAKE is 0 to 4, not $take" >&2; exit 2 ;;
esac
# The first pause line of a text is its leading silence.
printf '%s\n' "$1" | "$build/bin/korali-pho" --factors $factor 1.0 |
  awk -v lead="$lead" '!done && $1 == "_" { $2 = lead; done = 1 } { print }' |
  "$build/bin/korali-tts" --pho --wav "$2"
