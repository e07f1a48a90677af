#!/usr/bin/env bash
# Whole-process timings of sumscan on a cached 1 GiB file, in one hyperfine
# run: sumscan, `cat FILE >/dev/null` (the read limit) and a Python
# binascii.crc_hqx loop over 1 MiB chunks; then sumscan's peak memory on
# 1 MiB and on 1 GiB. Usage: bench/run.sh [SUMSCAN] (default: a Release build
# in build-bench/). Needs hyperfine, GNU time and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

sumscan=${1:-}
if [[ -z $sumscan ]]; then
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench -j --target sumscan >/dev/null
  sumscan=build-bench/sumscan/sumscan
fi
sumscan=$(realpath "$sumscan")
command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian package hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
big=$work/1GiB.bin
small=$work/1MiB.bin
head -c $((1 << 30)) /dev/urandom >"$big"
head -c $((1 << 20)) /dev/urandom >"$small"
cat "$big" >/dev/null  # into the page cache

cat >"$work/crc_hqx.py" <<'PY'
import binascii, sys
crc = 0
with open(sys.argv[1], "rb") as f:
    while chunk := f.read(1 << 20):
        crc = binascii.crc_hqx(chunk, crc)
print("CRC = %04X" % crc, end="")
PY

ours=$("$sumscan" "$big")
theirs=$(python3 "$work/crc_hqx.py" "$big")
echo "sumscan: $ours   binascii loop: $theirs"
if [[ $ours != "$theirs" ]]; then
  echo "the two check words differ" >&2
  exit 1
fi

hyperfine --warmup 2 --min-runs 10 --export-json "$work/times.json" --export-markdown "$work/times.md" \
  -n sumscan "$sumscan $big" \
  -n cat "cat $big >/dev/null" \
  -n binascii "python3 $work/crc_hqx.py $big"
echo
cat "$work/times.md"

# Peak resident memory of one sumscan process, in KiB. GNU time, because a
# child's peak also counts what its parent had when it forked: a small parent
# keeps that small.
peak() { /usr/bin/time -f %M "$sumscan" "$1" 2>&1 >/dev/null; }
peak_small=$(peak "$small")
peak_big=$(peak "$big")

python3 - "$work/times.json" "$peak_small" "$peak_big" <<'PY'
import json, sys
mean = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
small, big = int(sys.argv[2]), int(sys.argv[3])
def goal(ok): return "met" if ok else "MISSED"
vs_cat = mean["sumscan"] / mean["cat"]
vs_py = mean["binascii"] / mean["sumscan"]
print()
print(f"sumscan / cat:           {vs_cat:.2f}x   (goal at most 1.5x: {goal(vs_cat <= 1.5)})")
print(f"binascii loop / sumscan: {vs_py:.1f}x   (goal at least 10x: {goal(vs_py >= 10)})")
print(f"peak memory, 1 MiB file: {small} KiB; 1 GiB file: {big} KiB; difference {big - small} KiB"
      f"   (goal within 1024 KiB: {goal(abs(big - small) <= 1024)})")
PY
