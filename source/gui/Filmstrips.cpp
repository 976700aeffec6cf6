/*
 * Turns a vertical strip of equal-height frames stored as a PNG into frames that can be read one
 * at a time. parse() walks the PNG's chunks and collects its header, its IDAT payloads and an
 * optional frame index: one deflate offset and one checksum per frame. When that index holds for
 * the frame count asked for, load() builds a LazyStrip, which inflates only the requested frame's
 * rows, checks them against the index, undoes the row filters and keeps the result in a
 * process-wide FrameCache bounded in bytes. Otherwise, or when a frame fails to decode, the strip
 * is decoded whole with JUCE's loader, and each Frame points at the rows of a software ARGB image.
 */
#include "Filmstrips.h"

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace Filmstrips
{
namespace
{
    // PNG stores chunk lengths and header fields most significant byte first.
    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t) p[0] << 24 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | (std::uint32_t) p[3];
    }

    constexpr std::uint8_t pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    /** What the decoder needs of a PNG: its size and where its compressed data lies. */
    struct ParsedPng
    {
        // These fields are filled from the header chunk; the index is filled only from an index
        // chunk that passes the checks in parse().
        int width = 0, height = 0;
        bool rgba8 = false; // 8 bits per channel, colour type 6, not interlaced
        FrameIndex index;
        // These pointers point into the bytes passed to parse() and are not copies, so they are
        // only valid while those bytes are.
        std::vector<std::pair<const std::uint8_t*, size_t>> data; // the IDAT payloads, in order
        size_t dataSize = 0;
    };

    /** Walks the chunks; false for anything that is not a well-formed PNG as far as read. */
    bool parse (const std::uint8_t* p, size_t size, ParsedPng& png)
    {
        if (size < 8 || std::memcmp (p, pngSignature, 8) != 0)
            return false;

        // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, so a chunk
        // takes 12 bytes plus its length. The CRC is not checked.
        size_t at = 8;
        bool sawHeader = false;

        while (at + 12 <= size)
        {
            const auto length = (size_t) bigEndian32 (p + at);
            const auto* type = p + at + 4;
            const auto* body = p + at + 8;

            // This is written as a subtraction so that a huge length cannot overflow the sum. The
            // loop condition already keeps size - at - 12 from going below zero.
            if (length > size - at - 12)
                return false;

            if (std::memcmp (type, "IHDR", 4) == 0 && length >= 13)
            {
                png.width = (int) bigEndian32 (body);
                png.height = (int) bigEndian32 (body + 4);
                // In the header's body, byte 8 is the bit depth, byte 9 the colour type and byte
                // 12 the interlace method.
                png.rgba8 = body[8] == 8 && body[9] == 6 && body[12] == 0;
                sawHeader = true;
            }
            else if (std::memcmp (type, frameIndexChunk, 4) == 0 && png.data.empty() && length >= 12
                     && bigEndian32 (body) == frameIndexVersion)
            {
                const auto count = bigEndian32 (body + 4);
                // The body is the version, the count, the frame height, then an offset and
                // checksum pair per frame. For example, a count of 3 needs a length of 12 + 24 =
                // 36. A chunk that fails this check is ignored rather than rejected, so numFrames
                // stays 0 and indexHolds() fails later.
                if (count > 0 && count <= 100000 && length == 12 + 8 * (size_t) count)
                {
                    png.index.numFrames = (int) count;
                    png.index.frameHeight = (int) bigEndian32 (body + 8);
                    png.index.offsets.resize (count);
                    png.index.checksums.resize (count);
                    for (std::uint32_t i = 0; i < count; ++i)
                    {
                        png.index.offsets[i] = bigEndian32 (body + 12 + 8 * (size_t) i);
                        png.index.checksums[i] = bigEndian32 (body + 16 + 8 * (size_t) i);
                    }
                }
            }
            else if (std::memcmp (type, "IDAT", 4) == 0)
            {
                // The deflate stream runs on across all IDAT chunks, so their order is kept. The
                // index offsets count into these payloads laid end to end.
                png.data.emplace_back (body, length);
                png.dataSize += length;
            }
            else if (std::memcmp (type, "IEND", 4) == 0)
            {
                // Nothing after the end chunk is read.
                break;
            }

            at += 12 + length;
        }

        // An index is not required here, but a header and at least one IDAT are.
        return sawHeader && png.width > 0 && png.height > 0 && ! png.data.empty();
    }

    /** The index holds for this image: frames of equal height covering it, and offsets that
        rise through the compressed data from just after the zlib header. */
    bool indexHolds (const ParsedPng& png, int numFrames)
    {
        const auto& index = png.index;

        // The frame heights must add up to the image height; for example, 10 frames of 64 rows
        // need a height of 640. The numFrames check comes before front(), so front() is never
        // called on an empty vector. An offset of 2 means the first frame starts right after the
        // 2-byte zlib header.
        if (! png.rgba8 || index.numFrames != numFrames || numFrames <= 0 || index.frameHeight <= 0
            || (juce::int64) index.frameHeight * numFrames != png.height || index.offsets.front() != 2)
            return false;

        for (size_t i = 1; i < index.offsets.size(); ++i)
            if (index.offsets[i] <= index.offsets[i - 1])
                return false;

        // Strictly rising offsets, with the last one inside the data, keep every frame's starting
        // point within the compressed bytes.
        return index.offsets.back() < png.dataSize;
    }

    //==============================================================================
    /** Decoded frames of all strips, least recently read dropped first past the budget. */
    class FrameCache
    {
    public:
        static FrameCache& get()
        {
            // This is one cache for every strip in the process. Frames can be read from more than
            // one thread, so every member goes through the mutex.
            static FrameCache cache;
            return cache;
        }

        // A miss returns an invalid image, and a hit counts as the most recent use.
        juce::Image find (const void* strip, int frame)
        {
            const juce::ScopedLock lock (mutex);

            for (auto& e : entries)
            {
                if (e.strip == strip && e.frame == frame)
                {
                    e.lastUse = ++clock;
                    return e.pixels;
                }
            }

            return {};
        }

        void add (const void* strip, int frame, const juce::Image& pixels, size_t bytes)
        {
            const juce::ScopedLock lock (mutex);
            // The entry is appended without looking for one with the same strip and frame. Being
            // the newest, it survives the trim that follows.
            entries.push_back ({ strip, frame, pixels, bytes, ++clock });
            total += bytes;
            trim();
        }

        void forget (const void* strip)
        {
            const juce::ScopedLock lock (mutex);
            // The walk goes backwards, so erasing an entry does not shift the ones still to be
            // visited.
            for (auto i = entries.size(); i-- > 0;)
                if (entries[i].strip == strip)
                    remove (i);
        }

        void clear()
        {
            const juce::ScopedLock lock (mutex);
            entries.clear();
            total = 0;
        }

        void setBudget (size_t bytes)
        {
            const juce::ScopedLock lock (mutex);
            budget = bytes;
            trim();
        }

        size_t getBudget() { const juce::ScopedLock lock (mutex); return budget; }
        size_t getTotal() { const juce::ScopedLock lock (mutex); return total; }

        // This counts each frame frameImage() produces, whether it was decoded on its own or
        // copied from the whole strip. It is atomic because it is incremented outside the mutex.
        std::atomic<int> decodes { 0 };

    private:
        struct Entry
        {
            const void* strip;
            int frame;
            juce::Image pixels;
            size_t bytes;
            std::uint64_t lastUse;
        };

        void remove (size_t i)
        {
            // Every removal goes through this function, so total stays equal to the sum of the
            // bytes of the entries.
            total -= entries[i].bytes;
            entries.erase (entries.begin() + (std::ptrdiff_t) i);
        }

        void trim()
        {
            // The newest frame stays whatever its size: it is the one being read.
            while (total > budget && entries.size() > 1)
            {
                // This is a linear scan for the smallest lastUse. For example, with a 16 MiB
                // budget and entries of 10, 5 and 4 MiB, the total of 19 MiB drops the least
                // recently read entry, then checks again.
                size_t oldest = 0;
                for (size_t i = 1; i < entries.size(); ++i)
                    if (entries[i].lastUse < entries[oldest].lastUse)
                        oldest = i;
                remove (oldest);
            }
        }

        juce::CriticalSection mutex;
        std::vector<Entry> entries;
        size_t total = 0, budget = 16u << 20;
        std::uint64_t clock = 0;
    };

    /** A decoded picture as the strips keep it: ARGB pixels in memory of this process, so a
        frame's rows can be pointed at for as long as the picture is held. */
    juce::Image asSoftwareArgb (const juce::Image& image)
    {
        // The image is converted to ARGB first, then to a software image, so BitmapData hands out
        // plain row pointers with no releaser.
        return juce::SoftwareImageType().convert (image.convertedToFormat (juce::Image::ARGB));
    }
} // namespace
} // namespace Filmstrips

