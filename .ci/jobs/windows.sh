#!/usr/bin/env bash
# The Windows build (mingw-w64, linked statically) and the host's test
# binaries against its .exe files under Wine (label wine): the end-to-end
# cases, crc16_test.exe (every kernel of the build) and the DLLs each tool
# imports (wine.imports.*).
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

# GoogleTest's source serves the Windows build's crc16_test.exe; groff
# renders the manuals of its zip.
install_missing strace=strace x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix wine=wine groff=groff-base \
  /usr/src/googletest/CMakeLists.txt=googletest
preset_tree windows
export WINEDEBUG=-all
host_tree -DWINDOWS_BUILD_DIR="$PWD/build-windows"
ctest --test-dir "$host" -L wine -j 8 --output-on-failure
