#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kestrum on the bundled
# demonstration measurement.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run it under a virtual display instead:"
  echo "  xvfb-run -a -s '-screen 0 1600x900x24' $root/build/bin/kestrum $root/build/demo/demo.hxqo"
  exit 1
fi
exec "$root/build/bin/kestrum" "$root/build/demo/demo.hxqo"
