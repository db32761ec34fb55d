#!/usr/bin/env bash
# The thread-sanitizer stage of CI: a clang ThreadSanitizer build of the test
# programs that run the threaded paths, their tests run with the sanitizer
# stopping at its first report, and the deliberate race that must still be
# reported. Usage: scripts/tsan.sh [extra cmake options]; BUILD_DIR sets the
# build folder (build-tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build-tsan}

# The programs over the threaded paths: the scratch matrices and k-d trees
# (core), the fits, meshing, the scan library (limit pass, images, saving),
# the scan exchange (PTX reading, the reader launcher), the scan processor's
# batch, the target finder, the CAD link's import thread (plug-in, link
# library and the host stand-in), the modelling program's test program (the
# report import and export, the fits, meshing, the 2D segmentation, the 2D
# window's and the bubble's workers, the cloud capture) and the registration
# (the cloud ICP). The reader programs and the scan processor that the tests
# start are built here too, so the children run with the sanitizer as well;
# the programs that start children link tests/sanitizer/CloneInterposer.cpp.
targets=(core_tests fit_tests mesh_tests scan_tests scanexchange_tests scanprocessor_tests
  view2d_targets_tests cadlink_tests cadlink_plugin_tests model_tests registration_tests
  ferrowin calder brisant dunmore elvetta unguarded_counter)
labels='^(core|fit|mesh|scan|scanexchange|scanprocessor|view2d_targets|cadlink|model|registration)$'
# Left out: programs this build does not make (their placeholders) and the
# scan processor's link check, which runs nothing threaded.
excluded="_NOT_BUILT|^scanprocessor\.LinksIntoOneProgramWithTheModellingLibraries$"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF "$@"
cmake --build "$build" --parallel --target "${targets[@]}"

# Every report fails its test: the first one ends the program.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# As in test.sh: Mesa renders in the calling thread and keeps no shader cache.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
jobs=$(nproc)
# The X server is told not to reset when its last client goes: a test that
# starts a program several times would otherwise meet the reset between two
# of them and fail to connect.
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 \
  --no-tests=error -L "$labels" -E "$excluded" ${CTEST_ARGS:-}
# The race on purpose is reported through the same suppressions.
ctest --test-dir "$build" --output-on-failure --no-tests=error -L '^sanitizer_self_check$'
