#!/usr/bin/env bash
# Checks the 32-bit Windows build and runs it under Wine beside the Linux
# build:
#   bash scripts/check_windows.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [PLAIN_MODULE]
# (PLAIN_MODULE: a module built with OSMIRA_PLAIN_KERNELS, which runs as on
# a processor without SSE2; its pictures are held to the same bound.)
# - osmira.p is a PE32 DLL that exports only _mod_descrip and imports only
#   the functions of scripts/windows_imports.txt (each there with the
#   oldest Windows that has it); the stand-in host's program imports only
#   the system's DLLs;
# - osmira.p holds no SSE, SSE2 or MMX instruction outside the transform's
#   kernels that are chosen at run time when the processor has SSE2 (it
#   runs on an i686 without them);
# - `osmira-host.exe info` lists what the Linux build lists;
# - `render` of every example writes the Linux build's picture up to the
#   x87's rounding (no channel more than 2 levels apart, under 0.5 % of the
#   pixels differing), and the same bytes in two runs (the second replacing
#   the first's file);
# - a fault inside a module's options is caught and the host goes on, and
#   every fault the crash guard names is caught as itself;
# - the engine's SSE2 kernels are the ones in use on this processor, and
#   agree with the plain ones to rounding (a short run of fft_timing).
set -euo pipefail
cd "$(dirname "$0")/.."
win=${1:-build-win32}
linux=${2:-build}
plain_module=${3:-}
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

# Every function the module imports, as "DLL function" lines.
imported_functions() {
  $objdump -p "$1" | awk '/DLL Name:/ {dll = $3} /^\t[0-9a-f]+\t +[0-9]+ / {print dll, $3}'
}
allowed=scripts/windows_imports.txt
unlisted=$(imported_functions "$module" | awk -v list="$allowed" '
  BEGIN { while ((getline line < list) > 0) {
            if (line ~ /^[[:space:]]*(#|$)/) continue
            split(line, f); ok[tolower(f[1]) " " f[2]] = 1 } }
  !ok[tolower($1) " " $2] { print "  " $1 " " $2 }')
if [ -n "$unlisted" ]; then
  echo "$module imports functions that $allowed does not list (add each with the oldest Windows"
  echo "that has it, or do without it):"
  echo "$unlisted"
  exit 1
fi
echo "osmira.p: PE32 DLL exporting only _mod_descrip, importing $(imported_functions "$module" |
  wc -l) functions, all in $allowed"

# No instruction of SSE, SSE2 or later extensions (xmm registers, the MMX
# registers, the fences, prefetches and the SSE control register) outside
# the functions of the engine's SSE2 copies (the `sse_lanes` namespaces of
# engine/fourier_transform.cpp and engine/wave_element.cpp), which run only
# where CPUID reports SSE2.
# The runtime libraries' code is in the DLL too and counts the same.  The
# linker puts exception tables into the code section: their bytes are data,
# not instructions.
$objdump -d --no-show-raw-insn "$module" | awk -v module="$module" '
  /^[0-9a-f]+ <[^>]*>:$/ {
    symbol = $2; symbols++
    gsub(/^<|>:$/, "", symbol)
    data = symbol ~ /^\.(gcc_except_table|ctors|dtors)/
    chosen = symbol ~ /12_GLOBAL__N_19sse_lanes/
    next }
  data { next }
  # A jump or call names its target as <symbol+offset>: a function named
  # like an instruction (a prefetch helper) is no instruction.
  { line = $0; gsub(/<[^>]*>/, "", line) }
  line ~ /%x?mm[0-9]|(^|[^a-z])(sfence|lfence|mfence|prefetch[a-z0-9]*|ldmxcsr|stmxcsr|emms|movnti|clflush|maskmovq)([^a-z]|$)/ {
    if (chosen) { dispatched++; next }
    if (!(symbol in seen)) { seen[symbol] = 1; order[++count] = symbol }
    found[symbol]++; first[symbol] = first[symbol] ? first[symbol] : $0 }
  END {
    if (symbols < 100) { print module ": no symbols to tell its functions apart"; exit 1 }
    for (i = 1; i <= count; ++i)
      printf "%s: %d SSE/SSE2/MMX instructions outside the engine kernels chosen at run time, first:\n%s\n",
             order[i], found[order[i]], first[order[i]]
    if (count) exit 1
    if (dispatched == 0) { print module ": no SSE2 kernels found (is the copy chosen at run time gone?)"; exit 1 }
    printf "osmira.p: %d SSE2 instructions, all in the engine kernels chosen at run time\n", dispatched
  }' | c++filt

# The module leaves the floating-point state of the host's threads as the
# host set it: no x87 reset anywhere in it (the runtime's reset at thread
# attach is the module's own empty one).
resets=$($objdump -d --no-show-raw-insn "$module" | grep -cE '[[:space:]]f(n)?init([[:space:]]|$)' || true)
if [ "$resets" != 0 ]; then
  echo "$module resets the floating-point unit ($resets fninit/finit instructions)"
  exit 1
fi
echo "osmira.p: no floating-point reset of the host's threads"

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
  # The Linux picture on the stand-in's own hierarchy, as the Windows build
  # traces (Embree's hits differ from it by rounding).
  "$linux/host/osmira-host" render "$scene" --rays own -o "$win/$name-linux.png"
  echo -n "$name: "
  python3 scripts/compare_png.py --tolerance 2 --max-fraction 0.005 \
      "$win/$name.png" "$win/$name-linux.png"
  if [ -n "$plain_module" ]; then
    run_wine "$win/host/osmira-host.exe" render "$scene" --module "$plain_module" \
        -o "$win/$name-plain.png"
    echo -n "$name, plain x87 kernels: "
    python3 scripts/compare_png.py --tolerance 2 --max-fraction 0.005 \
        "$win/$name-plain.png" "$win/$name-linux.png"
  fi
done
echo "render: every example's picture is the Linux build's, up to the x87's rounding"

run_wine "$win/tests/windows/options_fault_smoke.exe" "$win/tests/windows/pass_through_module.p" \
    tests/host/scenes/basic.lws
echo "options: every fault caught, the host went on"

run_wine "$win/bench/windows/fft_timing.exe" --quick
echo "kernels: the SSE2 copies chosen on this processor, the plain ones agreeing with them"
