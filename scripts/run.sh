#!/usr/bin/env bash
# The main job: builds the module and the stand-in host, then loads the
# module, lists its servers, and passes the example scene's plug-in settings
# through the module (written to build/ocean-resaved.lws).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target osmira-host
build/host/osmira-host info
build/host/osmira-host resave examples/ocean.lws build/ocean-resaved.lws
echo "resaved scene: build/ocean-resaved.lws"
