#!/usr/bin/env bash
# CPU time of korali-say reading one long line with the built-in voice (null sound device,
# headless console), for lines of 1 and 2 MB: the times should grow with the length, a
# ratio near 2. The line alternates short words and silent symbols, so that the reader
# takes a token every few bytes.
#   bench/speech/long-lines.sh [BUILD]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Korali"
printf '[TRADUTOR]\r\ndirLetras=c:\\lumira\\som\\letras\r\nDIRDIFONES=c:\\lumira\\som\\difones\r\n' > "$work/Korali/Korali.ini"
export XDG_CONFIG_HOME="$work" HOME="$work" KORALI_WINDOWS_DIR="$work" KORALI_DRIVE_C="$build/share/korali"
export KORALI_CONSOLE=headless KORALI_AUDIO=null
previous=""
for megabytes in 1 2; do
  python3 -c "import sys; n = $megabytes << 20; sys.stdout.write(('rede\t' * (n // 5 + 1))[:n] + '\n')" > "$work/line.txt"
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/time" -f '%U %S' "$build/bin/korali-say" < "$work/line.txt" > /dev/null 2>&1
  cpu=$(tail -1 "$work/time")
  end=$(date +%s.%N)
  seconds=$(awk -v c="$cpu" 'BEGIN { split(c, t, " "); print t[1] + t[2] }')
  printf '%d MB line: %.2f s CPU, %.2f s wall' "$megabytes" "$seconds" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
  [ -n "$previous" ] && printf ', ratio %.2f' "$(awk -v a="$previous" -v b="$seconds" 'BEGIN { print b / a }')"
  printf '\n'
  previous=$seconds
done
