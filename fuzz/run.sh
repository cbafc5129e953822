#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a set time, in parallel, each on its own
# corpus (seeded from fuzz/seeds/TARGET, fuzz/seeds.txt and the corpus of earlier runs).
# Prints the executions per target and fails when any target found a crash or a broken
# property; the input that did it is kept in BUILD/fuzz-findings.
#   fuzz/run.sh BUILD SECONDS [JOBS] [DATA_ROOT]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
jobs="${3:-$(nproc)}"
data_root="${4:-$source_dir/build/share/korali}"
corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
logs="$build/fuzz-logs"
mkdir -p "$corpus" "$findings" "$logs"

seed() {  # seed TARGET SOURCE_FILE [PREFIX_BYTE]
  local out="$corpus/$1/seed-$(basename "$2")${3:+-$3}"
  if [ -n "${3:-}" ]; then
    { printf "\\$(printf '%03o' "$3")"; cat "$2"; } > "$out"
  else
    cp "$2" "$out"
  fi
}

targets=()
for binary in "$build"/bin/fuzz-*; do
  name="${binary##*/fuzz-}"
  targets+=("$name")
  mkdir -p "$corpus/$name"
  if [ -d "$source_dir/fuzz/seeds/$name" ]; then
    for f in "$source_dir/fuzz/seeds/$name"/*; do seed "$name" "$f"; done
  fi
done
while read -r target path; do
  case "$target" in ''|'#'*) continue ;; esac
  [ -d "$corpus/$target" ] || continue
  prefix=""
  if [[ "$path" =~ ^([0-9]+):(.*)$ ]]; then prefix="${BASH_REMATCH[1]}"; path="${BASH_REMATCH[2]}"; fi
  path="${path/#\$DATA/$data_root}"
  [[ "$path" = /* ]] || path="$source_dir/$path"
  if [ -d "$path" ]; then
    for f in "$path"/*; do [ -f "$f" ] && seed "$target" "$f" "$prefix"; done
  elif [ -f "$path" ]; then
    seed "$target" "$path" "$prefix"
  else
    echo "fuzz: seed $path of $target is missing (build the normal build first for \$DATA)" >&2
  fi
done < "$source_dir/fuzz/seeds.txt"

# The harnesses that speak with the generated voice find it there.
export KORALI_DATA_ROOT="$data_root"
# Many targets run at once: a smaller quarantine keeps each within a few hundred MB.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64}"
# Inputs are as long as the longest seed (at least 4096 bytes): libFuzzer would otherwise cut
# them at 1 MB, and the voice br4 would never load whole.
run_one() {
  local name="$1" longest
  longest=$(find "$corpus/$name" -type f -printf '%s\n' | sort -n | tail -1)
  rm -f "$findings/$name"-*
  "$build/bin/fuzz-$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -max_len=$(( ${longest:-0} > 4096 ? longest : 4096 )) \
    -artifact_prefix="$findings/$name-" "$corpus/$name" > "$logs/$name.log" 2>&1
}
export -f run_one
export build seconds findings logs corpus
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {} || true'

failed=0
printf '%-18s %12s  %s\n' target executions result
for name in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
  result=ok
  if compgen -G "$findings/$name-*" > /dev/null || [ -z "$runs" ]; then
    result="FAILED: see $logs/$name.log"
    failed=1
  fi
  printf '%-18s %12s  %s\n' "$name" "${runs:-?}" "$result"
done
exit "$failed"
