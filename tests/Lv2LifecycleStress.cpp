// Instances of the built LV2 created and destroyed through lilv, round after round, while the
// plug-in's timers call back on its message thread: a host's threads each instantiate,
// activate, run blocks that switch oversampling and move the delay (so the latency check and
// the parameter tree's flush have work to do), deactivate and clean up at a moment of their
// choosing. Run under AddressSanitizer and ThreadSanitizer, any callback that outlives its
// processor is reported. As LV2 requires of hosts, instantiation and cleanup (and lilv's
// world) are never used on two threads at once; blocks run on all threads at once.
//
//   vantorel_lv2_lifecycle_stress [--rounds=N] [--threads=N]
//
// Exits 0 when every round ran and the timers were seen calling back (the reported latency
// followed the oversampling switch in some rounds).

#include "helpers/Lv2Host.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    struct Totals
    {
        std::atomic<int> rounds { 0 }, failed { 0 }, latencyFollowed { 0 };
    };

    /** Held while a thread instantiates or cleans up (LV2's instantiation class). */
    std::mutex lifecycle;

    void host (int seed, int rounds, Totals& totals)
    {
        std::unique_lock<std::mutex> lock (lifecycle);
        testhelpers::Lv2World world (VANTOREL_LV2_BUNDLE);
        lock.unlock();

        if (world.plugin == nullptr)
        {
            std::fprintf (stderr, "no plug-in in %s\n", VANTOREL_LV2_BUNDLE);
            totals.failed += rounds;
            return;
        }

        std::mt19937 random ((unsigned) seed);
        std::vector<float> left (256), right (256);

        for (int round = 0; round < rounds; ++round)
        {
            // Lifetimes spread over the timers' periods (the latency check's 100 ms, the
            // tree's 20 to 500 ms), so cleanups land at every point of their cycles.
            const auto lifetime = std::chrono::milliseconds (std::uniform_int_distribution<int> (0, 160) (random));
            const auto start = std::chrono::steady_clock::now();

            lock.lock();
            auto instance = std::make_unique<testhelpers::Lv2Instance> (world, 48000.0, 256);
            lock.unlock();

            auto& plugin = *instance;
            if (! plugin.isValid())
            {
                ++totals.failed;
                continue;
            }

            plugin.setParameter ("oversampling", 1.0f);
            bool latencySeen = false;

            for (int block = 0; std::chrono::steady_clock::now() - start < lifetime; ++block)
            {
                plugin.setParameter ("delay", 0.1f + 0.01f * (float) (block % 50));
                plugin.process (left.data(), right.data(), 256);
                latencySeen = latencySeen || plugin.latency != 0.0f;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            if (latencySeen)
                ++totals.latencyFollowed;

            // Deactivated and cleaned up here, on this thread, whatever the timers are doing.
            lock.lock();
            instance.reset();
            lock.unlock();

            ++totals.rounds;
        }

        lock.lock(); // the world goes under the lock too
    }

    int argument (int argc, char** argv, const char* name, int fallback)
    {
        const auto prefix = std::string ("--") + name + "=";
        for (int i = 1; i < argc; ++i)
            if (std::strncmp (argv[i], prefix.c_str(), prefix.size()) == 0)
                return std::atoi (argv[i] + prefix.size());
        return fallback;
    }
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argument (argc, argv, "rounds", 300);
    const int threads = std::max (1, argument (argc, argv, "threads", 3));

    // As hosts do, the plug-in's library stays loaded for the whole run; instances come and go.
    // (lilv would otherwise unload and load it again whenever no instance is left.)
    void* library = dlopen (VANTOREL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::printf ("cannot load %s: %s\n", VANTOREL_LV2_BINARY, dlerror());
        return 1;
    }

    Totals totals;
    std::vector<std::thread> hosts;
    for (int t = 0; t < threads; ++t)
        hosts.emplace_back (host, 1234 + t, rounds / threads + (t < rounds % threads ? 1 : 0), std::ref (totals));
    for (auto& h : hosts)
        h.join();

    std::printf ("%d rounds on %d threads: %d failed to instantiate, %d saw the latency follow the switch\n",
                 totals.rounds.load(), threads, totals.failed.load(), totals.latencyFollowed.load());

    dlclose (library);

    if (totals.failed.load() != 0 || totals.rounds.load() != rounds)
        return 1;

    if (totals.latencyFollowed.load() == 0)
    {
        std::printf ("the plug-in's timers never called back\n");
        return 1;
    }

    return 0;
}
