#pragma once

// The app's audio through JACK, watched. A JACK server is something its user starts and stops
// (qjackctl, a session manager); JUCE's JACK device goes quiet when the server goes away and
// never comes back by itself, and at a start with no server JUCE silently falls back to
// another audio system. While JACK is the audio system chosen in Options and the app is not
// playing through it, the user is told so, in a message box and on stderr, and the app
// connects to the server again as soon as one runs. The choice itself is never touched: it
// stays in the settings for the next start.

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

class JackWatch : private juce::Timer
{
public:
    explicit JackWatch (juce::StandalonePluginHolder& h) : holder (h) { startTimer (500); }

    ~JackWatch() override { notice = nullptr; }

private:
    static constexpr const char* jack = "JACK";
    static constexpr int retryPeriodMs = 2000;

    void timerCallback() override
    {
        startTimer (retryPeriodMs);

        const auto chosen = holder.deviceManager.createStateXml();
        const bool jackChosen = chosen != nullptr && chosen->getStringAttribute ("deviceType") == jack;

        if (! jackChosen || playingThroughJack())
        {
            if (jackChosen && waiting)
                std::cerr << JucePlugin_Name ": the JACK server is back; playing through it again" << std::endl;

            waiting = false;
            noticeDismissed = false;
            notice = nullptr;
            return;
        }

        if (serverHasChosenDevices (*chosen))
        {
            // The dead device (or the fallback JUCE took at the start) goes; the choice is
            // opened again as the settings hold it.
            holder.deviceManager.closeAudioDevice();
            holder.deviceManager.initialise (holder.getNumInputChannels(), holder.getNumOutputChannels(), chosen.get(), false);

            if (playingThroughJack())
                return timerCallback();
        }

        if (! waiting)
        {
            std::cerr << JucePlugin_Name ": no sound: JACK is the audio system chosen in Options, and no JACK server "
                         "is running; waiting for one to start" << std::endl;
            waiting = true;
        }

        if (notice == nullptr && ! noticeDismissed)
            showNotice();
    }

    bool playingThroughJack() const
    {
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->getTypeName() == jack && device->isOpen() && device->isPlaying();
    }

    /** Whether a JACK server runs and has the clients chosen as input and output. */
    bool serverHasChosenDevices (const juce::XmlElement& chosen) const
    {
        for (auto* type : holder.deviceManager.getAvailableDeviceTypes())
        {
            if (type->getTypeName() != jack)
                continue;

            type->scanForDevices();
            const auto input = chosen.getStringAttribute ("audioInputDeviceName");
            const auto output = chosen.getStringAttribute ("audioOutputDeviceName");
            return (input.isNotEmpty() || output.isNotEmpty())
                && (input.isEmpty() || type->getDeviceNames (true).contains (input))
                && (output.isEmpty() || type->getDeviceNames (false).contains (output));
        }

        return false;
    }

    void showNotice()
    {
        notice = std::make_unique<juce::AlertWindow> (
            JucePlugin_Name ": no sound (JACK is not running)",
            "JACK is the audio system chosen in Options, but no JACK server is running, so "
            JucePlugin_Name " is silent.\n\nStart the JACK server: " JucePlugin_Name " connects to it again "
            "by itself. Or choose another audio system in Options.",
            juce::MessageBoxIconType::WarningIcon);
        notice->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

        // Dismissed by its user (OK), it stays away until JACK comes back and goes again. The
        // notice is also closed from here when JACK comes back, and when the app quits.
        notice->enterModalState (true, juce::ModalCallbackFunction::create ([watch = juce::WeakReference<JackWatch> (this)] (int result)
        {
            if (watch == nullptr || result != 1)
                return;

            watch->noticeDismissed = true;
            juce::MessageManager::callAsync ([watch]
            {
                if (watch != nullptr)
                    watch->notice = nullptr;
            });
        }));
    }

    juce::StandalonePluginHolder& holder;
    std::unique_ptr<juce::AlertWindow> notice;
    bool waiting = false, noticeDismissed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JackWatch)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackWatch)
};