//==============================================================================
/** Where a strip's frames come from. */
class Filmstrip::Source
{
public:
    // frameHeight is an integer division. A strip 645 rows tall with 10 frames gives 64-row
    // frames, and its last 5 rows are never shown.
    Source (int stripWidth, int stripHeight, int frames)
        : width (stripWidth), frameHeight (stripHeight / frames), numFrames (frames)
    {
    }

    virtual ~Source() = default;

    /** The pixels of frame `index` (within the strip), or an invalid image if they cannot be had. */
    virtual juce::Image frameImage (int index) const = 0;

    const int width, frameHeight, numFrames;
};

namespace Filmstrips
{
namespace
{
    /** A strip decoded whole: its frames are parts of the one picture. */
    class WholeStrip final : public Filmstrip::Source
    {
    public:
        WholeStrip (juce::Image decoded, int frames)
            : Source (decoded.getWidth(), decoded.getHeight(), frames), image (std::move (decoded))
        {
        }

        juce::Image frameImage (int index) const override
        {
            // The clipped image shares the strip's pixels; frame n starts at row n × frameHeight.
            return image.getClippedImage ({ 0, index * frameHeight, width, frameHeight });
        }

    private:
        const juce::Image image;
    };

    //==============================================================================
    /** A strip that decodes the frames its readers ask for, from the PNG's bytes. */
    class LazyStrip final : public Filmstrip::Source
    {
    public:
        LazyStrip (ParsedPng parsed, const void* pngData, size_t pngSize)
            : Source (parsed.width, parsed.height, parsed.index.numFrames),
              png (std::move (parsed)),
              source (pngData),
              sourceSize (pngSize),
              lineStride ((size_t) png.width * 4)
        {
        }

