#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "DelayCrossfade.h"
#include "HalfBandOversampler.h"
#include "LinearRamp.h"
#include "ThiranDelayLine.h"

class TemplateAudioProcessor;

/** The plug-in's signal path: a feedback delay whose repeats pass through a one-pole
    low-pass or high-pass filter and a hard limiter, optionally run oversampled.

    Delay time changes are applied by a crossfade (DelayCrossfade); delay, feedback and
    cutoff are smoothed over 30 ms.

    The two channels run side by side, in the lanes of one register. While nothing moves,
    the loop takes its settings once per block; while a parameter ramps or a crossfade
    runs, the per-sample settings of each channel are worked out first, in the order the
    channels take them, and the loop then reads them.
*/
class DelayEngine
{
public:
    explicit DelayEngine (TemplateAudioProcessor& owner);
    ~DelayEngine();

    /** Builds the oversampler and sets everything that depends on the sample rate, then
        restarts (see restart()). Everything the engine will need is allocated here, for
        the plain and the oversampled rate alike, so processing never allocates. */
    void prepare (double sampleRate, int maximumBlockSize, float maximumDelaySeconds);

    /** Turns one host block, in place, into the effect's output. Allocates nothing, frees
        nothing, takes no lock. Before any prepare() the block passes through as an empty
        delay line would leave it: the dry signal with mix on, silence with mix off. */
    void process (juce::AudioBuffer<float>& buffer, juce::AudioProcessorValueTreeState& parameters);

    /** Host samples by which the oversampler delays the whole output (dry signal included)
        while oversampling is on; 0 before any preparation. Safe to call from any thread. */
    float getOversamplingLatency() const noexcept { return oversamplingLatency.load (std::memory_order_relaxed); }

    /** How long the output stays audible once the input falls silent, in seconds, for the
        given settings (oversampling latency not included): until the repeats, each the
        feedback gain times the last, fall below -100 dB from full scale, or infinity where
        the loop sustains itself (a gain of 1 or more; the limiter keeps it going). */
    static double audibleTailSeconds (float delaySeconds, float feedback, bool plainGain, bool panicOn) noexcept;

    //==============================================================================
    /** Rate of the per-sample loop: the host rate, times the oversampling factor while
        oversampling is on. */
    double getEngineSampleRate() const noexcept { return engineSampleRate; }

    /** Samples per crossfade phase at the engine rate. */
    int getFadeLength() const noexcept { return crossfade.getFadeLength(); }

    /** Longest delay the delay line holds, in samples at the engine rate. */
    int getMaximumDelayInSamples() const noexcept { return maximumDelaySamples; }

    /** Factor of the oversampler built by the last preparation (1 before any). */
    int getOversamplerFactor() const noexcept { return prepared ? oversampler.getFactor() : 1; }

    /** Host samples the oversampler takes in one go; longer blocks are processed in pieces.
        Grows, at the next preparation, to the longest block processed so far. */
    int getOversamplerCapacity() const noexcept { return oversamplerCapacity; }

    bool isOversampling() const noexcept { return oversamplingOn; }
    bool isCrossfadeIdle() const noexcept { return crossfade.isIdle(); }

    const juce::SmoothedValue<float>& getDelaySmoother() const noexcept { return smoothedDelay; }
    const juce::SmoothedValue<float>& getFeedbackSmoother() const noexcept { return smoothedFeedback; }
    const juce::SmoothedValue<float>& getCutoffSmoother() const noexcept { return smoothedCutoff; }

private:
    /** Sets the engine to the rate the oversampling switch asks for and discards the delay
        line's contents, the filter states, any crossfade and any smoothing ramp in progress
        (the smoothers land on their targets). Uses only what prepare() allocated. */
    void restart() noexcept;

    /** What an empty delay line gives before the engine was ever prepared. */
    void passThroughUnprepared (juce::AudioBuffer<float>& buffer) const noexcept;

    /** The loop over numFrames samples of numChannels channels at the engine rate, in place. */
    void runLoop (float* const* channels, int numChannels, int numFrames, std::atomic<float>& panic) noexcept;

    /** Works out one channel's per-sample settings for its next numFrames samples: advances
        the smoothers and the crossfade as that channel's pass does, and fills the channel's
        lane of the plan. A settled channel (nothing ramping, no crossfade running or able to
        start) reads where the line was last set. */
    void planChannel (int channel, int numFrames, int numChannels, bool settled) noexcept;

    /** The per-sample loop on numLanes channels side by side (the first channels[0], the
        second channels[1]). Steady: every sample takes the block's settings; otherwise each
        takes its own from the plan. */
    template <int numLanes, bool steady, bool modestInput>
    void runFrames (float* const* io, const int* channels, int numFrames, std::atomic<float>& panic) noexcept;

    /** The filter coefficient for a cutoff, as JUCE's first-order TPT filter computes it. */
    float coefficientOf (float cutoff) const noexcept;

    /** coefficientOf(), remembered for the last cutoff asked for. */
    float coefficientFor (float cutoff) noexcept;

    TemplateAudioProcessor& processor;

    LinearRamp smoothedDelay, smoothedFeedback, smoothedCutoff;
    ThiranDelayLine line;
    HalfBandOversampler oversampler;
    bool prepared = false;

    double engineSampleRate = 44100.0;
    float feedbackTarget = 0.0f;
    bool highPassOn = false, mixOn = false;

    DelayCrossfade crossfade;

    bool oversamplingOn = false;
    float maxDelaySeconds = 1.0f;
    bool needsPrepare = true;

    /** The states of the low-pass and the high-pass filter, per channel. */
    float lowPassStates[2] {}, highPassStates[2] {};

    /** The last cutoff a coefficient was computed for (not a number: none), and that
        coefficient: a cutoff that holds costs no tangent. */
    float coefficientCutoff = 0.0f, cutoffCoefficient = 0.0f;

    /** How the line reads at its current delay (DelayCrossfade::getLineDelay()). */
    ThiranDelayLine::Setting lineSetting;

    /** Cutoffs are kept just below the engine's Nyquist frequency: above it the filter's
        coefficient turns negative and the loop would blow up (only at very low rates). */
    float cutoffCeiling = 1000.0f;

    /** Last usable host rate, for a preparation asked for with none. */
    double lastValidSampleRate = 44100.0;

    /** Host rate and oversampling factor of the last preparation. */
    double preparedSampleRate = 44100.0;
    int oversamplingFactor = 1;

    /** Longest delay, in samples at the engine rate; the delay line holds the longest
        delay at the oversampled rate, whichever rate the engine runs at. */
    int maximumDelaySamples = 0;

    std::atomic<float> oversamplingLatency { 0.0f };

    /** Channels of the last preparation. */
    int preparedChannels = 0;

    /** Largest block announced or processed so far; every preparation sizes the
        oversampler for it. */
    int largestBlockSize = 0;
    int oversamplerCapacity = 0;

    /** The plan of per-sample settings, two lanes per sample (channel 0, channel 1), for up
        to planCapacity samples; longer passes are planned and run a piece at a time. */
    juce::HeapBlock<float> planFeedback, planCoefficient, planGain, planAlpha, planPlainRead;
    juce::HeapBlock<int> planWhole;
    juce::HeapBlock<float> planDelay, planCutoff;
    int planCapacity = 0;
    bool planHasPlainReads = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayEngine)
};
