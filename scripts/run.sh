#!/usr/bin/env bash
# The main job: installs what the build lacks, builds the module and the
# stand-in host (no tests or benchmarks), then renders frame 1 of the
# example ocean scene to build/ocean.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
install_prerequisites main
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOSMIRA_BUILD_TESTS=OFF -DOSMIRA_BUILD_BENCH=OFF >/dev/null
cmake --build build --parallel "${OSMIRA_JOBS:-$(nproc)}" --target osmira-host
build/host/osmira-host render examples/ocean.lws --frame 1 -o build/ocean.png
echo "rendered: build/ocean.png"
