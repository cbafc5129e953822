#!/usr/bin/env bash
# Mel-cepstral distance (after time warping) to espeak-ng's pt-br of the Portuguese TTS
# (br4 through libmbrola) and of the built-in voice, on sentences of words drawn with a fixed
# seed from /usr/share/dict/brazilian; every voice goes through one channel (11,025 Hz mono).
# voice-distance.sh [COUNT]   (default 200; KORALI_BUILD: the build folder, default build)
set -eu
build="${KORALI_BUILD:-build}"
count="${1:-200}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
export KORALI_DRIVE_C="${KORALI_DATA_ROOT:-$build/share/korali}" XDG_CONFIG_HOME="$work/config"

python3 - "$count" > "$work/sentences" <<'PY'
import random, sys
words = [w.strip() for w in open("/usr/share/dict/brazilian", encoding="utf-8")
         if w.strip().isalpha() and w.strip().islower() and 3 <= len(w.strip()) <= 10]
random.seed(11)
for _ in range(int(sys.argv[1])):
    print(" ".join(random.choice(words) for _ in range(6)))
PY

channel() { sox "$1" -r 11025 -b 16 -e signed -c 1 -t raw "$2"; }
n=0
while IFS= read -r text; do
  n=$((n + 1))
  espeak-ng -v pt-br -w "$work/e.wav" "$text" < /dev/null
  "$build/bin/korali-tts" --wav "$work/t.wav" "$text" > /dev/null < /dev/null
  KORALI_BUILD="$build" "$here/../intelligibility/builtin-voice.sh" "$text" "$work/b.wav" < /dev/null
  channel "$work/e.wav" "$work/e$n.raw"
  channel "$work/t.wav" "$work/t$n.raw"
  channel "$work/b.wav" "$work/b$n.raw"
  echo "$work/e$n.raw $work/t$n.raw" >> "$work/tts"
  echo "$work/e$n.raw $work/b$n.raw" >> "$work/builtin"
done < "$work/sentences"
echo "TTS (br4):     $("$build/bin/korali-voice-distance" < "$work/tts" | tail -1)"
echo "built-in voice: $("$build/bin/korali-voice-distance" < "$work/builtin" | tail -1)"
