# Shared pieces of the benchmark scripts; source it after setting "build".

# The 30 s 1080p30 H.264 clip with AAC audio the benchmarks run on, made once
# under $build/bench/. Prints its path.
bench_clip() {
    local clip=$build/bench/decode_1080p30_30s.mp4
    mkdir -p "$build/bench"
    if [ ! -e "$clip" ]; then
        echo "generating $clip" >&2
        ffmpeg -nostdin -y -loglevel error \
            -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=30 \
            -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 \
            -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$clip.tmp.mp4"
        mv "$clip.tmp.mp4" "$clip"
    fi
    echo "$clip"
}

# Wall and CPU (user + system) seconds of one command: "WALL CPU".
measure() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}
ratio() { echo "$1 / $2" | bc -l; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
