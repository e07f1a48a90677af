# shellcheck shell=bash
# What the scripts that run a manual's example share (sourced): `fail`, and
# `manual_example PAGE MARKER`, which prints the lines of the .EX block
# after the page's `.\" example: MARKER...` line as groff shows them (\e a
# backslash, \- a minus), each ending in CR LF for a batch file.

fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

manual_example() {  # page marker
  local lines
  lines=$(awk -v marker=".\\\\\" example: $2" 'index($0, marker) == 1 {s=1; next}
          s && /^\.EX/ {next} s && /^\.EE/ {exit} s {print}' "$1" | sed -e 's/\\e/\\/g' -e 's/\\-/-/g')
  [[ -n $lines ]] || fail "$1 has no example marked \"$2\""
  printf '%s\n' "$lines" | sed 's/$/\r/'
}
