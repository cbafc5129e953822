#!/usr/bin/env bash
# Removes what `make install` wrote, file by file as its manifest lists it, then the folders
# of our own (korali, korali-wifi and everything below them) that are left empty. Folders
# shared with other programs (bin, man1, applications) stay. The manifest lists the paths
# below the prefix; DESTDIR, as given to the install, goes in front of each.
# Usage: [DESTDIR=FOLDER] tools/uninstall.sh MANIFEST
set -eu
manifest=${1:?usage: tools/uninstall.sh MANIFEST}
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing; nothing was installed from this build" >&2
  exit 1
fi

ours() { [[ "/$1/" == */korali/* || "/$1/" == */korali-wifi/* ]]; }

removed=0
# The manifest has no line end after its last path.
while IFS= read -r listed || [ -n "$listed" ]; do
  [ -n "$listed" ] || continue
  file="${DESTDIR:-}$listed"
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    removed=$((removed + 1))
  fi
  folder=$(dirname -- "$file")
  while ours "$folder" && rmdir -- "$folder" 2>/dev/null; do
    folder=$(dirname -- "$folder")
  done
done < "$manifest"
echo "uninstall: removed $removed files listed in $manifest"
