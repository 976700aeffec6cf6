// The preset menu in a real window under Xvfb, picked with the pointer through XTest as a
// user's hand picks it. JUCE runs a chosen item's action later, from the message loop; a
// host may close the editor in between. Run by ctest under xvfb-run.

#include "../tools/XScreen.h"
#include "helpers/MessageLoop.h"
#include "helpers/ProcessorHelpers.h"

#include "gui/PluginEditor.h"
#include "presets/PresetStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace testhelpers;

namespace
{
    /** A home of its own, so the documents folder (and the presets) are the test's. */
    struct ScratchHome
    {
        juce::TemporaryFile folder { "vantorel-window-home" };
        juce::String previous { juce::SystemStats::getEnvironmentVariable ("HOME", {}) };

        ScratchHome()
        {
            folder.getFile().createDirectory();
            setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        }

        ~ScratchHome()
        {
            setenv ("HOME", previous.toRawUTF8(), 1);
            folder.getFile().deleteRecursively();
        }
    };

    /** Runs the message loop until the condition holds or the time is up. */
    template <typename Condition>
    bool pumpUntil (Condition&& done, int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pumpMessages (10);
        }
        return true;
    }

    void click (const XScreen& screen, juce::Point<int> at)
    {
        screen.movePointer (at.x, at.y);
        pumpMessages (60);
        screen.pressButton (true);
        pumpMessages (60);
        screen.pressButton (false);
    }
} // namespace

TEST (PresetMenuInAWindow, APresetChosenJustBeforeTheEditorClosesTouchesNothingOfIt)
{
    std::string error;
    const auto screen = XScreen::open (error);
    ASSERT_NE (screen, nullptr) << error;
    ASSERT_TRUE (screen->hasXTest());

    ScratchHome home;
    TemplateAudioProcessor processor;
    setParameter (processor, "cutoff", 300.0f);
    ASSERT_TRUE (PresetStore().save (processor.apvts, "low"));
    setParameter (processor, "cutoff", 3000.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && ! screen->windowArea ((unsigned long) (juce::pointer_sized_uint) editor->getWindowHandle()).isEmpty(); }, 20000));
    pumpMessages (500);

    // A click on the preset name opens the menu (after the double-click interval).
    auto& label = dynamic_cast<TemplateAudioProcessorEditor&> (*editor).topBar.presetsArea.presetLabel;
    click (*screen, label.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0
                                         && ! screen->popupAreas().empty(); }, 5000))
        << "the preset menu did not open";

    // The host closes the editor as soon as the menu has gone: its window closes before the
    // message loop comes to the action JUCE posted for the chosen item. (JUCE ends a menu's
    // modal state, whose callbacks then run from the loop, before it posts the action.)
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    bool closed = false;
    juce::ModalComponentManager::getInstance()->attachCallback (menu, juce::ModalCallbackFunction::create ([&] (int)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        closed = true;
    }));

    // The menu holds one item, "low": a click in its middle picks it.
    const auto popups = screen->popupAreas();
    ASSERT_EQ (popups.size(), 1u);
    pumpMessages (300); // a menu takes no release in its first quarter second
    click (*screen, { popups[0].x + popups[0].width / 2, popups[0].y + popups[0].height / 2 });
    ASSERT_TRUE (pumpUntil ([&] { return closed; }, 5000)) << "the menu did not close on the click";
    pumpMessages (300);

    // The label that offered the preset is gone with the editor: nothing loads it.
    EXPECT_FLOAT_EQ (rawValue (processor, "cutoff"), 3000.0f);

    // A new editor's menu picks as before.
    editor.reset (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 20000));
    pumpMessages (500);
    auto& newLabel = dynamic_cast<TemplateAudioProcessorEditor&> (*editor).topBar.presetsArea.presetLabel;
    click (*screen, newLabel.getScreenBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return ! screen->popupAreas().empty(); }, 5000)) << "the preset menu did not open again";
    pumpMessages (300);
    const auto again = screen->popupAreas();
    ASSERT_EQ (again.size(), 1u);
    click (*screen, { again[0].x + again[0].width / 2, again[0].y + again[0].height / 2 });
    EXPECT_TRUE (pumpUntil ([&] { return newLabel.getText() == "low"; }, 5000));
    EXPECT_FLOAT_EQ (rawValue (processor, "cutoff"), 300.0f);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessages (100);
}
