#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

/** The engine's delay memory: a circular buffer per channel (at most two), read with
    first-order allpass (Thiran) interpolation.

    Positions, wrap-around and the interpolation are those of
    juce::dsp::DelayLine<float, DelayLineInterpolationTypes::Thiran>: a buffer of
    `size` samples, written and read at a position that moves down by one each sample,
    the read taking the samples `whole` and `whole + 1` above it. What differs is the
    layout: every sample is stored twice, `size` samples apart, so both reads of any delay
    lie in one stretch of memory and the per-sample loop needs no wrap test; only the
    position wraps, once every `size` samples.

    The loop itself lives in DelayEngine, which works on the buffers directly. */
class ThiranDelayLine
{
public:
    /** How a read at some delay is taken: the integer part above the read position, the
        allpass coefficient, and whether the fraction is 0 (a plain read). */
    struct Setting
    {
        int delayInt = 0;        // as JUCE computes it
        int whole = 0;           // delayInt within the buffer, as JUCE's reads wrap it
        float alpha = 0.0f;
        bool fractionIsZero = true;
    };

    /** Room for delays up to maximumDelayInSamples (at least 3) on numChannels channels
        (1 or 2). Allocates, then resets. */
    void prepare (int numChannels, int maximumDelayInSamples)
    {
        channels = juce::jlimit (1, 2, numChannels);
        size = juce::jmax (4, maximumDelayInSamples + 1);

        for (int c = 0; c < channels; ++c)
            buffers[c].allocate ((size_t) (2 * size), true);

        reset();
    }

    /** Empties the buffers and puts every channel back at position 0 with a silent allpass. */
    void reset() noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            if (buffers[c] != nullptr)
                std::memset (buffers[c].get(), 0, sizeof (float) * (size_t) (2 * size));

            positions[c] = 0;
            allpassStates[c] = 0.0f;
        }
    }

    int getMaximumDelayInSamples() const noexcept { return size - 1; }
    int getSize() const noexcept { return size; }

    /** The setting JUCE's line takes for a delay, clamped to the longest delay it holds now. */
    Setting settingFor (float delay) const noexcept
    {
        const float limited = juce::jlimit (0.0f, (float) getMaximumDelayInSamples(), delay);

        Setting setting;
        setting.delayInt = static_cast<int> (std::floor (limited));
        float fraction = limited - (float) setting.delayInt;

        // The allpass is kept away from fractions near 0, where it rings.
        if (fraction < 0.618f && setting.delayInt >= 1)
        {
            fraction++;
            setting.delayInt--;
        }

        setting.alpha = (1 - fraction) / (1 + fraction);
        setting.fractionIsZero = fraction == 0;
        setting.whole = wrapped (setting.delayInt);
        return setting;
    }

    /** The setting for a buffer of another size: only the wrap of the integer part changes. */
    Setting rewrapped (Setting setting) const noexcept
    {
        setting.whole = wrapped (setting.delayInt);
        return setting;
    }

    /** The channel's samples: 2 × getSize() floats, the second half a copy of the first. */
    float* getChannel (int channel) noexcept { return buffers[channel].get(); }

    /** Where the channel reads and writes next, in [0, getSize()). */
    int& position (int channel) noexcept { return positions[channel]; }

    /** The allpass's memory: the channel's last interpolated read. */
    float& allpassState (int channel) noexcept { return allpassStates[channel]; }

private:
    int wrapped (int delayInt) const noexcept { return delayInt % size; }

    juce::HeapBlock<float> buffers[2];
    int positions[2] {};
    float allpassStates[2] {};
    int channels = 1, size = 4;
};
