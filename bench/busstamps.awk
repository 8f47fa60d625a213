# dbus-monitor's lines as stopwatch lines (bench/stopwatch.sh: stopwatch_bus): "STAMP monitoring" once the monitor
# listens (its own names are taken from it then), "STAMP request" for each open call, "STAMP claimed" when the name
# `name` (given quoted, as dbus-monitor prints a text) gets an owner. STAMP is in microseconds.

# The microseconds of a message's header line, "… time=SECONDS.MICROSECONDS …", kept as text (too many digits for
# awk's numbers to be sure of).
function stamp(header,   t, dot) {
    if (!match(header, /time=[0-9]+\.[0-9]+/))
        return ""
    t = substr(header, RSTART + 5, RLENGTH - 5)
    dot = index(t, ".")
    return substr(t, 1, dot - 1) substr(substr(t, dot + 1) "000000", 1, 6)
}

function say(at, what) {
    if (at != "") {
        print at, what
        fflush()
    }
}

/^signal .*member=NameLost$/ { say(stamp($0), "monitoring"); next }
/^method call .*member=open$/ { say(stamp($0), "request"); next }
/^signal .*member=NameOwnerChanged$/ { owner_at = stamp($0); strings = 0; ours = 0; next }
/^ *string / && owner_at != "" {
    ++strings
    if (strings == 1)
        ours = $2 == name
    if (strings == 3) {
        if (ours && $2 != "\"\"")
            say(owner_at, "claimed")
        owner_at = ""
    }
}
