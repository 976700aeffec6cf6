#pragma once

#include "FilmstripFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

/** A filmstrip: frames of equal height stacked vertically, frame 0 at the top, read one
    frame at a time. It is artwork, read-only: a frame can be looked at and drawn somewhere
    else, but nothing can draw into a strip or write to its pixels, and it is not an image
    that could be handed to code that would (so misuse does not compile). Copies share
    the strip; any thread may read frames.

    The panel's strips are standard PNG files with a little more structure, written by our
    artwork tools: the compressed data of every frame starts at a point where the
    compressor was fully flushed (so it can be inflated on its own), the first row of every
    frame is filtered without the row above it, and a private ancillary chunk lists the
    byte offset of each frame's data. Any PNG reader decodes them whole as usual; load()
    decodes only the frames that are read, into a cache bounded in bytes that all strips
    share (see Filmstrips below). A PNG without the frame index, or one whose index does
    not hold, is decoded whole, once. */
class Filmstrip
{
public:
    /** One frame's pixels (premultiplied ARGB), held for as long as the Frame lives. */
    class Frame
    {
    public:
        Frame() = default;

        bool isValid() const noexcept { return pixels != nullptr; }
        int getWidth() const noexcept { return image.getWidth(); }
        int getHeight() const noexcept { return image.getHeight(); }

        /** A pixel, unpremultiplied, as juce::Image::getPixelAt gives it. */
        juce::Colour getPixelAt (int x, int y) const;

        /** Row y: getWidth() pixels of four bytes each, in JUCE's PixelARGB layout. */
        const std::uint8_t* getLinePointer (int y) const noexcept { return pixels + (size_t) y * (size_t) lineStride; }

        /** Draws the frame through a transform of its own pixel coordinates. */
        void draw (juce::Graphics& g, const juce::AffineTransform& transform) const;

    private:
        friend class Filmstrip;
        explicit Frame (juce::Image pixelsOfTheFrame);

        juce::Image image; // never handed out: no one can draw into it
        const std::uint8_t* pixels = nullptr;
        int lineStride = 0;
    };

    /** No strip: no frames. */
    Filmstrip() = default;

    /** A strip made of a decoded image of numFrames frames (tests, tools, replacement
        artwork). The image's pixels are shared, not copied: whoever made it must not
        change it afterwards. */
    Filmstrip (const juce::Image& decodedStrip, int numFrames);

    /** The strip in a PNG: decoded frame by frame when it carries a frame index for
        numFrames frames, whole otherwise. No strip for data that is no PNG. The bytes must
        outlive the strip (they are the module's embedded artwork). */
    static Filmstrip load (const void* png, size_t size, int numFrames);

    /** A strip with at least one frame of at least one row. */
    bool isValid() const noexcept { return source != nullptr; }

    int getNumFrames() const noexcept;
    int getWidth() const noexcept;
    int getFrameHeight() const noexcept;

    /** Frame `index` (from 0); an invalid Frame for an index outside the strip. */
    Frame frame (int index) const;

    /** The same strip (copies of one compare equal). */
    bool operator== (const Filmstrip& other) const noexcept { return source == other.source; }
    bool operator!= (const Filmstrip& other) const noexcept { return source != other.source; }

    class Source;

private:
    explicit Filmstrip (std::shared_ptr<const Source>);

    std::shared_ptr<const Source> source;
};

/** The frame index that load() reads, and the cache of decoded frames all strips share. */
namespace Filmstrips
{
    /** The frame index of a PNG's bytes, parsed but not checked against the data. */
    struct FrameIndex
    {
        int numFrames = 0, frameHeight = 0;
        std::vector<std::uint32_t> offsets, checksums;
    };

    /** True when the PNG carries a frame index for numFrames frames of equal height. */
    bool hasFrameIndex (const void* png, size_t size, int numFrames);

    /** Bytes of decoded frames kept across all strips; the least recently read go first. */
    void setDecodedFrameBudget (size_t bytes);
    size_t getDecodedFrameBudget();

    /** Bytes of decoded frames held now, and how many frame decodes there have been. */
    size_t getDecodedFrameBytes();
    int getFrameDecodeCount();

    /** Drops every decoded frame no reader is holding. */
    void releaseDecodedFrames();
} // namespace Filmstrips
