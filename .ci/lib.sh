# shellcheck shell=bash
# What the CI jobs share (sourced by .ci/run and each .ci/jobs/*.sh): the
# source tree as the current directory, strict bash, the install helper and
# the trees that several jobs build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Warnings are errors in every tree CI configures, the README's included
# (through the environment, so that its command stays as written).
[[ " ${CXXFLAGS:-} " == *" -Werror "* ]] || export CXXFLAGS="${CXXFLAGS:-} -Werror"

quick_start() {  # line $1 of the first code block after "## Quick start"
  awk '/^## Quick start/ {s=1} s && /^```/ {if (b) exit; b=1; next} b {print}' README.md | sed -n "${1}p"
}

# Installs, from Debian, the package after each "=" whose command (or, when
# it starts with "/", file) is missing: install_missing what=package ...
install_missing() {
  local wanted=() item what
  for item in "$@"; do
    what=${item%%=*}
    if [[ $what == /* ]]; then ls $what >/dev/null 2>&1 && continue; else command -v "$what" >/dev/null && continue; fi
    [[ " ${wanted[*]} " == *" ${item#*=} "* ]] || wanted+=("${item#*=}")
  done
  ((${#wanted[@]})) || return 0
  echo "+ apt-get install ${wanted[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${wanted[@]}"
}

# The locales the end-to-end cases run under, generated where the host
# lacks them (the tests' setup test `locales` then finds them).
install_test_locales() {
  cmake -P cmake/scripts/TestLocales.cmake 2>&1 | grep -q '^Skipped: ' || return 0
  install_missing localedef=libc-bin /usr/share/i18n/locales/ru_RU=locales
  cmake -DLOCALEDEF="$(command -v localedef)" -DGENERATE=ON -P cmake/scripts/TestLocales.cmake
}

# The compiler the README's tree gets (`c++`), and the host tree with g++
# that the other builds' suites are registered in: the README's own when
# that is g++.
readme_cxx=clang++
c++ --version | grep -q 'Free Software Foundation' && readme_cxx=g++
host=build host_options=()
[[ $readme_cxx == g++ ]] || host=build-ci-g++ host_options=(-DCMAKE_CXX_COMPILER=g++ -DWARNINGS_AS_ERRORS=ON)

# The host tree with the suites of other builds, given as -D<BUILD>_DIR=...,
# added to those it already has, and built.
host_tree() {
  install_test_locales
  cmake -S . -B "$host" "${host_options[@]}" "$@"
  cmake --build "$host" -j
}

# A preset's tree, configured and built with warnings as errors.
preset_tree() {  # preset [cmake options...]
  cmake --preset "$@" -DWARNINGS_AS_ERRORS=ON
  cmake --build --preset "$1" -j
}
