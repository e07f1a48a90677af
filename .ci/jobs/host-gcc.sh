#!/usr/bin/env bash
# The README's Quick start test command exactly as written (its tree is the
# compiler `c++` is), with the fault-injection tests' tallies, then its demo
# command; and the g++ tree where `c++` is another compiler.
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

# strace drives the fault-injection tests; python3 checks the documents' examples.
install_missing strace=strace python3=python3-minimal
install_test_locales

# The fault-injection tests add their tallies to one file.
tallies=$PWD/fault-tallies.txt
rm -f "$tallies"
test_command=$(quick_start 2)
echo "+ $test_command"
FAULT_TALLY_FILE=$tallies bash -c "$test_command"
echo "fault-injection tallies of the README's run (a skipped test says why in its output):"
sort "$tallies" 2>/dev/null || echo "none: no fault-injection test ran"

demo_command=$(quick_start 1)
echo "+ $demo_command"
bash -c "$demo_command"

if [[ $readme_cxx != g++ ]]; then
  host_tree
  ctest --test-dir "$host" -j 8 --output-on-failure
fi
