#!/usr/bin/env bash
# Both tools and all tests under ASan and UBSan (clang++): any report aborts
# the process, and with it the test. The tree builds the fuzzers too
# (fuzz.sh runs them).
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

install_missing strace=strace clang++=clang
install_missing "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-*.a=libclang-rt-dev"
install_test_locales
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1
dir=build-ci-sanitize
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DBUILD_FUZZERS=ON
cmake --build "$dir" -j
ctest --test-dir "$dir" -j 8 --output-on-failure
