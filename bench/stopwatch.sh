# The stopwatch of the desktop timing scripts, sourced by them after bench/desktop.sh: the window watch
# (bench/windowwatch) says when windows map and unmap, stamped in microseconds of the wall clock; the scripts take
# their own start from bash's EPOCHREALTIME, on the same clock. Other sources (dbus-monitor) may write their lines
# into the same stream with stopwatch_source. Waits are on the lines coming in, each bounded.

stopwatch_fd=
stopwatch_pids=()

# now_us: the wall clock in microseconds, without starting a process.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# stopwatch_start BUILD FOLDER: builds the window watch in the build tree BUILD (or compiles it into FOLDER) and
# starts it on the current DISPLAY; its lines are read from stopwatch_fd.
stopwatch_start() {
    local watch
    if [ -f "$1/build.ninja" ]; then
        cmake --build "$1" --target window_watch >/dev/null
        watch=$1/bench/window_watch
    elif [ -x "$1/bench/window_watch" ]; then
        watch=$1/bench/window_watch
    else
        # shellcheck disable=SC2046 # pkg-config answers several words
        g++ -O2 -std=c++20 bench/windowwatch/WindowWatch.cpp -o "$2/window_watch" $(pkg-config --cflags --libs xcb)
        watch=$2/window_watch
    fi
    mkfifo "$2/stopwatch" "$2/stopwatch.in"
    # The watch's input stays open while the script runs; it ends when the script closes it.
    "$watch" <"$2/stopwatch.in" >"$2/stopwatch" &
    stopwatch_pids+=($!)
    exec {stopwatch_in}>"$2/stopwatch.in"
    exec {stopwatch_fd}<>"$2/stopwatch"
    local line
    read -r -t 10 -u "$stopwatch_fd" line && [ "$line" = ready ] || { echo "stopwatch: no window watch" >&2; return 1; }
}

# stopwatch_source FOLDER COMMAND...: runs COMMAND with its standard output into the stream.
stopwatch_source() {
    local folder=$1
    shift
    "$@" >"$folder/stopwatch" &
    stopwatch_pids+=($!)
}

# stopwatch_bus FOLDER NAME: the session bus's own stamps of the calls to NAME's "open" and of NAME's owner
# changing, as lines "STAMP request" and "STAMP claimed" in the stream (and "STAMP monitoring" once it listens: wait
# for that before the first launch). dbus-monitor stamps a message as it reads it, right as the bus hands it on, in
# seconds to the microsecond of the same wall clock; in a pipe it holds its output back unless made to write each
# line (stdbuf).
stopwatch_bus() {
    stopwatch_source "$1" bus_stamps "$2"
}
bus_stamps() {
    # mawk (Debian's awk) reads a pipe a block at a time unless asked to read it a line at a time.
    local lines=()
    awk -W version 2>/dev/null | grep -q mawk && lines=(-W interactive)
    stdbuf -oL dbus-monitor --monitor "type='method_call',interface='$1',member='open'" \
        "type='signal',member='NameOwnerChanged',arg0='$1'" 2>/dev/null |
        awk "${lines[@]}" -v name="\"$1\"" -f bench/busstamps.awk
}

# stopwatch_await_each SINCE SECONDS PATTERN...: the stamps of the first line stamped at SINCE or later that matches
# each PATTERN, in the order of the patterns, whatever order the lines come in (two sources write to the stream);
# fails after SECONDS.
stopwatch_await_each() {
    local since=$1 deadline=$((SECONDS + $2)) line stamp i left
    shift 2
    local patterns=("$@") stamps=()
    left=${#patterns[@]}
    while ((left > 0 && SECONDS <= deadline)); do
        read -r -t 1 -u "$stopwatch_fd" line || continue
        stamp=${line%% *}
        [[ $stamp =~ ^[0-9]+$ ]] || continue
        ((stamp >= since)) || continue
        for i in "${!patterns[@]}"; do
            if [ -z "${stamps[i]:-}" ] && [[ $line =~ ${patterns[i]} ]]; then
                stamps[i]=$stamp
                ((--left))
                break
            fi
        done
    done
    ((left == 0)) || return 1
    echo "${stamps[*]}"
}

stopwatch_stop() {
    local pid
    [ -n "${stopwatch_in:-}" ] && exec {stopwatch_in}>&-
    for pid in "${stopwatch_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    stopwatch_pids=()
}

# stopwatch_await SINCE SECONDS PATTERN: the stamp of the first line stamped at SINCE or later that matches the
# extended regular expression PATTERN (the stamp is the line's first word); fails after SECONDS. Lines before it are
# passed over.
stopwatch_await() {
    local since=$1 deadline=$((SECONDS + $2)) pattern=$3 line stamp
    while ((SECONDS <= deadline)); do
        read -r -t 1 -u "$stopwatch_fd" line || continue
        stamp=${line%% *}
        [[ $stamp =~ ^[0-9]+$ ]] || continue
        ((stamp >= since)) || continue
        if [[ $line =~ $pattern ]]; then
            echo "$stamp"
            return 0
        fi
    done
    return 1
}

# timing_desktop BUILD DISPLAY: what both timing scripts set up: the build tree BUILD (configured as ./dev bench does
# when it is the default and missing; a folder that is not a build tree is taken as it is) with tallyport built, a
# work folder in `work` removed at the end, the user's folders inside it (nothing of the user's own is read or
# written), the desktop on DISPLAY and the stopwatch. Sets `build`, `work` and `tallyport`.
timing_desktop() {
    build=$(realpath "$1")
    if [ ! -f "$build/build.ninja" ] && [ ! -x "$build/bin/tallyport" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRIX_TESTS=OFF >/dev/null
    fi
    [ -f "$build/build.ninja" ] && cmake --build "$build" --target tallyport >/dev/null
    work=$(mktemp -d)
    trap 'stopwatch_stop; desktop_stop; wait 2>/dev/null || true; rm -rf "$work"' EXIT
    tallyport=$build/bin/tallyport
    export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
    export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    desktop_start "$2" "$work/log"
    stopwatch_start "$build" "$work"
}

# ms FROM TO: the milliseconds between two stamps, to a tenth.
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1000 }'; }

# median_min VALUES...: "median min" of the numbers.
median_min() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "- -"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f %.1f\n", m, v[1] }'
}
