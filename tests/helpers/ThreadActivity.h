#pragma once

#include <cstdlib> // defines __GLIBC__

// Counts what a thread does that the audio thread must never do: allocate or free memory,
// lock a mutex, or wait (sleep, yield, wait on a condition, a semaphore, another thread
// or a file descriptor). The executable that links ThreadActivity.cpp stands in for
// glibc's functions of those kinds (operator new/delete, JUCE's HeapBlock, CriticalSection
// and WaitableEvent, std::mutex and the like all end there), and so does a module it loads,
// when the executable exports them. A try-lock is not counted: it never waits, and the
// audio thread may skip work it would guard.
//
// Sanitizer builds bring their own versions of these functions: nothing is counted there.

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define VANTOREL_COUNTS_THREAD_ACTIVITY 1
#else
 #define VANTOREL_COUNTS_THREAD_ACTIVITY 0
#endif

#include <string>

namespace testhelpers
{
    struct ThreadActivity
    {
        int allocations = 0, frees = 0, locks = 0, waits = 0;

        bool isNone() const noexcept { return allocations == 0 && frees == 0 && locks == 0 && waits == 0; }

        /** "2 allocations, 1 lock": what there was, for a failure message. */
        std::string describe() const;
    };

    /** Counts what this thread does while the object exists. */
    class CountThreadActivity
    {
    public:
        CountThreadActivity();
        ~CountThreadActivity();

        /** What this thread did since construction. */
        ThreadActivity sinceStart() const;

    private:
        ThreadActivity start;
    };
} // namespace testhelpers
