#!/usr/bin/env bash
# Runs the Windows batch example of a manual (the .EX block after its
# `.\" example: not run: Windows batch file` line) under Wine's cmd, and
# fails unless it goes on where the tool succeeds and, where it fails,
# shows the tool's message on a line of its own and ends with status 1:
#
#   wine_batch_example.sh PAGE SUMSCAN.EXE
#   wine_batch_example.sh PAGE ROMWELD.EXE HOST-ROMWELD
#
# sumscan's example must keep the check word of image.bin (the nine
# characters 123456789) in crc.txt. romweld's builds examples/romweld.ini,
# whose image must be the host romweld's byte for byte; with a block
# missing, the earlier image stays and the example shows romweld's status.
# romweld's page also has a cmd session (marked `not run: Windows cmd
# session`), whose commands, run as a batch file beside boot.bin with the
# build's sumscan.exe (../sumscan/ of romweld.exe's folder), must print the
# page's lines but for the line end that a console adds.
# Environment: WINE, the emulator's command, split at blanks (default:
# wine), with WINEPREFIX and the rest as the wine suite sets them.
set -euo pipefail
# shellcheck source=testsupport/manual_example.sh
source "$(dirname "$0")/manual_example.sh"

(($# == 2 || $# == 3)) || fail "usage: wine_batch_example.sh PAGE PROGRAM.EXE [HOST-ROMWELD]"
page=$1 program=$(realpath -- "$2")
name=${program##*/}
name=${name,,}

example=$(manual_example "$page" "not run: Windows batch file")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-batch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -- "$program" "$scratch/$name"
{
  printf '@echo off\r\n'
  printf '%s\n' "$example"
  printf 'echo went on\r\n'
} >"$scratch/run.bat"

# The standard output of run.bat in the folder (default: $scratch), as
# bytes, in its file out; sets `status`.
run() {  # [dir]
  status=0
  local wine
  read -ra wine <<<"${WINE:-wine}"
  (cd "${1:-$scratch}" && "${wine[@]}" cmd /c run.bat </dev/null >out 2>/dev/null) || status=$?
}

# Fails unless the run ended with STATUS and printed OUTPUT, given in UTF-8
# (the tool writes code page 866 to a file).
expect() {  # case status output
  local expected
  expected=$(printf %s "$3" | iconv -f UTF-8 -t CP866 | od -An -tx1)
  [[ $status == "$2" && $(od -An -tx1 "$scratch/out") == "$expected" ]] ||
    fail "$1: status $status, output $(od -c "$scratch/out")"
}

case $name in
  sumscan.exe)
    (($# == 2)) || fail "sumscan's example needs no host romweld"
    printf 123456789 >"$scratch/image.bin"
    run
    expect "with image.bin" 0 $'went on\r\n'
    [[ $(cat "$scratch/crc.txt") == 'CRC = 31C3' ]] || fail "with image.bin: crc.txt holds $(od -c "$scratch/crc.txt")"
    echo "with image.bin: crc.txt holds CRC = 31C3, the batch file went on"

    rm "$scratch/image.bin"
    run
    expect "without image.bin" 1 $'Не могу открыть файл image.bin\r\n'
    echo "without image.bin: the message on a line of its own, status 1"
    ;;
  romweld.exe)
    (($# == 3)) || fail "romweld's example needs the host romweld to compare its image with"
    romweld_host_image "$(realpath -- "$3")" "$scratch/host"
    romweld_example_job "$scratch"
    run
    expect "good job" 0 $'went on\r\n'
    cmp -s "$scratch/image.bin" "$scratch/host/image.bin" || fail "good job: image.bin is not the host romweld's"
    echo "good job: the host romweld's image, the batch file went on"

    printf 'the earlier image\r\n' >"$scratch/image.bin"
    cp -- "$scratch/image.bin" "$scratch/earlier"
    rm "$scratch/main.bin"
    run
    expect "missing block" 1 $'Не могу открыть файл main.bin\r\nromweld: status 4\r\n'
    cmp -s "$scratch/image.bin" "$scratch/earlier" || fail "missing block: the earlier image.bin was not kept"
    echo "missing block: the earlier image kept, the message and status 4 on lines of their own, status 1"

    mkdir "$scratch/session"
    cp -- "$program" "$(dirname "$program")/../sumscan/sumscan.exe" "$(dirname "$0")/../examples/boot.bin" \
      "$scratch/session"
    session=$(manual_example "$page" "not run: Windows cmd session")
    commands=$'@echo off\r\n' shown=''
    while IFS= read -r line; do
      if [[ $line == 'C:\job> '* ]]; then commands+=${line#'C:\job> '}$'\n'; else shown+=$line$'\n'; fi
    done <<<"$session"
    printf %s "$commands" >"$scratch/session/run.bat"
    run "$scratch/session"
    printed=$(cat "$scratch/session/out"; echo .)
    printed=${printed%.}
    [[ $printed == *$'\r\n' ]] || printed+=$'\r\n'
    [[ $status == 0 && $printed == "$shown" ]] || fail "cmd session: status $status, output $(od -c "$scratch/session/out")"
    echo "cmd session: printed what the page shows"
    ;;
  *) fail "no example of $name is known" ;;
esac
