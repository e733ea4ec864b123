#!/usr/bin/env bash
# Runs, from the top of the tree, every stand-in command the README shows
# (its indented lines that start with build/host/osmira-host, printf or
# mkdir, in order) and the example of every command's help, as a user
# would copy them, on the build in build/. Fails on the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
host=build/host/osmira-host
if [ ! -x "$host" ]; then
  echo "readme_commands: $host is not built" >&2
  exit 1
fi
mkdir -p build
mapfile -t readme < <(grep -E '^    (build/host/osmira-host|printf|mkdir) ' README.md | sed 's/^    //')
mapfile -t helps < <(for command in $("$host" --help | sed -n 's/^.*osmira-host \[--module PATH\] \([a-z]*\).*$/\1/p'); do
  "$host" help "$command" | sed -n '/^For example:$/{n;s/^    //;p}'
done)
if [ "${#helps[@]}" -eq 0 ]; then
  echo "readme_commands: no help examples found" >&2
  exit 1
fi
for line in "${readme[@]}" "${helps[@]}"; do
  echo "readme_commands: $line"
  if ! bash -c "$line" > build/readme_command.log 2>&1; then
    cat build/readme_command.log >&2
    echo "readme_commands: failed: $line" >&2
    exit 1
  fi
done
echo "readme_commands: ${#readme[@]} README commands and ${#helps[@]} help examples ran"
