// A host may destroy the plug-in on a thread of its own while the processor's timers call
// back on the message thread (an LV2 host's cleanup does; JUCE's LV2 wrapper deletes the
// processor there without taking any lock). Each case catches one of the processor's timer
// callbacks in the act, through a listener the callback calls, and has another thread destroy
// the processor meanwhile: the destruction must wait until the callback is over. (Were it to go
// ahead, the callback would go on in freed memory, which the sanitizer job reports.)

#include "helpers/MessageLoop.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
    /** Called on the message thread from inside one of the processor's timer callbacks. */
    using InCallback = std::function<void()>;

    /** The processor's latency check: oversampling switched on changes the latency, which the
        timer reports to the processor's listeners. */
    struct LatencyReport final : juce::AudioProcessorListener
    {
        LatencyReport (TemplateAudioProcessor& p, InCallback f) : callback (std::move (f))
        {
            p.addListener (this);
            p.apvts.getParameter (ParameterIDs::oversampling)->setValueNotifyingHost (1.0f);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                callback();
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        InCallback callback;
    };

    /** The parameter tree's timer, which copies a value the host set into the tree. */
    struct TreeFlush final : juce::ValueTree::Listener
    {
        TreeFlush (TemplateAudioProcessor& p, InCallback f) : callback (std::move (f))
        {
            p.apvts.state.addListener (this);
            p.apvts.getParameter (ParameterIDs::delay)->setValueNotifyingHost (0.5f);
        }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { callback(); }

        InCallback callback;
    };
} // namespace

TEST (ProcessorLifetime, DestroyedOnAnotherThreadWhileATimerCallsBack)
{
    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<void> (TemplateAudioProcessor&, InCallback)> catchCallback;
    };

    const Case cases[] {
        { "latency check", [] (auto& p, auto f) { return std::make_shared<LatencyReport> (p, std::move (f)); } },
        { "parameter tree flush", [] (auto& p, auto f) { return std::make_shared<TreeFlush> (p, std::move (f)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto processor = std::make_unique<TemplateAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);

        std::atomic<bool> destroyNow { false }, destroyed { false }, caught { false }, goneDuringCallback { false };

        std::thread host ([&]
        {
            while (! destroyNow.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            processor.reset();
            destroyed = true;
        });

        // Kept beyond the processor's life: neither kind of listener needs removing.
        const auto listener = c.catchCallback (*processor, [&]
        {
            if (caught.exchange (true))
                return;

            destroyNow = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            goneDuringCallback = destroyed.load();
        });

        const auto start = juce::Time::getMillisecondCounter();
        while (! destroyed.load() && juce::Time::getMillisecondCounter() - start < 10000)
        {
            testhelpers::pumpMessages (10);
            if (! caught.load() && juce::Time::getMillisecondCounter() - start > 3000)
                destroyNow = true; // never called back: end the case
        }

        host.join();
        EXPECT_TRUE (caught.load()) << "the timer never called back";
        EXPECT_TRUE (destroyed.load()) << "the processor was never destroyed";
        EXPECT_FALSE (goneDuringCallback.load()) << "the processor was destroyed while its timer callback ran";
    }
}
