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
# The sanitizer runtime of this compiler takes a dynamic TLS block that
# glibc allocated 16 bytes past a page boundary for an old glibc's block
# header, reads a range out of the words before it, and LeakSanitizer's
# tracer crashes on it at exit ("Tracer caught signal 11") - the same way on
# every run of the same process layout. Not tracking dynamic TLS avoids it.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Mesa's software renderer starts worker threads (rasteriser, shader
# cache) that are still stopping when a test exits; LeakSanitizer's tracer
# sometimes crashes walking them. The tests draw tiny pictures: render in
# the calling thread and keep no shader cache (nor write one into $HOME).
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
# OpenGL tests need an X display with a GL context: give the whole run a
# private Xvfb server, never the display of whoever runs the script.
# The server lives for the whole run (-noreset): without it, Xvfb resets
# whenever its last client disconnects, and a test whose program starts
# just then cannot connect. CTEST_ARGS adds options of ctest's own.
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 ${CTEST_ARGS:-}
