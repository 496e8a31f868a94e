#!/bin/bash
# Exact seeks: the time from a seek to its first picture, against mpv with
# --hr-seek=yes, on a long-GOP 1080p clip.
#   bench/seek.sh [BUILD_DIR] [ROUNDS]
# Generates (once, under BUILD_DIR/bench/) a 60 s 1080p30 H.264 clip with a
# key frame every 10 s (B-frames, AAC audio). Each round seeks the paused
# player to the same 16 targets (spread over the clip, several just before
# a key frame, where the most pictures must be decoded and dropped) with
# tavrel-seek-bench and with bench/mpv_seek.py, alternating. Prints every
# seek (the picture shown and the wait) and the medians of the per-round
# median waits and their ratio (tavrel / mpv).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
bench=$build/bin/tavrel-seek-bench
[ -x "$bench" ] || { echo "build tavrel-seek-bench first ($bench)" >&2; exit 2; }
command -v mpv >/dev/null || { echo "mpv is not installed" >&2; exit 2; }
. "$root/bench/common.sh"
clip=$(bench_clip_of seek_1080p30_gop10s_60s.mp4 60 -g 300 -keyint_min 300 -sc_threshold 0)
targets="3.3 9.9 14.5 19.95 27.3 29.9 33.3 38.8 39.95 44.4 49.9 52.1 57.7 59.9 0.5 23.45"

ours=()
theirs=()
for round in $(seq 1 "$rounds"); do
    echo "== round $round: tavrel"
    # shellcheck disable=SC2086
    out=$(SDL_AUDIODRIVER=dummy "$bench" "$clip" $targets 2>/dev/null | grep -E '^(seek|tavrel:)')
    echo "$out"
    ours+=("$(echo "$out" | awk '/^tavrel:/ { print $5 }')")
    echo "== round $round: mpv"
    # shellcheck disable=SC2086
    out=$(python3 "$root/bench/mpv_seek.py" "$clip" $targets)
    echo "$out"
    theirs+=("$(echo "$out" | awk '/^mpv:/ { print $5 }')")
done
a=$(median "${ours[@]}")
b=$(median "${theirs[@]}")
printf 'median of the round medians: tavrel %.1f ms, mpv %.1f ms, ratio %.2f (tavrel / mpv)\n' "$a" "$b" "$(ratio "$a" "$b")"
