#!/usr/bin/env bash
# How fast a second launch shows the popover of the running tallyport, in two halves: from the launch to the open
# request reaching the session bus (the launcher's part: loading, connecting, asking), and from the request to the
# popover's window on the screen (the running instance's part: it checks the caller, answers, then opens the
# popover). The request is stamped by the bus's monitor as the bus hands it to the instance, the window by the window
# watch (bench/stopwatch.sh). Also when the launcher ended (it waits for the instance's answer) and the processor time
# it took (user + system), which holds where a loaded machine makes wall time noise; and, for each run, how long the
# first launch took to claim the name on the bus (the program loaded and its instance made). Runs on a desktop of its
# own (bench/desktop.sh: Xvfb, openbox, trayer, a session bus for each run).
#
# Each run starts tallyport afresh and lets it rest once its icon shows (its engine starts and sends its first
# frames meanwhile); then each launch opens the popover, which is looked at for a moment and closed with Escape.
# The first popover of a run is counted apart from the later ones.
#
# The figures to hold, medians over every launch: the request within 50 ms of the launch, and the popover within
# two frames (33 ms) of the request, the first of a run included. Exits 1 when one is missed.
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
# The bus name is the bundle identifier.
name=$(sed -n 's/.*"CFBundleIdentifier": *"\([^"]*\)".*/\1/p' "$build/share/ombrix/Info.json")

# launch PID: launches tallyport again and prints "asked shown ended cpu whole" in ms (the request from the launch,
# the popover from the request, the launcher's end from the launch, the launcher's processor time, the popover from
# the launch); then closes the popover.
launch() {
    local start ended stamps request shown cpu
    local TIMEFORMAT='%3U %3S'
    start=$(now_us)
    { time "$tallyport" >>"$work/launcher.log" 2>&1; } 2>"$work/cpu"
    ended=$(now_us)
    # A slow launch says what the launcher and the instance logged meanwhile.
    if ((ended - start > 2000000)); then
        echo "second-launch: the launcher took $(ms "$start" "$ended") ms; the logs end:" >&2
        tail -n 5 "$work/launcher.log" "$work/tallyport.log" >&2
    fi
    stamps=$(stopwatch_await_each "$start" 20 '^[0-9]+ request$' "^[0-9]+ map $1 [^ ]+ 420x[0-9]+ managed") ||
        { echo "second-launch: no request or no popover" >&2; return 1; }
    read -r request shown <<<"$stamps"
    cpu=$(awk '{ printf "%.1f", ($1 + $2) * 1000 }' "$work/cpu")
    sleep 0.5
    local closing
    closing=$(now_us)
    xdotool key Escape
    stopwatch_await "$closing" 10 "^[0-9]+ unmap $1 " >/dev/null ||
        { echo "second-launch: the popover stayed open" >&2; return 1; }
    sleep 0.5
    echo "$(ms "$start" "$request") $(ms "$request" "$shown") $(ms "$start" "$ended") $cpu $(ms "$start" "$shown")"
}

asks=() shows=() firsts=() endeds=() cpus=() wholes=() claims=()
for ((r = 1; r <= runs; ++r)); do
    desktop_bus "$work"
    since=$(now_us)
    stopwatch_bus "$work" "$name"
    stopwatch_await "$since" 10 '^[0-9]+ monitoring$' >/dev/null ||
        { echo "second-launch: no bus monitor" >&2; exit 1; }
    start=$(now_us)
    "$tallyport" >>"$work/tallyport.log" 2>&1 &
    pid=$!
    claimed=$(stopwatch_await "$start" 30 '^[0-9]+ claimed$') ||
        { echo "second-launch: the name was not claimed" >&2; exit 1; }
    claims+=("$(ms "$start" "$claimed")")
    until_true 30 tray_icon_shown tallyport || { echo "second-launch: no icon in the tray" >&2; exit 1; }
    sleep "$rest"
    for ((i = 1; i <= launches; ++i)); do
        launch "$pid" >"$work/figures"
        read -r ask show ended cpu whole <"$work/figures"
        printf 'run %d launch %d   request %6s ms   popover %6s ms after it   ' "$r" "$i" "$ask" "$show"
        printf 'launcher ended %6s ms (%5s ms CPU)   %6s ms in all\n' "$ended" "$cpu" "$whole"
        asks+=("$ask") endeds+=("$ended") cpus+=("$cpu") wholes+=("$whole")
        if ((i == 1)); then firsts+=("$show"); else shows+=("$show"); fi
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

read -r ask ask_min < <(median_min "${asks[@]}")
read -r first first_min < <(median_min "${firsts[@]}")
read -r show show_min < <(median_min "${shows[@]}")
read -r ended ended_min < <(median_min "${endeds[@]}")
read -r cpu cpu_min < <(median_min "${cpus[@]}")
read -r whole whole_min < <(median_min "${wholes[@]}")
read -r claim claim_min < <(median_min "${claims[@]}")
max() { printf '%s\n' "$@" | sort -g | tail -1; }
awk -v a="$ask" -v am="$ask_min" -v f="$first" -v fm="$first_min" -v s="$show" -v sm="$show_min" \
    -v e="$ended" -v em="$ended_min" -v c="$cpu" -v cm="$cpu_min" -v w="$whole" -v wm="$whole_min" \
    -v wx="$(max "${wholes[@]}")" -v l="$claim" -v lm="$claim_min" -v n="${#asks[@]}" -v runs="$runs" 'BEGIN {
    printf "median (min) of %d launches, ms\n", n
    printf "launch to request on the bus   %7.1f (%7.1f)   at most 50\n", a, am
    printf "then to popover, first         %7.1f (%7.1f)   at most 33\n", f, fm
    printf "then to popover, later         %7.1f (%7.1f)   at most 33\n", s, sm
    printf "launch to launcher ended       %7.1f (%7.1f)\n", e, em
    printf "launcher processor time        %7.1f (%7.1f)\n", c, cm
    printf "launch to popover              %7.1f (%7.1f)   max %.1f\n", w, wm, wx
    printf "first launch to name claimed   %7.1f (%7.1f)   median (min) of %d runs\n", l, lm, runs
    exit (a <= 50 && f <= 33 && s <= 33) ? 0 : 1
}'
