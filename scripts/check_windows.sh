#!/usr/bin/env bash
# Checks the 32-bit Windows build and runs it under Wine beside the Linux
# build:
#   bash scripts/check_windows.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# - osmira.p is a PE32 DLL that exports only _mod_descrip and imports only
#   the system's DLLs; so is the stand-in host's program;
# - `osmira-host.exe info` lists what the Linux build lists;
# - `render` of every example writes the Linux build's picture (and the
#   same bytes in two runs, the second replacing the first's file);
# - a fault inside a module's options is caught and the host goes on.
set -euo pipefail
cd "$(dirname "$0")/.."
win=${1:-build-win32}
linux=${2:-build}
objdump=i686-w64-mingw32-objdump
system_dlls='^(kernel32|user32|gdi32|shell32|advapi32|msvcrt|opengl32|glu32|comdlg32|ole32|ws2_32)\.dll$'

check_imports() {
  local file=$1 dll bad=0
  for dll in $($objdump -p "$file" | awk '/DLL Name:/ {print $3}'); do
    if ! echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$system_dlls"; then
      echo "$file imports $dll, which is not a system DLL"
      bad=1
    fi
  done
  return $bad
}

module=$win/host/osmira.p
$objdump -f "$module" | grep -q 'file format pei-i386' || { echo "$module is not PE32"; exit 1; }
exports=$($objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          awk '/^[[:space:]]*\[/ && !/Table/ {print $NF}')
if [ "$exports" != "_mod_descrip" ]; then
  echo "$module exports: ${exports:-nothing}; only _mod_descrip may be exported"
  exit 1
fi
check_imports "$module"
check_imports "$win/host/osmira-host.exe"
echo "osmira.p: PE32 DLL exporting only _mod_descrip, importing only system DLLs"

# Wine in a prefix of its own, without a display: a message box returns at
# once.
export WINEPREFIX=$PWD/$win/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
run_wine() { wine "$@" | tr -d '\r'; }

diff <(run_wine "$win/host/osmira-host.exe" info) <("$linux/host/osmira-host" info)
echo "info: the same descriptor and servers as the Linux build"

# Twice: the second run replaces the first one's picture, with the same
# bytes.
rm -f "$win/ocean.png"
run_wine "$win/host/osmira-host.exe" render examples/ocean.lws --frame 1 -o "$win/ocean.png"
cp "$win/ocean.png" "$win/ocean-first.png"
run_wine "$win/host/osmira-host.exe" render examples/ocean.lws --frame 1 -o "$win/ocean.png"
cmp "$win/ocean.png" "$win/ocean-first.png"
echo "render: the same bytes in two runs"
# A picture never replaces an input (told apart by file identity there).
if run_wine "$win/host/osmira-host.exe" render examples/ocean.lws --size 32x18 \
     -o examples/ocean.lws 2>/dev/null; then
  echo "render wrote over its own scene"
  exit 1
fi
git diff --quiet -- examples/ocean.lws
echo "render: an output that is an input is refused"
for scene in examples/*.lws; do
  name=$(basename "$scene" .lws)
  run_wine "$win/host/osmira-host.exe" render "$scene" -o "$win/$name.png"
  "$linux/host/osmira-host" render "$scene" -o "$win/$name-linux.png"
  echo -n "$name: "
  python3 scripts/compare_png.py "$win/$name.png" "$win/$name-linux.png"
done
echo "render: every example's picture is the Linux build's"

run_wine "$win/tests/windows/options_fault_smoke.exe" "$win/tests/windows/pass_through_module.p" \
    tests/host/scenes/basic.lws
echo "options: every fault caught, the host went on"
