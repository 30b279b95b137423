#include "XHeap.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Blocks from this size on are mapped on their own and go back to the system when freed;
// smaller ones (a list of thousands of records, a big form's parse) are carved from the
// arenas. (The web service maps upload bodies on their own.)
constexpr int kOwnMappingBytes = 32 * 1024 * 1024;
// Unused memory an arena keeps at its end while the program works.
constexpr int kKeptBytes = 64 * 1024 * 1024;
// ... and while the free memory is given back.
constexpr int kKeptWhileGivingBack = 128 * 1024;
// A block a helper thread frees to make its arena trim its end: above the size the heap
// keeps in quick lists, so that its free looks at the end.
constexpr std::size_t kTrimProbeBytes = 256 * 1024;

std::mutex g_givingBack;

} // namespace

void SetHeapSettings()
{
    // Setting the trim threshold also ends the heap's own raising of both thresholds after a
    // large block is freed, which would let the next such blocks stay in the arenas for good.
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
        mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
        mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
    });
}

void GiveBackFreeHeap(bool arenaTops)
{
    SetHeapSettings();
    std::lock_guard lock(g_givingBack);
#if defined(M_TRIM_THRESHOLD)
    if (arenaTops) {
        // An arena trims its end only when one of its own blocks is freed. A new thread takes
        // an arena no thread uses first (those of ended connection threads), then shares the
        // others in turn: as many threads as the heap makes arenas, all alive at once, each
        // freeing a block, reach them all while the threshold is low.
        mallopt(M_TRIM_THRESHOLD, kKeptWhileGivingBack);
        const long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        const int helpers = static_cast<int>(std::min(8 * processors, 256L)); // the heap's arena limit
        std::barrier allIn(helpers);
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(helpers));
        for (int i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back([&allIn] {
                    void* block = std::malloc(kTrimProbeBytes);
                    __asm__ volatile("" : : "r"(block) : "memory"); // kept, not optimised away
                    allIn.arrive_and_wait();
                    std::free(block);
                });
            } catch (const std::system_error&) {
                // no more threads: those that started must not wait for the rest
                for (int missing = i; missing < helpers; ++missing)
                    allIn.arrive_and_drop();
                break;
            }
        }
        for (std::thread& t : threads)
            t.join();
        mallopt(M_TRIM_THRESHOLD, kKeptBytes);
    }
#endif
    malloc_trim(0);
}
