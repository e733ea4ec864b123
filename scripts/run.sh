#!/usr/bin/env bash
# The main job: builds the module and the stand-in host, then renders frame 1
# of the example ocean scene to build/ocean.png.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target osmira-host
build/host/osmira-host render examples/ocean.lws --frame 1 -o build/ocean.png
echo "rendered: build/ocean.png"
