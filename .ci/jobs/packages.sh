#!/usr/bin/env bash
# The man pages and what the packages hold (labels man and packaging: the
# install tree, the .deb and lintian's verdict on it, the Windows .zip, the
# static tarball), then two release builds of this commit that must give
# the same bytes.
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

# ld.lld links the DOS programs of the double build, with no compiler
# driver; GoogleTest's source serves the Windows build's crc16_test.exe.
install_missing x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix groff=groff-base ld.lld=lld \
  dpkg-shlibdeps=dpkg-dev lintian=lintian /usr/src/googletest/CMakeLists.txt=googletest
preset_tree windows
preset_tree linux-static
host_tree -DWINDOWS_BUILD_DIR="$PWD/build-windows" -DSTATIC_BUILD_DIR="$PWD/build-static"
# packaging.dos needs DOSBox: dos.sh runs it.
ctest --test-dir "$host" -L 'man|packaging' -LE '^dos$' -j 8 --output-on-failure

# --- Reproducible packages ---------------------------------------------------
# Two release builds of this commit in two directories, one after the other
# (seconds apart) and the second with another umask and time zone, must give
# the same bytes: executables, .exe files and all four packages, whatever
# CPack names them.
release_build() {  # the four release trees and their packages, under $1
  rm -rf "$1"
  cmake -S . -B "$1/linux" -DBUILD_TESTING=OFF
  cmake --preset windows -B "$1/windows"
  cmake --preset linux-static -B "$1/static"
  cmake --preset dos -B "$1/dos"
  for tree in linux windows static dos; do
    cmake --build "$1/$tree" -j
    (cd "$1/$tree" && cpack)
  done
}
shipped() {  # checksums of what the release trees under $1 ship
  (cd "$1" && sha256sum linux/romweld/romweld linux/sumscan/sumscan linux/*.deb \
    windows/romweld/romweld.exe windows/sumscan/sumscan.exe windows/*.zip \
    static/romweld/romweld static/sumscan/sumscan static/*.tar.gz \
    dos/romweld/romweld.exe dos/sumscan/sumscan.exe dos/*.zip)
}
release_build build-repro/first >/dev/null
(umask 0077 && export TZ=JST-9 && release_build build-repro/second-tree >/dev/null)
shipped build-repro/first
if [[ $(shipped build-repro/first | wc -l) != 12 ]]; then
  echo "the release trees in build-repro/first do not hold one package each" >&2
  exit 1
fi
if ! diff <(shipped build-repro/first) <(shipped build-repro/second-tree); then
  echo "two builds of the same commit differ (build-repro/first, build-repro/second-tree)" >&2
  exit 1
fi
echo "reproducible: the second build gave the same checksums"
