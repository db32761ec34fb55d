#!/usr/bin/env bash
# Writes the hand-made seeds of the kernel restore, project file and
# enciphered kernel file corpora again (after a change to the file forms),
# with the tools that the fuzz build makes beside its targets.
# Usage: fuzz/write-seeds.sh    (FUZZ_BUILD_DIR as for scripts/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DFUZZ=ON -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --target kernel_restore_seeds project_file_seeds sae_reader_seeds
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$build/fuzz/seeds/kernel_restore_seeds" fuzz/corpus/kernel_restore
"$build/fuzz/seeds/project_file_seeds" fuzz/corpus/project_file
"$build/fuzz/seeds/sae_reader_seeds" fuzz/corpus/sae_reader fuzz/corpus/kernel_restore/every_solid_class.sat
