# Sourced by the JACK tests: a JACK server of the test's own (dummy driver, no sound card,
# a name no other test uses), a click train played into a client and its answer recorded.

# require TOOL...: skips the test (77) with a one-line reason when a tool is missing.
require() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "$tool is not installed (scripts/setup installs it): skipped"
            exit 77
        fi
    done
}

# start_jack NAME LOG: runs jackd -n NAME on the dummy driver at 48 kHz and waits until it
# takes clients; JACK clients started afterwards find it through JACK_DEFAULT_SERVER.
start_jack() {
    export JACK_DEFAULT_SERVER=$1 JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd -n "$1" -d dummy -r 48000 -p 256 > "$2" 2>&1 &
    jack_pid=$!
    local _
    for _ in $(seq 100); do
        jack_lsp > /dev/null 2>&1 && return 0
        kill -0 "$jack_pid" 2> /dev/null || break
        sleep 0.1
    done
    cat "$2" >&2
    echo "jackd -n $1 did not start" >&2
    return 1
}

stop_jack() {
    if [ -n "${jack_pid:-}" ]; then
        kill "$jack_pid" 2> /dev/null || true
        wait "$jack_pid" 2> /dev/null || true
        jack_pid=
    fi
}

# wait_for_port PORT SECONDS: true once the port exists.
wait_for_port() {
    local _
    for _ in $(seq $(($2 * 10))); do
        jack_lsp 2> /dev/null | grep -qxF "$1" && return 0
        sleep 0.1
    done
    return 1
}

# record_clicks FILE IN_LEFT IN_RIGHT OUT_LEFT OUT_RIGHT: jack_metro's clicks (1 kHz bursts of
# 50 ms, one a second, at half scale) into both inputs from the moment the transport rolls,
# recorded for 3 s together with the two outputs (the click in channel 1, the outputs in 2
# and 3; one process cycle, so sample-aligned).
record_clicks() {
    local file=$1 metro_pid rec_pid
    jack_metro -n metro -t -b 60 -f 1000 -A 0.5 -D 50 -a 10 -d 10 > "$file.metro.log" 2>&1 &
    metro_pid=$!
    wait_for_port metro:60_bpm 10 || { echo "jack_metro did not start" >&2; return 1; }
    jack_connect metro:60_bpm "$2" && jack_connect metro:60_bpm "$3"

    jack_rec -f "$file" -d 3 -b 32 metro:60_bpm "$4" "$5" > "$file.rec.log" 2>&1 &
    rec_pid=$!
    wait_for_port jackrec:input3 10 || { echo "jack_rec did not start" >&2; return 1; }
    echo play | jack_transport > /dev/null
    wait "$rec_pid"
    echo stop | jack_transport > /dev/null
    kill "$metro_pid"
    wait "$metro_pid" 2> /dev/null || true
}
