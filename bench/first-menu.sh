#!/usr/bin/env bash
# How fast the tray icon's menu opens: from the click on the icon to the menu's window on the screen, for the first
# click of a run and for the later ones, tallyport beside the bare tray program (bench/baretray), both built in the
# same tree and run in turns on the same desktop (bench/desktop.sh: Xvfb, openbox, trayer, a session bus each).
#
# Each run starts the program afresh, lets it rest once its icon shows (its engine starts and sends its first
# frames meanwhile), clicks the icon, waits for the menu, closes it with Escape, and clicks again for the later
# openings. The click is xdotool's, started from the script: the few milliseconds xdotool takes to start are in
# every figure, the bare program's as well.
#
# The figures to hold, medians over the runs: tallyport's first opening no slower than the bare program's first
# (at most 1.0x), and its later openings at most twice the bare program's later ones. Exits 1 when one is missed.
#
#   bench/first-menu.sh [build tree]     (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_RUNS=7        runs of each program (default 7)
#   OMBRIX_BENCH_LATER=5       later openings in each run (default 5)
#   OMBRIX_BENCH_REST=6        seconds each program rests between its icon showing and the first click (default 6)
#   OMBRIX_BENCH_DISPLAY=:172  the X display to use (default :172)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
source bench/stopwatch.sh
runs=${OMBRIX_BENCH_RUNS:-7}
later=${OMBRIX_BENCH_LATER:-5}
rest=${OMBRIX_BENCH_REST:-6}
timing_desktop "${1:-build-bench}" "${OMBRIX_BENCH_DISPLAY:-:172}"
bare=$(bare_tray "$build" "$work")

# opening NAME PID: clicks NAME's icon and prints the milliseconds until PID's menu maps; then closes it.
opening() {
    local x y start shown
    read -r x y < <(tray_icon_centre "$1")
    start=$(now_us)
    xdotool mousemove "$x" "$y" click 1
    shown=$(stopwatch_await "$start" 10 "^[0-9]+ map $2 [^ ]+ [0-9x]+ override") || { echo "first-menu: $1 opened no menu" >&2; return 1; }
    # Looked at for a moment, as a person does, then closed; the pointer leaves the icon before the next click.
    sleep 0.3
    local closing
    closing=$(now_us)
    xdotool key Escape
    stopwatch_await "$closing" 10 "^[0-9]+ unmap $2 " >/dev/null || { echo "first-menu: $1's menu stayed open" >&2; return 1; }
    xdotool mousemove 600 400
    sleep 0.3
    ms "$start" "$shown"
}

# run NAME PROGRAM: one run; prints "first later1 later2 ...".
run() {
    local name=$1 program=$2
    desktop_bus "$work"
    "$program" >>"$work/$name.log" 2>&1 &
    local pid=$!
    until_true 30 tray_icon_shown "$name" || { echo "first-menu: $name put no icon in the tray" >&2; exit 1; }
    sleep "$rest"
    local figures=() i
    for ((i = 0; i <= later; ++i)); do figures+=("$(opening "$name" "$pid")"); done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "${figures[*]}"
}

declare -A first_of later_of
for ((r = 1; r <= runs; ++r)); do
    for name in bare_tray tallyport; do
        if [ "$name" = bare_tray ]; then program=$bare; else program=$tallyport; fi
        run "$name" "$program" >"$work/figures"
        read -r -a figures <"$work/figures"
        first_of[$name]+="${figures[0]} "
        later_of[$name]+="${figures[*]:1} "
        printf 'run %d  %-10s first %6s ms   later %s ms\n' "$r" "$name" "${figures[0]}" "${figures[*]:1}"
    done
done

# shellcheck disable=SC2086 # the lists are words
{
    read -r bare_first bare_first_min < <(median_min ${first_of[bare_tray]})
    read -r tally_first tally_first_min < <(median_min ${first_of[tallyport]})
    read -r bare_later bare_later_min < <(median_min ${later_of[bare_tray]})
    read -r tally_later tally_later_min < <(median_min ${later_of[tallyport]})
}
awk -v bf="$bare_first" -v bfm="$bare_first_min" -v tf="$tally_first" -v tfm="$tally_first_min" \
    -v bl="$bare_later" -v blm="$bare_later_min" -v tl="$tally_later" -v tlm="$tally_later_min" -v runs="$runs" 'BEGIN {
    printf "median (min) of %d runs, ms      first opening        later openings\n", runs
    printf "bare tray                      %6.1f (%6.1f)      %6.1f (%6.1f)\n", bf, bfm, bl, blm
    printf "tallyport                      %6.1f (%6.1f)      %6.1f (%6.1f)\n", tf, tfm, tl, tlm
    printf "ratio of the medians           %6.2fx (at most 1.00x)   %6.2fx (at most 2.00x)\n", tf / bf, tl / bl
    exit (tf <= bf && tl <= 2 * bl) ? 0 : 1
}'
