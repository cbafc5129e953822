#!/usr/bin/env bash
# Start-up side by side with espeak-ng pt-br, in one run: one word into a WAV as a whole
# process (medians of paired runs, ours and espeak-ng's in turn), the start to the first sound
# (from the process's start to its first write into the WAV, where the capture device is
# handed its first buffer; and, where perf may probe, to the first buffer SDL's device takes),
# the peak resident memory and the shared libraries loaded (also those loaded at run time).
# The build folder's voices, private settings.
#
#   bench/startup/compare.sh [BUILD]
#
# Besides the table, each figure is one line for a summary to collect:
#   figure<TAB>name<TAB>ours<TAB>espeak-ng<TAB>ratio<TAB>unit
# ("-" where espeak-ng has no such figure).
set -eu
build="$(cd "${1:-build}" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
word="Rede"
runs="${KORALI_BENCH_RUNS:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Korali"
printf '[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n' > "$work/Korali/Korali.ini"
export XDG_CONFIG_HOME="$work" XDG_STATE_HOME="$work/state" KORALI_DRIVE_C="$build/share/korali" KORALI_CONSOLE=headless
espeak="$(command -v espeak-ng)"
printf '\n%.0s' {1..50} > "$work/enter"

# The programs measured, each run as "name [RUNNER...]": a runner (strace, time) goes before
# the program itself, so that no other program starts in between.
say() { KORALI_AUDIO="wav:$work/say.wav" "$@" "$build/bin/korali-say" "$word"; }
tts() { KORALI_AUDIO=null "$@" "$build/bin/korali-tts" --wav "$work/tts.wav" "$word"; }
wifi() {
  KORALI_AUDIO="wav:$work/wifi.wav" KORALI_WLAN="file:$source_dir/examples/wifi-fixture.txt" "$@" "$build/bin/korali-wifi"
}
espeak_wav() { "$@" "$espeak" -v pt-br -w "$work/espeak.wav" "$word"; }

# Runs the command once; prints its wall time in microseconds.
wall_us() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1 < /dev/null
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'; }

# The medians (ms) of $runs paired runs of two programs.
paired_ms() {
  local a=() b=()
  for _ in $(seq "$runs"); do
    a+=("$(wall_us "$1")")
    b+=("$(wall_us "$2")")
  done
  echo "$(printf '%s\n' "${a[@]}" | median) $(printf '%s\n' "${b[@]}" | median)"
}

# Milliseconds from the process's start to its first write into a file whose name ends in
# the suffix: the median of $runs runs. Only the two kinds of calls are stopped for
# (seccomp), so the other calls run at full speed.
first_write_ms() {  # program suffix
  local suffix=$2
  local times=()
  for _ in $(seq "$runs"); do
    "$1" strace -f -qq --seccomp-bpf -ttt -y -e trace=execve,write,pwrite64,writev -o "$work/trace" \
      > /dev/null 2>&1 < /dev/null || true
    times+=("$(awk -v suffix="$suffix" '
      !start && /execve\(/ { start = $2 }
      start && $3 ~ ("^(write|pwrite64|writev)\\([0-9]+<[^>]*" suffix ">") { printf "%d\n", ($2 - start) * 1e6; exit }
    ' "$work/trace")")
  done
  printf '%s\n' "${times[@]}" | median
}

# Milliseconds from the process's start to the first buffer handed to the sound device: SDL
# (its dummy driver, which needs no sound card) takes each buffer under SDL_LockAudioDevice,
# seen by a probe of perf; the median of $runs runs. Empty where perf cannot probe (not root).
first_buffer_ms() {
  local sdl event=probe_libSDL2:SDL_LockAudioDevice times=()
  sdl=$(ldconfig -p | awk '/libSDL2-2\.0\.so\.0 / { print $NF; exit }')
  [ -n "$sdl" ] && command -v perf > /dev/null || return 0
  perf probe -q -l "$event" 2>/dev/null | grep -q . || perf probe -q -x "$sdl" SDL_LockAudioDevice 2>/dev/null || return 0
  for _ in $(seq "$runs"); do
    # Started through env: the counting begins at perf's own exec, so the one seen is env's.
    # Not inherited (-i): the buffer is handed over on the main thread, and an event copied
    # into every thread the program starts makes each start about 0.5 ms slower.
    perf record -q -i -e "$event" -e syscalls:sys_enter_execve -o "$work/perf.data" \
      env KORALI_AUDIO=sdl SDL_AUDIODRIVER=dummy "$build/bin/korali-say" "$word" > /dev/null 2>&1 < /dev/null || true
    times+=("$(perf script -i "$work/perf.data" 2>/dev/null |
      awk '/sys_enter_execve/ && /korali-say/ { start = $4 } start && /SDL_LockAudioDevice/ { printf "%d\n", ($4 - start) * 1e6; exit }')")
  done
  perf probe -q -d "$event" 2>/dev/null || true
  printf '%s\n' "${times[@]}" | grep . | median
}

peak_kb() { "$1" /usr/bin/time -f %M 2>&1 > /dev/null < "$work/enter" | tail -1; }

# Every shared library the process initialises, those it loads at run time included.
libraries() { LD_DEBUG=libs "$1" 2>&1 > /dev/null < "$work/enter" | grep -c 'calling init:' || true; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

lines=()
row() {  # name unit ours espeak
  local r="-"
  [ "$4" != "-" ] && r="$(ratio "$3" "$4")"
  printf '%-52s %10s %10s %7s  %s\n' "$1" "$3" "$4" "$r" "$2"
  lines+=("$(printf 'figure\t%s\t%s\t%s\t%s\t%s' "$1" "$3" "$4" "$r" "$2")")
}

printf '%-52s %10s %10s %7s\n' "start-up, one word (\"$word\")" "ours" "espeak-ng" "ratio"
read -r say_ms espeak_ms < <(paired_ms say espeak_wav)
row "one word into a WAV, whole process: korali-say" ms "$say_ms" "$espeak_ms"
read -r tts_ms espeak_ms < <(paired_ms tts espeak_wav)
row "one word into a WAV, whole process: korali-tts" ms "$tts_ms" "$espeak_ms"
espeak_first=$(first_write_ms espeak_wav "espeak.wav")
row "start to first WAV write: korali-say" ms "$(first_write_ms say "say.wav")" "$espeak_first"
row "start to first WAV write: korali-tts" ms "$(first_write_ms tts "tts.wav")" "$espeak_first"
buffer_ms=$(first_buffer_ms)
[ -z "$buffer_ms" ] || row "start to first buffer at the sound device (SDL): korali-say" ms "$buffer_ms" "-"
espeak_kb=$(peak_kb espeak_wav)
for program in say tts wifi; do
  row "peak resident memory: korali-$program" KB "$(peak_kb $program)" "$espeak_kb"
done
espeak_libs=$(libraries espeak_wav)
for program in say tts wifi; do
  row "shared libraries loaded: korali-$program" "" "$(libraries $program)" "$espeak_libs"
done
printf '%s\n' "${lines[@]}"
