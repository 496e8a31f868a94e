# Shared pieces of the benchmark scripts; source it after setting "build".

# A 1080p30 H.264/AAC clip of SECONDS, made once under $build/bench/ as NAME
# with the extra encoder options given after SECONDS. Prints its path.
bench_clip_of() {
    local clip=$build/bench/$1 seconds=$2
    shift 2
    mkdir -p "$build/bench"
    if [ ! -e "$clip" ]; then
        echo "generating $clip" >&2
        ffmpeg -nostdin -y -loglevel error \
            -f lavfi -i testsrc2=size=1920x1080:rate=30:duration="$seconds" \
            -f lavfi -i sine=frequency=440:sample_rate=48000:duration="$seconds" \
            -c:v libx264 -preset veryfast "$@" -pix_fmt yuv420p -c:a aac -b:a 128k "$clip.tmp.mp4"
        mv "$clip.tmp.mp4" "$clip"
    fi
    echo "$clip"
}

# The 30 s clip the benchmarks run on.
bench_clip() {
    bench_clip_of decode_1080p30_30s.mp4 30
}

# Wall and CPU (user + system) seconds of one command: "WALL CPU".
measure() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}
ratio() { echo "$1 / $2" | bc -l; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
