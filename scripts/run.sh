#!/usr/bin/env bash
# Set-up, build, and start Kestrovane on a new in-memory document.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh kestrovane
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kestrovane inside a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a ./build/app/kestrovane "$@"
fi
exec ./build/app/kestrovane "$@"
