#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libqt6sql6-sqlite qt6-qpa-plugins
  libgl1-mesa-dev libglu1-mesa-dev mesa-utils xvfb xauth fonts-dejavu-core
  # The running tests move the X server's pointer and keys with XTest.
  libx11-dev libxtst-dev
  zlib1g-dev libdeflate-dev libgcrypt20-dev libmuparser-dev libeigen3-dev
  libsqlite3-dev sqlite3 libnanoflann-dev clang clang-format libimagequant-dev libsecret-1-dev
  python3 python3-vtk9 python3-ezdxf libxml2-dev libxml2-utils pngcheck locales
  mariadb-server-core libqt6sql6-mysql
  # Small comparison libraries: the Open CASCADE and dxflib comparisons of
  # the benchmarks are built with the rest, so the build is checked with
  # them present.
  libocct-data-exchange-dev libocct-modeling-algorithms-dev libocct-modeling-data-dev libdxflib-dev
  # Open CASCADE's CMake package names libtbb.so among its link libraries,
  # and its -dev packages do not pull it in.
  libtbb-dev
  # Test programs that start the modelling program several times hold a
  # connection to the test run's X server of their own through libxcb.
  libxcb1-dev
  # The model road's test reads the STL and VRML exports back with assimp.
  libassimp-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale that writes decimal commas, for the tests that check the programs
# write and read numbers with a point whatever the user's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 ||
    echo "de_DE.UTF-8 could not be made: the locale tests will be skipped"
fi
