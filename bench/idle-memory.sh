#!/usr/bin/env bash
# Idle memory of tallyport beside the bare Qt tray program (bench/baretray: an application object, a tray icon and a
# menu with one action), both built optimised in the same build tree and measured in the same run.
#
# Each program runs alone under Xvfb with openbox and an XEmbed tray (trayer), on a session bus of its own (see
# bench/desktop.sh). Once its start is over (the program and what it started, tallyport's engine, have not woken for
# 3 s), its menu is opened from the tray icon, looked at for a second and closed with Escape; tallyport's popover is
# opened and closed the same way, through the bus as a second launch does. After 10 s of rest the script reads the
# process's VmRSS, its threads, and how many times its threads woke while resting (context switches).
#
# With OMBRIX_BENCH_HOST the session bus has a StatusNotifier watcher and host as well (bench/statushost), as most
# desktops have: both programs then put their item on the bus and the host reads it and its menu as a panel does.
# With OMBRIX_BENCH_HOST=1 a click is the host's activation of the item, which opens the program's own menu, as on
# KDE Plasma; with OMBRIX_BENCH_HOST=menu the host shows the item's exported menu on a click instead, as GNOME's
# AppIndicator extension and XFCE do, for a second, and the program opens no window of its own (no popover either).
#
# The figure to hold, with a host and without: tallyport's RSS at most 1.5 times the bare program's. Exits 1 when it
# is missed.
#
#   bench/idle-memory.sh [build tree]        (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_DISPLAY=:170   the X display to use (default :170)
#   OMBRIX_BENCH_HOST=1         with a StatusNotifier host on the bus that activates the item on a click
#   OMBRIX_BENCH_HOST=menu      with one that shows the item's exported menu on a click
#   OMBRIX_BENCH_MAPS=1         also lists what holds tallyport's memory, by mapping, and its threads' wakeups
#   OMBRIX_BENCH_KEEP=1         keeps the run's folder (logs, /proc/PID/smaps of both programs)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
build=$(realpath "${1:-build-bench}")
rest=10
look=1
# A start is over once nothing of it has woken for this long: longer than the 2 s a program that has worked rests
# before it gives memory back, and than the pauses between the demonstration engine's first frames.
quiet=3

