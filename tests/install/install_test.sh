#!/bin/sh
# Installs the built tree into a temporary prefix and uses the installed
# program as a user would: the desktop entry and the AppStream metainfo
# pass their validators, the icons are at the theme's sizes, the installed
# tool reads the installed catalogue, and the installed player plays a clip
# from a folder far from the build tree, stores it, ends on SIGTERM with 0
# and writes nothing beside its executable.
#   install_test.sh BUILD_DIR APPLICATION_ID CLIP
set -eu
build=$1
app_id=$2
clip=$3
work=$(mktemp -d)
player_pid=""
cleanup() {
    [ -n "$player_pid" ] && kill -KILL "$player_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

for file in bin/tavrel-video-player bin/tavrel-tool share/tavrel-video-player/format.fcfg \
            "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
            "share/icons/hicolor/scalable/apps/$app_id.svg"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    got=$(identify -format '%wx%h' "$icon")
    [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done

# Warnings count too: its "errors that will be fatal in the future" exit with 0.
report=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# No network here: the URLs are not fetched.
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
grep -q '^MimeType=.*video/mp4;.*application/x-subrip;' "$prefix/share/applications/$app_id.desktop" \
    || fail "MIME types"

# Away from the build tree: its own folder, home and settings.
mkdir -p "$work/elsewhere" "$work/home"
cp "$clip" "$work/elsewhere/clip.mp4"
cd "$work/elsewhere"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
unset XDG_STATE_HOME
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
export TAVREL_UPDATE_BASE_URL=http://127.0.0.1:9

# The installed tool finds the installed catalogue.
"$prefix/bin/tavrel-tool" presets | grep -q '"name"' || fail "installed tavrel-tool presets"
"$prefix/bin/tavrel-tool" info clip.mp4 | grep -q '"open": *0' || fail "installed tavrel-tool info"

"$prefix/bin/tavrel-video-player" "$work/elsewhere/clip.mp4" &
player_pid=$!
# Playing: the sound device gets the clip's tone (bounded wait).
played=no
for _ in $(seq 1 120); do
    if [ -s "$work/sound.raw" ] && [ "$(tr -d '\000' <"$work/sound.raw" | wc -c)" -gt 20000 ]; then
        played=yes
        break
    fi
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.5
done
[ "$played" = yes ] || fail "the installed player played nothing"
kill -TERM "$player_pid"
status=0
wait "$player_pid" || status=$?
player_pid=""
[ "$status" -eq 0 ] || fail "the installed player ended with $status on SIGTERM"

store="$XDG_CONFIG_HOME/$(echo "$app_id" | sed 's/\.[^.]*$//')/videoplayer.conf"
grep -q "elsewhere/clip.mp4" "$store" || fail "the clip is not in the store $store"
# Nothing written beside the installed executable.
extra=$(ls -A "$prefix/bin" | grep -v '^tavrel-video-player$' | grep -v '^tavrel-tool$' || true)
[ -z "$extra" ] || fail "written beside the executable: $extra"
ls "$HOME/.local/state/Tavrel/Tavrel Video Player/log/"*.log >/dev/null || fail "no text log in the state folder"
[ -d "$XDG_DATA_HOME/Tavrel/Tavrel Video Player/log" ] || fail "no HTML log folder under the user's data"
echo "install test: 1 passed, 0 failed"
