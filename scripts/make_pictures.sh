#!/usr/bin/env bash
# Re-makes the README's pictures of the examples: each picture the README
# shows as examples/NAME.png is frame 1 of examples/NAME.lws, rendered at the
# scene's own frame size by the stand-in host of a build (build/ unless
# named), which is brought up to date first.  The host tests render the
# same pictures and compare them with the committed files, so run this after
# any change that changes what the examples look like, and commit the PNGs.
#
#   bash scripts/make_pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "make_pictures.sh: $build is not a configured build (see README.md, Builds)" >&2
  exit 1
fi
cmake --build "$build" --target osmira-host osmira_module

names=$(grep -o '](examples/[A-Za-z0-9_]*\.png)' README.md | sed 's|](examples/||; s|\.png)||' | sort -u)
if [ -z "$names" ]; then
  echo "make_pictures.sh: README.md shows no picture of examples/" >&2
  exit 1
fi
for name in $names; do
  echo "== examples/$name.png"
  "$build/host/osmira-host" render "examples/$name.lws" -o "examples/$name.png"
done
