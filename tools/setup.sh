#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Quick when they are already there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev clang-14 llvm-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  openjdk-17-jdk-headless openjdk-17-jdk junit5
  zlib1g-dev libminizip-dev zip unzip libpng-dev libx11-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2 fonts-dejavu-core
  dcmtk dicom3tools python3-pydicom python3-numpy python3-scipy libopenjp2-tools libxml2-utils valgrind
  libopenjp2-7-dev libcharls-dev libjpeg62-turbo-dev libgdcm-tools
  xvfb xauth
  libisofs-dev libgsf-1-dev python3-olefile xorriso genisoimage
  netbase time
  locales
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi
# A locale whose decimal separator is a comma, for the tests that read and write numbers under it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# Files that tests read out of Debian packages without installing them (apt-get download, dpkg -x), once,
# into build/testdata/<package>/: octave-dicom's sample images (an image with an icon).
testdata="$(cd "$(dirname "$0")/.." && pwd)/build/testdata"
for p in octave-dicom; do
  [ -d "$testdata/$p" ] && continue
  work=$(mktemp -d)
  if (cd "$work" && apt-get download -q "$p" >/dev/null 2>&1) && dpkg -x "$work"/*.deb "$work/tree"; then
    mkdir -p "$testdata"
    mv "$work/tree" "$testdata/$p"
  else
    echo "setup: could not take the files of $p; the tests that read them will fail" >&2
  fi
  rm -rf "$work"
done
