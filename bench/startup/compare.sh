#!/usr/bin/env bash
# Side by side with espeak-ng: a process that says one line, from its start to its end with
# the sound going nowhere (an upper bound of its start to first sound; korali-say with the
# null device, espeak-ng writing its samples to /dev/null), the shared libraries it loads,
# and its peak resident memory. The built-in voice of the build folder, private settings.
# bench/startup/compare.sh [BUILD]
set -eu
build="$(cd "${1:-build}" && pwd)"
line="Rede segura"
runs=20
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Korali"
printf '[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n' > "$work/Korali/Korali.ini"
export XDG_CONFIG_HOME="$work" KORALI_DRIVE_C="$build/share/korali" KORALI_CONSOLE=headless KORALI_AUDIO=null

# The median of $runs runs of a command, in milliseconds.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null < /dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( runs / 2 + 1 ))p" | awk '{printf "%.1f", $1 / 1000}'
}

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null < /dev/null | tail -1; }
libraries() { ldd "$1" | wc -l; }

say="$build/bin/korali-say"
espeak="$(command -v espeak-ng)"
printf '%-34s %14s %14s\n' "one line as a process" "built-in" "espeak-ng"
printf '%-34s %11s ms %11s ms\n' "start to end (median of $runs)" "$(median_ms "$say" "$line")" \
  "$(median_ms "$espeak" -v pt-br --stdout "$line")"
printf '%-34s %11s KB %11s KB\n' "peak resident memory" "$(peak_kb "$say" "$line")" \
  "$(peak_kb "$espeak" -v pt-br --stdout "$line")"
printf '%-34s %14s %14s\n' "shared libraries loaded" "$(libraries "$say")" "$(libraries "$espeak")"
for tool in korali-phonemes korali-pho; do
  if [ -x "$build/bin/$tool" ]; then
    printf '%-34s %14s\n' "shared libraries of $tool" "$(libraries "$build/bin/$tool")"
  fi
done
