#!/usr/bin/env bash
# Whole-process timings of sumscan against `cat FILE` (the read limit) and
# coreutils' `cksum FILE`, on a cached 1 GiB file and on a 64 KiB file (the
# everyday job: one ROM image), then sumscan's peak memory on 1 MiB and on
# 1 GiB. Commands are alternated: several hyperfine runs, each over all
# commands in a rotated order, and the figures are medians over all of them.
#
# Usage: bench/run.sh [SUMSCAN...]. Without arguments it builds sumscan in
# build-bench/ and, on a CPU with AVX-512, a second sumscan without the
# AVX-512 kernel in build-bench-noavx512/, so that one machine also gives
# the figures of a CPU with only AVX2. Needs hyperfine, GNU time and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian package hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

# build DIR [CMAKE ARGS...]: a Release sumscan and crc16_bench (which names
# the kernel the dispatch picks) in DIR.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$dir" -j --target sumscan crc16_bench >/dev/null
}

sumscans=("$@")
if ((${#sumscans[@]} == 0)); then
  build build-bench
  sumscans=(build-bench/sumscan/sumscan)
  if grep -qw avx512f /proc/cpuinfo; then
    build build-bench-noavx512 -DCRC16_DISPATCH_SKIPS=vpclmul
    sumscans+=(build-bench-noavx512/sumscan/sumscan)
  fi
fi

# The kernel a sumscan's dispatch picks, from the crc16_bench of its build.
kernel_of() {
  local bench
  bench=$(dirname "$(dirname "$1")")/bench/crc16_bench
  if [[ -x $bench ]]; then
    "$bench" --benchmark_filter='dispatch/64$' --benchmark_min_time=0.01 --benchmark_format=json 2>/dev/null |
      python3 -c 'import json, sys; print(json.load(sys.stdin)["benchmarks"][0]["label"])'
  else
    echo unknown
  fi
}

echo "CPU: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo "CPU features: $(grep -m1 -o -w -E 'pclmulqdq|avx2|vpclmulqdq|avx512f|avx512bw' /proc/cpuinfo | sort -u | tr '\n' ' ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
big=$work/1GiB.bin
small=$work/64KiB.bin
mib=$work/1MiB.bin
head -c $((1 << 30)) /dev/urandom >"$big"
head -c $((1 << 16)) /dev/urandom >"$small"
head -c $((1 << 20)) /dev/urandom >"$mib"
cat "$big" >/dev/null  # into the page cache

cat >"$work/crc_hqx.py" <<'PY'
import binascii, sys
crc = 0
with open(sys.argv[1], "rb") as f:
    while chunk := f.read(1 << 20):
        crc = binascii.crc_hqx(chunk, crc)
print("CRC = %04X" % crc, end="")
PY

# Every sumscan must print the word of an independent implementation.
names=()
commands=()
for s in "${sumscans[@]}"; do
  s=$(realpath "$s")
  kernel=$(kernel_of "$s")
  for file in "$small" "$big"; do
    ours=$("$s" "$file")
    theirs=$(python3 "$work/crc_hqx.py" "$file")
    [[ $ours == "$theirs" ]] || { echo "$s: $ours, binascii: $theirs" >&2; exit 1; }
  done
  echo "$s: kernel $kernel, check words agree with binascii.crc_hqx"
  names+=("sumscan ($kernel)")
  commands+=("$s")
done

# alternate ROUNDS RUNS FILE: hyperfine ROUNDS times, RUNS runs of every
# command each time, the order rotated by one each round; JSON per round.
alternate() {
  local rounds=$1 runs=$2 file=$3 tag=$4
  local all_names=("${names[@]}" cat cksum) all_commands=("${commands[@]}" cat cksum)
  local n=${#all_names[@]}
  for ((r = 0; r < rounds; r++)); do
    local args=()
    for ((i = 0; i < n; i++)); do
      local k=$(((i + r) % n))
      args+=(-n "${all_names[k]}" "${all_commands[k]} $file")
    done
    # Its warnings about outliers are expected on a shared machine: the
    # medians over all rounds are what counts.
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$tag-$r.json" "${args[@]}" \
      >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; exit 1; }
  done
}

echo "timing the 64 KiB file (10 rounds of 20 runs each)..."
alternate 10 20 "$small" small
echo "timing the 1 GiB file (10 rounds of 5 runs each)..."
alternate 10 5 "$big" big
hyperfine -N --warmup 1 --runs 3 --export-json "$work/binascii.json" -n binascii \
  "python3 $work/crc_hqx.py $big" >/dev/null

# Peak resident memory of one sumscan process, in KiB. GNU time, because a
# child's peak also counts what its parent had when it forked: a small parent
# keeps that small.
peaks=()
for s in "${commands[@]}"; do
  peaks+=("$(/usr/bin/time -f %M "$s" "$mib" 2>&1 >/dev/null) $(/usr/bin/time -f %M "$s" "$big" 2>&1 >/dev/null)")
done

avx512=$(grep -qw avx512f /proc/cpuinfo && echo 1 || echo 0)
python3 - "$work" "$avx512" "${names[@]}" -- "${peaks[@]}" <<'PY'
import glob, json, statistics, sys
work, avx512 = sys.argv[1], sys.argv[2] == "1"
rest = sys.argv[3:]
cut = rest.index("--")
names, peaks = rest[:cut], rest[cut + 1:]

def medians(tag):
    times = {}
    for path in glob.glob(f"{work}/{tag}-*.json"):
        for r in json.load(open(path))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {k: (statistics.median(v) * 1e3, len(v)) for k, v in times.items()}

def goal(ok): return "met" if ok else "MISSED"
small, big = medians("small"), medians("big")
binascii = statistics.median(json.load(open(f"{work}/binascii.json"))["results"][0]["times"]) * 1e3

for tag, table in (("64 KiB file", small), ("cached 1 GiB file", big)):
    print(f"\n{tag}: medians of alternated runs")
    for command, (ms, n) in sorted(table.items(), key=lambda kv: kv[1][0]):
        print(f"  {command:28} {ms:9.2f} ms  ({n} runs)")
print(f"  {'binascii loop':28} {binascii:9.2f} ms  (3 runs)")

print()
for name, peak in zip(names, peaks):
    with_avx512 = avx512 and "(vpclmul)" in name
    limit = 1.2 if with_avx512 else 1.3
    vs_cat = big[name][0] / big["cat"][0]
    vs_cksum = big["cksum"][0] / big[name][0]
    vs_small = small[name][0] / small["cat"][0]
    vs_py = binascii / big[name][0]
    p_small, p_big = map(int, peak.split())
    print(f"{name}:")
    print(f"  1 GiB:  {vs_cat:.2f}x cat (goal at most {limit}x: {goal(vs_cat <= limit)}); "
          f"cksum takes {vs_cksum:.2f}x as long (goal at least 1.3x: {goal(vs_cksum >= 1.3)}); "
          f"binascii loop {vs_py:.1f}x (goal at least 10x: {goal(vs_py >= 10)})")
    print(f"  64 KiB: {vs_small:.3f}x cat (goal at most 1.05x: {goal(vs_small <= 1.05)})")
    print(f"  peak memory: 1 MiB file {p_small} KiB, 1 GiB file {p_big} KiB, difference {p_big - p_small} KiB"
          f" (goal within 1024 KiB: {goal(abs(p_big - p_small) <= 1024)})")
PY
