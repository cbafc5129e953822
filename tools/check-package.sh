#!/usr/bin/env bash
# The package's whole life on this machine, as root: build it from a fresh clone of this
# tree's commit, check it with lintian, install it with dpkg -i, run the installed programs
# from /usr/bin, remove and purge it, and compare the system's files before and after.
# Slow (a full build), so it is a script and not a CI test.
# Usage: tools/check-package.sh [WORK_FOLDER]   (default: a new temporary folder)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d /tmp/korali-package-XXXXXX)}
mkdir -p "$work"
package=korali-wifi
step() { printf '\n== %s\n' "$*"; }

[ "$(id -u)" = 0 ] || { echo "check-package: run as root (dpkg -i and apt-get purge)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
  echo "check-package: $package is already installed; purge it first" >&2
  exit 1
fi

# What the package may touch; dpkg's and apt's own state files change by design, except
# dpkg's files about this package, which only a purge removes.
system_files() {
  find /usr /etc /opt /var/lib -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/systemd \) -prune \
    -o -print 2>/dev/null | sort
}
dpkg_files() { find /var/lib/dpkg/info -name "$package.*" 2>/dev/null | sort; }

step "fresh clone of $(git -C "$repo" rev-parse --short HEAD)"
git clone --quiet --no-hardlinks "$repo" "$work/clone"
git -C "$work/clone" checkout --quiet "$(git -C "$repo" rev-parse HEAD)"

step "package build"
start=$(date +%s)
(cd "$work/clone" && tools/build-deb.sh "$work/deb" > "$work/build.log" 2>&1) ||
  { tail -40 "$work/build.log"; exit 1; }
grep -E '^smoke test:' "$work/build.log" || true
deb=$(ls "$work"/deb/${package}_*.deb)
echo "built $(basename "$deb") in $(( $(date +%s) - start )) s, $(stat -c %s "$deb") bytes"

step "lintian"
"$repo/tools/install-packages.sh" lintian
lintian --fail-on error --display-info "$deb" || { echo "lintian reports errors" >&2; exit 1; }
echo "lintian: no errors"

step "dependencies"
dpkg-deb -f "$deb" Depends Recommends

system_files > "$work/before.txt"

step "dpkg -i"
dpkg -i "$deb"

step "installed programs from /usr/bin"
/usr/bin/korali-wifi --version
home=$(mktemp -d)
printf '[interface]\nguid = {0E3AC8A2-54D9-4E8B-9C51-9A3B7F2E1C40}\ndescription = Adaptador de teste\n\n[network]\nssid = Casa\nquality = 81\nsecure = yes\nauth = 7\ncipher = 4\n' > "$home/redes.txt"
printf '\n%.0s' {1..20} > "$home/enter"
status=0
env -i PATH=/usr/bin:/bin HOME="$home" KORALI_CONSOLE=headless KORALI_AUDIO="wav:$home/heard.wav" \
  KORALI_WLAN="file:$home/redes.txt" /usr/bin/korali-wifi < "$home/enter" > "$home/screen" || status=$?
echo "korali-wifi exit code $status; recorded $(stat -c %s "$home/heard.wav" 2>/dev/null || echo 0) bytes of sound"
if [ $status != 0 ] || ! grep -qx "Fim da varredura de redes" "$home/screen"; then
  cat "$home/screen"
  echo "check-package: the installed detector did not report the fixture to its end" >&2
  exit 1
fi
env -i PATH=/usr/bin:/bin HOME="$home" KORALI_CONSOLE=headless /usr/bin/korali-tts --wav "$home/tts.wav" Rede segura
echo "korali-tts: $(od -An -tu4 -j24 -N4 "$home/tts.wav" | tr -d ' ') Hz, $(stat -c %s "$home/tts.wav") bytes"
rm -rf "$home"
for page in /usr/share/man/man1/korali-wifi.1.gz /usr/share/man/pt_BR/man1/korali-wifi.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  echo "man -l $page: ${warnings:-no warnings}"
done
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate /usr/share/applications/korali-wifi.desktop && echo "desktop entry: valid"
fi
dpkg -L "$package" | grep -c '' | sed 's/^/files of the package: /'

step "apt-get remove"
state() { dpkg-query -W -f='${db:Status-Abbrev}\n' "$package" 2>/dev/null || echo "not known to dpkg"; }
apt-get remove -y "$package" > /dev/null
echo "$package: $(state)"
system_files > "$work/after-remove.txt"
echo "dpkg keeps until the purge:" $(dpkg_files)

# The purge of an installed package as well, the way apt-get purge is used most.
step "dpkg -i again, then apt-get purge"
dpkg -i "$deb" > /dev/null
echo "$package: $(state)"
apt-get purge -y "$package" > /dev/null
echo "$package: $(state)"
system_files > "$work/after-purge.txt"

step "system files before and after ($(wc -l < "$work/before.txt") listed)"
status=0
for after in after-remove after-purge; do
  if diff "$work/before.txt" "$work/$after.txt"; then
    echo "$after: no difference, nothing left behind"
  else
    echo "$after: the lines above differ (< before, > after)" >&2
    status=1
  fi
done
if [ -n "$(dpkg_files)" ]; then
  echo "after the purge dpkg still keeps:" $(dpkg_files) >&2
  status=1
fi
exit $status
