#!/usr/bin/env bash
# jalv (console), an LV2 host that plays through JACK, hosts Vantorel by its URI, found in
# LV2_PATH as any host finds it, on a JACK server of this test's own (dummy driver): a click
# train into its inputs, its outputs recorded, the echo checked (echo_check.py); then its
# input closed, as a user ends it, and jalv must exit cleanly.
# Usage: run-jalv-echo-test.sh BUNDLE OUT_DIR
set -euo pipefail
bundle=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/jack-common.sh"

require jackd jalv jack_metro jack_rec jack_connect jack_lsp jack_transport python3

rm -rf "$out"
mkdir -p "$out/lv2" "$out/home"
out=$(realpath "$out")
cp -r "$bundle" "$out/lv2/"
export LV2_PATH="$out/lv2" HOME="$out/home"

jalv_pid=
cleanup() {
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2> /dev/null
    exec 3>&- 2> /dev/null || true
    stop_jack
}
trap cleanup EXIT

start_jack "vantorel-jalv-$$" "$out/jackd.log"

# jalv reads its commands from standard input and ends at its end: kept open on a pipe.
mkfifo "$out/commands"
jalv -n vantorel -x https://korvane.example/plugins/vantorel < "$out/commands" > "$out/jalv.log" 2>&1 &
jalv_pid=$!
exec 3> "$out/commands"

if ! wait_for_port vantorel:audio_in_1 30; then
    cat "$out/jalv.log" >&2
    echo "jalv did not bring Vantorel up" >&2
    exit 1
fi

record_clicks "$out/jalv.wav" vantorel:audio_in_1 vantorel:audio_in_2 vantorel:audio_out_1 vantorel:audio_out_2
python3 "$here/echo_check.py" "$out/jalv.wav" jalv

# The end of its input ends jalv.
exec 3>&-
status=0
for _ in $(seq 100); do
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$jalv_pid" 2> /dev/null; then
    cat "$out/jalv.log" >&2
    echo "jalv did not exit at the end of its input" >&2
    exit 1
fi
wait "$jalv_pid" || status=$?
jalv_pid=
if [ "$status" -ne 0 ]; then
    cat "$out/jalv.log" >&2
    echo "jalv exited with $status" >&2
    exit 1
fi
echo "jalv played Vantorel through JACK with the echo where it belongs, and exited cleanly"
