#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Moves the delay line from one delay time to another without a click: on every
    channel the echo at the old delay fades out over fadeLength samples, then the echo
    at the new delay fades in over another fadeLength samples.

    All channels start a crossfade together, and a new delay is accepted only once
    every channel has finished the previous one. Every sample of every channel takes a
    start check, a read and an end-of-sample check (run()), channel after channel as the
    engine processes them. The crossfade never touches audio: it only decides where, and
    how loudly, each sample is read.
*/
class DelayCrossfade
{
public:
    /** Channels the engine processes at most. */
    static constexpr int maximumChannels = 2;

    /** Takes up to maxChannels channels (at most maximumChannels). */
    explicit DelayCrossfade (int maxChannels)
        : channelCapacity (juce::jlimit (1, maximumChannels, maxChannels))
    {
        for (int c = 0; c < channelCapacity; ++c)
            setFinished (c);
    }

    int getChannelCapacity() const noexcept { return channelCapacity; }

    /** Ends any crossfade: every channel reads on at the delay the line already has.
        acceptedDelay and targetDelay survive, so a new engine rate is picked up by the
        next start check. No read asks the line for more than maximumDelay samples. */
    void prepare (int numChannels, int newFadeLength, float maximumDelay) noexcept
    {
        maximumReadDelay = juce::jmax (0.0f, maximumDelay);

        // A phase of at least one sample keeps the gain step finite at absurdly low rates.
        fadeLength = juce::jmax (1, newFadeLength);
        fadeStep = 1.0f / (float) fadeLength;

        for (int c = 0; c < juce::jmin (numChannels, channelCapacity); ++c)
            setFinished (c);

        crossfadeIdle = true;
    }

    /** Runs this channel's next numFrames samples. For each sample i: the start check (a
        crossfade starts on all channels when delayAt (i), the smoothed delay in samples, has
        moved and none is running), the read (its gain, 1 outside a crossfade, goes to
        gains[i × gainStride]; reads (first, end, delay) tells that samples first to end - 1
        read at that delay) and the end-of-sample check. The line is read exactly once per
        sample, so the read position keeps pace with the write position.

        The channel's state is kept at hand for the run: the other channels change only at a
        start, and finish nothing while this channel runs. The stretches of a fade that hold
        no decision are taken in one go. */
    template <typename DelayAt, typename Reads>
    void run (int channel, int numChannels, int numFrames, DelayAt&& delayAt, float* gains, int gainStride, Reads&& reads) noexcept
    {
        ChannelFade fade = fades[(size_t) channel];
        bool idle = crossfadeIdle;
        float accepted = acceptedDelay, target = targetDelay;

        const auto othersDone = [this, channel, numChannels]
        {
            for (int c = 0; c < numChannels; ++c)
                if (c != channel && ! fades[(size_t) c].crossfadeDone)
                    return false;

            return true;
        };

        bool othersFinished = othersDone();

        int i = 0, stretchStart = 0;
        float stretchDelay = fade.readDelay;

        // The reads so far took stretchDelay; from sample i on they take `delay`.
        const auto readFromHereAt = [&] (float delay)
        {
            if (delay != stretchDelay)
            {
                if (i > stretchStart)
                    reads (stretchStart, i, stretchDelay);

                stretchStart = i;
                stretchDelay = delay;
            }
        };

        while (i < numFrames)
        {
            if (idle)
            {
                // Plain reads for as long as the delay holds. Written as a negated equality so
                // that a value that is not a number counts as a change.
                for (; i < numFrames && delayAt (i) == accepted; ++i)
                    gains[i * gainStride] = 1.0f;

                if (i == numFrames)
                    break;
            }
            else if (fade.inCrossfade && fade.fadingOut && fade.fadeOutCount < fadeLength - 1)
            {
                // Fading out, up to the sample in which the fade-in takes over.
                const int n = juce::jmin (numFrames - i, fadeLength - 1 - fade.fadeOutCount);
                float gain = fade.fadeOutGain;

                for (int k = 0; k < n; ++k)
                {
                    gains[(i + k) * gainStride] = gain;
                    gain -= fadeStep;
                }

                fade.fadeOutGain = gain;
                fade.fadeOutCount += n;
                i += n;
                continue;
            }
            else if (fade.inCrossfade && ! fade.fadingOut && fade.fadeInCount < fadeLength - 1)
            {
                // Fading in, up to the sample in which the crossfade ends.
                fade.readDelay = target;
                readFromHereAt (target);

                const int n = juce::jmin (numFrames - i, fadeLength - 1 - fade.fadeInCount);
                float gain = fade.fadeInGain;

                for (int k = 0; k < n; ++k)
                {
                    gains[(i + k) * gainStride] = gain;
                    gain += fadeStep;
                }

                fade.fadeInGain = gain;
                fade.fadeInCount += n;
                i += n;
                continue;
            }

            // One sample with a decision in it: a start, the turn from fading out to fading in,
            // the end of this channel's crossfade, or waiting for the other channels to end theirs.
            if (idle)
            {
                if (const float current = delayAt (i); ! (current == accepted))
                {
                    // acceptedDelay then keeps this value until the next start: once the smoothed
                    // delay has settled, it differs from the value a ramp's first step handed over
                    // here, so one more crossfade follows and the line ends at the settled delay.
                    target = accepted = current;

                    for (int c = 0; c < numChannels; ++c)
                        startFade (fades[(size_t) c]);

                    startFade (fade);
                    othersFinished = othersDone();
                    idle = numChannels <= 0;
                }
            }

            const float gain = advance (fade, target);
            readFromHereAt (fade.readDelay);
            gains[i * gainStride] = gain;

            // The crossfade is finished once every channel has finished its own.
            if (! idle)
                idle = fade.crossfadeDone && othersFinished;

            ++i;
        }

        if (numFrames > stretchStart)
            reads (stretchStart, numFrames, stretchDelay);

        fades[(size_t) channel] = fade;
        crossfadeIdle = idle;
        acceptedDelay = accepted;
        targetDelay = target;
    }

