#!/usr/bin/env bash
# Builds the Debian package from this tree's files (what git tracks, plus new files it does not
# ignore) in a folder of its own, so that neither the tree nor its parent gets build files.
# Installs what the package build needs first. Every failing step says which one failed.
# Usage: tools/build-deb.sh [OUTPUT_FOLDER]  (default build-deb); the .deb lands there.
set -euo pipefail
cd "$(dirname "$0")/.."
step=""
begin() { step=$1; echo "build-deb: $step"; }
trap 'echo "build-deb: failed while $step (exit code $?); see the lines above" >&2' ERR

begin "installing the packaging tools (dpkg-dev, debhelper)"
tools/install-packages.sh dpkg-dev debhelper git

begin "reading the version from debian/changelog"
out=$(realpath -m "${1:-build-deb}")
source_name=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
tree="$out/$source_name-$version"

begin "installing the build dependencies of debian/control"
missing=$({ dpkg-checkbuilddeps 2>&1 || true; } | sed -n 's/.*Unmet build dependencies: //p' | sed 's/([^)]*)//g; s/ *| *[^ ]*//g')
[ -z "$missing" ] || tools/install-packages.sh $missing
dpkg-checkbuilddeps

begin "copying the tree's files into $tree"
git rev-parse --is-inside-work-tree > /dev/null
rm -rf "$out"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$tree"

begin "building the package (dpkg-buildpackage)"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
ls "$out"/*.deb
