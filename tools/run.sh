#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kestrum on the bundled
# demonstration measurement, or on the measurement file given:
#   bash tools/run.sh [build/demo/monitor.hxqo]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" build
# A copy of an instrument's SD card for the download dialog (the "events"
# card of the store maker: loggers with events, a monitor and a power-wave store, screens).
rm -rf "$root/build/demo/card"
"$root/build/tools/tavik_simulator" --make-store "$root/build/demo/card" --profile events >/dev/null
file=${1:-$root/build/demo/demo.hxqo}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run it under a virtual display instead:"
  echo "  xvfb-run -a -s '-screen 0 1600x900x24' $root/build/bin/kestrum $file"
  exit 1
fi
exec "$root/build/bin/kestrum" "$file"
