#include "HalfBandOversampler.h"

#include <cstdint>
#include <cstring>

using lanes::Vec;

namespace
{
    /** The sum over the pairs t of (frame t after a + frame t before b) × coefficient t,
        added up one pair after another from 0 as JUCE's loop does, in the four lanes of two
        frames of two channels. */
    inline Vec sumOfPairs (const float* a, const float* b, const float* coefficients, int numPairs) noexcept
    {
        const auto term = [a, b, coefficients] (int t)
        {
            return lanes::mul (lanes::add (lanes::load4 (a + 2 * t), lanes::load4 (b - 2 * t)), lanes::loadAligned4 (coefficients + 4 * t));
        };

        Vec sum = lanes::zero();
        int t = 0;

        for (; t + 4 <= numPairs; t += 4)
        {
            sum = lanes::add (sum, term (t));
            sum = lanes::add (sum, term (t + 1));
            sum = lanes::add (sum, term (t + 2));
            sum = lanes::add (sum, term (t + 3));
        }

        for (; t < numPairs; ++t)
            sum = lanes::add (sum, term (t));

        return sum;
    }
} // namespace

//==============================================================================
void HalfBandOversampler::HalfBand::design (float transitionWidth, float stopbandDecibels)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDecibels);
    const auto* h = coefficients->getRawCoefficients();
    const int length = (int) coefficients->getFilterOrder() + 1;
    const int half = length / 2;

    // The design always has 4n + 3 coefficients: the middle one has an odd index, and the
    // input JUCE's up-sampler multiplies by it sits at an even one (it keeps only those).
    jassert (length % 4 == 3);

    order = length - 1;
    history = (length - 1) / 2;
    numPairs = (half + 1) / 2;
    middleOffset = (half + 1) / 2;
    oddDelay = half / 2 + 1;
    middle = h[half];

    // The allocator's blocks are 16-byte aligned on every 64-bit platform.
    pairCoefficients.allocate ((size_t) (4 * numPairs), true);
    jassert (reinterpret_cast<std::uintptr_t> (pairCoefficients.get()) % 16 == 0);

    for (int t = 0; t < 4 * numPairs; ++t)
        pairCoefficients[t] = h[2 * (t / 4)];
}

void HalfBandOversampler::History::allocate (int historyFrames, int blockFrames)
{
    history = historyFrames;

    // Room for one frame beyond a block: an odd block's last pair computes a second frame
    // that is thrown away.
    size = historyFrames + blockFrames + 2;
    data.allocate ((size_t) (2 * size), true);
}

void HalfBandOversampler::History::clear() noexcept
{
    std::memset (data.get(), 0, sizeof (float) * (size_t) (2 * size));
}

void HalfBandOversampler::History::keepTail (int numFrames, int numChannels) noexcept
{
    if (numChannels >= 2)
    {
        std::memmove (data.get(), data.get() + 2 * numFrames, sizeof (float) * (size_t) (2 * history));
        return;
    }

    for (int i = 0; i < history; ++i)
        data[2 * i] = data[2 * (i + numFrames)];
}

//==============================================================================
void HalfBandOversampler::prepare (int numChannels, int newOrder, int maximumBlockSize)
{
    order = juce::jlimit (0, maximumOrder, newOrder);
    capacity = juce::jmax (1, maximumBlockSize);
    channels = juce::jlimit (1, 2, numChannels);

    // The stages as JUCE builds them at maximum quality, and its sum of their latencies.
    latency = 0.0f;
    size_t factor = 1;

    for (int n = 0; n < order; ++n)
    {
        auto& stage = stages[n];
        stage.up.design (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n);
        stage.down.design (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n);

        const int framesIn = capacity << n;
        stage.upInput.allocate (stage.up.history, framesIn);
        stage.downEven.allocate (stage.down.history, framesIn);
        stage.downOdd.allocate (stage.down.oddDelay, framesIn);

        factor *= 2;
        latency += static_cast<float> ((size_t) stage.up.order + (size_t) stage.down.order) * 0.5f / static_cast<float> (factor);
    }

    for (auto& buffer : work)
        buffer.allocate ((size_t) ((capacity << order) + 4), true);

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (int n = 0; n < order; ++n)
        for (auto* history : { &stages[n].upInput, &stages[n].downEven, &stages[n].downOdd })
            history->clear();
}

//==============================================================================
void HalfBandOversampler::processUp (const float* const* input, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jlimit (1, channels, numChannels);
    numSamples = juce::jlimit (0, capacity, numSamples);

    if (order == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::memcpy (work[c].get(), input[c], sizeof (float) * (size_t) numSamples);
        return;
    }

    // The first stage's input, doubled as JUCE stores it (exact: a power of two).
    auto& first = stages[0].upInput;
    float* frames = first.frame (first.history);
    const float* left = input[0];

    if (numChannels == 2)
    {
        const float* right = input[1];
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
        {
            const Vec l = lanes::load4 (left + i), r = lanes::load4 (right + i), two = lanes::splat (2.0f);
            lanes::store4 (frames + 2 * i, lanes::mul (two, lanes::interleaveLow (l, r)));
            lanes::store4 (frames + 2 * i + 4, lanes::mul (two, lanes::interleaveHigh (l, r)));
        }

        for (; i < numSamples; ++i)
        {
            frames[2 * i] = 2 * left[i];
            frames[2 * i + 1] = 2 * right[i];
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            frames[2 * i] = 2 * left[i];
            frames[2 * i + 1] = 0.0f;
        }
    }

    for (int n = 0; n < order; ++n)
        upsample (stages[n], numSamples << n, numChannels, n + 1 < order ? &stages[n + 1] : nullptr);
}

