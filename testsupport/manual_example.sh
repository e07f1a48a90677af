# shellcheck shell=bash
# What the scripts that run a manual's example share (sourced): `fail`, and
# `manual_example PAGE MARKER`, which prints the lines of the .EX block
# after the page's `.\" example: MARKER...` line as groff shows them (\e a
# backslash, \- a minus), each ending in CR LF for a batch file; and the
# job of examples/romweld.ini that romweld's examples build.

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

# Copies the job of examples/romweld.ini (it and its blocks) into the folder.
romweld_example_job() {  # dir
  local examples
  examples=$(dirname "${BASH_SOURCE[0]}")/../examples
  cp -- "$examples"/romweld.ini "$examples"/*.bin "$1"
}

# Builds that job's image with the host romweld, in a new folder.
romweld_host_image() {  # host-romweld dir
  mkdir -- "$2"
  romweld_example_job "$2"
  (cd "$2" && "$1" >/dev/null) || fail "the host romweld $1 failed on examples/romweld.ini"
}
