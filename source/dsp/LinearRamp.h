#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** JUCE's linear SmoothedValue<float>, able to hand out a stretch of its ramp at once.

    fill() writes the values that as many getNextValue() calls would return, by the same
    additions, without the per-call checks. The step those additions use is JUCE's own, kept
    private there; it is worked out here by the same division, from the same values, each
    time a target starts a ramp (setTarget()). */
class LinearRamp : public juce::SmoothedValue<float>
{
public:
    /** setTargetValue(), keeping a copy of the step it sets. */
    void setTarget (float newValue) noexcept
    {
        if (newValue == this->target)
            return;

        setTargetValue (newValue);

        if (this->countdown > 0)
            step = (this->target - this->currentValue) / (float) this->countdown;
    }

    /** The next numValues values of the ramp, to out[0], out[stride], out[2 × stride], ... */
    void fill (float* out, int stride, int numValues) noexcept
    {
        int remaining = this->countdown;
        float current = this->currentValue;
        const float targetValue = this->target, stepSize = step;

        // Every call that leaves the countdown above 0 adds a step; the one that brings it
        // to 0 lands on the target; once there, the target is returned as it is.
        const int additions = juce::jlimit (0, numValues, remaining - 1);
        int i = 0;

        for (; i < additions; ++i)
        {
            current += stepSize;
            out[i * stride] = current;
        }

        remaining -= additions;

        if (i < numValues && remaining > 0)
        {
            remaining = 0;
            current = targetValue;
            out[i++ * stride] = current;
        }

        for (; i < numValues; ++i)
            out[i * stride] = targetValue;

        this->countdown = remaining;
        this->currentValue = current;
    }

private:
    float step = 0.0f;
};
