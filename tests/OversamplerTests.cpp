// The engine's oversampler against JUCE's, which it replaces: the same latency and, for
// every stage count, channel count and block length, the same up-sampled signal and the
// same down-sampled output, to the bit.

#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Copies the float's bytes into an integer so that every comparison below is of exact bit
    // patterns: -0.0 differs from 0.0, and two identical NaNs compare equal. memcpy reads the
    // bytes without aliasing the float through an integer pointer.
    juce::uint32 bitsOf (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }
} // namespace

TEST (HalfBandOversampler, EqualsJucesOversamplerToTheBit)
{
    constexpr int capacity = 700;
    // The lengths run from 1 up to the prepared capacity of 700 and total 3024 samples, so the
    // filters' state is carried across blocks of very different sizes.
    const int blocks[] = { 1, 7, 512, 700, 2, 333, 64, 1, 699, 700, 5 };

    // Order 0 is included, so the factor-of-one case is compared as well.
    for (int order = 0; order <= HalfBandOversampler::maximumOrder; ++order)
    {
        for (int channels = 1; channels <= 2; ++channels)
        {
            SCOPED_TRACE ("order " + juce::String (order) + ", " + juce::String (channels) + " channel(s)");

            // The last two arguments ask for maximum quality and no integer latency. The latency
            // can therefore be fractional, which is why it is compared bit for bit below.
            juce::dsp::Oversampling<float> juces ((size_t) channels, (size_t) order,
                                                  juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
            juces.initProcessing (capacity);

            HalfBandOversampler ours;
            ours.prepare (channels, order, capacity);

            ASSERT_EQ (ours.getFactor(), (int) juces.getOversamplingFactor());
            ASSERT_EQ (bitsOf (ours.getLatencyInSamples()), bitsOf (juces.getLatencyInSamples()));

            juce::Random random (order * 10 + channels);
            int position = 0;

            for (const int length : blocks)
            {
                juce::AudioBuffer<float> input (channels, length);
                // The first 900 samples lie in [-1, 1) and later ones are scaled by 1e6. The
                // switch falls inside the 700-sample block that starts at position 520.
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < length; ++i)
                        input.setSample (c, i, (2.0f * random.nextFloat() - 1.0f) * (position + i < 900 ? 1.0f : 1.0e6f));

                // Up: both see the same input.
                juce::dsp::AudioBlock<float> block (input);
                auto up = juces.processSamplesUp (block);
                ours.processUp (input.getArrayOfReadPointers(), channels, length);

                // For example, a 333-sample block at order 2 (factor 4) gives 1332 samples.
                const int upLength = length * ours.getFactor();
                ASSERT_EQ ((int) up.getNumSamples(), upLength);

                for (int c = 0; c < channels; ++c)
                {
                    float* mine = ours.getOversampledChannel (c);

                    for (int i = 0; i < upLength; ++i)
                    {
                        ASSERT_EQ (bitsOf (mine[i]), bitsOf (up.getSample (c, i))) << "up, channel " << c << ", sample " << i << " after " << position;

                        // Something done at the oversampled rate, alike on both sides.
                        const float processed = std::tanh (3.0f * mine[i]) + 0.25f * (float) (i % 3);
                        // The nonlinear result is written back into both up-sampled buffers. The
                        // down-samplers then filter identical, non-trivial content.
                        mine[i] = processed;
                        up.setSample (c, i, processed);
                    }
                }

                // Down: into two copies of the host block.
                juce::AudioBuffer<float> theirs (channels, length), mine (channels, length);
                juce::dsp::AudioBlock<float> theirBlock (theirs);
                juces.processSamplesDown (theirBlock);
                ours.processDown (mine.getArrayOfWritePointers(), channels, length);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (bitsOf (mine.getSample (c, i)), bitsOf (theirs.getSample (c, i))) << "down, channel " << c << ", sample " << position + i;

                // Used for the 900-sample threshold and in failure messages.
                position += length;
            }

            // A reset forgets everything, as JUCE's does.
            juces.reset();
            ours.reset();
            juce::AudioBuffer<float> impulse (channels, 64);
            impulse.clear();
            // The impulse is on channel 0 only, and only channel 0 is compared. Equal bits there
            // show that none of the loud signal's filter state outlived the reset.
            impulse.setSample (0, 0, 1.0f);
            juce::dsp::AudioBlock<float> impulseBlock (impulse);
            auto up = juces.processSamplesUp (impulseBlock);
            ours.processUp (impulse.getArrayOfReadPointers(), channels, 64);

            for (int i = 0; i < 64 * ours.getFactor(); ++i)
                ASSERT_EQ (bitsOf (ours.getOversampledChannel (0)[i]), bitsOf (up.getSample (0, i))) << "after a reset, sample " << i;
        }
    }
}
