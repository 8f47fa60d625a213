#!/usr/bin/env bash
# tallyport under a flood of notify frames: its resident memory while an engine writes them as fast as its pipe takes
# them, and how long a SIGTERM takes to end it during the flood.
#
# tallyport runs offscreen (no desktop is needed) on a session bus of its own, with a notification server
# (bench/notifyserver, `notify_server`) that spends OMBRIX_BENCH_COST microseconds on each notification, as a server
# drawing its bubbles does, and the engine stand-in of the tests (tests/fixtures/brain/counting-node) writing one
# notify frame after another. Resident memory (VmRSS) is sampled every OMBRIX_BENCH_EVERY seconds for
# OMBRIX_BENCH_FLOOD seconds, the first sample a second into the flood; then SIGTERM, and the time until the program
# has ended. The server says how many notifications it answered.
#
# The figures to hold: the highest sample at most OMBRIX_BENCH_BOUND MiB above the first, and the quit under a second.
# Exits 1 when either is missed.
#
#   bench/notify-flood.sh [build tree]   (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_FLOOD=30   seconds of flood (default 30)
#   OMBRIX_BENCH_COST=200   microseconds the server spends on a notification (default 200)
#   OMBRIX_BENCH_EVERY=5    seconds between two samples (default 5)
#   OMBRIX_BENCH_BOUND=4    the growth allowed, MiB (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
build=$(realpath "${1:-build-bench}")
flood=${OMBRIX_BENCH_FLOOD:-30}
cost=${OMBRIX_BENCH_COST:-200}
every=${OMBRIX_BENCH_EVERY:-5}
bound=${OMBRIX_BENCH_BOUND:-4}

if [ -z "${1:-}" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
fi
[ -f "$build/build.ninja" ] && cmake --build "$build" --target tallyport notify_server >/dev/null

work=$(mktemp -d)
trap 'desktop_end; if [ -n "${OMBRIX_BENCH_KEEP:-}" ]; then echo "notify-flood: kept $work" >&2; else rm -rf "$work"; fi' EXIT
desktop_home "$work"
desktop_bus "$work"

"$build/bench/notify_server" "$cost" >"$work/server" 2>&1 &
server=$!
until_true 10 grep -q ready "$work/server" || { echo "notify-flood: $(cat "$work/server")" >&2; exit 1; }

fixtures=$PWD/tests/fixtures/brain
QT_QPA_PLATFORM=offscreen TALLYPORT_NODE=$fixtures/counting-node SHELL=$fixtures/quiet-shell FAKE_NOTIFY=flood \
    FAKE_STARTS=$work/starts "$build/bin/tallyport" >>"$work/tallyport.log" 2>&1 &
pid=$!
until_true 30 test -s "$work/starts" || { echo "notify-flood: no engine started" >&2; exit 1; }

rss() { awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status; }
# The program's time on the processors, in seconds.
cpu() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / tick }' /proc/"$pid"/stat; }
# Whether the process has ended (a zombie waiting for this script counts).
ended() { [ "$(awk '{ print $3 }' /proc/"$1"/stat 2>/dev/null || echo Z)" = Z ]; }

sleep 1
start=$SECONDS
printf '%8s %10s %8s\n' seconds 'RSS (MB)' 'CPU (s)'
samples=()
while :; do
    elapsed=$((SECONDS - start + 1))
    kb=$(rss) || { echo "notify-flood: tallyport ended" >&2; exit 1; }
    samples+=("$kb")
    printf '%8d %10.2f %8s\n' "$elapsed" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$(cpu)"
    ((elapsed < flood)) || break
    sleep "$every"
done

asked=$EPOCHREALTIME
kill -TERM "$pid"
UNTIL_STEP=0.002 until_true 120 ended "$pid" || { echo "notify-flood: tallyport did not end" >&2; exit 1; }
quit=$(awk -v a="$asked" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
wait "$pid" || true
kill -TERM "$server"
wait "$server" || true

printf '%s\n' "${samples[@]}" | awk -v bound="$bound" -v quit="$quit" -v answered="$(grep -o '[0-9]*$' "$work/server" | tail -1)" '
    NR == 1 { first = $1 }
    { if ($1 > high) high = $1 }
    END {
        growth = (high - first) / 1024
        printf "first %.2f MB, highest %.2f MB: growth %.2f MiB (must be at most %d); quit %d ms (must be under 1000); %d notifications shown\n",
            first / 1024, high / 1024, growth, bound, quit, answered
        exit (growth <= bound && quit < 1000) ? 0 : 1
    }'
