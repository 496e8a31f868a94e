#!/bin/bash
# Pictures on screen: plays a 1080p30 clip into the Qt Quick video item under
# Xvfb (Mesa's software OpenGL) and reports pictures drawn per second,
# pictures lost on the way, CPU time and where the time goes.
#   bench/render.sh [BUILD_DIR] [SECONDS] [--perf]
# Generates (once, under BUILD_DIR/bench/) a 1080p30 H.264 clip. Runs the
# bench three times: on OpenGL as the program runs with a GPU; the same with
# glFinish after each draw, so the draw step carries the rasterising the
# driver would otherwise defer to the swap; and painted by Qt Quick's
# software renderer, as the program runs without one. Then times ffmpeg
# decoding the same stretch of the clip and prints the CPU ratios (display
# path / decoding alone). With --perf, a profile by
# thread and library follows.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
profile=${3:-}
bench=$build/bin/tavrel-render-bench
[ -x "$bench" ] || { echo "build tavrel-render-bench first ($bench)" >&2; exit 2; }
clip=$build/bench/render_1080p30_$((seconds + 2))s.mp4
mkdir -p "$build/bench"
if [ ! -e "$clip" ]; then
    echo "generating $clip"
    ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=$((seconds + 2)) \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip.tmp.mp4"
    mv "$clip.tmp.mp4" "$clip"
fi
export LIBGL_ALWAYS_SOFTWARE=1
xvfb() { xvfb-run -a -s "-screen 0 1920x1200x24" "$@"; }
# The framework's notes (late pictures, state changes) go to standard output
# as well; keep the report only.
report() { grep -E '^(clip |pictures:|dropped:|window frames:|cpu:|step |take |sync |draw |frame |uploads:)' || true; }

echo "== on OpenGL (the program with a GPU)"
out=$(xvfb "$bench" "$clip" "$seconds" 2>/dev/null)
echo "$out" | report
echo "late pictures reported by the player: $(echo "$out" | grep -c '^slow(discard)' || true)"
bench_cpu=$(echo "$out" | awk '/^cpu:/ { print $2 }')

echo "== with glFinish after each draw"
xvfb "$bench" "$clip" "$seconds" --finish 2>/dev/null | report

echo "== painted by Qt Quick's software renderer (the program's choice without a GPU)"
out=$(xvfb "$bench" "$clip" "$seconds" --software 2>/dev/null)
echo "$out" | report | grep -vE '^(step |take |sync |draw |frame )'
echo "late pictures reported by the player: $(echo "$out" | grep -c '^slow(discard)' || true)"
painted_cpu=$(echo "$out" | awk '/^cpu:/ { print $2 }')

echo "== ffmpeg decoding the same ${seconds} s"
TIMEFORMAT='%R %U %S'
read -r ff_wall ff_user ff_sys < <({ time ffmpeg -nostdin -loglevel error -threads "$(nproc)" -t "$seconds" \
    -i "$clip" -f null - >/dev/null 2>&1; } 2>&1)
ff_cpu=$(echo "$ff_user + $ff_sys" | bc -l)
printf 'ffmpeg: cpu %.2f s (wall %.2f s); display path / decoding alone: cpu ratio %.2f (OpenGL), %.2f (painted)\n' \
    "$ff_cpu" "$ff_wall" "$(echo "$bench_cpu / $ff_cpu" | bc -l)" "$(echo "$painted_cpu / $ff_cpu" | bc -l)"

if [ "$profile" = "--perf" ]; then
    echo "== profile by thread and library"
    data=$build/bench/render.perf
    xvfb perf record -q -F 499 -g -o "$data" -- "$bench" "$clip" "$seconds" >/dev/null 2>&1
    perf report -i "$data" --no-children -g none --sort comm,dso --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -15
    echo "-- render thread, by function"
    perf report -i "$data" --no-children -g none --comms QSGRenderThread --sort dso,sym --stdio 2>/dev/null \
        | grep -E '^ +[0-9]' | head -12
fi
