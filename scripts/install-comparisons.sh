#!/usr/bin/env bash
# Installs the large optional packages that some benchmarks compare with
# (Open3D, PCL, OpenCV, CGAL, muParserX, CloudCompare): about 500 packages
# and 1.7 GB, so they are not part of scripts/install-deps.sh. Without them
# the benchmarks time only our own code; CI configures the build with and
# without them (scripts/check-optional-packages.sh).
set -euo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends \
  libopen3d-dev libpcl-dev libopencv-dev libcgal-dev libmuparserx-dev cloudcompare
