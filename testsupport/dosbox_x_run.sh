#!/usr/bin/env bash
# A test launcher (TOOL_LAUNCHER) for DOS programs: runs one program in
# DOSBox-X and hands back its standard output bytes and its exit status,
# as dosbox_run.sh does in DOSBox.
#
#   dosbox_x_run.sh PROGRAM.EXE [ARGUMENT...]
#
# The current directory is the program's current directory, drive C:, and
# the program's own folder is D:. DOSBox-X runs inside node, compiled to
# WebAssembly (testsupport/dosbox-x/: package.json pins it and the node that
# runs it; `npm ci` there installs both), with its drives in memory: the
# folder is copied in, and every file and folder that the program created,
# changed or deleted is written back when it has ended. A name that the run
# created in upper case is given back in lower case, as dosbox_run.sh does.
#
# Environment: DOSBOX_TIMEOUT, the seconds a run may take (default 300);
# DOSBOX_X_CPU, DOSBox-X's cputype (default auto, a 486 or later). Status
# 124 when the run takes longer, 125 when DOSBox-X or this script fails,
# each with a note on standard error.
set -euo pipefail

here=${BASH_SOURCE[0]%/*}/dosbox-x
node=$here/node_modules/.bin/node
[[ -x $node ]] || {
  echo "dosbox_x_run.sh: no $node: run npm ci in $here" >&2
  exit 125
}
# run.js keeps the time itself; this bounds a run whose emulator stops
# answering.
limit=${DOSBOX_TIMEOUT:-300}
exec timeout --kill-after=10 $((limit + 30)) "$node" "$here/run.js" "$@"
