#!/usr/bin/env bash
# How fast a second launch shows the popover of the running tallyport, in two halves: from the launch to the end of
# the launcher, which ends as soon as the running instance has answered its open request (the launcher's part: what
# it does before it asks, the ask and the answer), and from there to the popover's window on the screen (the running
# instance's part: it answers first, then opens the popover). Also the whole, from the launch to the popover. Runs on
# a desktop of its own (bench/desktop.sh: Xvfb, openbox, trayer, a session bus); the window is stamped by the window
# watch (bench/stopwatch.sh). A launcher that waits for the popover before it ends (as one did before it was
# answered first) shows a negative second half: only the whole then compares.
#
# Each run starts tallyport afresh and lets it rest once its icon shows (its engine starts and sends its first
# frames meanwhile); then each launch opens the popover, which is looked at for a moment and closed with Escape.
# The first popover of a run is counted apart from the later ones.
#
# The figures to hold, medians over every launch: the launcher ends within 50 ms of its start, and the popover
# maps within two frames (33 ms) after it, the first of a run included. Exits 1 when one is missed.
#
#   bench/second-launch.sh [build tree]  (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_RUNS=5        runs (default 5)
#   OMBRIX_BENCH_LAUNCHES=4    launches in each run (default 4)
#   OMBRIX_BENCH_REST=6        seconds tallyport rests between its icon showing and the first launch (default 6)
#   OMBRIX_BENCH_DISPLAY=:173  the X display to use (default :173)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
source bench/stopwatch.sh
runs=${OMBRIX_BENCH_RUNS:-5}
launches=${OMBRIX_BENCH_LAUNCHES:-4}
rest=${OMBRIX_BENCH_REST:-6}
timing_desktop "${1:-build-bench}" "${OMBRIX_BENCH_DISPLAY:-:173}"

# launch PID: launches tallyport again and prints "ended shown whole" in ms (the launcher's end from the launch, the
# popover from the launcher's end, the popover from the launch); then closes the popover.
launch() {
    local start shown ended
    start=$(now_us)
    "$tallyport" >>"$work/launcher.log" 2>&1
    ended=$(now_us)
    shown=$(stopwatch_await "$start" 20 "^[0-9]+ map $1 [^ ]+ 420x[0-9]+ managed") || { echo "second-launch: no popover" >&2; return 1; }
    sleep 0.5
    local closing
    closing=$(now_us)
    xdotool key Escape
    stopwatch_await "$closing" 10 "^[0-9]+ unmap $1 " >/dev/null || { echo "second-launch: the popover stayed open" >&2; return 1; }
    sleep 0.5
    echo "$(ms "$start" "$ended") $(ms "$ended" "$shown") $(ms "$start" "$shown")"
}

asks=() shows=() firsts=() wholes=()
for ((r = 1; r <= runs; ++r)); do
    desktop_bus "$work"
    "$tallyport" >>"$work/tallyport.log" 2>&1 &
    pid=$!
    until_true 30 tray_icon_shown tallyport || { echo "second-launch: no icon in the tray" >&2; exit 1; }
    sleep "$rest"
    for ((i = 1; i <= launches; ++i)); do
        launch "$pid" >"$work/figures"
        read -r ask show whole <"$work/figures"
        printf 'run %d launch %d   launcher ended %7s ms   popover %7s ms after it   %7s ms in all\n' \
            "$r" "$i" "$ask" "$show" "$whole"
        asks+=("$ask") wholes+=("$whole")
        if ((i == 1)); then firsts+=("$show"); else shows+=("$show"); fi
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

read -r ask ask_min < <(median_min "${asks[@]}")
read -r first first_min < <(median_min "${firsts[@]}")
read -r show show_min < <(median_min "${shows[@]}")
read -r whole whole_min < <(median_min "${wholes[@]}")
awk -v a="$ask" -v am="$ask_min" -v f="$first" -v fm="$first_min" -v s="$show" -v sm="$show_min" \
    -v w="$whole" -v wm="$whole_min" -v n="${#asks[@]}" 'BEGIN {
    printf "median (min) of %d launches, ms\n", n
    printf "launch to launcher ended       %7.1f (%7.1f)   at most 50\n", a, am
    printf "then to popover, first         %7.1f (%7.1f)   at most 33\n", f, fm
    printf "then to popover, later         %7.1f (%7.1f)   at most 33\n", s, sm
    printf "launch to popover              %7.1f (%7.1f)\n", w, wm
    exit (a <= 50 && f <= 33 && s <= 33) ? 0 : 1
}'
