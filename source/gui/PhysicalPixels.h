#pragma once

#include <juce_core/juce_core.h>

/** Pixels of a logical length at a scale (physical pixels per logical one, the display's or
    the host's); exact at scale 1. The panel's pictures are rendered at these sizes. */
inline int physicalPixels (int logical, float scale)
{
    return scale == 1.0f ? logical : juce::roundToInt ((float) logical * scale);
}
