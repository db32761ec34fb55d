#!/usr/bin/env bash
# Sets up and builds everything.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel
