#include "DelayEngine.h"

#include "Lanes.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr float limiterCeiling = 0.99f;

    /** The hard limiter of the loop and the output. A value that is not a number
        passes unchanged: each comparison is false for it. */
    inline float limit (float v) noexcept
    {
        const float aboveFloor = v < -limiterCeiling ? -limiterCeiling : v;
        return limiterCeiling < aboveFloor ? limiterCeiling : aboveFloor;
    }

    /** limit() in every lane: max (floor, v) is v < floor ? floor : v, and min (ceiling, x)
        is ceiling < x ? ceiling : x, so a value that is not a number passes here too. */
    inline lanes::Vec limit (lanes::Vec v, lanes::Vec floor, lanes::Vec ceiling) noexcept
    {
        return lanes::min (ceiling, lanes::max (floor, v));
    }

    /** A switch is on when its value is not 0 (a value that is not a number counts as
        on). Compared as bits, which is cheaper per sample: both zeros are off. */
    inline bool isOn (const std::atomic<float>& parameter) noexcept
    {
        const float value = parameter.load (std::memory_order_relaxed);
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return (bits << 1) != 0;
    }

    /** Inputs beyond this (120 dB over full scale) are clamped before they reach the
        filter, whose state could otherwise overflow to infinity. */
    constexpr float loopInputCeiling = 1.0e6f;

    /** The input sample as the feedback loop sees it. A sample that is not finite feeds
        silence: stored once, it would poison the delay line and the filter for good. */
    inline float loopInput (float x) noexcept
    {
        if (std::abs (x) <= loopInputCeiling) // false for NaN and infinities
            return x;

        if (std::isnan (x) || std::isinf (x))
            return 0.0f;

        return x > 0.0f ? loopInputCeiling : -loopInputCeiling;
    }

    /** loopInput() in every lane. */
    inline lanes::Vec loopInput (lanes::Vec x) noexcept
    {
        const auto magnitude = lanes::magnitude (x);
        const auto ceiling = lanes::splat (loopInputCeiling);
        const auto clamped = lanes::select (lanes::greater (x, lanes::zero()), ceiling, lanes::splat (-loopInputCeiling));
        const auto finite = lanes::less (magnitude, lanes::splat (std::numeric_limits<float>::infinity()));
        return lanes::select (lanes::lessOrEqual (magnitude, ceiling), x, lanes::select (finite, clamped, lanes::zero()));
    }

    /** True when loopInput() would pass every sample unchanged. Written as one
        branch-free pass so that it vectorises. */
    inline bool allWithinLoopInputCeiling (const float* samples, int numSamples) noexcept
    {
        int outside = 0;

        for (int i = 0; i < numSamples; ++i)
            outside |= ! (std::abs (samples[i]) <= loopInputCeiling) ? 1 : 0;

        return outside == 0;
    }

    /** A lane that is all ones where a plain read replaces the interpolated one. */
    inline float plainReadMask (bool plain) noexcept
    {
        const juce::uint32 bits = plain ? 0xffffffffu : 0u;
        float mask;
        std::memcpy (&mask, &bits, sizeof (mask));
        return mask;
    }

    constexpr int maximumOversamplingOrder = HalfBandOversampler::maximumOrder;
    constexpr int minimumOversamplerCapacity = 1024;
    constexpr double smoothingSeconds = 0.03;
    constexpr double fadeSeconds = 0.0625;
} // namespace

//==============================================================================
DelayEngine::DelayEngine (TemplateAudioProcessor& owner)
    : processor (owner)
    , crossfade (owner.getTotalNumInputChannels())
{
}

DelayEngine::~DelayEngine() = default;

