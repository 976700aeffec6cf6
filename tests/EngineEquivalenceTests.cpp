// The engine runs its two channels side by side, with its own oversampler and delay line,
// and must still sound exactly as the engine before it did: stored sessions and every
// render depend on it. The former engine (tests/reference, on JUCE's Oversampling,
// DelayLine, FirstOrderTPTFilter and SmoothedValue) takes the same input and the same
// parameter tree, block by block, and every output sample must carry the same bits.
//
// The course of each render passes through ramps of every smoothed parameter, crossfades
// and automation faster than either, steady stretches, every switch (panic switched between
// any two samples with the shortest blocks), values no host should send (not a number,
// out of range), input samples that are not finite or absurdly loud, power off, and
// oversampling switched while playing; at three rates, four block lengths, mono and stereo.

#include "helpers/ProcessorHelpers.h"
#include "reference/ReferenceDelayEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace testhelpers;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    juce::uint32 bitsOf (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** The engine and the former one, fed alike from one processor's parameter tree. */
    class EnginePair
    {
    public:
        explicit EnginePair (int numChannels)
        {
            if (numChannels == 1)
            {
                juce::AudioProcessor::BusesLayout mono;
                mono.inputBuses.add (juce::AudioChannelSet::mono());
                mono.outputBuses.add (juce::AudioChannelSet::mono());
                processor.setBusesLayout (mono);
            }
        }

        void prepare (double rate, int blockSize, float maximumDelaySeconds = 1.0f)
        {
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.engine.prepare (rate, blockSize, maximumDelaySeconds);
            reference.prepare (rate, blockSize, maximumDelaySeconds);
        }

        /** A host's automation: through the parameter, as the host sets it. */
        void set (const char* id, float value) { setParameter (processor, id, value); }

        /** What only a broken host or file could do: the raw value itself. */
        void setRaw (const char* id, float value) { processor.apvts.getRawParameterValue (id)->store (value); }

        /** Runs one block of `input` (its channels from `first`, `length` samples) through
            both engines and tells where their outputs or states first differ. */
        ::testing::AssertionResult process (const juce::AudioBuffer<float>& input, int first, int length, int bufferChannels)
        {
            juce::AudioBuffer<float> mine (bufferChannels, length), theirs (bufferChannels, length);

            for (int c = 0; c < bufferChannels; ++c)
            {
                mine.copyFrom (c, 0, input, c % input.getNumChannels(), first, length);
                theirs.copyFrom (c, 0, input, c % input.getNumChannels(), first, length);
            }

            {
                juce::ScopedNoDenormals noDenormals;
                processor.engine.process (mine, processor.apvts);
                reference.process (theirs, processor.apvts);
            }

            for (int c = 0; c < bufferChannels; ++c)
            {
                for (int i = 0; i < length; ++i)
                {
                    const float a = mine.getSample (c, i), b = theirs.getSample (c, i);

                    if (bitsOf (a) != bitsOf (b))
                        return ::testing::AssertionFailure() << "channel " << c << ", sample " << first + i << ": "
                                                             << a << " (0x" << std::hex << bitsOf (a) << ") where the former engine gave "
                                                             << b << " (0x" << bitsOf (b) << std::dec << ")";
                }
            }

            const auto& engine = processor.engine;
            const auto sameSmoother = [] (const juce::SmoothedValue<float>& x, const juce::SmoothedValue<float>& y)
            {
                return bitsOf (x.getCurrentValue()) == bitsOf (y.getCurrentValue()) && bitsOf (x.getTargetValue()) == bitsOf (y.getTargetValue())
                       && x.isSmoothing() == y.isSmoothing();
            };

            if (! sameSmoother (engine.getDelaySmoother(), reference.getDelaySmoother())
                || ! sameSmoother (engine.getFeedbackSmoother(), reference.getFeedbackSmoother())
                || ! sameSmoother (engine.getCutoffSmoother(), reference.getCutoffSmoother())
                || engine.isCrossfadeIdle() != reference.isCrossfadeIdle()
                || engine.getEngineSampleRate() != reference.getEngineSampleRate()
                || engine.getFadeLength() != reference.getFadeLength()
                || engine.getMaximumDelayInSamples() != reference.getMaximumDelayInSamples()
                || engine.getOversamplerFactor() != reference.getOversamplerFactor()
                || engine.getOversamplerCapacity() != reference.getOversamplerCapacity()
                || bitsOf (engine.getOversamplingLatency()) != bitsOf (reference.getOversamplingLatency()))
                return ::testing::AssertionFailure() << "the states differ after the block ending at sample " << first + length;

            return ::testing::AssertionSuccess();
        }

        TemplateAudioProcessor processor;
        ReferenceDelayEngine reference { processor };
    };

    /** Noise with clicks and a quiet stretch; from `badFrom` on, now and then a sample no
        signal should hold. */
    juce::AudioBuffer<float> makeInput (int numChannels, int length, double rate, double badFrom, double badTo, juce::int64 seed)
    {
        juce::AudioBuffer<float> input (numChannels, length);
        juce::Random random (seed);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < length; ++i)
            {
                const double t = i / rate;
                float x = 0.4f * (2.0f * random.nextFloat() - 1.0f);

                if (t > 0.46 && t < 0.52)
                    x = 0.0f; // the repeats alone
                if (i % 4999 == 7)
                    x = c == 0 ? 0.95f : -0.9f;

                input.setSample (c, i, x);
            }
        }

        const float bad[] = { notANumber, -notANumber, infinity, -infinity, 3.0e38f, -2.0e7f, 1.5e6f, 1.0e-40f, -0.0f, 1.0e6f };
        int n = 0;

        for (int i = (int) (badFrom * rate); i < juce::jmin (length, (int) (badTo * rate)); i += 1 + random.nextInt (40), ++n)
            input.setSample (n % numChannels, i, bad[n % (int) std::size (bad)]);

        return input;
    }

    enum class Oversampling
    {
        off,
        on,
        switched // on and off while playing
    };

    struct Case
    {
        double rate;
        int blockSize;
        int channels;
        Oversampling oversampling;
    };

    std::string nameOf (const ::testing::TestParamInfo<Case>& info)
    {
        const auto& c = info.param;
        const char* oversampling = c.oversampling == Oversampling::off ? "off" : c.oversampling == Oversampling::on ? "on" : "switched";
        return std::to_string ((int) c.rate) + "Hz_block" + std::to_string (c.blockSize) + (c.channels == 1 ? "_mono" : "_stereo")
               + "_oversampling_" + oversampling;
    }

    /** A change at a moment of the render. */
    struct Change
    {
        double at;
        std::function<void (EnginePair&)> apply;
    };

    /** The course of a render: what changes when. Changes land at the first block boundary
        at or after their moment. */
    std::vector<Change> course (Oversampling oversampling)
    {
        std::vector<Change> changes {
            { 0.0, [] (EnginePair& p) { p.set ("delay", 0.05f); p.set ("feedback", 0.6f); } },
            { 0.010, [] (EnginePair& p) { p.set ("feedback", 0.9f); } },                          // a ramp inside the first crossfade
            { 0.140, [] (EnginePair& p) { p.set ("feedbackboost", 0.0f); p.set ("cutoff", 2500.0f); } }, // the loop runs into the limiter
            { 0.175, [] (EnginePair& p) { p.set ("ishpf", 1.0f); p.set ("delay", 0.04f); } },
            { 0.200, [] (EnginePair& p) { p.set ("panic", 1.0f); } },
            { 0.2043, [] (EnginePair& p) { p.set ("panic", 0.0f); } },
            { 0.2081, [] (EnginePair& p) { p.setRaw ("panic", notANumber); } },                   // counts as on
            { 0.2102, [] (EnginePair& p) { p.set ("panic", 0.0f); } },
            { 0.220, [] (EnginePair& p) { p.set ("mix", 1.0f); } },
            { 0.340, [] (EnginePair& p) { p.setRaw ("feedback", notANumber); p.setRaw ("delay", notANumber); p.setRaw ("cutoff", infinity); } },
            { 0.345, [] (EnginePair& p) { p.setRaw ("delay", -0.5f); p.setRaw ("cutoff", 0.0f); p.setRaw ("feedback", 1.3f); } },
            { 0.350, [] (EnginePair& p) { p.setRaw ("cutoff", 1.0e6f); p.setRaw ("delay", 3.0f); } }, // beyond Nyquist; beyond the line
            { 0.360, [] (EnginePair& p) { p.set ("cutoff", 800.0f); p.set ("feedback", 0.7f); p.set ("delay", 0.02f); } },
            { 0.700, [] (EnginePair& p) { p.set ("mix", 0.0f); } },                               // steady, high-pass, mix on, then off
            { 0.750, [] (EnginePair& p) { p.set ("ishpf", 0.0f); p.set ("feedbackboost", 1.0f); } },
            { 0.800, [] (EnginePair& p) { p.set ("panic", 1.0f); } },
            { 0.8007, [] (EnginePair& p) { p.set ("panic", 0.0f); } },
            { 0.820, [] (EnginePair& p) { p.set ("panic", 1.0f); } },
            { 0.840, [] (EnginePair& p) { p.set ("panic", 0.0f); p.set ("mix", 1.0f); } },
            { 0.850, [] (EnginePair& p) { p.setRaw ("delay", 0.0f); } },    // reads the oldest sample the line holds
            { 1.100, [] (EnginePair& p) { p.setRaw ("delay", 1.0e-5f); } }, // less than a sample
        };

        if (oversampling == Oversampling::on)
            changes.push_back ({ 0.0, [] (EnginePair& p) { p.set ("oversampling", 1.0f); } });

        if (oversampling == Oversampling::switched)
        {
            changes.push_back ({ 0.100, [] (EnginePair& p) { p.set ("oversampling", 1.0f); } });
            changes.push_back ({ 0.300, [] (EnginePair& p) { p.set ("oversampling", 0.0f); } });
            changes.push_back ({ 0.303, [] (EnginePair& p) { p.set ("oversampling", 1.0f); } });
            changes.push_back ({ 0.560, [] (EnginePair& p) { p.set ("oversampling", 0.0f); } });
            changes.push_back ({ 0.900, [] (EnginePair& p) { p.set ("oversampling", 1.0f); } });
        }

        return changes;
    }

    /** Renders the course through both engines; the first difference fails the test. */
    void renderAndCompare (EnginePair& pair, const Case& c, double seconds, juce::int64 seed)
    {
        const int length = (int) (seconds * c.rate);
        const auto input = makeInput (c.channels, length, c.rate, 0.38, 0.40, seed);
        const auto changes = course (c.oversampling);
        juce::Random random (seed);

        double nextAutomation = 0.25;
        bool applied[64] = {};
        ASSERT_LE (changes.size(), std::size (applied));

        for (int start = 0; start < length; start += c.blockSize)
        {
            const double now = start / c.rate;

            for (size_t k = 0; k < changes.size(); ++k)
            {
                if (! applied[k] && changes[k].at <= now)
                {
                    changes[k].apply (pair);
                    applied[k] = true;
                }
            }

            // Automation faster than the ramps and the crossfades.
            for (; nextAutomation <= now && nextAutomation < 0.33; nextAutomation += 0.004)
            {
                pair.set ("delay", 0.01f + 0.09f * random.nextFloat());
                pair.set ("feedback", random.nextFloat());
                pair.set ("cutoff", 100.0f + 3900.0f * random.nextFloat());
            }

            // Power off: the processor leaves the engine alone.
            if (now >= 0.40 && now < 0.41)
                continue;

            const auto result = pair.process (input, start, juce::jmin (c.blockSize, length - start), c.channels);
            ASSERT_TRUE (result) << "in the block at " << now << " s";
        }
    }

    class EngineEquivalence : public ::testing::TestWithParam<Case>
    {
    };
} // namespace

