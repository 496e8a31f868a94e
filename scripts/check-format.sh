#!/bin/sh
# Checks the C++ sources against .clang-format without changing them: names
# every file clang-format would change and exits 1 when there is one.
#   scripts/check-format.sh [FILES...]   (default: every tracked .cpp and .h)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null 2>&1 || { echo "check-format: $format is not installed" >&2; exit 2; }

if [ $# -eq 0 ]; then
    set -- $(git ls-files '*.cpp' '*.h')
fi
differ=0
for file in "$@"; do
    if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "$file"
        differ=1
    fi
done
if [ "$differ" -ne 0 ]; then
    echo "check-format: the files above differ from .clang-format (clang-format -i FILE fixes one)" >&2
    exit 1
fi
