#include "engine/audio_files/MappedMemoryGuard.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <signal.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif

#include <atomic>

namespace quellmark::engine
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    namespace
    {
        /** One watched region. A slot is claimed by setting its start, and its end is
            published after; the handler reads a slot only when both are set. */
        struct Region
        {
            std::atomic<std::uintptr_t> start { 0 }, end { 0 };
        };

        Region regions[MappedMemoryGuard::maxRegions];
        std::atomic<int> faultsAnswered { 0 };
        struct sigaction previousAction;

        bool replaceWithZeroPages (std::uintptr_t address) noexcept
        {
            for (auto& r : regions)
            {
                const auto start = r.start.load (std::memory_order_acquire);
                const auto end = r.end.load (std::memory_order_acquire);

                if (start == 0 || end == 0 || address < start || address >= end)
                    continue;

                // The page that faulted and every one after it to the region's end: the
                // file is gone beyond this point, so the following pages would fault too.
                const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
                const auto from = address & ~(pageSize - 1);
                const auto to = (end + pageSize - 1) & ~(pageSize - 1);

                if (mmap (reinterpret_cast<void*> (from), to - from, PROT_READ,
                          MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
                    return false;

                faultsAnswered.fetch_add (1, std::memory_order_relaxed);
                return true;
            }

            return false;
        }

        void handleBusError (int signal, siginfo_t* info, void* context)
        {
            if (info != nullptr && replaceWithZeroPages (reinterpret_cast<std::uintptr_t> (info->si_addr)))
                return;

            // Not ours: whoever handled it before does, or the process ends as it would have.
            if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr)
            {
                previousAction.sa_sigaction (signal, info, context);
                return;
            }

            if (previousAction.sa_handler != SIG_IGN && previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != nullptr)
            {
                previousAction.sa_handler (signal);
                return;
            }

            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset (&fallback.sa_mask);
            sigaction (SIGBUS, &fallback, nullptr);
        }

        void installHandlerOnce()
        {
            static const bool installed = []
            {
                struct sigaction action {};
                action.sa_sigaction = handleBusError;
                action.sa_flags = SA_SIGINFO | SA_ONSTACK;
                sigemptyset (&action.sa_mask);
                return sigaction (SIGBUS, &action, &previousAction) == 0;
            }();

            juce::ignoreUnused (installed);
        }
    }

    bool MappedMemoryGuard::add (const void* start, size_t numBytes) noexcept
    {
        if (start == nullptr || numBytes == 0)
            return false;

        installHandlerOnce();

        for (auto& r : regions)
        {
            std::uintptr_t expected = 0;

            if (r.start.compare_exchange_strong (expected, reinterpret_cast<std::uintptr_t> (start), std::memory_order_acq_rel))
            {
                r.end.store (reinterpret_cast<std::uintptr_t> (start) + numBytes, std::memory_order_release);
                return true;
            }
        }

        return false;
    }

    void MappedMemoryGuard::remove (const void* start) noexcept
    {
        for (auto& r : regions)
        {
            if (r.start.load (std::memory_order_acquire) == reinterpret_cast<std::uintptr_t> (start) && start != nullptr)
            {
                r.end.store (0, std::memory_order_release);
                r.start.store (0, std::memory_order_release);
                return;
            }
        }
    }

    int MappedMemoryGuard::getNumFaultsAnswered() noexcept
    {
        return faultsAnswered.load();
    }
   #else
    bool MappedMemoryGuard::add (const void*, size_t) noexcept     { return false; }
    void MappedMemoryGuard::remove (const void*) noexcept          {}
    int MappedMemoryGuard::getNumFaultsAnswered() noexcept         { return 0; }
   #endif
}