//==============================================================================
void DelayEngine::prepare (double sampleRate, int maximumBlockSize, float maximumDelaySeconds)
{
    if (std::isfinite (maximumDelaySeconds) && maximumDelaySeconds >= 0.0f)
        maxDelaySeconds = maximumDelaySeconds;

    const int channels = juce::jlimit (1, crossfade.getChannelCapacity(), processor.getTotalNumInputChannels());

    // A host rate of 0 (not yet known) or worse keeps the last usable one.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        lastValidSampleRate = sampleRate;
    else
        sampleRate = lastValidSampleRate;

    // The highest power-of-two multiple of the host rate up to 192 kHz, within the four
    // stages the oversampler has.
    const double ratio = sampleRate <= 192000.0 ? std::trunc (192000.0 / sampleRate) : 1.0;
    const int order = (int) juce::jmin ((double) maximumOversamplingOrder, std::trunc (std::log2 (ratio)));

    // Sized for the longest block seen so far, so a block longer than the one announced
    // here still fits.
    largestBlockSize = juce::jmax (largestBlockSize, maximumBlockSize);
    oversamplerCapacity = juce::jmax (minimumOversamplerCapacity, largestBlockSize);

    oversampler.prepare (channels, order, oversamplerCapacity);
    oversamplingLatency.store (oversampler.getLatencyInSamples(), std::memory_order_relaxed);
    prepared = true;

    preparedSampleRate = sampleRate;
    oversamplingFactor = 1 << order;
    preparedChannels = channels;

    // Room for the longest delay at the oversampled rate: switching oversampling on or off
    // then only clears the line.
    const double highestRate = sampleRate * (double) oversamplingFactor;
    line.prepare (channels, (int) ((double) maxDelaySeconds * highestRate));
    lineSetting = line.rewrapped (lineSetting);

    // A plan for every sample of an oversampled piece.
    planCapacity = oversamplerCapacity * oversamplingFactor;
    for (auto* lanesOfTwo : { &planFeedback, &planCoefficient, &planGain, &planAlpha, &planPlainRead })
        lanesOfTwo->allocate ((size_t) (2 * planCapacity), true);
    planWhole.allocate ((size_t) (2 * planCapacity), true);
    planDelay.allocate ((size_t) planCapacity, true);
    planCutoff.allocate ((size_t) planCapacity, true);

    restart();
}

void DelayEngine::restart() noexcept
{
    engineSampleRate = oversamplingOn ? preparedSampleRate * (double) oversamplingFactor : preparedSampleRate;

    for (auto* smoother : { &smoothedDelay, &smoothedFeedback, &smoothedCutoff })
        smoother->reset (engineSampleRate, smoothingSeconds);

    cutoffCeiling = (float) (0.49 * engineSampleRate);

    for (int c = 0; c < 2; ++c)
        lowPassStates[c] = highPassStates[c] = 0.0f;

    coefficientCutoff = std::numeric_limits<float>::quiet_NaN();

    line.reset();
    maximumDelaySamples = (int) ((double) maxDelaySeconds * engineSampleRate);

    crossfade.prepare (preparedChannels, (int) (engineSampleRate * fadeSeconds), (float) maximumDelaySamples);
    oversampler.reset();
}

double DelayEngine::audibleTailSeconds (float delaySeconds, float feedback, bool plainGain, bool panicOn) noexcept
{
    constexpr double infinite = std::numeric_limits<double>::infinity();

    // Beyond an hour, no host would wait for it; and some count it in 32-bit samples.
    constexpr double longestFiniteTail = 3600.0;

    // The last crossfade (two phases) and smoothing ramp may still be under way.
    constexpr double settling = 2.0 * fadeSeconds + smoothingSeconds;

    // Repeats fall from at most the limiter's ceiling to -100 dB.
    constexpr double quietLevel = 1.0e-5;

    if (! std::isfinite (delaySeconds) || ! std::isfinite (feedback))
        return infinite;

    const double delay = juce::jlimit (0.0, 1.0e3, (double) delaySeconds);

    // The boost applies while the switch is off.
    const double gain = juce::jmax (0.0, (double) feedback * (plainGain ? 1.0 : 1.15));

    // With the loop open the line's content is heard once more; without feedback the
    // input is heard once, one delay later.
    double repeats = 1.0;

    if (! panicOn && gain >= 1.0)
        return infinite;

    if (! panicOn && gain > 0.0)
        repeats += std::ceil (std::log (quietLevel / (double) limiterCeiling) / std::log (gain));

    const double tail = repeats * delay + settling;
    return tail > longestFiniteTail ? infinite : tail;
}

