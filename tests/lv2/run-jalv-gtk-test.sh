#!/usr/bin/env bash
# Vantorel's editor in jalv.gtk3, a real LV2 UI host (suil embeds the X11 editor in GTK), on a
# bare virtual display with no window manager and a JACK server of the test's own (dummy
# driver), as a user meets it:
#   1. the window shows the panel as the editor draws it in-process;
#   2. the delay knob dragged to the right with the mouse (xdotool) moves the echo later,
#      heard through JACK (a click train in, the outputs recorded);
#   3. the editor's corner dragged: the host's window grows with the panel, keeping its shape,
#      and the editor's own window inside fills it;
#   4. the window closed as a window manager's close button does: jalv.gtk3 exits with 0.
# Usage: run-jalv-gtk-test.sh BUNDLE CHECK REFERENCE.png OUT_DIR
set -euo pipefail
bundle=$(realpath "$1") check=$2 reference=$(realpath "$3") out=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../jack/jack-common.sh"

require jackd jalv.gtk3 jack_metro jack_rec jack_connect jack_lsp jack_transport python3 xvfb-run xdotool xwininfo

if [ -z "${VANTOREL_JALV_GTK_TEST_INNER:-}" ]; then
    export VANTOREL_JALV_GTK_TEST_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi

rm -rf "$out"
mkdir -p "$out/lv2" "$out/home"
out=$(realpath "$out")
cp -r "$bundle" "$out/lv2/"
export LV2_PATH="$out/lv2" HOME="$out/home"

jalv_pid=
cleanup() {
    [ -n "$jalv_pid" ] && kill -KILL "$jalv_pid" 2> /dev/null
    stop_jack
}
trap cleanup EXIT

fail() {
    echo "jalv.gtk3 test: $1" >&2
    cat "$out/jalv.log" >&2
    exit 1
}

# geometry WINDOW: sets x, y, width, height (the window's place on the screen and its size).
geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
}

start_jack "vantorel-jalv-gtk-$$" "$out/jackd.log"
jalv.gtk3 --jack-name vantorel -x https://korvane.example/plugins/vantorel > "$out/jalv.log" 2>&1 &
jalv_pid=$!
wait_for_port vantorel:audio_in_1 60 || fail "jalv.gtk3 did not bring Vantorel up"

# 1. The panel, once the window is up and JUCE's splash screen has gone.
"$check" window --title Vantorel --reference "$reference" --out "$out/shown.png" --timeout 90 | tee "$out/shown.txt" \
    || fail "the window does not show the panel"
window=$(xdotool search --name '^Vantorel$' | head -1)
geometry "$window"
# Where the panel lies in the window (below jalv's menu bar).
read -r panel_x panel_y < <(sed -nE 's/^editor panel at \(([0-9]+), ([0-9]+)\).*/\1 \2/p' "$out/shown.txt")
echo "jalv.gtk3's window: ${width}x${height} at ($x, $y), the panel at ($panel_x, $panel_y) in it"

# 2. The delay knob (centre at 538, 150 on the 1060 x 364 panel) dragged 50 pixels right:
#    a fifth of its travel, from 0.2 s to about 0.4 s.
xdotool mousemove $((x + panel_x + 538)) $((y + panel_y + 150)) mousedown 1 sleep 0.1
for _ in 1 2 3 4 5; do xdotool mousemove_relative 10 0 sleep 0.05; done
xdotool mouseup 1
sleep 0.5
record_clicks "$out/moved.wav" vantorel:audio_in_1 vantorel:audio_in_2 vantorel:audio_out_1 vantorel:audio_out_2
python3 "$here/../jack/echo_check.py" "$out/moved.wav" "jalv.gtk3 after the knob drag" --moved 0.35 0.45 \
    || fail "dragging the delay knob did not move the echo"

# editor_size: sets editor_width, editor_height: the editor's own window inside the host's,
# the one of another X client (the plug-in's connection; X puts the client in the top bits of
# a window's ID).
editor_size() {
    xwininfo -tree -id "$window" > "$out/tree.txt"
    editor_width=0 editor_height=0
    local id size
    while read -r id size; do
        if [ $((id >> 21)) -ne $((window >> 21)) ]; then
            size=${size%%+*}
            editor_width=${size%x*} editor_height=${size#*x}
        fi
    done < <(grep -oE "^ +0x[0-9a-f]+ .* [0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+" "$out/tree.txt" | awk '{ print $1, $NF }')
}

# 3. The editor's corner, 150 x 51 pixels out: the editor keeps its shape (1060 : 364), and the
#    host's window grows by as much, the menu bar above it unchanged.
editor_size
before_width=$width before_height=$height before_editor="${editor_width}x${editor_height}"
xdotool mousemove $((x + panel_x + editor_width - 4)) $((y + panel_y + editor_height - 4)) mousedown 1 sleep 0.1
for _ in 1 2 3; do xdotool mousemove_relative 50 17 sleep 0.1; done
xdotool mouseup 1
sleep 1
geometry "$window"
editor_size
echo "after the corner drag: the editor ${before_editor} to ${editor_width}x${editor_height}, the host's window ${before_width}x${before_height} to ${width}x${height}"
if [ "$editor_width" -lt 1160 ] || [ $((editor_width * 364 - editor_height * 1060)) -gt 2120 ] \
    || [ $((editor_height * 1060 - editor_width * 364)) -gt 2120 ]; then
    cat "$out/tree.txt"
    fail "the editor did not grow, in its shape, with its corner"
fi
if [ $((width - before_width)) -ne $((editor_width - 1060)) ] || [ $((height - before_height)) -ne $((editor_height - 364)) ]; then
    cat "$out/tree.txt"
    fail "the host's window did not grow with the editor"
fi

# 4. Closed as a window manager closes it.
"$check" close --title Vantorel || fail "cannot ask the window to close"
for _ in $(seq 100); do
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$jalv_pid" 2> /dev/null && fail "jalv.gtk3 did not exit when its window was closed"
status=0
wait "$jalv_pid" || status=$?
jalv_pid=
[ "$status" -eq 0 ] || fail "jalv.gtk3 exited with $status"
if grep -E "Leaked objects detected|ERROR: AddressSanitizer|Gdk-ERROR|BadAtom" "$out/jalv.log" > /dev/null; then
    fail "errors reported"
fi
echo "jalv.gtk3 showed the panel, the knob moved the echo, the corner resized the window, and it closed cleanly"
