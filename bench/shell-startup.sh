#!/usr/bin/env bash
# Time from launch to the tray icon on screen, and resident memory after 10 s of rest, for tallyport and for a bare
# Qt Widgets tray program built here for comparison. Runs under its own Xvfb, tray host and session bus (Debian
# packages xvfb, trayer, xdotool, dbus and qt6-base-dev).
#   bench/shell-startup.sh [path/to/tallyport]     (default: build/bin/tallyport; build it with ./dev run first)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/bin/tallyport}")
work=$(mktemp -d)
display=":$((200 + $$ % 300))"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/bare.cpp" <<'CPP'
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return app.exec();
}
CPP
g++ -O2 -fPIC -std=c++20 "$work/bare.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6Widgets)

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
trayer --edge top --align right --widthtype pixel --width 120 --height 24 &
pids+=($!)
sleep 1
# A session bus of the run's own: the address goes to both programs through the environment.
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS
pids+=("$(cat "$work/bus.pid")")

# measure NAME CLASS COMMAND...: prints "NAME icon_ms rss_kib"
measure() {
    local name=$1 class=$2
    shift 2
    local start now pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    # The icon shows when the tray host has mapped a window of the program's class.
    until xdotool search --onlyvisible --classname "$class" >/dev/null 2>&1; do
        sleep 0.005
        if (( ($(date +%s%N) - start) / 1000000 > 20000 )); then echo "$name: no icon within 20 s" >&2; break; fi
    done
    now=$(date +%s%N)
    sleep 10
    local rss
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$name icon_ms=$(( (now - start) / 1000000 )) rss_kib=$rss"
}

measure bare bare "$work/bare"
measure tallyport tallyport "$program"