float DelayEngine::coefficientOf (float cutoff) const noexcept
{
    // JUCE's FirstOrderTPTFilter: g = tan (pi fc / fs) in double precision, G = g / (1 + g).
    const float limited = juce::jmin (cutoff, cutoffCeiling);
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * limited / engineSampleRate);
    return g / (1 + g);
}

float DelayEngine::coefficientFor (float cutoff) noexcept
{
    // Written as a negated equality so that the first cutoff after a restart counts as new.
    if (! (cutoff == coefficientCutoff))
    {
        coefficientCutoff = cutoff;
        cutoffCoefficient = coefficientOf (cutoff);
    }

    return cutoffCoefficient;
}

//==============================================================================
void DelayEngine::process (juce::AudioBuffer<float>& buffer, juce::AudioProcessorValueTreeState& parameters)
{
    namespace id = ParameterIDs;

    const auto value = [&parameters] (const char* parameterID)
    {
        return parameters.getRawParameterValue (parameterID)->load();
    };

    // Parameter pick-up. A value that is not finite (only a broken host or file sends
    // one) leaves the previous target in place rather than entering the smoothers.
    if (const float feedback = value (id::feedback); std::isfinite (feedback))
    {
        feedbackTarget = feedback;

        // The boost applies while the switch is off.
        if (value (id::feedbackboost) == 0.0f)
            feedbackTarget *= 1.15f;

        smoothedFeedback.setTarget (feedbackTarget);
    }

    if (const float delaySeconds = value (id::delay); std::isfinite (delaySeconds) && delaySeconds >= 0.0f)
        smoothedDelay.setTarget (delaySeconds);

    if (const float cutoff = value (id::cutoff); std::isfinite (cutoff) && cutoff > 0.0f)
        smoothedCutoff.setTarget (cutoff);

    highPassOn = value (id::ishpf) != 0.0f;
    mixOn = value (id::mix) != 0.0f;

    const int numSamples = buffer.getNumSamples();

    if (! prepared)
    {
        passThroughUnprepared (buffer);
        return;
    }

    // After the targets above, so a restart lands the smoothers on them.
    if (const bool wantsOversampling = value (id::oversampling) != 0.0f;
        needsPrepare || wantsOversampling != oversamplingOn)
    {
        needsPrepare = false;
        oversamplingOn = wantsOversampling;
        restart();
    }

    largestBlockSize = juce::jmax (largestBlockSize, numSamples);

    auto& panic = *parameters.getRawParameterValue (id::panic);
    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    if (numSamples > 0 && numChannels > 0)
    {
        float* const* channels = buffer.getArrayOfWritePointers();

        if (! oversamplingOn)
        {
            runLoop (channels, numChannels, numSamples, panic);
        }
        else
        {
            // The oversampler's filters remember their input: a sample that is not finite
            // would smear into its neighbours, an enormous one could overflow them.
            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = channels[c];

                if (! allWithinLoopInputCeiling (samples, numSamples))
                    for (int i = 0; i < numSamples; ++i)
                        samples[i] = loopInput (samples[i]);
            }

            // A block longer than the oversampler was sized for (only when the host sends
            // more than it announced) is taken in pieces; the next preparation grows it.
            float* oversampled[2] = { oversampler.getOversampledChannel (0), oversampler.getOversampledChannel (1) };

            for (int start = 0; start < numSamples; start += oversamplerCapacity)
            {
                const int length = juce::jmin (oversamplerCapacity, numSamples - start);
                float* piece[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };

                oversampler.processUp (piece, numChannels, length);
                runLoop (oversampled, numChannels, length * oversampler.getFactor(), panic);
                oversampler.processDown (piece, numChannels, length);
            }

            // The down-sampling filter rings above a limited signal's peaks.
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::clip (channels[c], channels[c], -limiterCeiling, limiterCeiling, numSamples);
        }
    }

    for (int channel = processor.getTotalNumInputChannels(); channel < processor.getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
}

void DelayEngine::passThroughUnprepared (juce::AudioBuffer<float>& buffer) const noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = mixOn ? limit (samples[i]) : 0.0f;
    }
}

