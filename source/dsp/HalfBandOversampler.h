#pragma once

#include <juce_dsp/juce_dsp.h>

#include "Lanes.h"

/** Oversampling of one or two channels by 2, 4, 8 or 16 through a chain of two-times
    stages of half-band equiripple FIR filters.

    The stages, their coefficients, their latency and every addition and multiplication
    are those of juce::dsp::Oversampling<float> built with filterHalfBandFIREquiripple at
    maximum quality and without integer latency, so the output is the same to the bit.
    What differs is the shape of the work: both channels, and two consecutive samples of
    each, are filtered side by side in the four lanes of one register, and each stage keeps
    its input history in a straight buffer that is topped up once per block rather than
    shifted sample by sample.
*/
class HalfBandOversampler
{
public:
    /** Stages JUCE's oversampler provides at most. */
    static constexpr int maximumOrder = 4;

    HalfBandOversampler() = default;

    /** Builds 2^order times oversampling (order 0: a plain copy) for up to two channels and
        blocks of up to maximumBlockSize host samples. Allocates; then resets. */
    void prepare (int numChannels, int order, int maximumBlockSize);

    /** Clears every filter's memory. */
    void reset() noexcept;

    int getOrder() const noexcept { return order; }
    int getFactor() const noexcept { return 1 << order; }

    /** Host samples by which up- and down-sampling delay the signal (may be fractional). */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Host samples processUp() and processDown() take at most. */
    int getCapacity() const noexcept { return capacity; }

    /** Up-samples numSamples (at most the capacity) samples of numChannels channels (1 or 2,
        at most the prepared count) into the oversampled buffers. With one channel, the second
        channel's filter memory is left as it was. */
    void processUp (const float* const* input, int numChannels, int numSamples) noexcept;

    /** The oversampled signal of a channel: getFactor() × numSamples samples of the last
        processUp(), to be processed in place before processDown(). */
    float* getOversampledChannel (int channel) noexcept { return work[juce::jlimit (0, 1, channel)].get(); }

    /** Down-samples the oversampled buffers into numSamples samples of numChannels channels. */
    void processDown (float* const* output, int numChannels, int numSamples) noexcept;

private:
    /** One half-band FIR as JUCE applies it. Every second coefficient is 0, and the filter is
        symmetric: each output sums, in order of k = 0, 2, 4, ... below N / 2,
        (older + newer input) × h[k], then the middle coefficient's product is added (down)
        or makes up the odd output on its own (up). */
    struct HalfBand
    {
        void design (float transitionWidth, float stopbandDecibels);

        juce::HeapBlock<float> pairCoefficients;       // h[0], h[2], ... each four times (16-byte aligned)
        int numPairs = 0;
        float middle = 0.0f;                           // h[N / 2]
        int order = 0;                                 // N - 1
        int history = 0;                               // input frames a filter reaches back: (N - 1) / 2
        int middleOffset = 0;                          // frame of the up-sampler's odd output
        int oddDelay = 0;                              // frames by which the down-sampler delays odd samples
    };

    /** A straight buffer of interleaved stereo frames: `history` frames of the past, then
        room for a block. */
    struct History
    {
        void allocate (int historyFrames, int blockFrames);
        void clear() noexcept;

        /** Moves the last `history` frames of a block of numFrames to the front, for the
            channels that took part in it. */
        void keepTail (int numFrames, int numChannels) noexcept;

        float* frame (int index) noexcept { return data.get() + 2 * index; }

        juce::HeapBlock<float> data;
        int history = 0, size = 0;
    };

    struct Stage
    {
        HalfBand up, down;
        History upInput;                 // twice the stage's input, as JUCE keeps it
        History downEven, downOdd;       // even and odd samples of the stage's oversampled side
    };

    void upsample (Stage& stage, int numFrames, int numChannels, Stage* next) noexcept;
    void downsample (Stage& stage, int numFrames, int numChannels, Stage* previous, float* const* output) noexcept;

    Stage stages[maximumOrder];
    juce::HeapBlock<float> work[2];
    int order = 0, capacity = 0, channels = 1;
    float latency = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalfBandOversampler)
};
