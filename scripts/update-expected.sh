#!/usr/bin/env bash
# Rewrites the expected output of end-to-end scripts from what the program
# prints now, after building it. Review the diff before committing: an
# expected file changes only when what a script prints is meant to change.
#   scripts/update-expected.sh menu_to_race audio    those scripts
#   scripts/update-expected.sh                       every script
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/release
[ -f $dir/CMakeCache.txt ] || cmake -S . -B $dir >/dev/null
cmake --build $dir -j "$(nproc 2>/dev/null || echo 2)" --target revduel >/dev/null
scripts=tests/playthrough/scripts
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in $scripts/*.rds; do names+=("$(basename "$f" .rds)"); done
fi
for name in "${names[@]}"; do
    [ -f "$scripts/$name.rds" ] || { echo "no script $scripts/$name.rds" >&2; exit 2; }
    # The same command line as the script test (tests/playthrough/run_script.cmake).
    $dir/app/revduel --headless --seed 1 --script "$scripts/$name.rds" >"$scripts/$name.expected"
    echo "updated $scripts/$name.expected"
done
git diff --stat -- $scripts
