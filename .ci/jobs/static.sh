#!/usr/bin/env bash
# The portable Linux build, linked statically (the link fails on glibc's
# link-time warnings), and the host's test binaries against its tools
# (label static), with the check that they have no dynamic section
# (static.linked.*).
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

install_missing strace=strace
preset_tree linux-static
host_tree -DSTATIC_BUILD_DIR="$PWD/build-static"
ctest --test-dir "$host" -L static -j 8 --output-on-failure
