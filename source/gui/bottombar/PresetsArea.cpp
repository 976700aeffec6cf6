/*
 * Builds the preset bar and wires each button to one of the label's actions: the arrows step
 * through the listing, Save rewrites the shown preset and Delete removes it, while the label
 * itself holds the PresetStore and the parameter state. resized lays the parts out left to right
 * as fixed shares of the bar's width and scales the label's font by barScale.
 */
#include "PresetsArea.h"

#include "IconButton.h"
#include "gui/BarScale.h"
#include "gui/EmbeddedImages.h"

PresetsArea::PresetsArea (juce::AudioProcessorValueTreeState& state, PresetStore store)
    : presetLabel (state, std::move (store))
{
    setUpIconButton (previousButton, BinaryData::preset_arrow_left_png, BinaryData::preset_arrow_left_pngSize);
    setUpIconButton (nextButton, BinaryData::preset_arrow_right_png, BinaryData::preset_arrow_right_pngSize);
    previousButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");

    saveButton.setButtonText ("Save");
    // Both text buttons share one look-and-feel member, which must outlive them; the destructor
    // detaches them from it.
    saveButton.setLookAndFeel (&buttonLookAndFeel);
    deleteButton.setButtonText ("Delete");
    deleteButton.setLookAndFeel (&buttonLookAndFeel);

    presetLabel.setFont (juce::Font (14.0f, juce::Font::plain));

    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &presetLabel, &nextButton, &saveButton, &deleteButton })
        addAndMakeVisible (c);

    previousButton.onClick = [this] { presetLabel.previousPreset(); };
    nextButton.onClick = [this] { presetLabel.nextPreset(); };
    saveButton.onClick = [this] {
        // With no preset shown there is no name to save under, so Save does nothing; new names
        // come from the label's editor.
        if (presetLabel.getText() != PresetLabel::noPresetText)
            presetLabel.savePreset (presetLabel.getText());
    };
    deleteButton.onClick = [this] { presetLabel.deleteCurrentPreset(); };
}

PresetsArea::~PresetsArea()
{
    // buttonLookAndFeel is declared after the buttons, so it is destroyed first; detaching here
    // keeps the buttons from holding a pointer to a destroyed look-and-feel.
    saveButton.setLookAndFeel (nullptr);
    deleteButton.setLookAndFeel (nullptr);
}

void PresetsArea::resized()
{
    const int w = getWidth(), h = getHeight();
    int x = 0;

    // Each width is a share of the bar, taken from the left and limited to what is still free.
    auto take = [&] (float share) {
        // Example with w = 500: boxes of 50, 150 and 50, a 25 gap, 50, a 25 gap and 50, ending at
        // x = 400; the shares sum to 0.8, so the right fifth stays empty.
        const int width = juce::jmin ((int) ((float) w * share), w - x);
        const int left = x;
        x += width;
        return juce::Rectangle<int> (left, 0, width, h);
    };

    previousButton.setBounds (take (0.1f));
    presetLabel.setBounds (take (0.3f));
    nextButton.setBounds (take (0.1f));
    // A gap: its box is taken but given to no component.
    take (0.05f);
    saveButton.setBounds (take (0.1f));
    take (0.05f);
    deleteButton.setBounds (take (0.1f));

    presetLabel.setFont (juce::Font (barScale * 14.0f, juce::Font::plain));
}
