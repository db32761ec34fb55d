#!/usr/bin/env bash
# Configures the build twice, without generating a single object: once as
# this machine is (every optional comparison package that is installed is
# found: Open3D, PCL, OpenCV, Open CASCADE, CGAL, libdxflib, libimagequant,
# muParserX, CloudCompare), once with every one of them kept out. A look-up
# that breaks the configure or generate step (a package whose CMake files
# need a target the build has not found) fails here in seconds.
# Usage: scripts/check-optional-packages.sh
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# find_path, find_library and find_program search again for a NOTFOUND
# value, never for OFF.
none=(
  -DCMAKE_DISABLE_FIND_PACKAGE_Open3D=ON -DCMAKE_DISABLE_FIND_PACKAGE_PCL=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_OpenCV=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenCASCADE=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_CGAL=ON
  -DDXFLIB_INCLUDE_DIR=OFF -DDXFLIB_LIBRARY=OFF
  -DIMAGEQUANT_INCLUDE_DIR=OFF -DIMAGEQUANT_LIBRARY=OFF
  -DMUPARSERX_INCLUDE_DIR=OFF -DMUPARSERX_LIBRARY=OFF
  -DCLOUDCOMPARE_PROGRAM=OFF
)

status=0
for way in installed none; do
  args=()
  [ "$way" = none ] && args=("${none[@]}")
  if cmake -S . -B "$work/$way" -G Ninja "${args[@]}" >"$work/$way.log" 2>&1; then
    found=$(grep -c " compares with " "$work/$way.log" || true)
    echo "configure with the optional packages $way: ok ($found comparisons found)"
    if [ "$way" = none ] && [ "$found" -ne 0 ]; then
      grep " compares with " "$work/$way.log"
      echo "a comparison was found although every optional package was kept out"
      status=1
    fi
  else
    cat "$work/$way.log"
    echo "configure with the optional packages $way: FAILED"
    status=1
  fi
done
exit $status
