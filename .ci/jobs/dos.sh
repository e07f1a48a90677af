#!/usr/bin/env bash
# The DOS build and its programs: each one's size and the memory DOS gives
# it (dos.memory.*), the tools' end-to-end cases, the layer's and the
# kernel's test programs and the DOS zip (packaging.dos) in DOSBox 0.74
# (label dos), and the same cases again in DOSBox-X (label dosx), which npm
# brings with the node that runs it, their versions pinned by
# testsupport/dosbox-x/package-lock.json.
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

# ld.lld links the DOS programs, with no compiler driver; groff and iconv
# make their manuals.
install_missing strace=strace clang++=clang ld.lld=lld groff=groff-base dosbox=dosbox npm=npm
if [[ ! -x testsupport/dosbox-x/node_modules/.bin/node || ! -f testsupport/dosbox-x/node_modules/emulators/package.json ]]; then
  echo "+ npm ci (testsupport/dosbox-x)"
  (cd testsupport/dosbox-x && npm ci --no-audit --no-fund)
fi
start=$SECONDS
preset_tree dos
host_tree -DDOS_BUILD_DIR="$PWD/build-dos"
ctest --test-dir "$host" -L '^dos$' -j 8 --output-on-failure
ctest --test-dir "$host" -R '^dos\.memory\.' -V | grep -o '[^ ]*: [0-9]* bytes, [0-9]* bytes of memory'
echo "DOS build and dos suite: $((SECONDS - start)) s"
start=$SECONDS
ctest --test-dir "$host" -L '^dosx$' -j 8 --output-on-failure
echo "dosx suite: $((SECONDS - start)) s"