        // Cache entries are keyed by this object's address, so they are dropped here before
        // another strip can be created at the same address.
        ~LazyStrip() override { FrameCache::get().forget (this); }

        /** The decoded frame, from the cache or decoded now. */
        juce::Image frameImage (int index) const override
        {
            auto& cache = FrameCache::get();

            if (auto pixels = cache.find (this, index); pixels.isValid())
                return pixels;

            // The image is not cleared, because every row is written by decode() or
            // copyFromWhole() before it is returned, and a failure discards it.
            juce::Image pixels (juce::Image::ARGB, width, frameHeight, false, juce::SoftwareImageType());
            bool decoded = false;
            {
                const juce::Image::BitmapData out (pixels, juce::Image::BitmapData::writeOnly);
                // The BitmapData is scoped so that the write view is released before the image is
                // cached and returned.
                decoded = decode (index, out) || copyFromWhole (index, out);
            }

            if (! decoded)
                return {};

            cache.decodes.fetch_add (1, std::memory_order_relaxed);
            // The cost counted is the unpadded frame size: for example, a strip 100 wide with
            // 64-row frames counts 100 × 4 × 64 = 25600 bytes.
            cache.add (this, index, pixels, lineStride * (size_t) frameHeight);
            return pixels;
        }

    private:
        /** Inflates one frame's rows from its offset, undoes the row filters and converts to
            JUCE's premultiplied ARGB exactly as its PNG loader does. */
        bool decode (int index, const juce::Image::BitmapData& out) const
        {
            // Each PNG row starts with one filter-type byte before its pixel bytes.
            const auto rowBytes = lineStride + 1;
            const auto rows = (size_t) png.index.frameHeight;
            juce::HeapBlock<std::uint8_t> raw (rowBytes * rows);

            z_stream z {};
            // A negative window size tells zlib to expect no zlib header. Frame offsets other than
            // the first land mid-stream, where there is no header.
            if (inflateInit2 (&z, -15) != Z_OK) // raw deflate: the frame starts mid-stream
                return false;

            z.next_out = raw.get();
            z.avail_out = (uInt) (rowBytes * rows);

            // The offset is skipped across whole payloads first. For example, with payloads of 100
            // and 200 bytes and an offset of 150, inflation starts 50 bytes into the second
            // payload.
            size_t skip = png.index.offsets[(size_t) index];
            bool ok = true;

            for (const auto& [chunk, length] : png.data)
            {
                if (skip >= length)
                {
                    skip -= length;
                    continue;
                }

                z.next_in = const_cast<Bytef*> (chunk + skip);
                z.avail_in = (uInt) (length - skip);
                skip = 0;

                // The output buffer holds exactly this frame's rows, so inflation stops as soon as
                // it is full. Z_BUF_ERROR only means more input is needed, so the loop moves on to
                // the next payload. Any other result, including the stream ending before the
                // buffer is full, is a failure.
                const auto result = inflate (&z, Z_NO_FLUSH);

                if (z.avail_out == 0)
                    break;

                if (result != Z_OK && result != Z_BUF_ERROR)
                {
                    ok = false;
                    break;
                }
            }

            // A frame cut short by the end of the data counts as a failure too.
            ok = ok && z.avail_out == 0;
            inflateEnd (&z);

            // The index says what this frame's bytes are: anything else came from a wrong place.
            if (! ok || adler32 (adler32 (0, nullptr, 0), raw.get(), (uInt) (rowBytes * rows)) != png.index.checksums[(size_t) index])
                return false;

            // Undo the filters; a frame's first row refers to no row above it.
            std::vector<std::uint8_t> previous (lineStride, 0), current (lineStride);

            // Valid filter types are 0 to 4. On a frame's first row, only None (0) and Sub (1) are
            // accepted, because Up, Average and Paeth would need the previous frame's last row,
            // which is not decoded here.
            for (size_t r = 0; r < rows; ++r)
            {
                const auto* row = raw.get() + r * rowBytes;
                const auto filter = row[0];

                if (filter > 4 || (r == 0 && filter > 1))
                    return false;

                // Each row is copied out so it can be unfiltered in place while previous still
                // holds the decoded row above.
                std::memcpy (current.data(), row + 1, lineStride);
                unfilter (filter, current.data(), previous.data());

                auto* dest = out.getLinePointer ((int) r);
                for (size_t i = 0; i < lineStride; i += 4)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest + i);
                    // PNG gives R, G, B, A in that order. Each pixel is premultiplied here because
                    // the JUCE image stores premultiplied ARGB.
                    pixel->setARGB (current[i + 3], current[i], current[i + 1], current[i + 2]);
                    pixel->premultiply();
                }