if [ -z "${1:-}" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
fi
# A folder that is not a build tree (an earlier build's bin/, lib/, share/ and bench/ set aside) is taken as it is.
[ -f "$build/build.ninja" ] && cmake --build "$build" --target tallyport >/dev/null

work=$(mktemp -d)
cleanup() {
    desktop_end
    if [ -n "${OMBRIX_BENCH_KEEP:-}" ]; then echo "idle-memory: kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

tallyport=$build/bin/tallyport
bare=$(bare_tray "$build" "$work")
desktop_home "$work"
desktop_start "${OMBRIX_BENCH_DISPLAY:-:170}" "$work/log"

# thread_wakeups PID: one line per thread, "TID NAME SWITCHES", by thread id.
thread_wakeups() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/^Name:/ { $1 = ""; name = substr($0, 2) } /_ctxt_switches/ { n += $2 }
            END { gsub(/ /, "_", name); print tid, name, n }' "$task/status" 2>/dev/null || true # it just ended
    done | sort
}

# tree_wakeups PID: how many times the threads of PID and of its children have woken so far.
tree_wakeups() {
    local process
    for process in "$1" $(pgrep -P "$1"); do thread_wakeups "$process"; done | awk '{ n += $3 } END { print n + 0 }'
}

# quiet_since PID: whether PID and its children have not woken for `quiet` seconds since this last saw them wake;
# asked over and over by settle.
quiet_count=
quiet_from=
quiet_since() {
    local count
    count=$(tree_wakeups "$1")
    if [ "$count" != "$quiet_count" ]; then
        quiet_count=$count
        quiet_from=$EPOCHREALTIME
        return 1
    fi
    awk -v from="$quiet_from" -v now="$EPOCHREALTIME" -v quiet="$quiet" 'BEGIN { exit !(now - from >= quiet) }'
}

# settle PID: waits until the start of PID and of what it started is over (tallyport's engine, its first frames and
# the work they bring); fails after a minute.
settle() {
    quiet_count=
    UNTIL_STEP=0.25 until_true 60 quiet_since "$1"
}

# measure NAME PROGRAM...: runs the program alone in the tray and prints "rss_kb threads wakeups".
measure() {
    local name=$1
    shift
    desktop_bus "$work"
    [ -z "${OMBRIX_BENCH_HOST:-}" ] || desktop_host "$build" "$work/$name.host" || exit 1
    "$@" >>"$work/$name.log" 2>&1 &
    local pid=$!
    until_true 30 icon_shown "$name" || { echo "idle-memory: $name put no icon in the tray" >&2; exit 1; }
    # Its item is on the bus or in the tray early in its start: what the start does is no part of the rest.
    settle "$pid" || { echo "idle-memory: $name never rested for $quiet s" >&2; exit 1; }
    # The menu, from the tray icon; tallyport's popover as well.
    local launcher=
    [ "$name" = tallyport ] && launcher=$tallyport
    if [ "${OMBRIX_BENCH_HOST:-}" = menu ]; then
        host_menu opened && sleep "$look" && host_menu closed ||
            { echo "idle-memory: $name's exported menu did not answer" >&2; exit 1; }
    else
        open_and_close "$name" "$pid" "$look" "$launcher" 2>>"$work/$name.log" ||
            { echo "idle-memory: $(tail -1 "$work/$name.log")" >&2; exit 1; }
    fi

    thread_wakeups "$pid" >"$work/$name.threads-before"
    sleep "$rest"
    thread_wakeups "$pid" >"$work/$name.threads-after"
    # Threads that ended while resting are not counted; one that began counts all it did.
    local woke rss threads
    woke=$(join -a 2 -e 0 -o 2.3,1.3 "$work/$name.threads-before" "$work/$name.threads-after" |
        awk '{ n += $1 - $2 } END { print n + 0 }')
    rss=$(awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status)
    threads=$(awk '/^Threads/ { print $2 }' /proc/"$pid"/status)
    cp /proc/"$pid"/smaps "$work/$name.smaps"
    if [ "$name" = tallyport ] && [ -n "${OMBRIX_BENCH_MAPS:-}" ]; then
        awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 == "" ? "[anonymous]" : $6 } /^Rss:/ { rss[name] += $2 }
             END { for (n in rss) if (rss[n] >= 256) printf "%8d kB  %s\n", rss[n], n }' "$work/$name.smaps" |
            sort -rn | head -25 >&2
        echo "threads and their wakeups while resting:" >&2
        join -a 2 -e 0 -o 2.2,1.3,2.3 "$work/$name.threads-before" "$work/$name.threads-after" |
            awk '{ printf "  %-20s %d\n", $1, $3 - $2 }' >&2
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$rss $threads $woke"
}

measure bare_tray "$bare" >"$work/bare.figures"
measure tallyport "$tallyport" >"$work/tallyport.figures"
read -r bare_rss bare_threads bare_woke <"$work/bare.figures"
read -r tally_rss tally_threads tally_woke <"$work/tallyport.figures"

awk -v b="$bare_rss" -v bt="$bare_threads" -v bw="$bare_woke" \
    -v t="$tally_rss" -v tt="$tally_threads" -v tw="$tally_woke" -v rest="$rest" 'BEGIN {
    printf "bare tray   %6.1f MB  %2d threads  %4d wakeups in %d s of rest\n", b / 1024, bt, bw, rest
    printf "tallyport   %6.1f MB  %2d threads  %4d wakeups in %d s of rest\n", t / 1024, tt, tw, rest
    printf "ratio       %6.2fx (must be at most 1.50x)\n", t / b
    exit (t <= 1.5 * b) ? 0 : 1
}'
