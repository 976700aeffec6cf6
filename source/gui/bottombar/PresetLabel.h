#pragma once

#include "PresetManagerLAF.h"
#include "presets/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The preset bar's name label: shows the current preset's name, opens a menu of all
    presets when clicked and saves under a new name when one is typed (double click). The
    files are the PresetStore's; the label keeps only the name it shows and the menu. */
class PresetLabel : public juce::Label,
                    private juce::Timer
{
public:
    /** The label over the presets of `store` (the user's preset folder by default). */
    explicit PresetLabel (juce::AudioProcessorValueTreeState& state, PresetStore store = {});
    ~PresetLabel() override;

    /** What the label shows while no preset is current. */
    static inline const juce::String noPresetText { "No preset selected" };

    /** Longest name, in characters, kept from the name editor. */
    static constexpr int maxNameLength = 25;

    //==============================================================================
    // The bar's actions.

    /** Applies the named preset if its file is valid; shows the name either way. */
    void loadPreset (const juce::String& name);

    /** Writes the current parameters as the named preset, replacing one of the same name.
        The old file stays as it was if the new one cannot be written. */
    void savePreset (const juce::String& name);

    /** Load the preset before or after the one shown, in one fresh listing: the one the label
        then names is the one loaded. Nothing before the first or after the last; with no
        preset shown, or one no longer listed, next goes to the first. */
    void previousPreset();
    void nextPreset();

    /** Removes the preset the label names, if it is listed (see PresetStore::remove). */
    void deleteCurrentPreset();

    /** Re-reads the listing into the menu, and pops it up at the label. */
    void refreshMenu();
    void showPresetMenu();

    /** The menu as last built: one item per preset, in listing order. */
    const juce::PopupMenu& getMenu() const noexcept { return presetMenu; }

    const PresetStore& getStore() const noexcept { return store; }

    //==============================================================================
    /** A single click (any button) opens the menu once the double-click interval has passed
        without a second click; a double click opens the name editor instead. */
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void textWasEdited() override;

private:
    enum class Step { previous, next };
    void step (Step);

    void timerCallback() override;
    void menuClosed (int chosenItem);

    juce::AudioProcessorValueTreeState& valueTreeState;
    const PresetStore store;
    juce::PopupMenu presetMenu;
    PresetManagerLAF menuLookAndFeel;

    int clicksBeforeMenu = 0; // the desktop's click count when the menu opened

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLabel)
};
