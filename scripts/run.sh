#!/bin/sh
# Builds (if needed) and runs Tavrel Video Player on FILE, or on a generated
# sample clip when no file is given. Without a display it runs under Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- tavrel-video-player
file=${1:-}
if [ -z "$file" ]; then
    file="$build/sample/sample.mp4"
    if [ ! -e "$file" ]; then
        mkdir -p "$build/sample"
        ffmpeg -nostdin -y -loglevel error \
            -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=30" \
            -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
            -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$file.tmp.mp4"
        mv "$file.tmp.mp4" "$file"
    fi
fi
program="$build/bin/tavrel-video-player"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$file"
fi
exec "$program" "$file"
