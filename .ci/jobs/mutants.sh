#!/usr/bin/env bash
# A sample of the planted faults of testsupport/mutants/faults.txt, host
# faults only, picked by the commit's hash: each must fail the tests of its
# own room, in a scratch copy of the tree (build-ci-mutants). The whole
# list, Wine and DOS faults included, is the target mutants.
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

install_missing strace=strace python3=python3-minimal
install_test_locales
seed=$(git rev-parse HEAD 2>/dev/null || echo none)
python3 testsupport/mutants/run.py --work build-ci-mutants --sample "${MUTANTS_SAMPLE:-5}" --seed "$seed"
