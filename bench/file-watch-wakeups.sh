#!/usr/bin/env bash
# How often tallyport wakes while it rests, with inotify and without: the files it follows (the time zone, the
# automatic-updates default) must cost no look every second when the user's inotify instances are all taken.
#
# tallyport runs offscreen on a session bus of its own, with its bundled demonstration engine, in three rows: with
# inotify; with inotify_init1 refused (EMFILE); with inotify_init refused as well, the older call a library falls back
# to. The refusals are the kernel's, made through strace's injection, which stops the program at those two calls
# alone (--seccomp-bpf) and so changes nothing else of its pace; the first row runs under strace too. Once the program
# has rested OMBRIX_BENCH_WARMUP seconds, its threads' voluntary context switches (each a wait that ended,
# /proc/PID/task/*/status) are counted over OMBRIX_BENCH_SECONDS seconds; the engine's own are not counted. The system log's line about inotify
# is shown for each row.
#
# The figure to hold: without inotify no more wakeups a minute than with it, but for the noise of a few.
#
#   bench/file-watch-wakeups.sh [build tree]   (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_SECONDS=60   seconds counted (default 60)
#   OMBRIX_BENCH_WARMUP=20    seconds of rest before counting (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
build=$(realpath "${1:-build-bench}")
seconds=${OMBRIX_BENCH_SECONDS:-60}
warmup=${OMBRIX_BENCH_WARMUP:-20}

if [ -z "${1:-}" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
fi
[ -f "$build/build.ninja" ] && cmake --build "$build" --target tallyport >/dev/null

work=$(mktemp -d)
trap 'desktop_end; rm -rf "$work"' EXIT

# The voluntary context switches of the process's threads so far: how many times one of them woke from a wait.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }

# row NAME [CALL...]: the wakeups a minute with CALLs refused.
row() {
    local name=$1 dir=$work/${1// /-} tracer pid call
    shift
    local inject=()
    for call in "$@"; do inject+=(-e "inject=$call:error=EMFILE"); done
    mkdir -p "$dir"
    desktop_home "$dir"
    desktop_bus "$dir"
    QT_QPA_PLATFORM=offscreen strace -f -qq --seccomp-bpf -o /dev/null -e trace=inotify_init1,inotify_init \
        "${inject[@]}" "$build/bin/tallyport" >"$dir/log" 2>&1 &
    tracer=$!
    until_true 10 pgrep -P "$tracer" || { echo "file-watch-wakeups: tallyport did not start" >&2; exit 1; }
    pid=$(pgrep -P "$tracer" | head -1)
    sleep "$warmup"
    local before after
    before=$(switches "$pid")
    sleep "$seconds"
    after=$(switches "$pid")
    kill -TERM "$pid"
    wait "$tracer" || true
    awk -v n=$((after - before)) -v s="$seconds" -v name="$name" \
        'BEGIN { printf "%-24s %7.1f wakeups a minute\n", name, n * 60 / s }'
    grep -h 'inotify' "$dir/log" | sed 's/^/    /' || true
}

row "with inotify"
row "inotify_init1 refused" inotify_init1
row "both refused" inotify_init1 inotify_init
