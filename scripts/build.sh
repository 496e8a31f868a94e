#!/bin/sh
# Configures (once) and builds one build tree.
#   scripts/build.sh BUILD_DIR [CMAKE_OPTIONS...] [-- TARGETS...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
options=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options="$options $1"; shift; done
[ $# -gt 0 ] && shift
if [ ! -f "$build/build.ninja" ]; then
    # A compiler cache, when the machine has one, makes rebuilds cheap.
    if command -v ccache >/dev/null 2>&1; then
        options="$options -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    fi
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build" -G Ninja $options
fi
if [ $# -gt 0 ]; then
    cmake --build "$build" --target "$@"
else
    cmake --build "$build"
fi
