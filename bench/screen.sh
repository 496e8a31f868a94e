#!/bin/bash
# On-screen cost of the player against mpv, side by side in one run: each
# shows the same 1080p30 clip for SECONDS on one Xvfb screen (1280x800, no
# GPU: the player paints with Qt Quick's software renderer, or with Mesa's
# software OpenGL under QT_QUICK_BACKEND=rhi), the player in its own window,
# mpv with --vo=x11 at the player's window size. Reports CPU time (user + system, start-up
# included), peak memory and the CPU while playing (from 4 s on) of each,
# and their ratios (player / mpv).
#   bench/screen.sh [BUILD_DIR] [SECONDS] [ROUNDS]
# The player gets a fresh home (nothing resumed) and the dummy SDL audio
# driver; mpv gets --ao=null.
#   WINDOW=WxH   the player's window size (stored in its fresh home; default
#                1000x600, whose picture area is 1000x562), mpv's the same
#                picture area; WINDOW=1280x800 is the screen's size
#   HEIGHT=720   a 1280x720 clip instead of the 1920x1080 one
#   WARM=1       keep the player's caches from an unmeasured first run (by
#                default every run starts as the very first would)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-12}
rounds=${3:-3}
# PLAYER names another build of the player (say, the one before a change).
player=${PLAYER:-$build/bin/tavrel-video-player}
[ -x "$player" ] || { echo "build tavrel-video-player first ($player)" >&2; exit 2; }
command -v mpv >/dev/null || { echo "mpv is not installed" >&2; exit 2; }
. "$root/bench/common.sh"
window=${WINDOW:-1000x600}
organization=$(sed -n 's/^TAVREL_ORGANIZATION_ID:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null)
organization=${organization:-invalid.tavrel}
window_width=${window%x*}
window_height=${window#*x}
# The player's menu bar takes 38 pixels of its window.
mpv_geometry=${window_width}x$((window_height - 38))
if [ "${HEIGHT:-1080}" = 720 ]; then
    clip=$build/bench/decode_720p30_30s.mp4
    if [ ! -e "$clip" ]; then
        mkdir -p "$build/bench"
        echo "generating $clip" >&2
        ffmpeg -nostdin -y -loglevel error -i "$(bench_clip)" -vf scale=1280:720 -c:v libx264 -preset veryfast \
            -pix_fmt yuv420p -c:a copy "$clip.tmp.mp4"
        mv "$clip.tmp.mp4" "$clip"
    fi
else
    clip=$(bench_clip)
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# CPU seconds and peak KiB of a command that runs for SECONDS and is then
# asked to quit (SIGTERM), and its CPU seconds per second from 4 s on, when
# start-up is over: "CPU KIB STEADY". A faster start leaves more of the
# SECONDS to playing, so the total alone does not compare starts.
run_for() {
    local pid ticks start_ticks hz=$(getconf CLK_TCK)
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 4
    start_ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
    sleep "$((seconds - 4))"
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$ticks $start_ticks $peak" | awk -v hz="$hz" -v s="$seconds" \
        '{ printf "%.3f %d %.3f\n", $1 / hz, $3, ($1 - $2) / hz / (s - 4) }'
}

# Both players inside one X server, one after the other.
inner() {
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
    export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TAVREL_UPDATE_BASE_URL=http://127.0.0.1:9
    if [ -n "${WARM:-}" ]; then
        # A run first whose caches (compiled QML, the GL driver's shaders)
        # the measured runs keep: a start as on every day but the first.
        timeout -s TERM -k 5 8 "$player" "$clip" >/dev/null 2>&1 || true
    fi
    for round in $(seq "$rounds"); do
        rm -rf "$home/.config" "$home/.local"
        [ -n "${WARM:-}" ] || rm -rf "$home/.cache"
        mkdir -p "$home/.config/$organization"
        printf '[General]\nVideoPlayerKey-window-geometry=@Rect(0 0 %d %d)\n' "$window_width" "$window_height" \
            >"$home/.config/$organization/videoplayer.conf"
        read -r p_cpu p_kib p_steady < <(run_for "$player" "$clip")
        read -r m_cpu m_kib m_steady < <(run_for mpv --no-config --vo=x11 --ao=null --geometry="$mpv_geometry+0+0" "$clip")
        printf 'round %d: player cpu %.2f s, %d KiB; mpv cpu %.2f s, %d KiB; cpu ratio %.2f, memory ratio %.2f\n' \
            "$round" "$p_cpu" "$p_kib" "$m_cpu" "$m_kib" "$(ratio "$p_cpu" "$m_cpu")" "$(ratio "$p_kib" "$m_kib")"
        printf '         playing (4 s on): player %.2f, mpv %.2f cores; ratio %.2f\n' \
            "$p_steady" "$m_steady" "$(ratio "$p_steady" "$m_steady")"
    done
}
if [ -n "${TAVREL_SCREEN_INNER:-}" ]; then
    inner
    exit 0
fi
echo "clip $clip, $seconds s each, $rounds rounds, screen 1280x800, player window $window, mpv $mpv_geometry"
TAVREL_SCREEN_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$seconds" "$rounds"