TEST_P (EngineEquivalence, EverySampleAsTheFormerEngine)
{
    const auto& c = GetParam();
    EnginePair pair (c.channels);

    // Prepared for 512-sample blocks whatever the host then sends.
    pair.prepare (c.rate, 512);
    renderAndCompare (pair, c, 1.3, 17);
}

static std::vector<Case> allCases()
{
    std::vector<Case> cases;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 1, 7, 512, 4096 })
            for (const int channels : { 1, 2 })
                for (const auto oversampling : { Oversampling::off, Oversampling::on, Oversampling::switched })
                    cases.push_back ({ rate, block, channels, oversampling });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Matrix, EngineEquivalence, ::testing::ValuesIn (allCases()), nameOf);

//==============================================================================
// Preparations while playing: another rate (the delay in samples changes, so a crossfade
// follows, and the line may hold less than a channel asks for), no usable rate at all,
// rates at which the oversampler has four stages, three or none, a shorter longest delay
// than the parameter asks for, and blocks far longer than announced.
TEST (EngineEquivalence, AcrossPreparationsAndOddRates)
{
    struct Step
    {
        double rate;
        int announcedBlock, block;
        float maximumDelaySeconds;
    };

    const Step steps[] = {
        { 96000.0, 256, 256, 1.0f },
        { 44100.0, 512, 300, 1.0f },
        { 0.0, 512, 512, 1.0f },        // no rate yet: the last usable one holds
        { 22050.0, 64, 100, 1.0f },     // three stages
        { 1000.0, 32, 33, 1.0f },       // four stages, a cutoff above the Nyquist frequency
        { 192000.0, 512, 1000, 1.0f },  // none
        { 200000.0, 512, 512, 1.0f },
        { 48000.0, 512, 20000, 0.3f },  // delays beyond the line, blocks beyond the plan
        { 32000.0, 128, 4096, 1.0f },
    };

    for (const int channels : { 1, 2 })
    {
        for (const bool oversampling : { false, true })
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s), oversampling " + (oversampling ? "on" : "off"));
            EnginePair pair (channels);
            pair.set ("oversampling", oversampling ? 1.0f : 0.0f);
            pair.set ("delay", 0.9f);
            pair.set ("feedback", 0.8f);
            pair.set ("cutoff", 3000.0f);
            pair.set ("mix", 1.0f);

            double usableRate = 44100.0;
            juce::int64 seed = 3;

            for (const auto& step : steps)
            {
                if (step.rate > 0.0)
                    usableRate = step.rate;

                SCOPED_TRACE ("prepared at " + juce::String (step.rate) + " Hz");
                pair.prepare (step.rate, step.announcedBlock, step.maximumDelaySeconds);

                const int length = juce::jmax (3 * step.block, (int) (0.35 * usableRate));
                const auto input = makeInput (channels, length, usableRate, 0.1, 0.12, seed++);

                for (int start = 0; start < length; start += step.block)
                {
                    // A ramp and a crossfade under way at the next preparation.
                    if (start > length / 2 && start <= length / 2 + step.block)
                    {
                        pair.set ("delay", step.maximumDelaySeconds < 1.0f ? 0.7f : 0.45f);
                        pair.set ("cutoff", 700.0f);
                    }

                    ASSERT_TRUE (pair.process (input, start, juce::jmin (step.block, length - start), channels)) << "at sample " << start;
                }
            }
        }
    }
}

