#!/usr/bin/env bash
# Time from launch to the tray icon on screen, and resident memory after 10 s of rest with nothing opened, for
# tallyport and for the bare tray program (bench/baretray). Runs on a desktop of its own (bench/desktop.sh: Xvfb,
# openbox, trayer and a session bus).
#   bench/shell-startup.sh [path/to/tallyport]     (default: build/bin/tallyport; build it with ./dev run first)
#   OMBRIX_BENCH_DISPLAY=:171   the X display to use (default :171)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/desktop.sh
program=$(realpath "${1:-build/bin/tallyport}")
work=$(mktemp -d)
cleanup() {
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT

bare=$(bare_tray "$(dirname "$(dirname "$program")")" "$work")
desktop_start "${OMBRIX_BENCH_DISPLAY:-:171}" "$work/log"
desktop_bus "$work"

# measure NAME COMMAND...: prints "NAME icon_ms rss_kib"
measure() {
    local name=$1
    shift
    local start now pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    UNTIL_STEP=0.005 until_true 20 tray_icon_shown "$name" || echo "$name: no icon within 20 s" >&2
    now=$(date +%s%N)
    sleep 10
    local rss
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$name icon_ms=$(((now - start) / 1000000)) rss_kib=$rss"
}

measure bare_tray "$bare"
measure tallyport "$program"
