#!/bin/bash
# Conversion speed of the converter against ffmpeg doing the same work.
#   bench/convert.sh [BUILD_DIR] [ROUNDS] [PRESETS]
# On the 30 s 1080p30 clip of the benchmarks (made once under
# BUILD_DIR/bench/), converts to 1280x720 with the general presets MP4,
# MP4-HEVC, WEBM and MP3 ("tavrel-tool convert CLIP 0 F --resolution 7")
# and runs the ffmpeg command with the same encoders and settings: the
# converter's bit-rate estimate for 1280x720 at 30 fps, the source's audio
# bit rate (plus the converter's 100 kbit/s for AAC), 48 kHz mono as the
# source, the same scale-and-pad filter chain, decoder threads and encoder
# threads (one per logical processor). Rounds alternate the two; prints wall
# and CPU times per round and, per preset, the medians of the ratios
# (tool / ffmpeg). PRESETS is a space-separated subset of the names.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
presets=${3:-MP4 MP4-HEVC WEBM MP3}
tool=$build/bin/tavrel-tool
[ -x "$tool" ] || { echo "build tavrel-tool first ($tool)" >&2; exit 2; }
[ -e "$build/bin/format.fcfg" ] || { echo "build tavrel-catalogue first" >&2; exit 2; }
threads=$(nproc)
. "$root/bench/common.sh"
clip=$(bench_clip)
out=$build/bench/convert
rm -rf "$out"
mkdir -p "$out"

width=1280
height=720
rate=30
# The converter's estimate: width x height x 4 x 0.04 x frame rate.
video_rate=$(echo "$width * $height * 4 * 0.04 * $rate / 1" | bc)
source_audio_rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$clip")
scale="scale=$width:$height,format=yuv420p,pad=$width:$height:0:0:black"

# Preset position, extension and ffmpeg's encoding arguments for each name.
preset_index() { case $1 in MP4) echo 0 ;; MP4-HEVC) echo 1 ;; WEBM) echo 2 ;; MP3) echo 7 ;; esac; }
preset_extension() { case $1 in MP4|MP4-HEVC) echo mp4 ;; WEBM) echo webm ;; MP3) echo mp3 ;; esac; }
ffmpeg_encoding() {
    local audio_aac="-c:a aac -b:a $((source_audio_rate + 100000)) -ar 48000 -ac 1"
    case $1 in
        MP4) echo "-vf $scale -c:v libx264 -b:v $video_rate $audio_aac" ;;
        MP4-HEVC) echo "-vf $scale -c:v libx265 -b:v $video_rate $audio_aac" ;;
        WEBM) echo "-vf $scale -c:v libvpx -b:v $video_rate -c:a libvorbis -ar 48000 -ac 1" ;;
        MP3) echo "-vn -c:a libmp3lame -b:a 192000 -ar 48000 -ac 1" ;;
    esac
}

run_tool() {
    rm -f "$out/tool.$2"
    "$tool" convert "$clip" 0 "$1" --resolution 7 --name tool --out "$out"
}
run_ffmpeg() {
    # shellcheck disable=SC2086 # the encoding arguments are words
    ffmpeg -nostdin -loglevel error -y -threads "$threads" -i "$clip" -threads "$threads" $2 "$out/ffmpeg.$1"
}

summary=()
cat "$clip" >/dev/null   # warm the file cache
for preset in $presets; do
    index=$(preset_index "$preset")
    extension=$(preset_extension "$preset")
    encoding=$(ffmpeg_encoding "$preset")
    [ -n "$index" ] || { echo "unknown preset $preset" >&2; exit 2; }
    wall_ratios=()
    cpu_ratios=()
    for round in $(seq 1 "$rounds"); do
        read -r tool_wall tool_cpu < <(measure run_tool "$index" "$extension")
        read -r ffmpeg_wall ffmpeg_cpu < <(measure run_ffmpeg "$extension" "$encoding")
        [ -s "$out/tool.$extension" ] || { echo "$preset: tavrel-tool wrote nothing" >&2; exit 1; }
        wall_ratio=$(ratio "$tool_wall" "$ffmpeg_wall")
        cpu_ratio=$(ratio "$tool_cpu" "$ffmpeg_cpu")
        printf '%s round %d: tavrel-tool %.2f s (cpu %.2f s), ffmpeg %.2f s (cpu %.2f s), wall ratio %.3f, cpu ratio %.3f\n' \
            "$preset" "$round" "$tool_wall" "$tool_cpu" "$ffmpeg_wall" "$ffmpeg_cpu" "$wall_ratio" "$cpu_ratio"
        wall_ratios+=("$wall_ratio")
        cpu_ratios+=("$cpu_ratio")
    done
    sizes=$(stat -c %s "$out/tool.$extension" "$out/ffmpeg.$extension" | tr '\n' ' ')
    summary+=("$(printf '%-9s median wall ratio %.3f, cpu ratio %.3f (bytes tool/ffmpeg: %s)' \
        "$preset" "$(median "${wall_ratios[@]}")" "$(median "${cpu_ratios[@]}")" "$sizes")")
done
printf '%s\n' "${summary[@]}"
