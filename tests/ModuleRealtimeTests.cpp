// The built module on a host's audio thread: from the first process() call after
// activation on, no call allocates or frees memory, waits, or locks a mutex (but for the
// locks JUCE's parameters take to tell their listeners of a host's change, counted exactly
// below), whatever the host sends in it (parameter changes, the oversampling switch
// flipped, the power and the host's bypass toggled, empty and oversized blocks). This
// executable exports its own malloc, mutex and wait functions (see
// helpers/ThreadActivity.h), so the module's calls land in the counters too.

#include "helpers/ThreadActivity.h"
#include "helpers/MessageLoop.h"
#include "helpers/Vst3Processing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace testhelpers;
using namespace Steinberg;

TEST (ModuleRealtime, NoProcessCallAllocatesFreesLocksOrWaitsFromTheFirstOn)
{
    if (! VANTOREL_COUNTS_THREAD_ACTIVITY)
        GTEST_SKIP() << "what a thread does is not counted in this build";

    Vst3Module module { juce::File (VANTOREL_VST3_BUNDLE) };
    ASSERT_TRUE (module.isLoaded()) << module.error;
    auto factory = module.factory();

    // The module's own allocations and locks reach the counters.
    {
        CountThreadActivity counter;
        ProcessRig probe (*factory.get());
        ASSERT_TRUE (probe.isValid());
        EXPECT_GT (counter.sinceStart().allocations, 0);
        EXPECT_GT (counter.sinceStart().locks, 0);
    }

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            ProcessRig rig (*factory.get());

            // Oversampling on before activation: the first block is the one that used to
            // re-prepare the engine.
            // Every switch is set, so the test knows which of the host's later changes
            // change a value.
            ParamChanges setup;
            std::map<Vst::ParamID, float> values;
            for (const auto& [id, value] : { std::pair<Vst::ParamID, double> { vst3ParamId ("oversampling"), 1.0 },
                                             { vst3ParamId ("onoff"), 1.0 },
                                             { vst3ParamId ("ishpf"), 0.0 },
                                             { vst3ParamId ("panic"), 0.0 },
                                             { bypassParamId, 0.0 } })
            {
                setup.set (id, value);
                values[id] = (float) value;
            }
            ASSERT_EQ (rig.flush (setup), kResultTrue);
            ASSERT_TRUE (rig.start (rate, 256, channels));

            juce::Random random (5);
            juce::AudioBuffer<float> buffer (channels, 1024);
            bool oversampling = true;
            int automated = 0;

            for (int block = 0; block < 120; ++block)
            {
                // The host automates in three blocks of four; in the fourth it changes nothing.
                ParamChanges changes;
                if (block % 4 != 1)
                {
                    if (block % 6 == 2)
                        changes.set ("oversampling", (oversampling = ! oversampling) ? 1.0 : 0.0);
                    if (block % 9 == 4)
                        changes.set ("onoff", block % 18 == 4 ? 0.0 : 1.0);
                    if (block % 13 == 7)
                        changes.set (bypassParamId, block % 26 == 7 ? 1.0 : 0.0);
                    // Each value in the other half of the range from the last, so that every
                    // one moves its parameter by more than its step (see the locks below).
                    const double half = (automated++ % 2) * 0.5;
                    changes.set ("delay", half + 0.5 * random.nextDouble());
                    changes.set ("feedback", half + 0.5 * random.nextDouble());
                    changes.set ("cutoff", half + 0.5 * random.nextDouble());
                    changes.set (random.nextBool() ? "ishpf" : "panic", random.nextBool() ? 1.0 : 0.0);
                }

                // Mostly the announced size; now and then nothing, or four times as much.
                const int size = block % 10 == 3 ? 0 : block % 10 == 8 ? 1024 : 256;
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, size);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < size; ++i)
                        view.setSample (c, i, random.nextFloat() - 0.5f);

                // JUCE's VST3 wrapper applies a host's change only to a parameter whose value
                // it changes (setValueAndNotifyIfChanged), and tells its listeners under two
                // locks: AudioProcessorParameter::sendValueChangedMessageToListeners holds the
                // parameter's listenerLock, and the parameter tree's adapter, a listener,
                // calls its own listeners under the CriticalSection of its LockedListeners
                // (when the value it holds changes: each change here moves it by more than a step).
                // The host's bypass is the wrapper's own parameter, outside the tree: the
                // first lock only. Exactly those locks, and nothing else, may be taken.
                int notifyingLocks = 0, valuesChanged = 0;
                for (Steinberg::int32 i = 0; i < changes.getParameterCount(); ++i)
                {
                    auto* queue = changes.getParameterData (i);
                    Steinberg::int32 offset = 0;
                    double value = 0.0;
                    ASSERT_EQ (queue->getPoint (queue->getPointCount() - 1, offset, value), kResultTrue);
                    const auto id = queue->getParameterId();
                    const auto found = values.find (id);

                    if (found == values.end() || found->second != (float) value)
                    {
                        ++valuesChanged;
                        notifyingLocks += id == bypassParamId ? 1 : 2;
                    }

                    values[id] = (float) value;
                }

                ThreadActivity activity;
                {
                    CountThreadActivity counter;
                    ASSERT_EQ (rig.process (view, &changes), kResultTrue);
                    activity = counter.sinceStart();
                }

                const auto where = "block " + std::to_string (block) + " (" + std::to_string (size) + " samples, "
                                   + std::to_string (valuesChanged) + " values changed): " + activity.describe();
                EXPECT_EQ (activity.allocations + activity.frees + activity.waits, 0) << where;
                EXPECT_EQ (activity.locks, notifyingLocks) << where;

                // Between blocks the host's other threads go on: the latency report, timers.
                if (block % 6 == 3)
                    pumpMessages (120);
            }
        }
    }
}
