#!/usr/bin/env bash
# The Debian packages each job needs, installed when missing.  Sourced by
# scripts/run.sh, scripts/test.sh and .ci/run; also runs on its own:
#   bash scripts/prerequisites.sh main|test|ci
#   main  the module and the stand-in host (scripts/run.sh)
#   test  + GoogleTest, Google Benchmark, FFTW (the option and the
#         benchmarks' reference), clang-format (scripts/test.sh)
#   ci    + mingw-w64 for the 32-bit Windows build and Wine (32-bit) to
#         run it, and clang for a build with the other compiler (.ci/run)

prerequisite_packages() {
  local main=(cmake ninja-build g++ pkg-config libpng-dev libembree-dev
              libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri)
  local test=(libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev clang-format git python3)
  local ci=(g++-mingw-w64-i686 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine wine32:i386 clang)
  case "$1" in
    main) echo "${main[*]}" ;;
    test) echo "${main[*]} ${test[*]}" ;;
    ci) echo "${main[*]} ${test[*]} ${ci[*]}" ;;
    *) echo "prerequisites: unknown set '$1' (main, test or ci)" >&2; return 2 ;;
  esac
}

install_prerequisites() {
  local wanted
  wanted=$(prerequisite_packages "$1") || return
  local missing=() p native
  native=$(dpkg --print-architecture)
  for p in $wanted; do
    # A package also installed for a foreign architecture (i386 beside
    # amd64) is only found under its native name.
    dpkg -s "$p" >/dev/null 2>&1 || dpkg -s "$p:$native" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # The 32-bit Wine needs the i386 architecture.
  if [[ " ${missing[*]} " == *":i386 "* ]] &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  install_prerequisites "${1:-test}"
fi
