#!/usr/bin/env bash
# Installs braille/server/tactimo.service as a systemd user service that runs this build's
# tactimo, then enables and starts it when a user manager runs. Run it as the braille user.
# KORALI_BIN overrides where tactimo is; UNIT_DIR writes the unit there and starts nothing.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${KORALI_BIN:-$here/build/bin}"
unit_dir="${UNIT_DIR:-${XDG_CONFIG_HOME:-${HOME:?}/.config}/systemd/user}"
if [ ! -x "$bin/tactimo" ]; then
  echo "install-tactimo-service: $bin/tactimo não existe: rode make run ou make build antes" >&2
  exit 1
fi
mkdir -p "$unit_dir"
sed "s#=/usr/bin/#=$bin/#" "$here/braille/server/tactimo.service" \
  > "$unit_dir/tactimo.service"
echo "unit: $unit_dir/tactimo.service"
if [ -n "${UNIT_DIR:-}" ]; then
  exit 0
elif systemctl --user daemon-reload 2>/dev/null; then
  systemctl --user enable --now tactimo.service
else
  echo "sem gerenciador systemd do usuário nesta sessão: na próxima sessão, systemctl --user enable --now tactimo"
fi
