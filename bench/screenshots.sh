#!/usr/bin/env bash
# Times the screenshot mode on the design fixtures, both appearances: per picture its whole time, the time spent
# running the event loop (the slices the views lay out and settle in, which the render procedure fixes) and the rest,
# then the figure to hold, the mean rest per picture, and the whole run's wall time.
#   bench/screenshots.sh [path/to/tallyport] [state file]
#   (defaults: build-bench/bin/tallyport, built with ./dev bench, else build/bin/tallyport, built with ./dev run;
#   tests/fixtures/design/state.json)
# The figure to hold: at most 20 ms per picture beyond the event loop's slices. Exits 1 when it is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
default=build-bench/bin/tallyport
[ -x "$default" ] || default=build/bin/tallyport
program=$(realpath "${1:-$default}")
state=$(realpath "${2:-tests/fixtures/design/state.json}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No display: the renders never need one.
start=$(date +%s.%N)
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM OMBRIX_SHOT_TIMING=1 \
    "$program" --render-state "$state" --output "$work/out" >"$work/stdout" 2>"$work/stderr" || {
    echo "screenshots: the run failed (status $?):" >&2
    cat "$work/stderr" >&2
    exit 1
}
end=$(date +%s.%N)

awk -v start="$start" -v end="$end" '
/^timing / {
    split($3, t, "="); split($4, p, "=")
    rest = t[2] - p[2]
    printf "%-32s total %7.1f ms  pumped %7.1f ms  rest %6.1f ms\n", $2, t[2], p[2], rest
    n++; total += t[2]; pumped += p[2]; rests += rest
    if (rest > worst) { worst = rest; worstName = $2 }
}
END {
    if (n == 0) { print "screenshots: no timing lines"; exit 1 }
    printf "\n%d pictures: total %.1f s, pumped %.1f s, rest %.1f s (most %.1f ms in %s)\n",
        n, total / 1000, pumped / 1000, rests / 1000, worst, worstName
    printf "whole run, start to exit: %.1f s (budget 60 s per appearance)\n", end - start
    printf "per picture beyond the waits: %.1f ms (must be at most 20 ms)\n", rests / n
    exit (rests / n <= 20) ? 0 : 1
}' "$work/stderr"
