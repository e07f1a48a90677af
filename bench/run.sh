#!/usr/bin/env bash
# Whole-process timings of sumscan against `cat FILE` (the read limit) and
# coreutils' `cksum FILE`, on cached 256 MiB and 1 GiB files and on a 64 KiB
# file (the everyday job: one ROM image), then sumscan's peak memory from
# 64 KiB to 1 GiB. Each sumscan comes twice: as built, mapping large files,
# and built with READ_EVERY_INPUT, reading them as before. The large files
# are timed in two states of the file cache: as written (4 KiB at a time,
# which leaves small pages) and read back from the disk (which the kernel
# may cache in large pages); the mapped path depends on which. Commands are
# alternated: several hyperfine runs, each over all commands in a rotated
# order, and the figures are medians over all of them.
#
# First, romweld on the bundled example against `cp` of its 64 KiB image:
# the whole job of writing the image beside the output and renaming it in,
# next to the least any tool can do to put 64 KiB into a file.
#
# Usage: bench/run.sh [SUMSCAN...]. Without arguments it builds the two
# sumscans in build-bench/ and build-bench-read/ and, on a CPU with
# AVX-512, two more without the AVX-512 kernel in build-bench-noavx512/ and
# build-bench-noavx512-read/, so that one machine also gives the figures of
# a CPU with only AVX2. ROMWELD, a list of romweld executables, names the
# romwelds to time (default: build-bench's); ROMWELD_ONLY=1 stops after
# them. Needs hyperfine, GNU time and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v hyperfine >/dev/null || { echo "hyperfine is missing (Debian package hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }

# build DIR [CMAKE ARGS...]: a Release romweld, sumscan and crc16_bench
# (which names the kernel the dispatch picks) in DIR.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$dir" -j --target sumscan crc16_bench romweld >/dev/null
}

echo "CPU: $(lscpu | sed -n 's/^Model name: *//p') (family $(lscpu | sed -n 's/^CPU family: *//p')," \
  "model $(lscpu | sed -n 's/^Model: *//p')), $(nproc) cores; Linux $(uname -r)"
echo "CPU features: $(grep -m1 -o -w -E 'pclmulqdq|avx2|vpclmulqdq|avx512f|avx512bw' /proc/cpuinfo | sort -u | tr '\n' ' ')"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- romweld against cp ---------------------------------------------------------

