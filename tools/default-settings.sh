#!/usr/bin/env bash
# Writes a per-user Korali.ini that points the built-in voice at the installed data, so a
# fresh machine speaks at once. An existing file is never touched.
set -eu
base="${XDG_CONFIG_HOME:-${HOME:?}/.config}"
folder="$base/Korali"
file="$folder/Korali.ini"
if [ -e "$file" ]; then
  exit 0
fi
mkdir -p "$folder"
# Drive C: is the installed data root, so these Windows-style paths work on both systems.
cat > "$file" <<'INI'
[TRADUTOR]
dirLetras=c:\lumira\som\letras
DIRDIFONES=c:\lumira\som\difones
; SAPI=S here and TIPOSAPI=3 under [SERVFALA] speak with the Portuguese TTS
INI
echo "wrote $file"
