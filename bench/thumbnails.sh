#!/bin/bash
# Seek-bar previews on a 60 s 1080p30 H.264/AAC clip with a key frame every
# 2 s (made once under BUILD_DIR/bench/):
#   1. 20 thumbnails with `tavrel-tool thumbnails` against ffmpeg extracting
#      every key frame (-skip_frame nokey) scaled to the same width: wall and
#      CPU time per round and the medians of the ratios (ours / ffmpeg's);
#   2. one hover preview from a cold and from a warm cache
#      (tavrel-thumbnail-bench);
#   3. the key-frame index of a 2-hour 1080p file (the clip repeated, made
#      once as Matroska, whose index takes a demux-only pass, and as MP4,
#      whose own index is complete);
#   4. playback while a pointer sweeps the seek bar: pictures dropped by the
#      render benchmark with and without the sweep, under Xvfb.
#   bench/thumbnails.sh [BUILD_DIR] [ROUNDS] [SECONDS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
seconds=${3:-10}
source "$root/bench/common.sh"
tool=$build/bin/tavrel-tool
preview_bench=$build/bin/tavrel-thumbnail-bench
render_bench=$build/bin/tavrel-render-bench
for program in "$tool" "$preview_bench" "$render_bench"; do
    [ -x "$program" ] || { echo "build $(basename "$program") first ($program)" >&2; exit 2; }
done

clip=$(bench_clip_of thumbs_1080p30_60s_gop2s.mp4 60 -g 60 -keyint_min 60 -sc_threshold 0)
width=160
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== 20 thumbnails ($width px wide) against ffmpeg's key frames of $clip"
wall_ratios=()
cpu_ratios=()
for round in $(seq 1 "$rounds"); do
    rm -rf "$scratch/ours" "$scratch/ffmpeg"
    mkdir -p "$scratch/ffmpeg"
    read -r our_wall our_cpu < <(measure "$tool" thumbnails "$clip" --count 20 --width "$width" --out "$scratch/ours")
    read -r ff_wall ff_cpu < <(measure ffmpeg -nostdin -loglevel error -skip_frame nokey -i "$clip" -map 0:v:0 \
        -fps_mode passthrough -vf "scale=$width:-2" "$scratch/ffmpeg/%04d.png")
    ours=$(find "$scratch/ours" -name '*.png' | wc -l)
    theirs=$(find "$scratch/ffmpeg" -name '*.png' | wc -l)
    wall_ratios+=("$(ratio "$our_wall" "$ff_wall")")
    cpu_ratios+=("$(ratio "$our_cpu" "$ff_cpu")")
    printf 'round %d: ours %d pictures wall %.3f s cpu %.3f s; ffmpeg %d pictures wall %.3f s cpu %.3f s\n' \
        "$round" "$ours" "$our_wall" "$our_cpu" "$theirs" "$ff_wall" "$ff_cpu"
done
wall=$(median "${wall_ratios[@]}")
printf 'median ratio (ours / ffmpeg): wall %.3f, cpu %.3f -> %s\n' "$wall" "$(median "${cpu_ratios[@]}")" \
    "$(echo "$wall < 1" | bc -l | sed 's/1/faster than ffmpeg/; s/0/NOT faster than ffmpeg/')"

echo "== one hover preview (median of $rounds rounds)"
"$preview_bench" "$clip" "$rounds"

echo "== key-frame index of a 2-hour file"
for container in mkv mp4; do
    long=$build/bench/thumbs_1080p30_2h.$container
    if [ ! -e "$long" ]; then
        echo "generating $long" >&2
        list=$scratch/concat.txt
        for _ in $(seq 1 120); do echo "file '$(realpath "$clip")'"; done > "$list"
        ffmpeg -nostdin -y -loglevel error -f concat -safe 0 -i "$list" -c copy "$long.tmp.$container"
        mv "$long.tmp.$container" "$long"
    fi
    printf '%s (%s MB): ' "$container" "$(( $(stat -c %s "$long") / 1000000 ))"
    "$preview_bench" "$long" --index
done

echo "== playback while hovering (${seconds} s of the clip in the render benchmark, $rounds rounds each)"
export LIBGL_ALWAYS_SOFTWARE=1
dropped() { grep -E '^dropped:' | sed -E 's/^dropped: ([0-9]+) by the player \(late\), ([0-9]+) replaced.*/\1 \2/'; }
late_total=(0 0)
for round in $(seq 1 "$rounds"); do
    for mode in 0 1; do
        flag=""
        name=plain
        [ "$mode" = 1 ] && flag=--hover && name=hover
        out=$(xvfb-run -a -s "-screen 0 1920x1200x24" "$render_bench" "$clip" "$seconds" $flag 2>/dev/null)
        read -r late replaced < <(echo "$out" | dropped)
        cpu=$(echo "$out" | sed -nE 's/^cpu: .*\(([0-9]+)% of one core\)/\1/p')
        moves=$(echo "$out" |
            sed -nE 's/^hover: ([0-9]+) pointer moves, ([0-9]+) previews made/\1 moves, \2 previews/p')
        late_total[$mode]=$((late_total[$mode] + late))
        printf 'round %d %-5s: dropped %s late, %s replaced before drawing; cpu %s%% of one core%s\n' \
            "$round" "$name" "$late" "$replaced" "$cpu" "${moves:+; $moves}"
    done
done
printf 'late pictures over %d rounds: %d without hovering, %d while hovering\n' "$rounds" "${late_total[0]}" \
    "${late_total[1]}"