read -r -a romwelds <<<"${ROMWELD:-}"
if ((${#romwelds[@]} == 0)); then
  [[ -x build-bench/romweld/romweld ]] || build build-bench -DREAD_EVERY_INPUT=OFF
  romwelds=(build-bench/romweld/romweld)
fi
for i in "${!romwelds[@]}"; do romwelds[i]=$(realpath "${romwelds[i]}"); done
example=$(mktemp -d)
cp -R examples/. "$example"
# Every romweld must write the same image as the first.
(cd "$example" && "${romwelds[0]}" && cp image.bin reference.bin)
args=()
for r in "${romwelds[@]}"; do
  (cd "$example" && "$r" && cmp -s image.bin reference.bin) || { echo "$r: another image" >&2; exit 1; }
  args+=(-n "romweld $r" "$r")
done
echo "timing romweld on the example against cp of its 64 KiB image (10 rounds of 50 runs each)..."
for ((round = 0; round < 10; round++)); do
  (cd "$example" && hyperfine -N --warmup 5 --runs 50 --export-json "romweld-$round.json" "${args[@]}" \
    -n "cp 64 KiB" "cp reference.bin copy.bin" >/dev/null 2>&1)
done
python3 - "$example" <<'PY'
import glob, json, statistics, sys
times = {}
for path in glob.glob(f"{sys.argv[1]}/romweld-*.json"):
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
cp = statistics.median(times.pop("cp 64 KiB"))
print(f"  {'cp 64 KiB':60} {cp * 1e3:7.3f} ms")
for name, t in times.items():
    ms = statistics.median(t)
    print(f"  {name:60} {ms * 1e3:7.3f} ms, {ms / cp:.2f}x cp (goal: no slower than cp:"
          f" {'met' if ms <= cp else 'MISSED'})")
PY
rm -rf "$example"
[[ ${ROMWELD_ONLY:-} == 1 ]] && exit 0

# --- sumscan -------------------------------------------------------------------

sumscans=("$@")
if ((${#sumscans[@]} == 0)); then
  build build-bench -DREAD_EVERY_INPUT=OFF
  build build-bench-read -DREAD_EVERY_INPUT=ON
  sumscans=(build-bench/sumscan/sumscan build-bench-read/sumscan/sumscan)
  if grep -qw avx512f /proc/cpuinfo; then
    build build-bench-noavx512 -DCRC16_DISPATCH_SKIPS=vpclmul -DREAD_EVERY_INPUT=OFF
    build build-bench-noavx512-read -DCRC16_DISPATCH_SKIPS=vpclmul -DREAD_EVERY_INPUT=ON
    sumscans+=(build-bench-noavx512/sumscan/sumscan build-bench-noavx512-read/sumscan/sumscan)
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

# "read" for a build that reads every input, else "mapped".
path_of() {
  local cache
  cache=$(dirname "$(dirname "$1")")/CMakeCache.txt
  if [[ -f $cache ]] && grep -q '^READ_EVERY_INPUT:BOOL=ON' "$cache"; then echo read; else echo mapped; fi
}


work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# write_random FILE BYTES: random bytes, 4 KiB per write call.
write_random() { head -c "$2" /dev/urandom | dd of="$1" bs=4096 iflag=fullblock status=none; }
small=$work/64KiB.bin
sizes=(64KiB:$((1 << 16)) 1MiB:$((1 << 20)) 16MiB:$((1 << 24)) 256MiB:$((1 << 28)) 1GiB:$((1 << 30)))
for entry in "${sizes[@]}"; do write_random "$work/${entry%%:*}.bin" "${entry#*:}"; done
large=("$work/256MiB.bin" "$work/1GiB.bin")
cat "${large[@]}" >/dev/null  # into the page cache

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
  path=$(path_of "$s")
  for file in "$small" "${large[@]}"; do
    ours=$("$s" "$file")
    theirs=$(python3 "$work/crc_hqx.py" "$file")
    [[ $ours == "$theirs" ]] || { echo "$s: $ours, binascii: $theirs" >&2; exit 1; }
  done
  echo "$s: kernel $kernel, $path path, check words agree with binascii.crc_hqx"
  names+=("sumscan $path ($kernel)")
  commands+=("$s")
done

# alternate ROUNDS RUNS FILE TAG: hyperfine ROUNDS times, RUNS runs of every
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

# peaks STATE: the peak resident memory of one sumscan process, in KiB, for
# each size, one line per sumscan in $work/peaks-STATE. GNU time, because a
# child's peak also counts what its parent had when it forked: a small
# parent keeps that small.
peaks() {
  for s in "${commands[@]}"; do
    for entry in "${sizes[@]}"; do
      printf '%s ' "$(/usr/bin/time -f %M "$s" "$work/${entry%%:*}.bin" 2>&1 >/dev/null)"
    done
    echo
  done >"$work/peaks-$1"
}

echo "timing the 64 KiB file (10 rounds of 20 runs each)..."
alternate 10 20 "$small" small
for state in written reread; do
  if [[ $state == reread ]]; then
    # Out of the cache (written back first), then read back by cat.
    python3 -c 'import os, sys
for name in sys.argv[1:]:
    fd = os.open(name, os.O_RDONLY); os.fsync(fd); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED); os.close(fd)' \
      "$work"/*.bin
    cat "$work"/*.bin >/dev/null
  fi
  peaks "$state"
  echo "timing the 256 MiB file, $state (10 rounds of 10 runs each)..."
  alternate 10 10 "${large[0]}" "256-$state"
  echo "timing the 1 GiB file, $state (10 rounds of 5 runs each)..."
  alternate 10 5 "${large[1]}" "1024-$state"
done
hyperfine -N --warmup 1 --runs 3 --export-json "$work/binascii.json" -n binascii \
  "python3 $work/crc_hqx.py ${large[1]}" >/dev/null
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work" "${names[@]}" <<'PY'
import glob, json, statistics, sys
work, names = sys.argv[1], sys.argv[2:]
sizes = ["64 KiB", "1 MiB", "16 MiB", "256 MiB", "1 GiB"]

def medians(tag):
    times = {}
    for path in glob.glob(f"{work}/{tag}-*.json"):
        for r in json.load(open(path))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {k: (statistics.median(v) * 1e3, statistics.quantiles(v, n=4), len(v)) for k, v in times.items()}

def goal(ok): return "met" if ok else "MISSED"
tables = {"64 KiB": medians("small")}
for state, what in (("written", "as written"), ("reread", "read back")):
    for size, label in (("256", "256 MiB"), ("1024", "1 GiB")):
        tables[f"{label}, {what}"] = medians(f"{size}-{state}")
binascii = statistics.median(json.load(open(f"{work}/binascii.json"))["results"][0]["times"]) * 1e3

for tag, table in tables.items():
    print(f"\n{tag}: medians of alternated runs (quartiles)")
    for command, (ms, q, n) in sorted(table.items(), key=lambda kv: kv[1][0]):
        print(f"  {command:34} {ms:9.2f} ms  ({q[0] * 1e3:.2f}-{q[2] * 1e3:.2f}, {n} runs)")
print(f"  {'binascii loop, 1 GiB':34} {binascii:9.2f} ms  (3 runs)")

# The goals hold for the builds that ship (mapped); a read build is today's
# path, for comparison.
peaks = {state: [list(map(int, line.split())) for line in open(f"{work}/peaks-{state}")]
         for state in ("written", "reread")}
print()
for i, name in enumerate(names):
    print(f"{name}:")
    for tag, table in tables.items():
        ms = table[name][0]
        line = f"  {tag + ':':24} {ms / table['cat'][0]:.2f}x cat"
        if tag != "64 KiB":
            line += f", cksum {table['cksum'][0] / ms:.2f}x as long"
        if "mapped" in name:
            read = name.replace("mapped", "read")
            if read in table and tag == "64 KiB":
                line += f", {ms / table[read][0]:.3f}x the read path (the same path, below the threshold)"
            elif read in table:
                line += f", {ms / table[read][0]:.3f}x the read path"
                line += f" (at most 1.03x: {goal(ms / table[read][0] <= 1.03)})"
            limit = 1.05 if tag == "64 KiB" else 1.15
            line += f"; goal at most {limit}x cat: {goal(ms / table['cat'][0] <= limit)}"
            if tag != "64 KiB":
                line += f", cksum at least 1.4x: {goal(table['cksum'][0] / ms >= 1.4)}"
        print(line)
    print(f"  binascii loop {binascii / tables['1 GiB, read back'][name][0]:.1f}x as long (1 GiB, read back)")
    for state, what in (("written", "as written"), ("reread", "read back")):
        kb = peaks[state][i]
        flat = max(abs(k - kb[2]) for k in kb[2:])
        print(f"  peak memory, {what}: " + ", ".join(f"{s} {k} KiB" for s, k in zip(sizes, kb)) +
              f" (at most 20480 KiB: {goal(max(kb) <= 20480)}; 16 MiB to 1 GiB within 1024 KiB: "
              f"{goal(flat <= 1024)}, {flat} KiB apart)")
PY