                // After the swap, the row just decoded becomes the row above for the next row.
                std::swap (previous, current);
            }

            return true;
        }

        // The left neighbour is 4 bytes back, one RGBA pixel. Every sum wraps modulo 256 through
        // the uint8_t cast.
        void unfilter (std::uint8_t filter, std::uint8_t* x, const std::uint8_t* above) const noexcept
        {
            const auto n = lineStride;

            switch (filter)
            {
                // Sub adds the byte to its left.
                case 1:
                    for (size_t i = 4; i < n; ++i)
                        x[i] = (std::uint8_t) (x[i] + x[i - 4]);
                    break;
                // Up adds the byte above.
                case 2:
                    for (size_t i = 0; i < n; ++i)
                        x[i] = (std::uint8_t) (x[i] + above[i]);
                    break;
                // Average adds the floor of the mean of the left and above bytes, computed in int
                // so the sum cannot wrap.
                case 3:
                    for (size_t i = 0; i < n; ++i)
                        x[i] = (std::uint8_t) (x[i] + (((i >= 4 ? x[i - 4] : 0) + above[i]) >> 1));
                    break;
                // Paeth predicts from left a, above b and upper-left c, picking the one nearest to
                // a + b - c, with ties going to a, then b. For example, a = 10, b = 20 and c = 15
                // give p = 15, so c is picked.
                case 4:
                    for (size_t i = 0; i < n; ++i)
                    {
                        const int a = i >= 4 ? x[i - 4] : 0, b = above[i], c = i >= 4 ? above[i - 4] : 0;
                        const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
                        x[i] = (std::uint8_t) (x[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
                    }
                    break;
                // Type 0 (None) leaves the row as stored.
                default:
                    break;
            }
        }

        /** The whole strip decoded the ordinary way, once: the fallback for a frame that
            cannot be decoded on its own (an index that does not hold). */
        juce::Image whole() const
        {
            // frameImage() can run on more than one thread, so the lock keeps the whole strip from
            // being decoded twice at once.
            const juce::ScopedLock lock (wholeLock);
            if (! wholeImage.isValid())
                wholeImage = asSoftwareArgb (juce::ImageFileFormat::loadFrom (source, sourceSize));
            return wholeImage;
        }

        bool copyFromWhole (int index, const juce::Image::BitmapData& out) const
        {
            const auto image = whole();

            // The fallback is used only if the ordinary decode gives exactly the size the header
            // gave.
            if (! image.isValid() || image.getWidth() != width || image.getHeight() != png.height)
                return false;

            const juce::Image::BitmapData data (image, 0, index * frameHeight, width, frameHeight);

            // Both images are 4 bytes per pixel, so each row copies lineStride bytes.
            for (int r = 0; r < frameHeight; ++r)
                std::memcpy (out.getLinePointer (r), data.getLinePointer (r), lineStride);
            return true;
        }

        const ParsedPng png;
        const void* const source;
        const size_t sourceSize;
        const size_t lineStride;

        juce::CriticalSection wholeLock;
        mutable juce::Image wholeImage;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LazyStrip)
    };
} // namespace

