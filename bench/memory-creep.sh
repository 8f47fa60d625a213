#!/usr/bin/env bash
# Whether tallyport's resident memory creeps while it rests through an hour of engine frames.
#
# tallyport runs under Xvfb with openbox and trayer (bench/desktop.sh) with the bundled demonstration engine, whose
# scenario is the bundled one with its readings made again every OMBRIX_BENCH_PACE ms instead of every minute: each
# reading sends a tower frame and an agents frame with the moment of sending, so the glyph's tooltip and the agents'
# words are made anew each time, as the clock's ticks make them. The tower menu and the popover are opened and closed
# first, as a user does, so that what they leave behind is in the figure. An hour at one reading a second (3,600
# tower and 3,600 agents frames: sixty times the demonstration engine's pace, and more than a real engine sends
# while nothing changes) is played in three minutes; the program's own 30-second clock runs as usual meanwhile.
#
# Resident memory (VmRSS) is sampled every OMBRIX_BENCH_EVERY seconds. The first OMBRIX_BENCH_WARMUP seconds of
# frames are warm-up (what the first frames read again after the resting program gave its pages back, the heap
# settling). The figure to hold: the highest sample after the warm-up at most OMBRIX_BENCH_BOUND KiB above the
# sample that ends it. Exits 1 when it is missed.
#
#   bench/memory-creep.sh [build tree]   (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_PACE=50        milliseconds between two readings (default 50)
#   OMBRIX_BENCH_READINGS=3600  readings to play (default 3600: an hour at one a second)
#   OMBRIX_BENCH_WARMUP=30      seconds of warm-up (default 30)
#   OMBRIX_BENCH_EVERY=5        seconds between two samples (default 5)
#   OMBRIX_BENCH_BOUND=256      the growth allowed after the warm-up, KiB (default 256)
#   OMBRIX_BENCH_DISPLAY=:174   the X display to use (default :174)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
build=$(realpath "${1:-build-bench}")
pace=${OMBRIX_BENCH_PACE:-50}
readings=${OMBRIX_BENCH_READINGS:-3600}
warmup=${OMBRIX_BENCH_WARMUP:-30}
every=${OMBRIX_BENCH_EVERY:-5}
bound=${OMBRIX_BENCH_BOUND:-256}

if [ -z "${1:-}" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
fi
[ -f "$build/build.ninja" ] && cmake --build "$build" --target tallyport >/dev/null
tallyport=$build/bin/tallyport

work=$(mktemp -d)
trap 'desktop_end; rm -rf "$work"' EXIT
desktop_home "$work"
desktop_start "${OMBRIX_BENCH_DISPLAY:-:174}" "$work/log"
desktop_bus "$work"

# The bundled scenario, its readings made at the pace asked.
sed "0,/{/s//{\"readEvery\": $pace,/" "$build/share/ombrix/brain-dist/scenario.json" >"$work/scenario.json"
TALLYPORT_DEMO_SCENARIO=$work/scenario.json "$tallyport" >>"$work/tallyport.log" 2>&1 &
pid=$!
until_true 30 tray_icon_shown tallyport || { echo "memory-creep: tallyport put no icon in the tray" >&2; exit 1; }
open_and_close tallyport "$pid" 1 "$tallyport" 2>>"$work/tallyport.log" ||
    { echo "memory-creep: $(tail -1 "$work/tallyport.log")" >&2; exit 1; }

rss() { awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status; }
# The program's time on the processors, in seconds: it grows while the frames are handled.
cpu() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / tick }' /proc/"$pid"/stat; }
start=$SECONDS
length=$(((readings * pace + 999) / 1000))
printf '%8s %9s %10s %8s\n' seconds readings 'RSS (MB)' 'CPU (s)'
samples=()
while :; do
    elapsed=$((SECONDS - start))
    kb=$(rss) || { echo "memory-creep: tallyport ended" >&2; exit 1; }
    samples+=("$elapsed $kb")
    printf '%8d %9d %10.2f %8s\n' "$elapsed" $((elapsed * 1000 / pace)) "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$(cpu)"
    ((elapsed < length)) || break
    sleep "$every"
done

printf '%s\n' "${samples[@]}" | awk -v warmup="$warmup" -v bound="$bound" '
    $1 <= warmup { base = $2; next }
    { if ($2 > high) high = $2; last = $2 }
    END {
        if (!base || !high) { print "memory-creep: too few samples after the warm-up"; exit 1 }
        printf "after the warm-up %.2f MB, at the end %.2f MB, highest %.2f MB: growth %d KiB (must be at most %d)\n",
            base / 1024, last / 1024, high / 1024, high - base, bound
        exit (high - base <= bound) ? 0 : 1
    }'
