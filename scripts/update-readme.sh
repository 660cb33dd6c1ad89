#!/usr/bin/env bash
# Rewrites the README's runner command table from the runner's own command
# table (`help markdown`), after building the program.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/release
[ -f $dir/CMakeCache.txt ] || cmake -S . -B $dir >/dev/null
cmake --build $dir -j "$(nproc 2>/dev/null || echo 2)" --target revduel >/dev/null
cmake -DREVDUEL=$dir/app/revduel -DREADME=README.md -DUPDATE=ON -P tests/runner/readme_commands.cmake
