#!/usr/bin/env bash
# Runs the Windows batch example of a manual (the .EX block after its
# `.\" example: not run: Windows batch file` line) under Wine's cmd, and
# fails unless it keeps the check word of image.bin (the nine characters
# 123456789) and goes on, and, with no image.bin, shows sumscan's message
# on a line of its own and ends with status 1:
#
#   wine_batch_example.sh PAGE SUMSCAN.EXE
#
# Environment: WINE, the emulator (default: wine), with WINEPREFIX and
# the rest as the wine suite sets them.
set -euo pipefail
# shellcheck source=testsupport/manual_example.sh
source "$(dirname "$0")/manual_example.sh"

(($# == 2)) || fail "usage: wine_batch_example.sh PAGE SUMSCAN.EXE"
page=$1 program=$(realpath -- "$2")

example=$(manual_example "$page" "not run: Windows batch file")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-batch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -- "$program" "$scratch/sumscan.exe"
{
  printf '@echo off\r\n'
  printf '%s\n' "$example"
  printf 'echo went on\r\n'
} >"$scratch/run.bat"

# Its standard output, as bytes, in $scratch/out; sets `status`.
run() {
  status=0
  (cd "$scratch" && "${WINE:-wine}" cmd /c run.bat </dev/null >out 2>/dev/null) || status=$?
}

printf 123456789 >"$scratch/image.bin"
run
[[ $status == 0 && $(cat "$scratch/out") == $'went on\r' ]] ||
  fail "with image.bin: status $status, output $(od -c "$scratch/out")"
[[ $(cat "$scratch/crc.txt") == 'CRC = 31C3' ]] || fail "with image.bin: crc.txt holds $(od -c "$scratch/crc.txt")"
echo "with image.bin: crc.txt holds CRC = 31C3, the batch file went on"

rm "$scratch/image.bin"
run
expected=$(printf 'Не могу открыть файл image.bin\r\n' | iconv -f UTF-8 -t CP866 | od -An -tx1)
[[ $status == 1 && $(od -An -tx1 "$scratch/out") == "$expected" ]] ||
  fail "without image.bin: status $status, output $(od -c "$scratch/out")"
echo "without image.bin: the message on a line of its own, status 1"
