#!/usr/bin/env bash
# The app playing through JACK, as its user leaves it after choosing JACK in Options and
# unmuting its input from the yellow bar, on a JACK server of the test's own (dummy driver,
# no sound card) and a virtual display:
#   1. a click train into its inputs: its outputs hold each click's echo 0.2 s later, and the
#      second repeat at the feedback's level through the loop's low-pass (echo_check.py);
#   2. the server goes away: the app keeps running and says so (a message box, a line on
#      stderr); the server comes back: the app connects again by itself, the message goes,
#      and the echo is there again;
#   3. quit (SIGTERM): exit 0, JACK and the unmuted input still in its settings;
#   4. started with no JACK server at all: the same message, no crash; a server started
#      then is taken up; quit: exit 0, settings kept.
# Usage: run-app-jack-test.sh CHECK OUT_DIR -- APP_COMMAND...
set -euo pipefail
check=$1 out=$2
shift 2
[ "$1" = "--" ] && shift
here=$(cd "$(dirname "$0")" && pwd)
. "$here/jack-common.sh"

require jackd jack_metro jack_rec jack_connect jack_lsp jack_transport python3 xvfb-run xdotool

if [ -z "${VANTOREL_APP_JACK_TEST_INNER:-}" ]; then
    export VANTOREL_APP_JACK_TEST_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$check" "$out" -- "$@"
fi

rm -rf "$out"
mkdir -p "$out/home/.config"
out=$(realpath "$out")
export HOME="$out/home"
settings="$HOME/.config/Vantorel.settings"
server="vantorel-app-$$"
notice="no sound .JACK is not running."  # a regular expression (xdotool)
leak_patterns="Leaked objects detected|ERROR: LeakSanitizer|ERROR: AddressSanitizer"

app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null
    stop_jack
}
trap cleanup EXIT

fail() {
    echo "app JACK test: $1" >&2
    [ -f "$out/app.log" ] && cat "$out/app.log" >&2
    exit 1
}

# What Options leaves in the settings once JACK is chosen (its "system" client for input and
# output) and the input unmuted.
cat > "$settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

start_app() {
    "$@" >> "$out/app.log" 2>&1 &
    app_pid=$!
}

# notice_shown yes|no SECONDS: waits until the message box is up (or gone).
notice_shown() {
    local _
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$app_pid" 2> /dev/null || fail "the app is gone (crashed?)"
        if xdotool search --name "$notice" > /dev/null 2>&1; then
            [ "$1" = yes ] && return 0
        else
            [ "$1" = no ] && return 0
        fi
        sleep 0.1
    done
    return 1
}

quit_app() {
    kill -TERM "$app_pid"
    local status=0 _
    for _ in $(seq 200); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2> /dev/null && fail "the app did not quit on SIGTERM"
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the app exited with $status"
    if grep -E "$leak_patterns" "$out/app.log" > /dev/null; then fail "leaks reported"; fi
}

settings_kept() {
    "$check" read-settings "$settings" > "$out/settings-$1.txt"
    grep -qxF "audio JACK | system" "$out/settings-$1.txt" || fail "$1: JACK is no longer the app's audio system"
    grep -q '<VALUE name="shouldMuteInput" val="0"/>' "$settings" || fail "$1: the input is muted again"
    echo "$1: JACK and the unmuted input still in the settings"
}

# 1. Sound through JACK.
start_jack "$server" "$out/jackd.log"
start_app "$@"
wait_for_port Vantorel:in_1 60 || fail "the app did not open JACK"
record_clicks "$out/app.wav" Vantorel:in_1 Vantorel:in_2 Vantorel:out_1 Vantorel:out_2
python3 "$here/echo_check.py" "$out/app.wav" "app through JACK" || fail "no echo as expected"

# 2. The server goes away and comes back.
stop_jack
notice_shown yes 10 || fail "no message while JACK was gone"
grep -q "no JACK server is running" "$out/app.log" || fail "nothing said on stderr while JACK was gone"
echo "JACK gone: the app runs on and says so"

start_jack "$server" "$out/jackd-again.log"
wait_for_port Vantorel:in_1 20 || fail "the app did not connect to the JACK server again"
notice_shown no 10 || fail "the message stayed after JACK came back"
record_clicks "$out/app-again.wav" Vantorel:in_1 Vantorel:in_2 Vantorel:out_1 Vantorel:out_2
python3 "$here/echo_check.py" "$out/app-again.wav" "app through JACK again" || fail "no echo once JACK was back"

# 3. Quit.
quit_app
settings_kept "after JACK came back"

# 4. No JACK server at the start.
stop_jack
echo "--- started with no JACK server ---" >> "$out/app.log"
start_app "$@"
notice_shown yes 30 || fail "no message when started without JACK"
echo "started without JACK: the app runs and says so"
start_jack "$server" "$out/jackd-late.log"
wait_for_port Vantorel:in_1 20 || fail "the app did not take up a JACK server started after it"
notice_shown no 10 || fail "the message stayed once JACK ran"
quit_app
stop_jack
settings_kept "after a start without JACK"
echo "the app played through JACK, lived through the server's going and coming, and kept its settings"
