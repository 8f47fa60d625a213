#!/usr/bin/env bash
# What tallyport spends on the processors at the engine's pace, with a StatusNotifier host that reads the item and
# its exported menu as a panel does (bench/statushost) against without one (its icon in the XEmbed tray).
#
# tallyport runs under Xvfb with openbox and trayer (bench/desktop.sh) with the bundled demonstration engine, whose
# scenario is the bundled one with its readings made again every OMBRIX_BENCH_PACE ms instead of every minute: each
# reading sends a tower frame and an agents frame with the moment of sending, so the glyph's tooltip, the agents'
# words and the exported menu's entries are made anew, as a real engine's readings make them. At the default, a
# reading every 250 ms, each reading is still followed on its own (the exported menu follows at most every 250 ms), as
# at the engine's own pace, only more of them a second, so that their cost stands out of the program's idle
# wakeups and the machine's noise; OMBRIX_BENCH_PACE=1000 or more reads a pace nearer the engine's. Once the program has
# put its icon up and the scenario's own frames have played (OMBRIX_BENCH_WARMUP seconds), its processor time (user
# and system, all its threads) is read over OMBRIX_BENCH_SECONDS; the runs alternate, without the host then with it,
# each on a bus of its own, so that the machine's drift moves both alike. Prints each pair and the median of the
# ratios; the figure to hold: the median at most OMBRIX_BENCH_BOUND (1.3). Exits 1 when it is missed.
#
#   bench/paced-cpu.sh [build tree]   (default build-bench, configured as ./dev bench does if need be)
#   OMBRIX_BENCH_PACE=250       milliseconds between two readings (default 250)
#   OMBRIX_BENCH_SECONDS=30     seconds measured in each run (default 30)
#   OMBRIX_BENCH_WARMUP=10      seconds after the icon shows before the measure (default 10)
#   OMBRIX_BENCH_RUNS=5         pairs of runs (default 5)
#   OMBRIX_BENCH_BOUND=1.3      the ratio to hold (default 1.3)
#   OMBRIX_BENCH_DISPLAY=:175   the X display to use (default :175)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
build=$(realpath "${1:-build-bench}")
pace=${OMBRIX_BENCH_PACE:-250}
seconds=${OMBRIX_BENCH_SECONDS:-30}
warmup=${OMBRIX_BENCH_WARMUP:-10}
runs=${OMBRIX_BENCH_RUNS:-5}
bound=${OMBRIX_BENCH_BOUND:-1.3}

if [ -z "${1:-}" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
fi
if [ -f "$build/build.ninja" ]; then
    cmake --build "$build" --target tallyport status_host >/dev/null
fi
tallyport=$build/bin/tallyport

work=$(mktemp -d)
trap 'desktop_end; rm -rf "$work"' EXIT
desktop_home "$work"
desktop_start "${OMBRIX_BENCH_DISPLAY:-:175}" "$work/log"
sed "0,/{/s//{\"readEvery\": $pace,/" "$build/share/ombrix/brain-dist/scenario.json" >"$work/scenario.json"

# The program's time on the processors so far, its threads' together, in nanoseconds (a clock tick is too coarse
# for the few milliseconds a reading costs).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }

# measure NAME [host]: one run; prints the program's processor time over the measure, in milliseconds.
measure() {
    local name=$1 host=${2:-}
    desktop_bus "$work"
    local pids=${#desktop_pids[@]}
    unset desktop_host_log
    if [ -n "$host" ]; then desktop_host "$build" "$work/$name.host" || exit 1; fi
    TALLYPORT_DEMO_SCENARIO=$work/scenario.json "$tallyport" >>"$work/$name.log" 2>&1 &
    local pid=$!
    until_true 30 icon_shown tallyport || { echo "paced-cpu: tallyport put no icon up ($name)" >&2; exit 1; }
    sleep "$warmup"
    local before after
    before=$(cpu_ns "$pid")
    sleep "$seconds"
    kill -0 "$pid" 2>/dev/null || { echo "paced-cpu: tallyport ended ($name)" >&2; exit 1; }
    after=$(cpu_ns "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    # The bus and the host of this run go with it.
    local at
    for ((at = pids - 1; at < ${#desktop_pids[@]}; ++at)); do kill "${desktop_pids[$at]}" 2>/dev/null || true; done
    desktop_pids=("${desktop_pids[@]:0:pids-1}")
    awk -v t=$((after - before)) 'BEGIN { printf "%.1f\n", t / 1e6 }'
}

printf '%4s %14s %14s %7s\n' run 'bare (ms)' 'hosted (ms)' ratio
ratios=()
for ((run = 1; run <= runs; ++run)); do
    bare=$(measure "bare-$run")
    hosted=$(measure "hosted-$run" host)
    ratio=$(awk -v h="$hosted" -v b="$bare" 'BEGIN { printf "%.2f", (b > 0 ? h / b : 0) }')
    ratios+=("$ratio")
    printf '%4d %14s %14s %6sx\n' "$run" "$bare" "$hosted" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk -v bound="$bound" -v pace="$pace" -v seconds="$seconds" '
    { r[NR] = $1 }
    END {
        median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
        printf "median %.2fx over %d pairs (%d s at a reading every %d ms; must be at most %.2fx)\n", median, NR,
            seconds, pace, bound
        exit (median <= bound) ? 0 : 1
    }'
