#!/usr/bin/env bash
# Wall time of one whole film run ("--film-kit"): the toast filmed at exact times, the pill and the welcome's motions
# filmed in real time with their settling pauses. Run it on an otherwise quiet machine.
#   bench/film.sh [path/to/tallyport] [runs]     (default: build/bin/tallyport; build it with ./dev run first)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/bin/tallyport}")
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

for run in $(seq "$runs"); do
    start=$(date +%s%N)
    status=0
    "$program" --film-kit "$work/films" >"$work/out.txt" 2>"$work/err.txt" || status=$?
    now=$(date +%s%N)
    failed=$(grep -c ' FAIL$' "$work/out.txt" || true)
    echo "film run $run: $(( (now - start) / 1000000 )) ms, exit status $status, $failed of $(wc -l <"$work/out.txt") films failed"
    grep ' FAIL$' "$work/out.txt" | cut -d: -f1-2 | sed 's/^/  /' || true
done
