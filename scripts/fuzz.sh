#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
# Usage: scripts/fuzz.sh <name> [seconds] [libFuzzer options...]
#   e.g. scripts/fuzz.sh wzc_reader 300 -max_len=1048576 -len_control=0
# FUZZ_BUILD_DIR names the build tree (default build-fuzz).
# Inputs that crash are written to fuzz/findings/<name>/; copy each into
# fuzz/corpus/<name>/ so the unit tests keep reading it back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -q --no-install-recommends clang || { $sudo apt-get update -q; $sudo apt-get install -y -q clang; }
fi
name=${1:?fuzz target name, without _fuzz}
seconds=${2:-120}
shift $(( $# >= 2 ? 2 : 1 ))
build=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DFUZZ=ON -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF
cmake --build "$build" --target "${name}_fuzz"
mkdir -p "fuzz/findings/$name" "fuzz/corpus/$name"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
# Leaks inside system libraries (fontconfig, the GL driver) are not ours: the
# same suppressions as the test runs, or every clean run ends in a leak report
# and an empty "crash" input.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -artifact_prefix="fuzz/findings/$name/" "$@" "$work"
