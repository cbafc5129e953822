#!/usr/bin/env bash
# Installs the Debian packages named on the command line or listed in the files given with
# --list (one a line, "#" comments), those that are missing only. Says what it installs and
# waits for another program's package-manager lock instead of failing on it.
# Usage: tools/install-packages.sh [--list FILE]... [PACKAGE]...
set -uo pipefail
wait_seconds=${KORALI_APT_LOCK_WAIT:-600}

wanted=()
while [ $# -gt 0 ]; do
  case $1 in
    --list) wanted+=($(grep -v '^[[:space:]]*#' "$2")) || exit 1; shift 2 ;;
    *) wanted+=("$1"); shift ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing ${#missing[@]} Debian packages: ${missing[*]}"
if [ "$(id -u)" != 0 ]; then
  echo "install-packages: installing needs root; as root run: apt-get install ${missing[*]}" >&2
  exit 1
fi

# apt-get install waits for the dpkg lock by itself; the package lists' lock it does not wait
# for, so the update is tried again until the lock is free.
update_lists() {
  local deadline=$((SECONDS + wait_seconds)) said=""
  while true; do
    output=$(apt-get -q update 2>&1) && return 0
    if ! grep -q 'Could not get lock' <<< "$output" || [ $SECONDS -ge $deadline ]; then
      printf '%s\n' "$output" >&2
      echo "install-packages: apt-get update failed" >&2
      return 1
    fi
    [ -n "$said" ] || echo "waiting for another program to free the package lists (up to $wait_seconds s)"
    said=yes
    sleep 2
  done
}

# A package of another architecture (wine32:i386) needs that architecture's package lists.
for package in "${missing[@]}"; do
  arch=${package#*:}
  [ "$arch" = "$package" ] && continue
  dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch" ||
    { echo "install-packages: dpkg --add-architecture $arch failed" >&2; exit 1; }
done

update_lists || exit 1
DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout="$wait_seconds" install -y \
  --no-install-recommends "${missing[@]}" ||
  { echo "install-packages: apt-get install failed for: ${missing[*]}" >&2; exit 1; }
