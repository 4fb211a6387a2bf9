#!/usr/bin/env bash
# Installs what is missing, builds, and opens velmora on a bundled example.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" release
cd "$top/examples"
if [ -n "${DISPLAY:-}" ]; then
  exec "$top/build/velmora" "$@" zn_imidazole.inp
fi
# No display: write the FEFF input text that the window would show.
"$top/build/velmora" -save=/tmp/velmora_example.inp "$@" zn_imidazole.inp
echo "no X display: FEFF input text written to /tmp/velmora_example.inp"
