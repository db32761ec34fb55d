#!/usr/bin/env bash
# Sets up and builds everything, then starts the modelling program vandrel.
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel

program="$build/modeller/app/vandrel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $program; no display is available (DISPLAY is not set), so vandrel is not started."
  echo "Start it from a desktop session, or under a virtual X server: xvfb-run -a -s -noreset $program"
  exit 0
fi
exec "$program"