//==============================================================================
void DelayEngine::runLoop (float* const* channels, int numChannels, int numFrames, std::atomic<float>& panic) noexcept
{
    // A channel is settled when no parameter is ramping and no crossfade is running or can
    // start: each of its samples takes the targets and a plain read at the line's delay.
    const auto settled = [this] (int channel)
    {
        return ! smoothedDelay.isSmoothing() && ! smoothedFeedback.isSmoothing() && ! smoothedCutoff.isSmoothing()
               && crossfade.isSettled ((float) ((double) smoothedDelay.getTargetValue() * engineSampleRate), channel);
    };

    // With every channel settled, the block's settings are worked out once. (A line at a
    // delay of exactly 0 reads without interpolation; only the planned loop tells such reads
    // apart, and a steady delay of 0 is too rare to deserve a loop of its own.)
    bool steady = ! lineSetting.fractionIsZero;

    for (int c = 0; c < numChannels && steady; ++c)
        steady = settled (c);

    // With every input sample finite and modest, the loop's input guard passes them all.
    bool modest[2] = { true, true };
    for (int c = 0; c < numChannels; ++c)
        modest[c] = allWithinLoopInputCeiling (channels[c], numFrames);

    static constexpr int bothChannels[2] = { 0, 1 };

    if (numChannels == 2 && (steady || numFrames <= planCapacity))
    {
        // Each channel planned as its pass begins, after the other channel's pass.
        if (! steady)
            for (int c = 0; c < 2; ++c)
                planChannel (c, numFrames, 2, settled (c));

        const bool allModest = modest[0] && modest[1];

        if (steady && allModest)
            runFrames<2, true, true> (channels, bothChannels, numFrames, panic);
        else if (steady)
            runFrames<2, true, false> (channels, bothChannels, numFrames, panic);
        else if (allModest)
            runFrames<2, false, true> (channels, bothChannels, numFrames, panic);
        else
            runFrames<2, false, false> (channels, bothChannels, numFrames, panic);

        return;
    }

    // One channel, or a pass longer than a plan holds: the channels one after another, as
    // the smoothers and the crossfade take them, each planned and run a piece at a time.
    for (int c = 0; c < numChannels; ++c)
    {
        const int channel[1] = { c };

        if (steady)
        {
            float* io[1] = { channels[c] };

            if (modest[c])
                runFrames<1, true, true> (io, channel, numFrames, panic);
            else
                runFrames<1, true, false> (io, channel, numFrames, panic);

            continue;
        }

        const bool channelSettled = settled (c);

        for (int start = 0; start < numFrames; start += planCapacity)
        {
            const int length = juce::jmin (planCapacity, numFrames - start);
            float* io[1] = { channels[c] + start };
            planChannel (c, length, numChannels, channelSettled);

            if (modest[c])
                runFrames<1, false, true> (io, channel, length, panic);
            else
                runFrames<1, false, false> (io, channel, length, panic);
        }
    }
}

