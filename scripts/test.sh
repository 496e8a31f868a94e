#!/bin/sh
# Builds everything and runs the whole test suite:
#   1. the format check (scripts/check-format.sh), then the regular build,
#      every test (under Xvfb, sound through SDL's dummy or disk driver);
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build of the
#      framework, controllers, application and tool suites; any report fails;
#   3. the libFuzzer targets (clang), each for a short, bounded time.
# TAVREL_TEST_PHASES="build asan fuzz" selects phases (default: all three).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
phases=${TAVREL_TEST_PHASES:-"build asan fuzz"}
fuzz_seconds=${TAVREL_FUZZ_SECONDS:-45}
jobs=$(nproc)

"$root/scripts/setup.sh"

export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export QT_QPA_PLATFORM=xcb

# Xvfb resets whenever its last client leaves, and a test that connects
# during the reset finds no display: -noreset keeps the server up between
# tests.
run_ctest() {
    build=$1; shift
    xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
        ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"
}

# The CI builds fail on any warning. A tree configured earlier keeps its cache
# (scripts/build.sh configures once), so the option is set on it as well.
build_werror() {
    build=$1; shift
    [ -f "$build/CMakeCache.txt" ] && cmake -S "$root" -B "$build" -DTAVREL_WERROR=ON >/dev/null
    "$root/scripts/build.sh" "$build" "$@" -DTAVREL_WERROR=ON
}

# Only the tests that drive the whole program or the UI documents through
# the X display get a second run: under Xvfb without a window manager,
# synthetic input now and then goes unanswered. Every other test must pass
# the first time.
display_labels='^(program|ui)$'

# Tests left out of the sanitizer run only, as ctest options (-E PATTERN);
# none are.
asan_exclusions=''

for phase in $phases; do
    case "$phase" in
    build)
        # A change that leaves the house format fails before anything builds.
        echo "== format"
        "$root/scripts/check-format.sh"
        echo "== regular build and tests"
        build_werror "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        run_ctest "$root/build" -LE "$display_labels"
        run_ctest "$root/build" -L "$display_labels" --repeat until-pass:2
        ;;
    asan)
        echo "== sanitizer build and tests"
        build_werror "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:suppressions=$root/tests/sanitizer/asan.supp" \
        LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizer/ubsan.supp" \
            run_ctest "$root/build-asan" -L "framework|controllers|app|tool" $asan_exclusions
        ;;
    fuzz)
        echo "== fuzz targets (${fuzz_seconds}s each)"
        if [ ! -f "$root/build-fuzz/build.ninja" ]; then
            cmake -S "$root/tests/fuzz" -B "$root/build-fuzz" -G Ninja \
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
        fi
        cmake --build "$root/build-fuzz"
        for target in "$root"/build-fuzz/fuzz_*; do
            [ -x "$target" ] || continue
            name=$(basename "$target")
            corpus="$root/build-fuzz/corpus/$name"
            mkdir -p "$corpus"
            seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
            [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
            # Seeds made by fixture recipes (media clips) are made once.
            recipes="$root/tests/fuzz/seeds/${name#fuzz_}"
            [ -d "$recipes" ] && sh "$root/tests/fixtures/make_fixtures.sh" "$recipes" "$corpus"
            echo "-- $name"
            "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
                -artifact_prefix="$root/build-fuzz/$name-" "$corpus" 2>"$root/build-fuzz/$name.log" \
                || { tail -n 60 "$root/build-fuzz/$name.log"; exit 1; }
            tail -n 2 "$root/build-fuzz/$name.log"
        done
        ;;
    *)
        echo "unknown phase $phase" >&2; exit 2 ;;
    esac
done
echo "== all tests passed"
