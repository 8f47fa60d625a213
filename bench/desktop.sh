# A desktop for the benchmarks that need one, sourced by them: an X server (Xvfb) with a window manager (openbox) and
# an XEmbed tray (trayer) at the top right, a session bus, and the bare tray program tallyport is measured against.
# Everything started here is stopped by desktop_stop. Waits are on events (a display answering, a window mapped),
# each bounded.

desktop_pids=()
desktop_bus_config=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../tests/fixtures/private-bus.conf")

# until_true SECONDS COMMAND...: runs COMMAND every 50 ms (UNTIL_STEP seconds when set) until it succeeds; fails
# after SECONDS.
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep "${UNTIL_STEP:-0.05}"
    done
}

# desktop_start DISPLAY LOG: the X server, window manager and tray on DISPLAY, which it exports; output to LOG.
desktop_start() {
    export DISPLAY=$1
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >>"$2" 2>&1 &
    local server=$!
    desktop_pids+=("$server")
    until_true 20 xdpyinfo || { echo "desktop: Xvfb did not start on $DISPLAY" >&2; return 1; }
    # Another script's server on the same number answers as well, and the two runs would then click, map and close
    # windows on one screen: the server must be this one (its lock file names it).
    local owner
    owner=$(tr -dc 0-9 <"/tmp/.X${DISPLAY#:}-lock" 2>/dev/null || true)
    if [ "$owner" != "$server" ]; then
        echo "desktop: display $DISPLAY is another program's (server $owner); choose another" >&2
        return 1
    fi
    openbox >>"$2" 2>&1 &
    desktop_pids+=($!)
    until_true 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 >>"$2" 2>&1 &
    desktop_pids+=($!)
    until_true 20 sh -c 'xwininfo -root -tree | grep -q "(\"panel\" \"trayer\")"'
}

