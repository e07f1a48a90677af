#!/usr/bin/env bash
# A test launcher (TOOL_LAUNCHER) for DOS programs: runs one program in
# DOSBox and hands back its standard output bytes and its exit status.
#
#   dosbox_run.sh PROGRAM.EXE [ARGUMENT...]
#
# The current directory is the program's current directory, drive C:. The
# program's own folder is D:, and this script's files (DOSBox's settings,
# the batch file, the captured output) lie in a folder of their own, E:, so
# that none of them appears in C:. Each run has its own DOSBox and its own
# folder: runs may go on side by side.
#
# DOS has no case in names, and DOSBox creates new files in upper case; a
# name that the run created in upper case is given back in lower case, as
# Linux's vfat shows short names with shortname=lower. A name that was
# there before keeps its case.
#
# Environment: DOSBOX, the emulator (default: dosbox); DOSBOX_TIMEOUT, the
# seconds a run may take (default 300). Status 124 when the run takes
# longer, 125 when DOSBox or this script fails, each with a note on
# standard error.
set -euo pipefail

fail() {
  echo "dosbox_run.sh: $*" >&2
  exit 125
}

(($# >= 1)) || fail "usage: dosbox_run.sh PROGRAM.EXE [ARGUMENT...]"
program=$(realpath -- "$1")
shift
[[ -f $program ]] || fail "no program $program"
name=${program##*/}
# DOSBox shows a longer name only as a mangled short one.
[[ $name =~ ^[A-Za-z0-9_-]{1,8}(\.[A-Za-z0-9_-]{1,3})?$ ]] || fail "$name is not an 8.3 name"

# The arguments go through a batch file into the command tail: blanks
# would split them and < > | redirect, and the tail holds 126 bytes after
# the leading blank. % is doubled for the batch file.
tail=""
for argument in "$@"; do
  if [[ -z $argument || $argument =~ [[:space:][:cntrl:]\<\>\|\"] ]]; then
    fail "the argument '$argument' cannot reach a DOS program intact"
  fi
  tail+=" $argument"
done
((${#tail} <= 126)) || fail "the arguments exceed DOS's 126-byte command tail"
tail=${tail//%/%%}

private=$(mktemp -d "${TMPDIR:-/tmp}/dosbox-run.XXXXXX")
trap 'rm -rf "$private"' EXIT

# A quiet and fast machine: no sound, no network, as many cycles as the
# host gives. COM1 and COM2 stay, as dummies: a DOS program must see them as
# the devices they are.
cat >"$private/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[joystick]
joysticktype=none
[ipx]
ipx=false
[midi]
mpu401=none
[autoexec]
mount c "$PWD"
mount d "${program%/*}"
mount e "$private"
c:
call e:\\run.bat
exit
CONF

# The status through IF ERRORLEVEL n, which holds for a status of n or
# more: the first match from 255 down is the status. Standard input is NUL,
# as the tests give /dev/null. A batch file is CALLed, so that it returns
# here; its ERRORLEVEL at its end is the status.
call=""
[[ ${name,,} != *.bat ]] || call="call "
{
  printf '@echo off\r\n'
  printf '%sd:\\%s%s <nul >e:\\out.txt\r\n' "$call" "$name" "$tail"
  for ((level = 255; level >= 0; --level)); do printf 'if errorlevel %d goto s%d\r\n' $level $level; done
  for ((level = 255; level >= 0; --level)); do printf ':s%d\r\necho %d>e:\\status.txt\r\ngoto end\r\n' $level $level; done
  printf ':end\r\n'
} >"$private/run.bat"

before=$private/before
find . -mindepth 1 -print0 >"$before"

limit=${DOSBOX_TIMEOUT:-300}
run_status=0
HOME=$private SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout "$limit" "${DOSBOX:-dosbox}" -conf "$private/dosbox.conf" -exit \
  </dev/null >"$private/dosbox.log" 2>&1 || run_status=$?

# New upper-case names in lower case, the deepest first.
while IFS= read -r -d '' path; do
  base=${path##*/}
  lower=$(LC_ALL=C tr 'A-Z' 'a-z' <<<"$base")
  if [[ $base != "$lower" && $base == "$(LC_ALL=C tr 'a-z' 'A-Z' <<<"$base")" && ! -e ${path%/*}/$lower ]]; then
    mv -- "$path" "${path%/*}/$lower"
  fi
done < <(find . -mindepth 1 -depth -print0 | LC_ALL=C grep -zvxFf <(tr '\0' '\n' <"$before") || true)

if ((run_status == 124)); then
  echo "dosbox_run.sh: $name took more than $limit s" >&2
  exit 124
fi
((run_status == 0)) || { cat "$private/dosbox.log" >&2; fail "DOSBox ended with status $run_status"; }
[[ -f $private/STATUS.TXT ]] || { cat "$private/dosbox.log" >&2; fail "$name did not run to its end"; }
cat "$private/OUT.TXT"
status=$(tr -d '\r\n' <"$private/STATUS.TXT")
exit "$status"