//==============================================================================
bool hasFrameIndex (const void* png, size_t size, int numFrames)
{
    ParsedPng parsed;
    // This runs the same checks load() uses to pick the frame-by-frame path.
    return png != nullptr && parse (static_cast<const std::uint8_t*> (png), size, parsed) && indexHolds (parsed, numFrames);
}

// These free functions forward to the shared cache, under its lock.
void setDecodedFrameBudget (size_t bytes) { FrameCache::get().setBudget (bytes); }
size_t getDecodedFrameBudget() { return FrameCache::get().getBudget(); }
size_t getDecodedFrameBytes() { return FrameCache::get().getTotal(); }
int getFrameDecodeCount() { return FrameCache::get().decodes.load(); }
void releaseDecodedFrames() { FrameCache::get().clear(); }
} // namespace Filmstrips

//==============================================================================
Filmstrip::Frame::Frame (juce::Image pixelsOfTheFrame)
    : image (std::move (pixelsOfTheFrame))
{
    // Software pixels: the rows stay where they are while the image is held.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The pointer taken here stays valid only while image is held, which this Frame does.
    jassert (data.pixelFormat == juce::Image::ARGB && data.pixelStride == 4 && data.dataReleaser == nullptr);
    pixels = data.data;
    lineStride = data.lineStride;
}

juce::Colour Filmstrip::Frame::getPixelAt (int x, int y) const
{
    // Coordinates outside the frame, or an invalid frame, give a default Colour.
    if (! isValid() || ! juce::isPositiveAndBelow (x, getWidth()) || ! juce::isPositiveAndBelow (y, getHeight()))
        return {};

    // Pixels are stored premultiplied, so they are unpremultiplied to give the colour as drawn.
    return juce::Colour (reinterpret_cast<const juce::PixelARGB*> (getLinePointer (y) + 4 * (size_t) x)->getUnpremultiplied());
}

void Filmstrip::Frame::draw (juce::Graphics& g, const juce::AffineTransform& transform) const
{
    // An invalid frame draws nothing.
    if (isValid())
        g.drawImageTransformed (image, transform);
}

//==============================================================================
Filmstrip::Filmstrip (std::shared_ptr<const Source> s) : source (std::move (s)) {}

Filmstrip::Filmstrip (const juce::Image& decodedStrip, int numFrames)
{
    // A strip shorter than its frame count would give frames 0 rows tall, so it is left without a
    // source, which makes it invalid.
    if (decodedStrip.isValid() && numFrames > 0 && decodedStrip.getHeight() / numFrames > 0)
        source = std::make_shared<Filmstrips::WholeStrip> (Filmstrips::asSoftwareArgb (decodedStrip), numFrames);
}

Filmstrip Filmstrip::load (const void* png, size_t size, int numFrames)
{
    // Null or empty data gives an invalid strip.
    if (png == nullptr || size == 0)
        return {};

    Filmstrips::ParsedPng parsed;
    // The frame-by-frame path is used only when the index checks hold. Otherwise the whole strip
    // is decoded by JUCE, and a decode failure leaves the strip invalid.
    if (Filmstrips::parse (static_cast<const std::uint8_t*> (png), size, parsed) && Filmstrips::indexHolds (parsed, numFrames))
        return Filmstrip (std::make_shared<Filmstrips::LazyStrip> (std::move (parsed), png, size));

    return Filmstrip (juce::ImageFileFormat::loadFrom (png, size), numFrames);
}

// A strip without a source reports 0 for its frame count, width and frame height.
int Filmstrip::getNumFrames() const noexcept { return source != nullptr ? source->numFrames : 0; }
int Filmstrip::getWidth() const noexcept { return source != nullptr ? source->width : 0; }
int Filmstrip::getFrameHeight() const noexcept { return source != nullptr ? source->frameHeight : 0; }

Filmstrip::Frame Filmstrip::frame (int index) const
{
    // An index outside [0, numFrames) returns an invalid Frame.
    if (source == nullptr || ! juce::isPositiveAndBelow (index, source->numFrames))
        return {};

    auto pixels = source->frameImage (index);
    // When the source cannot produce the pixels, the result is an invalid Frame.
    return pixels.isValid() ? Frame (std::move (pixels)) : Frame();
}
