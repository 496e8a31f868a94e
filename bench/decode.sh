#!/bin/bash
# Decoding speed of the demuxer source against ffmpeg on the same clip.
#   bench/decode.sh [BUILD_DIR] [ROUNDS]
# Generates (once, under BUILD_DIR/bench/) a 30 s 1080p30 H.264 clip with AAC
# audio, then times "tavrel-tool decode CLIP" and "ffmpeg -i CLIP -f null -"
# in alternating rounds. Both decode video and audio; ffmpeg gets the same
# decoder thread count as the framework (one per logical processor). Prints
# wall and CPU times per round and the medians of the per-round ratios
# (tool / ffmpeg); on a busy machine the CPU ratio is the steadier one.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
tool=$build/bin/tavrel-tool
[ -x "$tool" ] || { echo "build tavrel-tool first ($tool)" >&2; exit 2; }
threads=$(nproc)
. "$root/bench/common.sh"
clip=$(bench_clip)

wall_ratios=()
cpu_ratios=()
tool_walls=()
ffmpeg_walls=()
"$tool" decode "$clip" >/dev/null 2>&1   # warm the file cache
for round in $(seq 1 "$rounds"); do
    read -r tool_wall tool_cpu < <(measure "$tool" decode "$clip")
    read -r ffmpeg_wall ffmpeg_cpu < <(measure ffmpeg -nostdin -loglevel error -threads "$threads" -i "$clip" -f null -)
    wall_ratio=$(ratio "$tool_wall" "$ffmpeg_wall")
    cpu_ratio=$(ratio "$tool_cpu" "$ffmpeg_cpu")
    printf 'round %d: tavrel-tool %.3f s (cpu %.3f s), ffmpeg %.3f s (cpu %.3f s), wall ratio %.3f, cpu ratio %.3f\n' \
        "$round" "$tool_wall" "$tool_cpu" "$ffmpeg_wall" "$ffmpeg_cpu" "$wall_ratio" "$cpu_ratio"
    tool_walls+=("$tool_wall")
    ffmpeg_walls+=("$ffmpeg_wall")
    wall_ratios+=("$wall_ratio")
    cpu_ratios+=("$cpu_ratio")
done

printf 'median: tavrel-tool %.3f s, ffmpeg %.3f s, wall ratio %.3f, cpu ratio %.3f (decoder threads %d)\n' \
    "$(median "${tool_walls[@]}")" "$(median "${ffmpeg_walls[@]}")" "$(median "${wall_ratios[@]}")" \
    "$(median "${cpu_ratios[@]}")" "$threads"