# desktop_bus FOLDER: a session bus of its own, exported through DBUS_SESSION_BUS_ADDRESS. Like the tests' buses, it
# starts none of the machine's services for a name that nobody owns.
desktop_bus() {
    dbus-daemon --config-file="$desktop_bus_config" --fork --print-address=3 --print-pid=4 3>"$1/bus" 4>"$1/bus.pid"
    desktop_pids+=("$(cat "$1/bus.pid")")
    DBUS_SESSION_BUS_ADDRESS=$(cat "$1/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# desktop_host BUILD LOG: a StatusNotifier watcher and host (bench/statushost, built in the build tree BUILD) on the
# session bus desktop_bus made, which reads each item that registers as a panel does; its output goes to LOG. From
# then on the programs' items are on the bus instead of in the XEmbed tray, and the functions below
# find and click them there.
desktop_host() {
    [ ! -f "$1/build.ninja" ] || cmake --build "$1" --target status_host >/dev/null
    desktop_host_log=$2
    : >"$desktop_host_log"
    "$1/bench/status_host" >>"$desktop_host_log" 2>&1 &
    desktop_pids+=($!)
    until_true 10 grep -q '^ready' "$desktop_host_log" || { echo "desktop: $(cat "$desktop_host_log")" >&2; return 1; }
}

desktop_stop() {
    local pid
    for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    desktop_pids=()
}

# desktop_end: ends the programs the script left running (after a failed step), then the desktop, and waits for them
# all.
desktop_end() {
    local job
    for job in $(jobs -p); do kill "$job" 2>/dev/null || true; done
    desktop_stop
    wait 2>/dev/null || true
}

# desktop_home FOLDER: HOME and the XDG folders inside FOLDER, exported, so that nothing of the user's own folders is
# read or written.
desktop_home() {
    export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_STATE_HOME=$1/state
    export XDG_CACHE_HOME=$1/cache XDG_RUNTIME_DIR=$1/runtime
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# tray_icon_centre INSTANCE: "X Y", the centre of the icon the tray embedded for the window whose class's instance
# name is INSTANCE (the program's name, whatever title the window carries); nothing yet.
tray_icon_centre() {
    xwininfo -root -tree | awk -v class="(\"$1\"" '
        index($0, class " ") { for (i = 1; i < NF; ++i) if ($i ~ /^22x22\+/) { split($(i + 1), at, "+")
            print at[2] + 11, at[3] + 11; exit } }'
}
tray_icon_shown() { [ -n "$(tray_icon_centre "$1")" ]; }

# host_item: "SERVICE PATH" of the last item that registered with desktop_host's host; nothing yet.
host_item() { awk '$1 == "item" { item = $2 " " $3 } END { if (item != "") print item }' "$desktop_host_log"; }
host_item_shown() { [ -n "$(host_item)" ]; }

# icon_shown INSTANCE: whether the program's icon is in the tray, or with desktop_host, its item on the bus.
icon_shown() { if [ -n "${desktop_host_log:-}" ]; then host_item_shown; else tray_icon_shown "$1"; fi; }

# host_menu OPENED|CLOSED: what the host does when it shows the item's exported menu on a click (GNOME's AppIndicator
# extension, XFCE's status tray) and when that menu closes: opened, it tells the menu it is about to show, reads its
# whole layout and says it opened; closed, it says so.
host_menu() {
    local service path menu
    read -r service path < <(host_item)
    menu=$(dbus-send --session --print-reply --dest="$service" "$path" org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierItem string:Menu | awk '/object path/ { gsub(/"/, "", $4); print $4 }')
    if [ "$1" = opened ]; then
        dbus-send --session --print-reply --dest="$service" "$menu" com.canonical.dbusmenu.AboutToShow int32:0 >/dev/null
        dbus-send --session --print-reply --dest="$service" "$menu" com.canonical.dbusmenu.GetLayout int32:0 int32:-1 \
            array:string: >/dev/null
    fi
    dbus-send --session --print-reply --dest="$service" "$menu" com.canonical.dbusmenu.Event int32:0 string:"$1" \
        variant:int32:0 uint32:0 >/dev/null
}

# click_icon INSTANCE: clicks the program's tray icon with the pointer, or with desktop_host, activates its item as
# the host does on a click, at the top right where a panel's icon would be.
click_icon() {
    local x y
    if [ -n "${desktop_host_log:-}" ]; then
        read -r x y < <(host_item)
        dbus-send --session --type=method_call --dest="$x" "$y" org.kde.StatusNotifierItem.Activate \
            int32:1200 int32:12
        return
    fi
    read -r x y < <(tray_icon_centre "$1")
    xdotool mousemove "$x" "$y" click 1
}

# visible PID: how many windows of the process are mapped (the tray icon is one).
visible() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }
visible_is() { [ "$(visible "$1")" = "$2" ]; }
visible_above() { [ "$(visible "$1")" -gt "$2" ]; }

# open_and_close CLASS PID SECONDS [LAUNCHER]: opens the menu of CLASS's tray icon (PID's), looks at it for SECONDS
# and closes it with Escape; with LAUNCHER (tallyport), also opens the popover by a second launch and closes it by a
# third. Says on standard error what failed.
open_and_close() {
    local windows
    windows=$(visible "$2")
    click_icon "$1"
    until_true 20 visible_above "$2" "$windows" || { echo "$1 opened no menu" >&2; return 1; }
    sleep "$3"
    xdotool key Escape
    until_true 20 visible_is "$2" "$windows" || { echo "$1's menu stayed open" >&2; return 1; }
    [ -n "${4:-}" ] || return 0
    xdotool mousemove 600 400
    "$4" >/dev/null 2>&1
    until_true 20 visible_above "$2" "$windows" || { echo "$1 opened no popover" >&2; return 1; }
    sleep "$3"
    "$4" >/dev/null 2>&1
    until_true 20 visible_is "$2" "$windows" || { echo "$1's popover stayed open" >&2; return 1; }
}

# bare_tray BUILD FOLDER: the path of the bare tray program (bench/baretray), built in the build tree BUILD when it
# is one, else compiled into FOLDER.
bare_tray() {
    if [ -f "$1/build.ninja" ]; then
        cmake --build "$1" --target bare_tray >/dev/null
        echo "$1/bench/bare_tray"
    elif [ -x "$1/bench/bare_tray" ]; then
        echo "$1/bench/bare_tray"
    else
        # shellcheck disable=SC2046 # pkg-config answers several words
        g++ -O2 -fPIC -std=c++20 bench/baretray/BareTray.cpp -o "$2/bare_tray" $(pkg-config --cflags --libs Qt6Widgets)
        echo "$2/bare_tray"
    fi
}
