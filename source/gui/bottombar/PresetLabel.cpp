#include "PresetLabel.h"

PresetLabel::PresetLabel (juce::AudioProcessorValueTreeState& state, PresetStore presets)
    : juce::Label ({}, {})
    , valueTreeState (state)
    , store (std::move (presets))
{
    setEditable (false, true, false);
    setText (noPresetText, juce::dontSendNotification);
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    refreshMenu();
    presetMenu.setLookAndFeel (&menuLookAndFeel);
}

PresetLabel::~PresetLabel()
{
    stopTimer();
    presetMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void PresetLabel::loadPreset (const juce::String& name)
{
    store.load (valueTreeState, name);
    setText (name, juce::dontSendNotification);
}

void PresetLabel::savePreset (const juce::String& name)
{
    store.save (valueTreeState, name);
}

//==============================================================================
void PresetLabel::refreshMenu()
{
    presetMenu.clear();

    // JUCE posts a chosen item's action to the message loop: the window (and this label) may
    // be gone by the time it runs.
    const juce::Component::SafePointer<PresetLabel> label (this);

    for (const auto& name : store.list())
        presetMenu.addItem (name, [label, name] { if (label != nullptr) label->loadPreset (name); });
}

void PresetLabel::showPresetMenu()
{
    refreshMenu();
    juce::PopupMenu::dismissAllActiveMenus();

    // A label that is not on screen (a closing window) has nowhere to pop the menu up.
    if (! isShowing())
        return;

    clicksBeforeMenu = juce::Desktop::getInstance().getMouseButtonClickCounter();
    juce::Component::SafePointer<PresetLabel> label (this);
    presetMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                              [label] (int chosen) { if (label != nullptr) label->menuClosed (chosen); });
}

void PresetLabel::menuClosed (int chosen)
{
    // An open menu takes the clicks on the name: the first click of a double click closes it
    // (after a name is typed, or when a busy message thread opened the single click's menu
    // before it read the second click), and the label may never see a double click. The
    // mouse still counted both clicks on the name: when the menu closes on such a pair, the
    // user double-clicked the name, so the editor opens.
    if (chosen != 0)
        return;

    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const bool clickedWhileOpen = juce::Desktop::getInstance().getMouseButtonClickCounter() != clicksBeforeMenu;

    if (clickedWhileOpen && mouse.getNumberOfMultipleClicks() >= 2 && isShowing()
        && getScreenBounds().contains (mouse.getLastMouseDownPosition().roundToInt()))
    {
        stopTimer();
        showEditor();
    }
}

void PresetLabel::previousPreset() { step (Step::previous); }
void PresetLabel::nextPreset() { step (Step::next); }

void PresetLabel::step (Step direction)
{
    // One listing for the whole gesture, the current preset found in it by name: every
    // instance shares the folder, so another may have saved or deleted presets since this
    // label last listed them, and a position from then means nothing now.
    const auto names = store.list();
    const auto current = getText();
    const int at = current == noPresetText ? -1 : names.indexOf (current);

    if (direction == Step::previous && at < 0)
        return;

    // Two files can give one name (a.vtrpreset, a.vtrpreset.vtrpreset): step past the
    // name shown, or the arrow would stay on it.
    const int delta = direction == Step::next ? 1 : -1;
    int target = at + delta;

    while (juce::isPositiveAndBelow (target, names.size()) && at >= 0 && names[target] == current)
        target += delta;

    if (juce::isPositiveAndBelow (target, names.size()))
        loadPreset (names[target]);
}

void PresetLabel::deleteCurrentPreset()
{
    const auto current = getText();

    // Only the preset the label names; a name that is not listed deletes nothing.
    if (current != noPresetText && store.list().contains (current) && store.remove (current))
        setText (noPresetText, juce::dontSendNotification);
}

void PresetLabel::mouseUp (const juce::MouseEvent& event)
{
    // The second click of a double click: mouseDoubleClick follows and opens the editor.
    if (event.getNumberOfClicks() > 1)
    {
        stopTimer();
        return;
    }

    // The menu waits out the double-click interval, so that a second click still reaches
    // the label instead of closing a menu that has just opened. (A click that closes an open
    // menu never reaches the label, but still counts as the first of a double click: its
    // release arrives here, and the second click arrives as a double click.)
    startTimer (juce::MouseEvent::getDoubleClickTimeout());
}

void PresetLabel::mouseDoubleClick (const juce::MouseEvent& event)
{
    stopTimer();
    juce::Label::mouseDoubleClick (event);
}

void PresetLabel::timerCallback()
{
    stopTimer();
    showPresetMenu();
}

void PresetLabel::textWasEdited()
{
    const auto typed = getText();

    if (typed.isNotEmpty())
    {
        // What is compared is the name the file would really get, against the files there
        // are: a typed name is cut and made safe before it is written, and on a file system
        // that ignores letter case "lead" is the file of "Lead".
        const auto name = PresetStore::nameToSave (typed, maxNameLength);

        if (const auto existing = store.savedAs (name))
        {
            setText (*existing, juce::dontSendNotification);
        }
        else
        {
            savePreset (name);
            setText (name, juce::dontSendNotification);
        }
    }

    showPresetMenu();
}
