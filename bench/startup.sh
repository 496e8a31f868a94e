#!/bin/bash
# Time to the first picture on screen, from process start: the player and
# mpv (--vo=x11) each open the same clip, a solid red 1080p30 picture, on one
# Xvfb screen (1280x800, Mesa's software OpenGL); the screen is read until
# red covers a patch of it. The time includes the player's QML engine and
# everything it does before showing a picture.
#   bench/startup.sh [BUILD_DIR] [ROUNDS]
# The player gets a fresh home (no stored state, nothing resumed) and the
# dummy SDL audio driver; mpv gets --ao=null. WARM=1 keeps the player's
# caches (compiled QML, GL shaders) from an unmeasured first run.
# PLAYER=PATH measures another build of the player.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
player=${PLAYER:-$build/bin/tavrel-video-player}
[ -x "$player" ] || { echo "build tavrel-video-player first ($player)" >&2; exit 2; }
command -v mpv >/dev/null || { echo "mpv is not installed" >&2; exit 2; }
watch=$build/bin/tavrel-screen-watch
[ -x "$watch" ] || { echo "build tavrel-screen-watch first ($watch)" >&2; exit 2; }
. "$root/bench/common.sh"

clip=$build/bench/red_1080p30_10s.mp4
if [ ! -e "$clip" ]; then
    mkdir -p "$build/bench"
    echo "generating $clip" >&2
    ffmpeg -nostdin -y -loglevel error -f lavfi -i color=red:size=1920x1080:rate=30:duration=10 \
        -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip.tmp.mp4"
    mv "$clip.tmp.mp4" "$clip"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Seconds from starting a command until a red patch shows: 20 of the
# screen's points sampled every 16 pixels (see bench/ScreenWatch.cpp, which
# reads the screen every 5 ms); "timeout" after 30 s, "ended" when the
# program ended first.
first_picture() {
    "$watch" --samples 20 --timeout 30 -- "$@" 2>/dev/null
}

inner() {
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
    export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TAVREL_UPDATE_BASE_URL=http://127.0.0.1:9
    local players=() mpvs=()
    if [ -n "${WARM:-}" ]; then
        # A run first whose caches (compiled QML, the GL driver's shaders)
        # the measured runs keep: a start as on every day but the first.
        timeout -s TERM -k 5 8 "$player" "$clip" >/dev/null 2>&1 || true
    fi
    for round in $(seq "$rounds"); do
        rm -rf "$home/.config" "$home/.local"
        [ -n "${WARM:-}" ] || rm -rf "$home/.cache"
        p=$(first_picture "$player" "$clip")
        sleep 1
        m=$(first_picture mpv --no-config --vo=x11 --ao=null --geometry=1000x562+0+0 "$clip")
        sleep 1
        printf 'round %d: player %s s, mpv %s s\n' "$round" "$p" "$m"
        players+=("$p")
        mpvs+=("$m")
    done
    p=$(median "${players[@]}")
    m=$(median "${mpvs[@]}")
    printf 'median: player %.2f s, mpv %.2f s, ratio %.2f\n' "$p" "$m" "$(ratio "$p" "$m")"
}
if [ -n "${TAVREL_STARTUP_INNER:-}" ]; then
    inner
    exit 0
fi
echo "clip $clip, $rounds rounds, screen 1280x800"
TAVREL_STARTUP_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$build" "$rounds"
