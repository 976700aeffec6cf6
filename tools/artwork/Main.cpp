// vantorel_artwork: draws the panel artwork, shows it on a contact sheet, and measures
// what it costs the editor to decode.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ArtCommon.h"
#include "Painters.h"
#include "StripPng.h"
#include "gui/EmbeddedImages.h"
#include "gui/UIElement.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace art;

    //==============================================================================
    struct Output
    {
        // Path of the output relative to the render folder; it may name a subfolder such as
        // "icons/", and it is the exact string that the names given on the command line are
        // compared against.
        const char* fileName;
        // Used only when the output is written as a single image through writePng (for example 16
        // for the background). Filmstrips go through strips::writeStrip, which does not receive
        // this value.
        int bitsPerChannel;
        // Called only for outputs that pass the render filter, so skipped files cost no drawing.
        std::function<juce::Image()> paint;
        // Zero selects writePng for a single image. Any positive count selects strips::writeStrip
        // with that many frames, for example 50 for each knob.
        int frames = 0; // a filmstrip: written with its frame index
    };

    // Builds a fresh list on every call. Its order is the order in which render draws, writes and
    // prints.
    std::vector<Output> allOutputs()
    {
        using namespace layout;

        // The icon outputs have no entry in ImageSource's embedded map or in measure's table, so
        // the contact sheet and the measurement never load them.
        return {
            { "background.png", 16, [] { return paintBackground(); } },
            { "mix_switch.png", 8, [] { return paintSwitchStrip (mixSwitch, LeverThrow::leftRight, LeverStyle::plain); }, 2 },
            { "vu_meter.png", 8, [] { return paintMeterStrip(); }, 100 },
            { "power_switch.png", 8, [] { return paintSwitchStrip (powerSwitch, LeverThrow::leftRight, LeverStyle::plain); }, 2 },
            { "delay_btn.png", 8, [] { return paintKnobStrip (delayKnob); }, 50 },
            { "feedback_btn.png", 8, [] { return paintKnobStrip (feedbackKnob); }, 50 },
            { "cutoff_btn.png", 8, [] { return paintKnobStrip (cutoffKnob); }, 50 },
            { "feedback_switch.png", 8, [] { return paintSwitchStrip (boostSwitch, LeverThrow::leftRight, LeverStyle::plain); }, 2 },
            { "panic_switch.png", 8, [] { return paintSwitchStrip (panicSwitch, LeverThrow::downUp, LeverStyle::guarded); }, 2 },
            { "filter_switch.png", 8, [] { return paintSwitchStrip (filterSwitch, LeverThrow::downUp, LeverStyle::plain); }, 2 },
            { "clipping_leds.png", 8, [] { return paintLedStrip(); }, 3 },
            { "preset_arrow_left.png", 8, [] { return paintPresetArrow (true); } },
            { "preset_arrow_right.png", 8, [] { return paintPresetArrow (false); } },
            { "redo.png", 8, [] { return paintUndoArrow (true); } },
            { "undo.png", 8, [] { return paintUndoArrow (false); } },
            // The app's icon (desktop entry, Windows installer and program), not embedded.
            { "icons/vantorel-16.png", 8, [] { return paintAppIcon (16); } },
            { "icons/vantorel-32.png", 8, [] { return paintAppIcon (32); } },
            { "icons/vantorel-48.png", 8, [] { return paintAppIcon (48); } },
            { "icons/vantorel-64.png", 8, [] { return paintAppIcon (64); } },
            { "icons/vantorel-128.png", 8, [] { return paintAppIcon (128); } },
            { "icons/vantorel-256.png", 8, [] { return paintAppIcon (256); } },
        };
    }

    /** Straight-alpha RGBA rows, with nothing but zeros where nothing is drawn. */
    strips::Rgba toRgba (const juce::Image& image)
    {
        // Takes its size from the image; the pixel bytes are appended below, four per pixel, row
        // by row.
        strips::Rgba out;
        out.width = image.getWidth();
        out.height = image.getHeight();
        // Reserves width times height times four bytes up front, so the push_back loop never
        // reallocates.
        out.pixels.reserve ((size_t) out.width * (size_t) out.height * 4);

        // Read-only access is enough, because the pixels are only sampled through getPixelColour.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                // A pixel with zero alpha has all four bytes written as zero, so every fully
                // transparent pixel is stored identically whatever colour values it carried.
                const bool empty = c.getAlpha() == 0;
                // Bytes go out in red, green, blue, alpha order.
                for (auto v : { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() })
                    out.pixels.push_back (empty ? 0 : v);
            }
        return out;
    }

    // An empty only list renders everything. Otherwise only outputs whose fileName matches an
    // entry exactly are drawn, and "icons/vantorel.ico" selects the ICO file.
    int render (const juce::File& folder, const juce::StringArray& only)
    {
        juce::String error;

        // The fonts are loaded before anything is drawn, and a failure returns 1 before any file
        // is written.
        if (! Fonts::load (error))
        {
            std::cerr << error;
            return 1;
        }

        for (const auto& out : allOutputs())
        {
            if (! only.isEmpty() && ! only.contains (out.fileName))
                continue;

            // The painter runs only here, after the filter check.
            const auto image = out.paint();
            const auto file = folder.getChildFile (out.fileName);

            // Only writeStrip receives this string, so it stays empty when writePng fails.
            std::string reason;
            // The frame count decides the writer. A filmstrip is first converted to straight-alpha
            // RGBA bytes.
            const bool written = out.frames > 0 ? strips::writeStrip (toRgba (image), out.frames, file, reason)
                                                : writePng (image, file, out.bitsPerChannel);
            // The first failure ends the run. Files already written in this run stay on disk.
            if (! written)
            {
                std::cerr << "cannot write " << file.getFullPathName() << " " << reason << "\n";
                return 1;
            }

            // The size is read back from the file just written, so it reports the bytes that
            // actually landed on disk.
            std::cout << out.fileName << "  " << image.getWidth() << " x " << image.getHeight()
                      << "  " << file.getSize() << " bytes\n";
        }

        // The ICO file has no entry in allOutputs, so it has its own filter check.
        if (only.isEmpty() || only.contains ("icons/vantorel.ico"))
        {
            const auto ico = folder.getChildFile ("icons/vantorel.ico");
            // Paints four sizes, 16, 32, 48 and 256, for the ICO file; the 64 and 128 PNGs are not
            // included in it.
            if (! writeIco ({ paintAppIcon (16), paintAppIcon (32), paintAppIcon (48), paintAppIcon (256) }, ico))
            {
                std::cerr << "cannot write " << ico.getFullPathName() << "\n";
                return 1;
            }
            std::cout << "icons/vantorel.ico  16, 32, 48, 256  " << ico.getSize() << " bytes\n";
        }

        return 0;
    }

    //==============================================================================
    /** The images the sheet shows: the embedded ones, or those of a folder. */
    struct ImageSource
    {
        // A default-constructed File means the embedded images are used instead of a folder.
        juce::File folder;

        juce::Image get (const char* fileName) const
        {
            // With a folder set, each call decodes the file again from disk.
            if (folder != juce::File())
                return juce::ImageFileFormat::loadFrom (folder.getChildFile (fileName));

            // Built once, on the first embedded lookup, and shared by every later call.
            static const std::map<std::string, std::pair<const char*, int>> embedded {
                { "background.png", { BinaryData::background_png, BinaryData::background_pngSize } },
                { "mix_switch.png", { BinaryData::mix_switch_png, BinaryData::mix_switch_pngSize } },
                { "vu_meter.png", { BinaryData::vu_meter_png, BinaryData::vu_meter_pngSize } },
                { "power_switch.png", { BinaryData::power_switch_png, BinaryData::power_switch_pngSize } },
                { "delay_btn.png", { BinaryData::delay_btn_png, BinaryData::delay_btn_pngSize } },
                { "feedback_btn.png", { BinaryData::feedback_btn_png, BinaryData::feedback_btn_pngSize } },
                { "cutoff_btn.png", { BinaryData::cutoff_btn_png, BinaryData::cutoff_btn_pngSize } },
                { "feedback_switch.png", { BinaryData::feedback_switch_png, BinaryData::feedback_switch_pngSize } },
                { "panic_switch.png", { BinaryData::panic_switch_png, BinaryData::panic_switch_pngSize } },
                { "filter_switch.png", { BinaryData::filter_switch_png, BinaryData::filter_switch_pngSize } },
                { "clipping_leds.png", { BinaryData::clipping_leds_png, BinaryData::clipping_leds_pngSize } },
                { "preset_arrow_left.png", { BinaryData::preset_arrow_left_png, BinaryData::preset_arrow_left_pngSize } },
                { "preset_arrow_right.png", { BinaryData::preset_arrow_right_png, BinaryData::preset_arrow_right_pngSize } },
                { "redo.png", { BinaryData::redo_png, BinaryData::redo_pngSize } },
                { "undo.png", { BinaryData::undo_png, BinaryData::undo_pngSize } },
            };

            // map::at throws std::out_of_range for a name outside the table, such as any icons/
            // file.
            const auto& e = embedded.at (fileName);
            // ImageCache keeps the decoded image, so repeated lookups of the same name reuse it.
            return juce::ImageCache::getFromMemory (e.first, e.second);
        }
    };

    /** A value that shows the given frame: halfway between it and the one before, so
        rounding in the element's frame choice cannot tip it to a neighbour. */
    float valueForFrame (int frame, int numFrames)
    {
        // Traced for a 50-frame knob: frame 0 gives 0, frame 24 gives 23.5 / 49 ≈ 0.480, and frame
        // 49 gives 48.5 / 49 ≈ 0.990. For a 2-frame switch, frame 1 gives 0.5.
        return frame == 0 ? 0.0f : ((float) frame - 0.5f) / (float) (numFrames - 1);
    }

    /** The whole panel, drawn the way the editor draws it: background stretched over the
        surface, every element a UIElement in its box, knobs in front. */
    class PanelPreview : public juce::Component
    {
    public:
        // values must hold an entry for each of the ten elements in the list below, because
        // values.at throws for a missing one.
        PanelPreview (const ImageSource& source, float scale, const std::map<const layout::Element*, float>& values)
            : background (source.get ("background.png"))
        {
            using namespace layout;
            // The stacking the editor uses: switches, meter, LED, then the knobs.
            for (auto* e : { &powerSwitch, &mixSwitch, &boostSwitch, &panicSwitch, &filterSwitch,
                             &levelMeter, &clipLed, &feedbackKnob, &delayKnob, &cutoffKnob })
            {
                // The layout box is scaled, then truncated to whole pixels by the int casts in the
                // spec.
                const auto box = e->box.toFloat() * scale;
                UIElementSpec spec { Filmstrip (source.get (e->fileName), e->numFrames), (int) box.getX(), (int) box.getY(),
                                     (int) box.getWidth(), (int) box.getHeight(), values.at (e) };
                // The vector owns each UIElement, so the child components live exactly as long as
                // the preview.
                auto& element = *elements.emplace_back (std::make_unique<UIElement> (spec));
                // Takes its bounds from the spec's x, y, width and height, which are the scaled
                // box.
                element.setBounds (element.x, element.y, element.width, element.height);
                addAndMakeVisible (element);
            }

            // The panel size is rounded, not truncated. For example, a 2/3 scale of a width of 900
            // would give 600.
            setSize (juce::roundToInt ((float) layout::panelWidth * scale), juce::roundToInt ((float) layout::panelHeight * scale));
        }

        void paint (juce::Graphics& g) override
        {
            // Stretches the background to the component whatever its pixel size is, so one
            // background serves every scale.
            g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }

    private:
        juce::Image background;
        std::vector<std::unique_ptr<UIElement>> elements;
    };

    // The preview is a local object. The snapshot is taken before the preview is destroyed, at 1.0
    // scale and clipped to its bounds.
    juce::Image panelSnapshot (const ImageSource& source, float scale, const std::map<const layout::Element*, float>& values)
    {
        PanelPreview preview (source, scale, values);
        return preview.createComponentSnapshot (preview.getLocalBounds(), true, 1.0f);
    }

    int contactSheet (const juce::File& outFile, const ImageSource& source)
    {
        using namespace layout;
        juce::String error;
        // A font load failure is ignored here; the caption code below then falls back to a plain
        // 15-point font.
        Fonts::load (error);

        // The values shown in the 2x and 2/3 snapshots; the cutoff entry works out to about 0.231.
        const std::map<const Element*, float> defaults {
            { &levelMeter, 0.80f }, { &clipLed, 0.0f }, { &delayKnob, 0.2f }, { &feedbackKnob, 0.7f },
            { &cutoffKnob, 900.0f / 3900.0f }, { &powerSwitch, 1.0f }, { &mixSwitch, 0.0f },
            { &boostSwitch, 1.0f }, { &panicSwitch, 0.0f }, { &filterSwitch, 0.0f }
        };
        // Settings opposite to the defaults, shown in the 1x snapshot.
        const std::map<const Element*, float> other {
            { &levelMeter, 0.985f }, { &clipLed, 1.0f }, { &delayKnob, 1.0f }, { &feedbackKnob, 0.0f },
            { &cutoffKnob, 1.0f }, { &powerSwitch, 0.0f }, { &mixSwitch, 1.0f },
            { &boostSwitch, 0.0f }, { &panicSwitch, 1.0f }, { &filterSwitch, 1.0f }
        };

        // The sheet is as wide as the background artwork; the row wrapping below keeps cells
        // within this width.
        const int width = backgroundWidth;
        // The 2x snapshot fills the top band. Below it, the 1x and 2/3 snapshots sit side by side.
        const auto full = panelSnapshot (source, 2.0f, defaults);
        const auto half = panelSnapshot (source, 1.0f, other);
        const auto small = panelSnapshot (source, 2.0f / 3.0f, defaults);

        struct Cell
        {
            const Element* element;
            int frame;
        };

        std::vector<Cell> cells;

        // Shows the first, middle and last of each knob's 50 frames.
        for (auto* knob : { &delayKnob, &feedbackKnob, &cutoffKnob })
            for (auto f : { 0, 24, 49 })
                cells.push_back ({ knob, f });

        for (auto f : { 0, 1, 2 })
            cells.push_back ({ &clipLed, f });

        // Each lever shows both of its two frames.
        for (auto* lever : { &powerSwitch, &mixSwitch, &boostSwitch, &panicSwitch, &filterSwitch })
            for (auto f : { 0, 1 })
                cells.push_back ({ lever, f });

        // Shows four frames spread across the meter's 100.
        for (auto f : { 0, 33, 66, 99 })
            cells.push_back ({ &levelMeter, f });

        const int gap = 24, captionHeight = 26;
        std::vector<juce::Rectangle<int>> placed;
        // The cells start below the 2x snapshot and the row holding the 1x one, with three gaps
        // between them. This relies on the 1x snapshot being taller than the 2/3 one beside it.
        int x = gap, y = full.getHeight() + half.getHeight() + 3 * gap, rowHeight = 0;

        for (const auto& cell : cells)
        {
            // Small parts are shown at twice their size, so their detail can be seen.
            const auto box = cell.element->box * (cell.element->box.getWidth() < 100 ? 2 : 1);

            // Wraps to a new row when the cell would pass the right margin. The next row starts
            // below the tallest cell so far, plus room for a caption.
            if (x + box.getWidth() > width - gap)
            {
                x = gap;
                y += rowHeight + captionHeight + gap;
                rowHeight = 0;
            }

            // placed stays index-aligned with cells, and the drawing loop relies on that.
            placed.push_back ({ x, y, box.getWidth(), box.getHeight() });
            x += box.getWidth() + gap;
            rowHeight = juce::jmax (rowHeight, box.getHeight());
        }

        // The icon row starts one caption and one gap below the last row of cells.
        const int iconsY = y + rowHeight + captionHeight + gap;
        // The last argument clears the image to transparent before the fill below covers it.
        juce::Image sheet (juce::Image::ARGB, width, iconsY + 49 * 2 + captionHeight + gap, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff3b3e43));

        // The 2x snapshot is drawn at the sheet origin, flush with the edges; the smaller ones are
        // inset by a gap.
        g.drawImageAt (full, 0, 0);
        g.drawImageAt (half, gap, full.getHeight() + gap);
        g.drawImageAt (small, gap + half.getWidth() + gap, full.getHeight() + gap);

        const auto caption = Fonts::get().medium != nullptr ? font (Fonts::get().medium, 15.0f) : juce::Font (15.0f);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.setFont (caption);
        g.drawText ("opposite settings at 1x; design size at 2/3 (the smallest window)",
                    gap + half.getWidth() + gap, full.getHeight() + gap + small.getHeight() + 12, 900, 24,
                    juce::Justification::left);

        for (size_t i = 0; i < cells.size(); ++i)
        {
            const auto& cell = cells[i];
            const auto r = placed[i];
            // The spec carries the sheet position, but the snapshot below uses the element's local
            // bounds, and the result is then drawn at that position.
            UIElement element ({ Filmstrip (source.get (cell.element->fileName), cell.element->numFrames), r.getX(), r.getY(),
                                 r.getWidth(), r.getHeight(), valueForFrame (cell.frame, cell.element->numFrames) });
            element.setBounds (r);
            g.drawImageAt (element.createComponentSnapshot (element.getLocalBounds(), true, 1.0f), r.getX(), r.getY());

            g.setColour (juce::Colours::white.withAlpha (0.75f));
            // The caption is the file name up to its first dot plus the frame number, for example
            // "delay_btn #24".
            g.drawText (juce::String (cell.element->fileName).upToFirstOccurrenceOf (".", false, false) + " #" + juce::String (cell.frame),
                        r.getX(), r.getBottom() + 2, r.getWidth() + gap, captionHeight - 4, juce::Justification::left, true);
        }

        int ix = gap;

        for (auto* name : { "preset_arrow_left.png", "preset_arrow_right.png", "undo.png", "redo.png" })
        {
            const auto icon = source.get (name);
            // Each icon is shown at twice its size, with the 1x copy 10 pixels to its right. The
            // next icon starts 260 pixels further along.
            g.drawImage (icon, juce::Rectangle<float> ((float) ix, (float) iconsY, (float) icon.getWidth() * 2.0f, (float) icon.getHeight() * 2.0f));
            g.drawImageAt (icon, ix + icon.getWidth() * 2 + 10, iconsY);
            g.setColour (juce::Colours::white.withAlpha (0.75f));
            g.drawText (name, ix, iconsY + icon.getHeight() * 2 + 2, 240, captionHeight - 4, juce::Justification::left);
            ix += 260;
        }

        // JUCE's FileOutputStream writes after any existing content, so the old sheet is deleted
        // first to avoid appending to it.
        outFile.deleteFile();
        juce::FileOutputStream stream (outFile);
        juce::PNGImageFormat png;

        // Fails, returning 1, both when the file cannot be opened and when PNG encoding fails.
        if (! stream.openedOk() || ! png.writeImageToStream (sheet, stream))
        {
            std::cerr << "cannot write " << outFile.getFullPathName() << "\n";
            return 1;
        }

        std::cout << outFile.getFullPathName() << "  " << sheet.getWidth() << " x " << sheet.getHeight() << "\n";
        return 0;
    }

    //==============================================================================
    long residentKiB (const char* field)
    {
        // /proc/self/status exists only on Linux. Elsewhere the stream fails, the loop never runs,
        // and the function returns -1.
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stol (line.substr (std::string (field).size()));

        return -1;
    }

    /** Decodes every image once, as opening the editor does, and reports the time and
        the memory it takes: the embedded images, or those of a folder. */
    int measure (const juce::File& folder)
    {
        struct Item
        {
            const char* name;
            const char* data;
            int size;
        };

        // Uses the same names and order as ImageSource's table. A folder run swaps in file bytes
        // under these names.
        const Item items[] = {
            { "background.png", BinaryData::background_png, BinaryData::background_pngSize },
            { "mix_switch.png", BinaryData::mix_switch_png, BinaryData::mix_switch_pngSize },
            { "vu_meter.png", BinaryData::vu_meter_png, BinaryData::vu_meter_pngSize },
            { "power_switch.png", BinaryData::power_switch_png, BinaryData::power_switch_pngSize },
            { "delay_btn.png", BinaryData::delay_btn_png, BinaryData::delay_btn_pngSize },
            { "feedback_btn.png", BinaryData::feedback_btn_png, BinaryData::feedback_btn_pngSize },
            { "cutoff_btn.png", BinaryData::cutoff_btn_png, BinaryData::cutoff_btn_pngSize },
            { "feedback_switch.png", BinaryData::feedback_switch_png, BinaryData::feedback_switch_pngSize },
            { "panic_switch.png", BinaryData::panic_switch_png, BinaryData::panic_switch_pngSize },
            { "filter_switch.png", BinaryData::filter_switch_png, BinaryData::filter_switch_pngSize },
            { "clipping_leds.png", BinaryData::clipping_leds_png, BinaryData::clipping_leds_pngSize },
            { "preset_arrow_left.png", BinaryData::preset_arrow_left_png, BinaryData::preset_arrow_left_pngSize },
            { "preset_arrow_right.png", BinaryData::preset_arrow_right_png, BinaryData::preset_arrow_right_pngSize },
            { "redo.png", BinaryData::redo_png, BinaryData::redo_pngSize },
            { "undo.png", BinaryData::undo_png, BinaryData::undo_pngSize },
        };

        // Every decoded image is kept alive until the end, so the resident-memory difference
        // counts all of them at once.
        std::vector<juce::Image> keep;
        long totalBytes = 0;
        double totalMs = 0.0;
        const auto rssBefore = residentKiB ("VmRSS:");

        std::printf ("%-24s %10s %12s %10s\n", "image", "bytes", "pixels", "decode ms");

        for (auto item : items)
        {
            // The block is declared inside the loop, so it outlives the decode that reads from
            // item.data.
            juce::MemoryBlock fileData;

            if (folder != juce::File())
            {
                // A missing file leaves the block empty, so its size is 0 and the decode yields an
                // empty image.
                folder.getChildFile (item.name).loadFileAsData (fileData);
                item.data = static_cast<const char*> (fileData.getData());
                item.size = (int) fileData.getSize();
            }

            // Only the decode is timed; reading the file from disk happens before the clock
            // starts.
            const auto start = std::chrono::steady_clock::now();
            auto image = juce::ImageFileFormat::loadFrom (item.data, (size_t) item.size);
            const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

            std::printf ("%-24s %10d %5d x %-6d %10.1f\n", item.name, item.size, image.getWidth(), image.getHeight(), ms);
            totalBytes += item.size;
            totalMs += ms;
            keep.push_back (std::move (image));
        }

        std::printf ("%-24s %10ld %12s %10.1f\n", "total", totalBytes, "", totalMs);
        // Both figures are integer-divided into whole MiB, which truncates. VmHWM is the process's
        // peak resident size so far.
        std::printf ("resident memory: +%ld MiB holding all decoded images (peak %ld MiB)\n",
                     (residentKiB ("VmRSS:") - rssBefore) / 1024, residentKiB ("VmHWM:") / 1024);
        return 0;
    }

    void usage()
    {
        std::cerr << "usage:\n"
                     "  vantorel_artwork render <folder> [file.png ...]  draw the panel images into <folder>\n"
                     "  vantorel_artwork contact-sheet <out.png> [<folder>]  panel and frames of every strip\n"
                     "                                                    (the embedded images, or those in <folder>)\n"
                     "  vantorel_artwork measure [<folder>]               decode time and memory of the images\n"
                     "                                                    (the embedded ones, or those in <folder>)\n";
    }
}

int main (int argc, char** argv)
{
    // Initialises JUCE's GUI support, which the components, snapshots and image decoding below
    // need.
    const juce::ScopedJuceInitialiser_GUI juceGui;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Folder and file arguments are resolved against the current directory, so relative paths
    // work.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (args.size() >= 2 && args[0] == "render")
    {
        // Everything after the command and the folder becomes the filter list.
        juce::StringArray only (args);
        only.removeRange (0, 2);
        return render (cwd.getChildFile (args[1]), only);
    }

    // The braces build an ImageSource whose default folder selects the embedded images.
    if ((args.size() == 2 || args.size() == 3) && args[0] == "contact-sheet")
        return contactSheet (cwd.getChildFile (args[1]), { args.size() == 3 ? cwd.getChildFile (args[2]) : juce::File() });

    if ((args.size() == 1 || args.size() == 2) && args[0] == "measure")
        return measure (args.size() == 2 ? cwd.getChildFile (args[1]) : juce::File());

    // Bad usage returns 2, apart from the 1 that the commands return on failure.
    usage();
    return 2;
}