void DelayEngine::planChannel (int channel, int numFrames, int numChannels, bool settled) noexcept
{
    // The smoothers are shared by all channels and advance once per sample of each
    // channel, so a ramp runs through channel 0's samples, then channel 1's. (A settled
    // channel gets their targets.)
    smoothedFeedback.fill (planFeedback.get() + channel, 2, numFrames);
    smoothedDelay.fill (planDelay.get(), 1, numFrames);
    smoothedCutoff.fill (planCutoff.get(), 1, numFrames);

    // The crossfade decides where and how loudly each sample is read. The line keeps one
    // delay, and the other channel's reads may have moved it since this channel's last.
    float* const gains = planGain.get() + channel;
    float* const alphas = planAlpha.get() + channel;
    float* const plainReads = planPlainRead.get() + channel;
    int* const wholes = planWhole.get() + channel;
    const float* const delaySeconds = planDelay.get();

    const float lineMaximum = (float) line.getMaximumDelayInSamples();
    const float readMaximum = crossfade.getMaximumReadDelay();
    const double rate = engineSampleRate;
    float lineDelay = crossfade.getLineDelay();
    auto setting = lineSetting;
    bool anyPlainRead = false;

    // Samples first to end - 1 read as the line is set now.
    const auto readAsSet = [&] (int first, int end)
    {
        const float plain = plainReadMask (setting.fractionIsZero);

        for (int i = first; i < end; ++i)
        {
            wholes[2 * i] = setting.whole;
            alphas[2 * i] = setting.alpha;
            plainReads[2 * i] = plain;
        }
    };

    if (settled)
    {
        // Plain reads wherever the line stands, as it was last set.
        for (int i = 0; i < numFrames; ++i)
            gains[2 * i] = 1.0f;

        readAsSet (0, numFrames);
    }
    else
    {
        crossfade.run (
            channel, numChannels, numFrames,
            [delaySeconds, rate] (int i) { return (float) ((double) delaySeconds[i] * rate); },
            gains, 2,
            [&] (int first, int end, float readDelay)
            {
                // After a preparation at a lower rate a channel may still ask for a delay
                // beyond the longest one at the new rate until its next crossfade.
                const float wanted = juce::jmin (readDelay, readMaximum, lineMaximum);

                if (wanted != lineDelay)
                {
                    lineDelay = wanted;
                    setting = line.settingFor (wanted);
                    anyPlainRead = anyPlainRead || setting.fractionIsZero;
                }

                readAsSet (first, end);
            });
    }

    crossfade.setLineDelay (lineDelay);
    anyPlainRead = anyPlainRead || lineSetting.fractionIsZero;
    lineSetting = setting;
    planHasPlainReads = channel == 0 || numChannels == 1 ? anyPlainRead : planHasPlainReads || anyPlainRead;

    // The active filter's coefficient follows the cutoff sample by sample; a cutoff that
    // holds costs no tangent.
    float* const coefficients = planCoefficient.get() + channel;
    const float* const cutoffs = planCutoff.get();
    float lastCutoff = coefficientCutoff, lastCoefficient = cutoffCoefficient;

    for (int i = 0; i < numFrames; ++i)
    {
        if (! (cutoffs[i] == lastCutoff))
        {
            lastCutoff = cutoffs[i];
            lastCoefficient = coefficientOf (lastCutoff);
        }

        coefficients[2 * i] = lastCoefficient;
    }

    coefficientCutoff = lastCutoff;
    cutoffCoefficient = lastCoefficient;
}

/** The loop. Per sample and channel: the delayed sample is read (Thiran interpolation, the
    crossfade's gain applied); the input plus the feedback gain times that sample goes
    through the filter (or, with panic on, the input alone) and, limited, into the line;
    the output is the delayed sample, plus the input with mix on, limited. */
