#!/usr/bin/env bash
# The fuzzers, built with the sanitizers (the tree of sanitizers.sh), for a
# bounded time each from their seed corpora: FUZZ_SECONDS (90) for
# romweld.ini, CRC16_FUZZ_SECONDS (30) for the CRC-16 kernels. New inputs go
# to a corpus of this run only. A finding fails the job.
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"

install_missing clang++=clang
install_missing "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-*.a=libclang-rt-dev"
dir=build-ci-sanitize
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DBUILD_FUZZERS=ON
cmake --build "$dir" -j --target romweld_fuzzer crc16_fuzzer

#   run_fuzzer NAME SECONDS SEEDS [libFuzzer flags...]
run_fuzzer() {
  local name=$1 seconds=$2 seeds=$3
  shift 3
  local corpus="$dir/$name-corpus" log="$dir/$name.log"
  rm -rf "$corpus" && mkdir "$corpus"
  echo "+ $name for ${seconds} s"
  if ! "$dir/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$PWD/$dir/$name-" \
      "$@" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$name found a fault; the input is in $dir/$name-crash-* (or leak-*, timeout-*)"
    exit 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::)' "$log"
  echo "$name corpus: $(ls "$seeds" | wc -l) seeds, $(ls "$corpus" | wc -l) inputs added"
}
run_fuzzer romweld_fuzzer "${FUZZ_SECONDS:-90}" fuzz/corpus -max_len=4096 -dict=fuzz/romweld.dict
# Messages up to 16 KiB: many strides of every kernel, chunks of any size.
run_fuzzer crc16_fuzzer "${CRC16_FUZZ_SECONDS:-30}" fuzz/crc16_corpus -max_len=16384
