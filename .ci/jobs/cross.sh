#!/usr/bin/env bash
# The Linux cross builds, aarch64, armhf and s390x: each tree's kernel tests
# under qemu-user (the toolchain file names the emulator), then the host's
# test binaries against each build's tools (labels qemu-<arch>), files past
# 2 GiB included.
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

install_missing strace=strace /usr/src/googletest/CMakeLists.txt=googletest \
  aarch64-linux-gnu-g++=g++-aarch64-linux-gnu arm-linux-gnueabihf-g++=g++-arm-linux-gnueabihf \
  s390x-linux-gnu-g++=g++-s390x-linux-gnu qemu-aarch64=qemu-user qemu-arm=qemu-user qemu-s390x=qemu-user
cross_dirs=()
for arch in aarch64 armhf s390x; do
  preset_tree "linux-$arch"
  ctest --test-dir "build-linux-$arch" -j 8 --output-on-failure
  cross_dirs+=("-D${arch^^}_BUILD_DIR=$PWD/build-linux-$arch")
done
host_tree "${cross_dirs[@]}"
ctest --test-dir "$host" -L '^qemu-' -j 8 --output-on-failure
