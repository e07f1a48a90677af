#!/usr/bin/env bash
# Every test of the host build with clang++, warnings as errors (the
# README's tree, where `c++` is clang++).
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

install_missing strace=strace clang++=clang
install_test_locales
if [[ $readme_cxx == clang++ ]]; then  # the README's tree: its command as written
  test_command=$(quick_start 2)
  echo "+ $test_command"
  bash -c "$test_command"
  exit
fi
dir=build-ci-clang++
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DWARNINGS_AS_ERRORS=ON
cmake --build "$dir" -j
ctest --test-dir "$dir" -j 8 --output-on-failure
