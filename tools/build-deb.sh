#!/usr/bin/env bash
# Builds the Debian package from this tree's files (what git tracks, plus new files it does not
# ignore) in a folder of its own, so that neither the tree nor its parent gets build files.
# Usage: tools/build-deb.sh [OUTPUT_FOLDER]  (default build-deb); the .deb lands there.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
source_name=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
tree="$out/$source_name-$version"

if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  missing=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p')
  echo "installing the build dependencies: $missing"
  apt-get install -y --no-install-recommends $(echo "$missing" | sed 's/([^)]*)//g')
fi

rm -rf "$out"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$tree"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=${JOBS:-4} ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
ls "$out"/*.deb
