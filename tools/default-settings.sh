#!/usr/bin/env bash
# Makes the per-user Korali.ini hold what a fresh machine needs to speak and to reach the
# braille server: missing (or empty) keys are added, every other key and section is kept.
# The programs come from KORALI_BIN (default: build/bin beside this script).
set -eu
bin="${KORALI_BIN:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}"
base="${XDG_CONFIG_HOME:-${HOME:?}/.config}"
folder="$base/Korali"
file="$folder/Korali.ini"
mkdir -p "$folder"
# Drive C: is the installed data root, so these Windows-style paths work on both systems.
# Port 80, the braille link's default, needs root on Linux: both ends read this one
# (KORALI_BRAILLE_PORT chooses another where 10080 is taken).
"$bin/korali-settings" --file "$file" \
  --add TRADUTOR dirLetras 'c:\lumira\som\letras' \
  --add TRADUTOR DIRDIFONES 'c:\lumira\som\difones' \
  --add BRAILLE PORTA "${KORALI_BRAILLE_PORT:-10080}"
echo "settings: $file"
