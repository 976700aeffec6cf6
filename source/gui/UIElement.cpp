#include "UIElement.h"

#include "Artwork.h"
#include "PhysicalPixels.h"

#include <cmath>

namespace
{
    /** Screens and hosts scale in steps; nearly equal scales are the same. */
    bool sameScale (float a, float b) { return std::abs (a - b) < 0.001f; }
}

UIElement::UIElement (UIElementSpec spec)
    : strip (std::move (spec.strip))
    , x (spec.x)
    , y (spec.y)
    , width (spec.width)
    , height (spec.height)
    , initialValue (spec.initialValue)
{
    setValue (initialValue);
}

void UIElement::setSpec (const UIElementSpec& spec)
{
    strip = spec.strip;
    x = spec.x;
    y = spec.y;
    width = spec.width;
    height = spec.height;
    initialValue = spec.initialValue;
}

void UIElement::setValue (float v)
{
    v = juce::jmin (v, 1.0f);

    // The value may come from something this paint triggered; rendering now would swap
    // the image being drawn. Drop it: the next value brings the element up to date.
    if (painting)
        return;

    // The scale its last paint had (exact), or the best guess before it was ever painted.
    const auto scale = paintScale > 0.0f ? paintScale : (float) juce::Component::getApproximateScaleFactorForComponent (this);

    if (render (v, scale))
        repaint();
}

bool UIElement::render (float v, float scale)
{
    const bool drawable = strip.isValid() && width > 0 && height > 0;

    // Only values below 0 (or not a number) pick no frame: the element then shows nothing.
    const int frame = drawable ? frameIndexFor (strip.getNumFrames(), v) : -1;

    // The same frame at the same size and scale is already shown: nothing to do.
    if (rendered && frame == shownFrame && width == renderedWidth && height == renderedHeight
        && sameScale (scale, renderScale) && strip == frameStrip)
    {
        shownValue = v;
        return false;
    }

    frameImage = frame >= 0 ? Artwork::get().frame (strip, frame, physicalPixels (width, scale), physicalPixels (height, scale))
                            : juce::Image();
    shownFrame = frame;
    frameStrip = strip;
    shownValue = v;
    renderedWidth = width;
    renderedHeight = height;
    renderScale = scale;
    rendered = true;
    return true;
}

void UIElement::paint (juce::Graphics& g)
{
    const juce::ScopedValueSetter<bool> guard (painting, true);

    // Moved to a screen or a host scale other than the one rendered for: render anew at
    // the physical size this paint has.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale > 0.0f)
        paintScale = scale;
    if (rendered && ! sameScale (scale, renderScale) && scale > 0.0f)
        render (shownValue, scale);

    if (! frameImage.isValid() || g.getClipBounds().isEmpty())
        return;

    // The picture has the physical pixels of the box it was rendered for: drawn at that
    // box's logical size from the top-left corner (a plain copy at scale 1).
    if (sameScale (renderScale, 1.0f))
        g.drawImageAt (frameImage, 0, 0);
    else
        g.drawImageTransformed (frameImage, juce::AffineTransform::scale ((float) renderedWidth / (float) frameImage.getWidth(),
                                                                          (float) renderedHeight / (float) frameImage.getHeight()));
}
