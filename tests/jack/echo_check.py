#!/usr/bin/env python3
"""What a listener hears from Vantorel with its default settings, recorded through JACK:
channel 1 the clicks played into both inputs, channels 2 and 3 the two outputs.

The defaults: delay 0.2 s, feedback 0.7 (boost on), low-pass at 1 kHz in the loop, output
the repeats alone (mix off). Each click must come back exactly 0.2 s later through the
low-pass, and each repeat must return 0.7 times as loud through the low-pass once more. The
whole recording must match that description of a feedback delay, sample for sample; the
clicks are 1 kHz bursts, the low-pass's cutoff, so the first repeat is at the filter's -3 dB
(0.707 of the click) and the second at 0.7 x 0.707 = 0.495 of the first.

With --moved MIN MAX (seconds) the delay is expected elsewhere, between MIN and MAX: the
repeat must start there (measured from the first click's first sample to the output's) and
the second repeat follow it as loud as above.

Usage: echo_check.py RECORDING.wav LABEL [--moved MIN MAX]
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "helpers"))
import wavfile  # noqa: E402

RATE = 48000
DELAY = 9600          # 0.2 s
FEEDBACK = 0.7
CUTOFF = 1000.0
BURST = 2400          # 50 ms


def low_pass(signal):
    """A first-order low-pass at CUTOFF (trapezoidal integration, cutoff pre-warped)."""
    g = math.tan(math.pi * CUTOFF / RATE)
    gain = g / (1.0 + g)
    state, out = 0.0, []
    for x in signal:
        v = (x - state) * gain
        y = v + state
        state = y + v
        out.append(y)
    return out


def delay_model(clicks, delay):
    """The repeats of the clicks: the k-th after k delays, through the low-pass k times,
    scaled by the feedback k - 1 times."""
    n = len(clicks)
    model = [0.0] * n
    filtered = clicks
    k = 1
    while k * delay < n:
        filtered = low_pass(filtered)
        gain = FEEDBACK ** (k - 1)
        for i in range(k * delay, n):
            model[i] += gain * filtered[i - k * delay]
        k += 1
    return model


def peak(x, start):
    return max(abs(v) for v in x[start:start + BURST])


def check_moved(clicks, outputs, onsets, label, shortest, longest):
    """The repeat somewhere between shortest and longest seconds after the click, the
    second one a delay later at 0.495 of the first."""
    failures = []
    for name, out in zip(("left", "right"), outputs):
        start = onsets[0]
        echo = next((i for i in range(start + 1, len(out)) if out[i] != 0.0), None)
        if echo is None:
            failures.append(f"{name}: no repeat at all")
            continue
        delay = echo - start
        print(f"{label}, {name}: the repeat starts {delay} samples ({delay / RATE:.4f} s) after the click", end="")
        if not shortest * RATE <= delay <= longest * RATE or start + 2 * delay + BURST > len(out):
            print()
            failures.append(f"{name}: repeat {delay / RATE:.4f} s after the click, expected {shortest} to {longest} s")
            continue
        first = peak(out, start + delay) / peak(clicks, start)
        second = peak(out, start + 2 * delay) / peak(out, start + delay)
        print(f", first at {first:.4f} of the click, second at {second:.4f} of the first")
        if abs(second - FEEDBACK * math.sqrt(0.5)) > 0.02:
            failures.append(f"{name}: second repeat at {second:.4f} of the first, expected 0.495")
    return failures


def main():
    if len(sys.argv) not in (3, 6) or (len(sys.argv) == 6 and sys.argv[3] != "--moved"):
        raise SystemExit(__doc__)
    path, label = sys.argv[1:3]
    rate, channels = wavfile.read_wav(path)
    if rate != RATE or len(channels) != 3:
        raise SystemExit(f"{label}: {path} holds {len(channels)} channels at {rate} Hz, expected 3 at {RATE}")

    clicks, outputs = channels[0], channels[1:]
    onsets = [i for i in range(1, len(clicks)) if clicks[i] != 0.0 and clicks[i - 1] == 0.0]
    if len(onsets) < 2 or onsets[0] + 2 * DELAY + BURST > len(clicks):
        raise SystemExit(f"{label}: the recording holds too few clicks (onsets {onsets[:5]})")

    if len(sys.argv) == 6:
        failures = check_moved(clicks, outputs, onsets, label, float(sys.argv[4]), float(sys.argv[5]))
        for f in failures:
            print(f"FAIL: {label}: {f}")
        sys.exit(1 if failures else 0)

    failures = []
    for name, out in zip(("left", "right"), outputs):
        # The delay that explains the output best, and how well.
        errors = {d: max(abs(a - b) for a, b in zip(out, delay_model(clicks, d))) for d in (DELAY - 1, DELAY, DELAY + 1)}
        best = min(errors, key=errors.get)
        first = peak(out, onsets[0] + DELAY) / peak(clicks, onsets[0])
        second = peak(out, onsets[0] + 2 * DELAY) / peak(out, onsets[0] + DELAY)
        print(f"{label}, {name}: repeats {best} samples ({best / RATE:.4f} s) after each click, "
              f"first at {20 * math.log10(first):.2f} dB of the click ({first:.4f}), "
              f"second at {20 * math.log10(second):.2f} dB of the first ({second:.4f}); "
              f"largest difference from the 0.2 s / 0.7 / 1 kHz low-pass loop {errors[DELAY]:.2e} "
              f"(one sample off: {errors[DELAY - 1]:.2e}, {errors[DELAY + 1]:.2e})")
        if best != DELAY or errors[DELAY] > 1e-4:
            failures.append(f"{name}: the output is not the clicks' repeats 0.2 s apart through the loop")
        if abs(first - math.sqrt(0.5)) > 0.02:
            failures.append(f"{name}: first repeat at {first:.4f} of the click, expected 0.707")
        if abs(second - FEEDBACK * math.sqrt(0.5)) > 0.02:
            failures.append(f"{name}: second repeat at {second:.4f} of the first, expected 0.495")

    for f in failures:
        print(f"FAIL: {label}: {f}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
