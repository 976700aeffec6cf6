/*
 * Counts the memory allocations, frees, blocking locks and waits one thread makes while a
 * CountThreadActivity is alive, and turns the counts into text. When
 * VANTOREL_COUNTS_THREAD_ACTIVITY is set, the process's malloc family and its pthread, semaphore,
 * sleep, poll and select calls are replaced by versions that bump a counter, then call glibc's
 * own. The counters are process-wide atomics, but only a thread with its thread_local flag set
 * adds to them. CountThreadActivity sets that flag on the thread that constructs it, clears it on
 * the one that destroys it, and keeps the totals from its start so sinceStart reports only later
 * activity.
 */
#include "ThreadActivity.h"

#include <atomic>
#include <cstddef>

namespace
{
    // Only the counting thread, so that JUCE's timer thread posting its messages meanwhile
    // does not count.
    thread_local bool counting = false;
    // Shared by every thread; increments are relaxed, since only the totals are ever read.
    std::atomic<int> allocations { 0 }, frees { 0 }, locks { 0 }, waits { 0 };

    // noexcept and lock-free, because it runs inside malloc and pthread_mutex_lock themselves.
    void note (std::atomic<int>& counter) noexcept
    {
        if (counting)
            counter.fetch_add (1, std::memory_order_relaxed);
    }

    // free (nullptr) does nothing, so it is not counted.
    void noteFree (void* pointer) noexcept
    {
        if (pointer != nullptr)
            note (frees);
    }
} // namespace

namespace testhelpers
{
    std::string ThreadActivity::describe() const
    {
        std::string text;
        // Appends "count what", with a comma before all but the first and an "s" unless the count
        // is 1; a zero count adds nothing. For example, 2 allocations and 1 lock give "2
        // allocations, 1 lock".
        const auto add = [&text] (int count, const char* what)
        {
            if (count == 0)
                return;
            text += (text.empty() ? "" : ", ") + std::to_string (count) + " " + what + (count == 1 ? "" : "s");
        };
        add (allocations, "allocation");
        add (frees, "free");
        add (locks, "lock");
        add (waits, "wait");
        // With every count zero the text reads "nothing".
        return text.empty() ? "nothing" : text;
    }

    // The totals before this thread starts counting, so sinceStart leaves out whatever earlier
    // counting added.
    CountThreadActivity::CountThreadActivity()
        : start { allocations.load(), frees.load(), locks.load(), waits.load() }
    {
        counting = true;
    }

    // Clears the flag of the destroying thread, so it must be the thread that constructed this.
    CountThreadActivity::~CountThreadActivity() { counting = false; }

    ThreadActivity CountThreadActivity::sinceStart() const
    {
        // Each field is the current total less its total at start; for example, 7 allocations now
        // against 4 at start gives 3.
        return { allocations.load() - start.allocations, frees.load() - start.frees,
                 locks.load() - start.locks, waits.load() - start.waits };
    }
} // namespace testhelpers

#if VANTOREL_COUNTS_THREAD_ACTIVITY
 #include <dlfcn.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sched.h>
 #include <semaphore.h>
 #include <sys/epoll.h>
 #include <sys/select.h>
 #include <time.h>
 #include <unistd.h>

namespace
{
    /** glibc's own function of a name (a version, where glibc keeps an older one beside it
        for old programs). Looked up on first use, without locks or static guards: this runs
        inside pthread_mutex_lock. */
    template <typename Function>
    Function real (std::atomic<Function>& cached, const char* name, const char* version = nullptr) noexcept
    {
        // Pairs with the release store below. Two threads missing the cache at once both look the
        // symbol up and store the same pointer.
        auto function = cached.load (std::memory_order_acquire);

        if (function == nullptr)
        {
            // A versioned lookup is tried first, as for pthread_cond_wait with "GLIBC_2.3.2";
            // otherwise RTLD_NEXT finds the next definition after these, which is glibc's.
            void* symbol = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : nullptr;
            if (symbol == nullptr)
                symbol = dlsym (RTLD_NEXT, name);
            function = reinterpret_cast<Function> (symbol);
            cached.store (function, std::memory_order_release);
        }

        return function;
    }

