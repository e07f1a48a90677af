#!/usr/bin/env bash
# Runs the DOS batch example of a manual (the .EX block after its
# `.\" example: not run: DOS batch file` line) in DOSBox, with enough memory
# and with too little for the program, and fails unless the example goes on
# only where the program ran:
#
#   dos_memory_guard.sh PAGE SUMSCAN.EXE
#   dos_memory_guard.sh PAGE ROMWELD.EXE HOST-ROMWELD
#
# Too little memory: `loadfix -600` leaves some 31 KiB, and DOS then starts
# no program of more, printing nothing and leaving ERRORLEVEL as it was; the
# example meets a stale 0 there, and sumscan's a stale 1 as well.
# sumscan's example jumps to `failed` on a failure, its input is image.bin,
# made of the nine characters 123456789. romweld's example keeps the earlier
# image on a failure and shows it; it builds examples/romweld.ini, whose
# image must be the host romweld's byte for byte. Environment: DOSBOX, the
# emulator (default: dosbox).
set -euo pipefail
# shellcheck source=testsupport/manual_example.sh
source "$(dirname "$0")/manual_example.sh"

(($# == 2 || $# == 3)) || fail "usage: dos_memory_guard.sh PAGE PROGRAM.EXE [HOST-ROMWELD]"
page=$1 program=$(realpath -- "$2")
name=${program##*/}

example=$(manual_example "$page" "not run: DOS batch file")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dos-guard.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# One DOSBox run of EXAMPLE.BAT, the example and then $3, after the lines
# of $2 (a batch file's lines), in the folder $scratch/$1 that holds its
# input; the example's output goes to OUT.TXT, the ERRORLEVEL it ends with
# (its program's, as DOS's own commands leave it) to STATUS.TXT.
run() {  # case before after
  local dir=$scratch/$1 level
  cp -- "$program" "$dir/${name^^}"
  # A .COM program that ends with status 1 (mov ax,4C01h; int 21h).
  printf '\xb8\x01\x4c\xcd\x21' >"$dir/ONE.COM"
  {
    printf '@echo off\r\n'
    printf '%s\n' "$example"
    printf '%s' "$3"
    # DOSBox redirects each line, whether its IF holds or not: >> keeps
    # the one status echoed.
    for ((level = 0; level < 256; ++level)); do
      printf 'if errorlevel %d if not errorlevel %d echo %d>>status.txt\r\n' $level $((level + 1)) $level
    done
  } >"$dir/EXAMPLE.BAT"
  # CALL would redirect nothing but its own line; a shell of its own keeps
  # the output of the whole example.
  printf '@echo off\r\n%scommand /c example.bat >out.txt\r\n' "$2" >"$dir/RUN.BAT"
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
  [[ -f $dir/STATUS.TXT ]] || fail "$1: the batch file did not run to its end"
}

# The path of the file NAME of the folder $scratch/CASE, in whatever case
# DOSBox gave the name; empty if there is none.
file_of() {  # case name
  find "$scratch/$1" -maxdepth 1 -iname "$2" -print -quit
}

sumscan_case() {  # case before outcome
  mkdir "$scratch/$1"
  printf 123456789 >"$scratch/$1/image.bin"
  run "$1" "$2" $'echo went on>result.txt\r\ngoto end\r\n:failed\r\necho stopped>result.txt\r\n:end\r\n'
  local outcome
  outcome=$(tr -d '\r\n' <"$scratch/$1/RESULT.TXT")
  [[ $outcome == "$3" ]] || fail "$1: the example $outcome, it should have $3"
  echo "$1: the example $outcome"
}

# A romweld job over examples/ whose image.bin holds an earlier image, less
# the blocks named by the arguments.
romweld_job() {  # case [missing block...]
  local dir=$scratch/$1
  mkdir "$dir"
  romweld_example_job "$dir"
  shift
  for block; do rm -- "$dir/$block"; done
  printf 'the earlier image\r\n' >"$dir/image.bin"
}

# Fails unless the job of CASE ended with STATUS, printed OUTPUT (bytes of
# code page 866), left image.bin equal to the file IMAGE and no
# image.old.
romweld_expect() {  # case status output image
  local dir=$scratch/$1 image
  [[ $(tr -d '\r\n' <"$dir/STATUS.TXT") == "$2" ]] || fail "$1: status $(tr -d '\r\n' <"$dir/STATUS.TXT"), not $2"
  cmp -s "$dir/OUT.TXT" <(printf %s "$3") || fail "$1: the example printed $(od -c "$dir/OUT.TXT")"
  image=$(file_of "$1" image.bin)
  [[ -n $image ]] || fail "$1: no image.bin left"
  cmp -s "$image" "$4" || fail "$1: image.bin is not $4"
  [[ -z $(file_of "$1" image.old) ]] || fail "$1: image.old left behind"
}

case ${name,,} in
  sumscan.exe)
    (($# == 2)) || fail "sumscan's example needs no host romweld"
    sumscan_case enough-memory '' 'went on'
    [[ $(tr -d '\r\n' <"$scratch/enough-memory/CRC.TXT") == 'CRC = 31C3' ]] ||
      fail "enough-memory: crc.txt holds no CRC = 31C3"
    sumscan_case stale-0 $'loadfix -600 >nul\r\n' stopped
    sumscan_case stale-1 $'loadfix -600 >nul\r\none\r\n' stopped
    ;;
  romweld.exe)
    (($# == 3)) || fail "romweld's example needs the host romweld to compare its image with"
    romweld_host_image "$(realpath -- "$3")" "$scratch/host"
    printf 'the earlier image\r\n' >"$scratch/earlier"
    failed=$(printf 'Не могу открыть файл main.bin' | iconv -f UTF-8 -t CP866)

    romweld_job good
    run good '' ''
    romweld_expect good 0 '' "$scratch/host/image.bin"
    echo "good: the image of examples/romweld.ini, nothing printed, no image.old"

    romweld_job missing-block main.bin
    run missing-block '' ''
    romweld_expect missing-block 4 "$failed"$'\r\nromweld failed\r\n' "$scratch/earlier"
    echo "missing-block: status 4, the earlier image back, the failure shown on a line of its own"

    romweld_job no-memory
    run no-memory $'loadfix -600 >nul\r\n' ''
    romweld_expect no-memory 0 $'\r\nromweld failed\r\n' "$scratch/earlier"
    echo "no-memory: romweld did not start, the earlier image back, the failure shown"
    ;;
  *) fail "no example of $name is known" ;;
esac
