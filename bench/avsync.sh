#!/bin/bash
# Lip sync: plays a clip with a white flash and a 1 kHz click at every whole
# second through the player's own audio output on SDL's disk driver (which
# writes what would be heard, at real-time pace) and measures when each
# flash is presented against when its click reaches the driver.
#   bench/avsync.sh [BUILD_DIR] [SECONDS]
# Generates (once, under BUILD_DIR/bench/) a 640x360 30 fps H.264 clip with
# 48 kHz AAC audio, SECONDS + 5 long. Prints each flash, then the offset
# (picture minus sound; positive: the picture is late), its spread and its
# drift over the run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-60}
bench=$build/bin/tavrel-avsync-bench
[ -x "$bench" ] || { echo "build tavrel-avsync-bench first ($bench)" >&2; exit 2; }
length=$((seconds + 5))
clip=$build/bench/avsync_flash_click_${length}s.mp4
mkdir -p "$build/bench"
if [ ! -e "$clip" ]; then
    echo "generating $clip"
    ffmpeg -nostdin -y -loglevel error \
        -f lavfi -i "color=c=black:s=640x360:r=30:d=$length" \
        -f lavfi -i "aevalsrc=0.8*sin(2*PI*1000*t)*lt(mod(t\,1)\,0.02):s=48000:d=$length" \
        -vf "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t\,1)\,0.03)'" \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$clip.tmp.mp4"
    mv "$clip.tmp.mp4" "$clip"
fi
audio=$(mktemp --suffix=.raw)
trap 'rm -f "$audio"' EXIT
# The framework's notes go to standard output too; keep the report.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio "$bench" "$clip" "$seconds" "$audio" 2>/dev/null \
    | grep -E '^(flash|matched|offset|drift)'