    /** True when this channel can only take plain reads at a steady delay for as long as
        the delay stays at currentDelaySamples: no crossfade is running or can start. */
    bool isSettled (float currentDelaySamples, int channel) const noexcept
    {
        return crossfadeIdle && currentDelaySamples == acceptedDelay && fades[(size_t) channel].readDelay == lineDelay;
    }

    bool isIdle() const noexcept { return crossfadeIdle; }
    int getFadeLength() const noexcept { return fadeLength; }
    float getAcceptedDelay() const noexcept { return acceptedDelay; }
    float getTargetDelay() const noexcept { return targetDelay; }

    /** No read asks the line for more than this. */
    float getMaximumReadDelay() const noexcept { return maximumReadDelay; }

    /** The delay the line was last read at (a new line starts at 0). The line keeps one
        delay for all channels; it is set anew whenever the channel about to read wants
        another one. */
    float getLineDelay() const noexcept { return lineDelay; }
    void setLineDelay (float delay) noexcept { lineDelay = delay; }

private:
    struct ChannelFade
    {
        int fadeOutCount = 0, fadeInCount = 0;
        float fadeInGain = 0.0f, fadeOutGain = 0.0f;
        bool inCrossfade = false, crossfadeDone = true, fadingOut = true;
        float readDelay = 0.0f;
    };

    void startFade (ChannelFade& fade) const noexcept
    {
        fade.fadeOutCount = 0;
        fade.fadeInCount = 0;
        fade.fadeInGain = fadeStep;
        fade.fadeOutGain = 1.0f;
        fade.inCrossfade = true;
        fade.crossfadeDone = false;
        fade.fadingOut = true;
    }

    /** Moves a channel's crossfade on by one sample; returns the gain of the sample's read. */
    float advance (ChannelFade& fade, float target) const noexcept
    {
        if (! fade.inCrossfade)
            return 1.0f;

        // Only the last candidate of a sample is read: a second read would move this
        // channel's read position on and shorten its delay by one sample for good.
        float gain = 0.0f;

        if (fade.fadingOut && fade.fadeOutCount < fadeLength)
        {
            gain = fade.fadeOutGain;
            fade.fadeOutGain -= fadeStep;
            ++fade.fadeOutCount;
        }

        if (fade.fadeOutCount >= fadeLength)
            fade.fadingOut = false;

        if (! fade.fadingOut && fade.fadeInCount < fadeLength)
        {
            fade.readDelay = target;
            gain = fade.fadeInGain;
            fade.fadeInGain += fadeStep;
            ++fade.fadeInCount;
        }

        if (fade.fadeInCount >= fadeLength)
        {
            fade.inCrossfade = false;
            fade.crossfadeDone = true;
            gain = 1.0f;
        }

        return gain;
    }

    void setFinished (int c) noexcept
    {
        auto& fade = fades[(size_t) c];
        fade.fadeOutCount = 0;
        fade.fadeInCount = 0;
        fade.fadeInGain = 0.001f;
        fade.fadeOutGain = 1.0f;
        fade.inCrossfade = false;
        fade.crossfadeDone = true;
        fade.fadingOut = true;
        fade.readDelay = lineDelay;
    }

    const int channelCapacity;

    float acceptedDelay = 0.0f;
    float targetDelay = 0.0f;
    int fadeLength = 0;
    bool crossfadeIdle = true;
    float fadeStep = 0.0f;

    std::array<ChannelFade, maximumChannels> fades {};

    float maximumReadDelay = 0.0f;
    float lineDelay = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayCrossfade)
};
