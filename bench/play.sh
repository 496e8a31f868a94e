#!/bin/bash
# Headless playback cost of the player against mpv on the same clip.
#   bench/play.sh [BUILD_DIR] [ROUNDS] [SECONDS]
# Generates (once, under BUILD_DIR/bench/) a 25 s 1080p30 H.264 clip with AAC
# audio, then plays SECONDS (default 20) of it in alternating rounds with
# "tavrel-tool play CLIP --seconds S" (SDL's dummy audio driver, a counting
# video output) and "mpv --no-config --vo=null --ao=null --length=S CLIP".
# Both decode and pace video and audio in real time, so the wall times match
# and the CPU time (user + system) and the peak memory (max RSS) are what
# differ. Prints each round, the player's own report (presented and dropped
# pictures) and the medians of the per-round ratios (tool / mpv).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
seconds=${3:-20}
tool=$build/bin/tavrel-tool
[ -x "$tool" ] || { echo "build tavrel-tool first ($tool)" >&2; exit 2; }
command -v mpv >/dev/null || { echo "mpv is not installed" >&2; exit 2; }
clip=$build/bench/play_1080p30_25s.mp4
mkdir -p "$build/bench"
if [ ! -e "$clip" ]; then
    echo "generating $clip"
    ffmpeg -nostdin -y -loglevel error \
        -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=25 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=25 \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$clip.tmp.mp4"
    mv "$clip.tmp.mp4" "$clip"
fi

report=$(mktemp)
output=$(mktemp)
trap 'rm -f "$report" "$output"' EXIT
# CPU seconds (user + system) and peak memory in KiB of one command: "CPU KIB".
# Its standard output is kept in $output.
measure() {
    /usr/bin/time -f '%U %S %M' -o "$report" "$@" >"$output" 2>/dev/null
    awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$report"
}
ratio() { echo "$1 / $2" | bc -l; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cpu_ratios=()
memory_ratios=()
for round in $(seq 1 "$rounds"); do
    read -r tool_cpu tool_kib < <(SDL_AUDIODRIVER=dummy measure "$tool" play "$clip" --seconds "$seconds")
    played=$(cat "$output")
    read -r mpv_cpu mpv_kib < <(measure mpv --no-config --vo=null --ao=null --length="$seconds" "$clip")
    cpu_ratio=$(ratio "$tool_cpu" "$mpv_cpu")
    memory_ratio=$(ratio "$tool_kib" "$mpv_kib")
    printf 'round %d: tavrel-tool cpu %.3f s, %d KiB; mpv cpu %.3f s, %d KiB; cpu ratio %.3f, memory ratio %.3f\n' \
        "$round" "$tool_cpu" "$tool_kib" "$mpv_cpu" "$mpv_kib" "$cpu_ratio" "$memory_ratio"
    printf '         player report: %s\n' "$played"
    cpu_ratios+=("$cpu_ratio")
    memory_ratios+=("$memory_ratio")
done

printf 'median over %d rounds of %s s: cpu ratio %.3f, memory ratio %.3f (tavrel-tool / mpv)\n' \
    "$rounds" "$seconds" "$(median "${cpu_ratios[@]}")" "$(median "${memory_ratios[@]}")"
