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
# the scan exchange (PTX reading), the scan processor's batch, the target
# finder, the CAD link's import thread (plug-in, link library and the host
# stand-in), and the modelling program's test program for the report
# export, the fits and meshing (only those cases of it are run, below).
targets=(core_tests fit_tests mesh_tests scan_tests scanexchange_tests scanprocessor_tests
  view2d_targets_tests cadlink_tests cadlink_plugin_tests model_tests unguarded_counter)
labels='^(core|fit|mesh|scan|scanexchange|scanprocessor|view2d_targets|cadlink)$'
model_cases='^(ModelReportExport|NodeExport|FitOperations|MeshObjectTest|MeshAndCloudActions|CloudThinning)\.'

# Tests that start a reader or other program through QProcess. clang 14's
# sanitizer runtime aborts the process at the first start ("CHECK failed:
# tsan_rtl.cpp:234" in ForkAfter): Qt starts children with
# clone(CLONE_VM|CLONE_VFORK), whose child the runtime's clone interceptor
# cannot set up. They run in the normal and the AddressSanitizer stages.
starting_programs=(
  # scanexchange_tests: the reader launcher
  Launcher.AConversionPassesItsArgumentsAsGivenAndShowsTheLastPercentage
  Launcher.NamesThatAreNoUtf8ReachTheReaderByteForByte
  Launcher.ExitCodesComeBackAndAMissingOrUnknownReaderIsFourOrSeven
  Launcher.AHungReaderIsStoppedWhenAsked
  Launcher.DescribeLinesGiveSizesAndRegistration
  Launcher.OtherFormatsGoToTheirReaderAndAnEmptyLauncherStartsNothing
  # mesh_tests: reads the written file back with a VTK program
  MeshVtkReadBack.VtkReadsTheSamePointsAndTriangles
  # scanprocessor_tests: foreign scans through the reader programs, and
  # the processor program itself
  BatchRun.ForeignScansWithNoTaskCheckedAreNotTickedAndTheRunSaysSo
  ProcessorEndToEnd.ForeignScanGoesThroughItsReaderProgram
  ProcessorEndToEnd.ProgramStartsWithItsRunLogAndOptionsFile
  ProcessorEndToEnd.TheNextStartRemovesTheWorkingFoldersOfRunsThatWereKilled
  ProcessorUserRun.DamagedScansOfOtherFormatsAreNamedWithTheReaderProgramsReason
  ScanAnalysis.ForeignScansOnlyEndWithALineEnd
  StandInReaderBatch.ALimitThatRemovesMostOfAScanIsLoggedAndWarnedOf
  StandInReaderBatch.AMakersOwnFileIsReportedAndTheBatchGoesOn
  StandInReaderBatch.AScanConvertedAgainIsTickedWhenTheNewFileShowsTheOldTime
  StandInReaderBatch.AScanNamedInBytesThatAreNoUtf8IsDescribedAndConverted
  StandInReaderBatch.EveryMakersScanIsDescribedConvertedAndGetsItsBubble
  StandInReaderBatch.WithoutColourExtractionTheColouredScanGetsItsGreyBubble
)
# Also left out: programs this build does not make (their placeholders) and
# the scan processor's link check, which runs nothing threaded.
excluded="_NOT_BUILT|^scanprocessor\.LinksIntoOneProgramWithTheModellingLibraries$"
for name in "${starting_programs[@]}"; do
  excluded+="|^${name//./\\.}$"
done

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF "$@"
cmake --build "$build" --parallel --target "${targets[@]}"

# Every report fails its test: the first one ends the program.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# As in test.sh: Mesa renders in the calling thread and keeps no shader cache.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
jobs=$(nproc)
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 \
  --no-tests=error -L "$labels" -E "$excluded" ${CTEST_ARGS:-}
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 \
  --no-tests=error -L '^model$' -R "$model_cases" -E "$excluded" ${CTEST_ARGS:-}
# The race on purpose is reported through the same suppressions.
ctest --test-dir "$build" --output-on-failure --no-tests=error -L '^sanitizer_self_check$'