    // The functions below take and return what glibc's do; each counts, then forwards.
    #define VANTOREL_FORWARD(counter, result, name, version, parameters, arguments) \
        result name parameters                                                      \
        {                                                                           \
            static std::atomic<result (*) parameters> function { nullptr };         \
            note (counter);                                                         \
            return real (function, #name, version) arguments;                       \
        }
} // namespace

// With C linkage these definitions take the names of the C library's functions for the whole
// process. Each counts before it forwards, so every call counts whether or not it would have
// blocked.
extern "C"
{
    // glibc's own allocator entry points, called directly by the replacements below instead of
    // through real().
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    //==============================================================================
    // Memory.
    void* malloc (size_t size)
    {
        note (allocations);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note (allocations);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        // Counted as one allocation whatever the pointer and size, including growing, shrinking
        // and realloc (nullptr, n).
        note (allocations);
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        // A free of a null pointer is still passed on but not counted.
        noteFree (pointer);
        __libc_free (pointer);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note (allocations);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note (allocations);
        // Served by the same entry point as memalign, with the alignment passed through unchanged.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        note (allocations);
        *result = __libc_memalign (alignment, size);
        // A null result from memalign is reported as failure; on success the pointer is already
        // stored in *result.
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    //==============================================================================
    // Locks that may wait for another thread to let go (a try-lock never waits).
    VANTOREL_FORWARD (locks, int, pthread_mutex_lock, nullptr, (pthread_mutex_t* m), (m))
    VANTOREL_FORWARD (locks, int, pthread_mutex_timedlock, nullptr, (pthread_mutex_t* m, const timespec* t), (m, t))
    VANTOREL_FORWARD (locks, int, pthread_mutex_clocklock, nullptr, (pthread_mutex_t* m, clockid_t c, const timespec* t), (m, c, t))
    VANTOREL_FORWARD (locks, int, pthread_rwlock_rdlock, nullptr, (pthread_rwlock_t* l), (l))
    VANTOREL_FORWARD (locks, int, pthread_rwlock_wrlock, nullptr, (pthread_rwlock_t* l), (l))
    VANTOREL_FORWARD (locks, int, pthread_rwlock_timedrdlock, nullptr, (pthread_rwlock_t* l, const timespec* t), (l, t))
    VANTOREL_FORWARD (locks, int, pthread_rwlock_timedwrlock, nullptr, (pthread_rwlock_t* l, const timespec* t), (l, t))
    VANTOREL_FORWARD (locks, int, pthread_spin_lock, nullptr, (pthread_spinlock_t* l), (l))

    //==============================================================================
    // Waits: for a condition, a semaphore, another thread, time, or a file descriptor, and
    // giving the processor away.
    VANTOREL_FORWARD (waits, int, pthread_cond_wait, "GLIBC_2.3.2", (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
    VANTOREL_FORWARD (waits, int, pthread_cond_timedwait, "GLIBC_2.3.2", (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t))
    VANTOREL_FORWARD (waits, int, pthread_cond_clockwait, nullptr, (pthread_cond_t* c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
    VANTOREL_FORWARD (waits, int, sem_wait, nullptr, (sem_t* s), (s))
    VANTOREL_FORWARD (waits, int, sem_timedwait, nullptr, (sem_t* s, const timespec* t), (s, t))
    VANTOREL_FORWARD (waits, int, sem_clockwait, nullptr, (sem_t* s, clockid_t c, const timespec* t), (s, c, t))
    VANTOREL_FORWARD (waits, int, pthread_join, nullptr, (pthread_t t, void** r), (t, r))
    VANTOREL_FORWARD (waits, int, nanosleep, nullptr, (const timespec* t, timespec* r), (t, r))
    VANTOREL_FORWARD (waits, int, clock_nanosleep, nullptr, (clockid_t c, int f, const timespec* t, timespec* r), (c, f, t, r))
    VANTOREL_FORWARD (waits, int, usleep, nullptr, (useconds_t u), (u))
    VANTOREL_FORWARD (waits, unsigned int, sleep, nullptr, (unsigned int s), (s))
    VANTOREL_FORWARD (waits, int, sched_yield, nullptr, (void), ())
    VANTOREL_FORWARD (waits, int, poll, nullptr, (pollfd* f, nfds_t n, int t), (f, n, t))
    VANTOREL_FORWARD (waits, int, ppoll, nullptr, (pollfd* f, nfds_t n, const timespec* t, const sigset_t* s), (f, n, t, s))
    VANTOREL_FORWARD (waits, int, select, nullptr, (int n, fd_set* r, fd_set* w, fd_set* e, timeval* t), (n, r, w, e, t))
    VANTOREL_FORWARD (waits, int, epoll_wait, nullptr, (int e, epoll_event* v, int n, int t), (e, v, n, t))
}
#endif