template <int numLanes, bool steady, bool modestInput>
void DelayEngine::runFrames (float* const* io, const int* channels, int numFrames, std::atomic<float>& panic) noexcept
{
    using lanes::Vec;
    static_assert (numLanes == 1 || numLanes == 2);

    const int c0 = channels[0];
    const int c1 = numLanes == 2 ? channels[1] : channels[0];
    const int size = line.getSize();

    // The plan, two lanes per sample; a lane is one float per channel. (Kept in locals: the
    // loop's atomic read of the panic switch would otherwise have them read anew each sample.)
    const float* const feedbacks = planFeedback.get();
    const float* const coefficients = planCoefficient.get();
    const float* const gains = planGain.get();
    const float* const alphas = planAlpha.get();
    const float* const plainReadMasks = planPlainRead.get();
    const int* const wholes = planWhole.get();

    const auto gather = [c0] (const float* lanesOfTwo, int frame) noexcept
    {
        if constexpr (numLanes == 2)
            return lanes::load2 (lanesOfTwo + 2 * frame);
        else
            return lanes::load1 (lanesOfTwo + 2 * frame + c0);
    };

    float* filterStates = highPassOn ? highPassStates : lowPassStates;
    Vec filterState = lanes::pair (&filterStates[c0], &filterStates[c1]);
    Vec allpassState = lanes::pair (&line.allpassState (c0), &line.allpassState (c1));

    const Vec floor = lanes::splat (-limiterCeiling), ceiling = lanes::splat (limiterCeiling);
    const bool highPass = highPassOn, addDry = mixOn;

    // The block's settings, when steady.
    const Vec steadyFeedback = lanes::splat (smoothedFeedback.getTargetValue());
    const Vec steadyCoefficient = lanes::splat (steady ? coefficientFor (smoothedCutoff.getTargetValue()) : 0.0f);
    const Vec steadyAlpha = lanes::splat (lineSetting.alpha);
    const int steadyWhole = lineSetting.whole;
    const bool plainReads = ! steady && planHasPlainReads;

    float* in0 = io[0];
    float* in1 = numLanes == 2 ? io[1] : io[0];

    for (int done = 0; done < numFrames;)
    {
        // Up to the next wrap of a channel's position.
        int& position0 = line.position (c0);
        int& position1 = line.position (c1);
        const int run = juce::jmin (numFrames - done, position0 + 1, numLanes == 2 ? position1 + 1 : numFrames);

        float* write0 = line.getChannel (c0) + position0;
        float* write1 = line.getChannel (c1) + position1;

        for (int j = 0; j < run; ++j)
        {
            const int frame = done + j;
            float* const here0 = write0 - j;
            float* const here1 = write1 - j;

            const Vec x = numLanes == 2 ? lanes::pair (in0 + frame, in1 + frame) : lanes::load1 (in0 + frame);
            const Vec loopSample = modestInput ? x : loopInput (x);

            // The read, at the position before this sample's write.
            const int whole0 = steady ? steadyWhole : wholes[2 * frame + c0];
            const Vec alpha = steady ? steadyAlpha : gather (alphas, frame);
            Vec value1, value2;

            if constexpr (numLanes == 2)
            {
                const int whole1 = steady ? steadyWhole : wholes[2 * frame + c1];
                value1 = lanes::pair (here0 + whole0, here1 + whole1);
                value2 = lanes::pair (here0 + whole0 + 1, here1 + whole1 + 1);
            }
            else
            {
                value1 = lanes::load1 (here0 + whole0);
                value2 = lanes::load1 (here0 + whole0 + 1);
            }

            Vec read = lanes::add (value2, lanes::mul (alpha, lanes::sub (value1, allpassState)));

            if (plainReads)
                read = lanes::select (gather (plainReadMasks, frame), value1, read);

            allpassState = read;

            const Vec wet = steady ? read : lanes::mul (read, gather (gains, frame));
            Vec filterOutput;

            if (isOn (panic))
            {
                // The loop is open: the line takes the dry input alone and the filter rests.
                filterOutput = loopSample;
            }
            else
            {
                const Vec feedback = steady ? steadyFeedback : gather (feedbacks, frame);
                const Vec coefficient = steady ? steadyCoefficient : gather (coefficients, frame);
                const Vec filterInput = lanes::add (lanes::mul (feedback, wet), loopSample);

                // JUCE's first-order TPT filter.
                const Vec v = lanes::mul (coefficient, lanes::sub (filterInput, filterState));
                const Vec lowPass = lanes::add (v, filterState);
                filterState = lanes::add (lowPass, v);
                filterOutput = highPass ? lanes::sub (filterInput, lowPass) : lowPass;
            }

            // Each sample is written twice, so that reads never wrap.
            const Vec stored = limit (filterOutput, floor, ceiling);
            lanes::store1 (here0, stored);
            lanes::store1 (here0 + size, stored);

            const Vec output = limit (addDry ? lanes::add (x, wet) : wet, floor, ceiling);

            if constexpr (numLanes == 2)
            {
                const Vec second = lanes::laneOne (stored);
                lanes::store1 (here1, second);
                lanes::store1 (here1 + size, second);
                lanes::storePair (in0 + frame, in1 + frame, output);
            }
            else
            {
                lanes::store1 (in0 + frame, output);
            }
        }

        position0 -= run;
        if (position0 < 0)
            position0 += size;

        if constexpr (numLanes == 2)
        {
            position1 -= run;
            if (position1 < 0)
                position1 += size;
        }

        done += run;
    }

    if constexpr (numLanes == 2)
    {
        lanes::storePair (&filterStates[c0], &filterStates[c1], filterState);
        lanes::storePair (&line.allpassState (c0), &line.allpassState (c1), allpassState);
    }
    else
    {
        lanes::store1 (&filterStates[c0], filterState);
        lanes::store1 (&line.allpassState (c0), allpassState);
    }
}
