#!/bin/bash
# On-screen cost of the player against mpv, side by side in one run: each
# shows the same 1080p30 clip for SECONDS on one Xvfb screen (1280x800,
# Mesa's software OpenGL), the player in its own window, mpv with --vo=x11
# at the player's window size. Reports CPU time (user + system, start-up
# included) and peak memory of each, and their ratios (player / mpv).
#   bench/screen.sh [BUILD_DIR] [SECONDS] [ROUNDS]
# The player gets a fresh home (no stored state, nothing resumed) and the
# dummy SDL audio driver; mpv gets --ao=null.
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
clip=$(bench_clip)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# CPU seconds and peak KiB of a command that runs for SECONDS and is then
# asked to quit (SIGTERM): "CPU KIB".
run_for() {
    /usr/bin/time -f '%U %S %M' -o "$home/time" timeout -s TERM -k 5 "$seconds" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$home/time" | awk '{ printf "%.3f %d\n", $1 + $2, $3 }'
}

# Both players inside one X server, one after the other.
inner() {
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
    export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TAVREL_UPDATE_BASE_URL=http://127.0.0.1:9
    for round in $(seq "$rounds"); do
        rm -rf "$home/.config" "$home/.local" "$home/.cache"
        read -r p_cpu p_kib < <(run_for "$player" "$clip")
        read -r m_cpu m_kib < <(run_for mpv --no-config --vo=x11 --ao=null --geometry=1000x562+0+0 "$clip")
        printf 'round %d: player cpu %.2f s, %d KiB; mpv cpu %.2f s, %d KiB; cpu ratio %.2f, memory ratio %.2f\n' \
            "$round" "$p_cpu" "$p_kib" "$m_cpu" "$m_kib" "$(ratio "$p_cpu" "$m_cpu")" "$(ratio "$p_kib" "$m_kib")"
    done
}
if [ -n "${TAVREL_SCREEN_INNER:-}" ]; then
    inner
    exit 0
fi
echo "clip $clip, $seconds s each, $rounds rounds, screen 1280x800"
TAVREL_SCREEN_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$seconds" "$rounds"
