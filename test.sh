#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: ./test.sh [extra cmake options]
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel

jobs=$(nproc)
# Sanitizer builds: leaks inside system libraries are not ours to report.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Mesa's software renderer starts worker threads (rasteriser, shader
# cache) that are still stopping when a test exits; LeakSanitizer's tracer
# sometimes crashes walking them. The tests draw tiny pictures: render in
# the calling thread and keep no shader cache (nor write one into $HOME).
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
# OpenGL tests need an X display with a GL context: give the whole run a
# private Xvfb server, never the display of whoever runs the script.
# CTEST_ARGS adds options of ctest's own (CI's sanitizer run gives a test
# that failed one more try: LeakSanitizer's tracer now and then crashes at a
# test's exit while the GL driver's threads stop, whatever the test did).
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 ${CTEST_ARGS:-}
