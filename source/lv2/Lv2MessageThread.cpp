// JUCE's LV2 cleanup, run with JUCE's message thread held still.
//
// An LV2 host calls cleanup on a thread of its own, while JUCE's message thread runs the
// plug-in's timers (the processor's latency check, its parameter tree's flush), and JUCE's LV2
// wrapper takes no lock there: a timer could report to a listener of the wrapper's that is
// being destroyed, or read a processor half taken apart. So cleanup waits until the message
// thread is between two callbacks and keeps it there until the instance is gone. JUCE itself
// and its message thread are kept up meanwhile: the last instance would otherwise stop that
// thread, and shut JUCE down, from inside the cleanup, while the thread is held.
// (Its own header is needed for the message thread; it brings in X11's macros, which is why
// this lives apart from the entry points.)

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <optional>

namespace lv2entry
{
    void cleanUpWithMessageThreadHeld (void (*cleanup) (void*), void* instance)
    {
        const juce::ScopedJuceInitialiser_GUI keepJuce;
        const juce::SharedResourcePointer<juce::MessageThread> keepMessageThread;

        std::optional<juce::MessageManagerLock> messageThreadHeld;

        // On the message thread (a host's UI thread while an editor is open), or under its
        // lock, no timer can call back meanwhile.
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
            messageManager != nullptr && ! messageManager->currentThreadHasLockedMessageManager())
            messageThreadHeld.emplace();

        cleanup (instance);
    }
} // namespace lv2entry
