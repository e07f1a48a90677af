#!/usr/bin/env bash
# Runs the DOS batch example of a manual (the .EX block after its
# `.\" example: not run: DOS batch file` line) in DOSBox, with enough memory
# and with too little for the program, and fails unless the example goes on
# only where the program ran:
#
#   dos_memory_guard.sh PAGE PROGRAM.EXE
#
# Too little memory: `loadfix -600` leaves some 31 KiB, and DOS then starts
# no program of more, printing nothing and leaving ERRORLEVEL as it was; the
# example meets both a stale 0 and a stale 1 there. The example's failure
# label is `failed`; its input is image.bin, made of the nine characters
# 123456789. Environment: DOSBOX, the emulator (default: dosbox).
set -euo pipefail
# shellcheck source=testsupport/manual_example.sh
source "$(dirname "$0")/manual_example.sh"

(($# == 2)) || fail "usage: dos_memory_guard.sh PAGE PROGRAM.EXE"
page=$1 program=$(realpath -- "$2")
name=${program##*/}

example=$(manual_example "$page" "not run: DOS batch file")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dos-guard.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# One DOSBox run of the example after the lines of $2 (a batch file's
# lines), in a folder of its own; prints what the example decided.
run() {  # case before
  local dir=$scratch/$1
  mkdir -p "$dir"
  cp -- "$program" "$dir/${name^^}"
  printf 123456789 >"$dir/image.bin"
  # A .COM program that ends with status 1 (mov ax,4C01h; int 21h).
  printf '\xb8\x01\x4c\xcd\x21' >"$dir/ONE.COM"
  {
    printf '@echo off\r\n%s' "$2"
    printf '%s\n' "$example"
    printf 'echo went on>result.txt\r\ngoto end\r\n:failed\r\necho stopped>result.txt\r\n:end\r\n'
  } >"$dir/RUN.BAT"
  cat >"$dir/dosbox.conf" <<CONF
[cpu]
cycles=max
[autoexec]
mount c "$dir"
c:
call run.bat
exit
CONF
  HOME=$dir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 120 "${DOSBOX:-dosbox}" -conf "$dir/dosbox.conf" -exit </dev/null >"$dir/dosbox.log" 2>&1 ||
    fail "$1: DOSBox ended with status $?"
  [[ -f $dir/RESULT.TXT ]] || fail "$1: the batch file did not run to its end"
  tr -d '\r\n' <"$dir/RESULT.TXT"
}

expect() {  # case before outcome
  local outcome
  outcome=$(run "$1" "$2")
  [[ $outcome == "$3" ]] || fail "$1: the example $outcome, it should have $3"
  echo "$1: the example $outcome"
}

expect enough-memory '' 'went on'
[[ $(tr -d '\r\n' <"$scratch/enough-memory/CRC.TXT") == 'CRC = 31C3' ]] || fail "enough-memory: crc.txt holds no CRC = 31C3"
expect stale-0 $'loadfix -600 >nul\r\n' stopped
expect stale-1 $'loadfix -600 >nul\r\none\r\n' stopped