// A line of 50 ms at most: the write position wraps round many times, delays reach the end
// of the line, and reads straddle the wrap.
TEST (EngineEquivalence, ShortLineWrapsManyTimes)
{
    for (const int channels : { 1, 2 })
    {
        for (const bool oversampling : { false, true })
        {
            for (const int block : { 7, 512, 4096 })
            {
                SCOPED_TRACE (juce::String (channels) + " channel(s), oversampling " + (oversampling ? "on" : "off") + ", blocks of " + juce::String (block));
                EnginePair pair (channels);
                pair.prepare (48000.0, 512, 0.05f);
                pair.set ("oversampling", oversampling ? 1.0f : 0.0f);
                pair.set ("feedback", 0.95f);
                pair.set ("delay", 0.05f);

                const int length = 48000;
                const auto input = makeInput (channels, length, 48000.0, 0.6, 0.61, 9);
                juce::Random random (block);

                for (int start = 0; start < length; start += block)
                {
                    if (start >= 24000 && random.nextInt (8) == 0)
                        pair.set ("delay", random.nextBool() ? 0.05f : 0.01f + 0.04f * random.nextFloat());

                    ASSERT_TRUE (pair.process (input, start, juce::jmin (block, length - start), channels)) << "at sample " << start;
                }
            }
        }
    }
}

// A buffer with fewer channels than the engine was prepared for (only a direct call can
// send one): the first channel is processed, the second is left where it stood and later
// goes on from there.
TEST (EngineEquivalence, BlocksWithFewerChannelsThanPrepared)
{
    EnginePair pair (2);
    pair.prepare (48000.0, 512);
    pair.set ("delay", 0.03f);
    pair.set ("feedback", 0.85f);

    const int length = (int) (0.5 * 48000.0);
    const auto input = makeInput (2, length, 48000.0, 0.2, 0.21, 5);
    int block = 0;

    for (int start = 0; start < length; start += 480, ++block)
    {
        if (block == 30)
            pair.set ("delay", 0.05f);

        const int channels = (block / 7) % 3 == 1 ? 1 : 2;
        ASSERT_TRUE (pair.process (input, start, juce::jmin (480, length - start), channels)) << "block " << block;
    }
}