void HalfBandOversampler::upsample (Stage& stage, int numFrames, int numChannels, Stage* next) noexcept
{
    const auto& filter = stage.up;
    float* const input = stage.upInput.frame (0);
    const Vec middle = lanes::splat (filter.middle);
    const Vec two = lanes::splat (2.0f);

    for (int i = 0; i < numFrames; i += 2)
    {
        // Outputs 2i and 2i + 2 (even) and 2i + 1 and 2i + 3 (odd), both channels.
        const Vec even = sumOfPairs (input + 2 * i, input + 2 * (i + filter.history), filter.pairCoefficients, filter.numPairs);
        const Vec odd = lanes::mul (lanes::load4 (input + 2 * (i + filter.middleOffset)), middle);
        const bool both = i + 1 < numFrames;

        if (next != nullptr)
        {
            // Frames 2i, 2i + 1, 2i + 2, 2i + 3 of the next stage's input, which it doubles.
            float* out = next->upInput.frame (next->upInput.history + 2 * i);
            lanes::store4 (out, lanes::mul (two, lanes::lowHalves (even, odd)));

            if (both)
                lanes::store4 (out + 4, lanes::mul (two, lanes::highHalves (even, odd)));
        }
        else
        {
            const Vec low = lanes::interleaveLow (even, odd), high = lanes::interleaveHigh (even, odd);
            float* left = work[0].get() + 2 * i;
            float* right = work[1].get() + 2 * i;

            if (both)
            {
                lanes::store4 (left, lanes::lowHalves (low, high));
                lanes::store4 (right, lanes::highHalves (low, high));
            }
            else
            {
                lanes::store2 (left, low);
                lanes::store2High (right, low);
            }
        }
    }

    stage.upInput.keepTail (numFrames, numChannels);
}

//==============================================================================
void HalfBandOversampler::processDown (float* const* output, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jlimit (1, channels, numChannels);
    numSamples = juce::jlimit (0, capacity, numSamples);

    if (order == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::memcpy (output[c], work[c].get(), sizeof (float) * (size_t) numSamples);
        return;
    }

    // The last stage's input: the processed oversampled signal, split into even and odd
    // samples, channels side by side.
    auto& last = stages[order - 1];
    const int lastFrames = numSamples << (order - 1);
    float* even = last.downEven.frame (last.downEven.history);
    float* odd = last.downOdd.frame (last.downOdd.history);
    const float* left = work[0].get();
    const float* right = work[1].get();

    for (int j = 0; j < lastFrames; j += 2)
    {
        const Vec l = lanes::load4 (left + 2 * j), r = lanes::load4 (right + 2 * j);
        const Vec low = lanes::interleaveLow (l, r), high = lanes::interleaveHigh (l, r);
        lanes::store4 (even + 2 * j, lanes::lowHalves (low, high));
        lanes::store4 (odd + 2 * j, lanes::highHalves (low, high));
    }

    for (int n = order - 1; n >= 0; --n)
        downsample (stages[n], numSamples << n, numChannels, n > 0 ? &stages[n - 1] : nullptr, output);
}

void HalfBandOversampler::downsample (Stage& stage, int numFrames, int numChannels, Stage* previous, float* const* output) noexcept
{
    const auto& filter = stage.down;
    const float* even = stage.downEven.frame (0);
    const float* odd = stage.downOdd.frame (0);
    const Vec middle = lanes::splat (filter.middle);

    for (int i = 0; i < numFrames; i += 2)
    {
        const Vec sum = sumOfPairs (even + 2 * i, even + 2 * (i + filter.history), filter.pairCoefficients, filter.numPairs);
        const Vec out = lanes::add (sum, lanes::mul (lanes::load4 (odd + 2 * i), middle));

        if (previous != nullptr)
        {
            // Output frames i (even) and i + 1 (odd) of the previous stage's oversampled side.
            lanes::store2 (previous->downEven.frame (previous->downEven.history + i / 2), out);
            lanes::store2High (previous->downOdd.frame (previous->downOdd.history + i / 2), out);
        }
        else
        {
            // Frames i and i + 1 into the host's channels.
            if (i + 1 < numFrames)
            {
                const Vec split = lanes::evensThenOdds (out);
                lanes::store2 (output[0] + i, split);

                if (numChannels == 2)
                    lanes::store2High (output[1] + i, split);
            }
            else if (numChannels == 2)
            {
                lanes::storePair (output[0] + i, output[1] + i, out);
            }
            else
            {
                lanes::store1 (output[0] + i, out);
            }
        }
    }

    stage.downEven.keepTail (numFrames, numChannels);
    stage.downOdd.keepTail (numFrames, numChannels);
}
