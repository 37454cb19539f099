#include "formats/dbf/MappedRegions.h"

#include <atomic>
#include <mutex>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr int SlotCount = 64;

// Read by the signal handler: plain atomics, no locks.
struct Region
{
    std::atomic<quintptr> start{0};
    std::atomic<quintptr> end{0};
    std::atomic<bool> faulted{false};
};

Region regions[SlotCount];
std::mutex claimLock; // between threads that add and remove, never taken by the handler

#ifdef Q_OS_UNIX
struct sigaction previousAction
{
};
quintptr pageSize = 4096;

// A read past the end of a shortened file: the rest of the range becomes zeros and the access is
// retried on them.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const quintptr address = quintptr(info->si_addr);
    for (Region& region : regions) {
        const quintptr start = region.start.load(std::memory_order_acquire);
        const quintptr end = region.end.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= end)
            continue;
        const quintptr page = address & ~(pageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), size_t(end - page), PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            region.faulted.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    if ((previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_sigaction) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // The fault repeats on return, now with the default action: the program ends as it would have.
        struct sigaction fallback
        {
        };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

void installHandler()
{
    pageSize = quintptr(sysconf(_SC_PAGESIZE));
    struct sigaction action
    {
    };
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousAction);
}
#endif

} // namespace

int MappedRegions::add(const char* start, qint64 length)
{
#ifdef Q_OS_UNIX
    static std::once_flag installed;
    std::call_once(installed, installHandler);
    const std::lock_guard<std::mutex> guard(claimLock);
    for (int slot = 0; slot < SlotCount; ++slot) {
        Region& region = regions[slot];
        if (region.start.load(std::memory_order_relaxed) != 0)
            continue;
        region.faulted.store(false, std::memory_order_relaxed);
        region.end.store(quintptr(start) + quintptr(length), std::memory_order_release);
        region.start.store(quintptr(start), std::memory_order_release);
        return slot;
    }
#else
    Q_UNUSED(start);
    Q_UNUSED(length);
#endif
    return -1;
}

void MappedRegions::remove(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return;
    const std::lock_guard<std::mutex> guard(claimLock);
    regions[slot].start.store(0, std::memory_order_release);
    regions[slot].end.store(0, std::memory_order_release);
}

bool MappedRegions::faulted(int slot)
{
    return slot >= 0 && slot < SlotCount && regions[slot].faulted.load(std::memory_order_acquire);
}
