#!/usr/bin/env bash
# Fails when a C++ file differs from the committed .clang-format style, naming
# each such file. Skips (exit 0) when clang-format is not installed.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    reformat the files in place
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "clang-format not found: format check skipped"
    exit 0
fi
files=$(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' | grep -v '^build/' || true)
if [ "${1:-}" = "--fix" ]; then
    # shellcheck disable=SC2086
    clang-format -i $files
    exit 0
fi
status=0
for f in $files; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "$f: not in the .clang-format style (scripts/check-format.sh --fix)" >&2
        status=1
    fi
done
exit $status
