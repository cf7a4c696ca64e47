/*
 * Finds out what the machine offers and turns memory into a number of workers. The budget follows
 * from the frame's pixels and the physical memory, and the worker count from that budget, one
 * worker's need and the cores.
 */
#include "common/Cores.h"

#include <algorithm>
#include <cmath>
#include <thread>

#ifdef __linux__
#include <sched.h>
#include <unistd.h>
#endif

int UsableCores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
#endif
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

int64_t PhysicalMemory() {
#ifdef __linux__
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && size > 0) {
        return int64_t{pages} * size;
    }
#endif
    return 0;
}

int64_t FrameWorkersBudget(int64_t pixels, int64_t physical) {
    constexpr int64_t Budget = int64_t{240} << 20;
    constexpr double HdPixels = 1920.0 * 1080.0;
    // Twice the width and height of HD is 4 times the pixels, so 16 times the budget: 3840 MiB,
    // which a 16 GiB machine cuts to 2048.
    const double grown =
        Budget * std::pow(std::max(static_cast<double>(pixels), 0.0) / HdPixels, 2);
    // Never below Budget, as std::clamp needs ordered bounds; unknown memory (0) therefore gives
    // exactly Budget.
    const double most = std::max(static_cast<double>(Budget), physical / 8.0);
    return static_cast<int64_t>(std::clamp(grown, static_cast<double>(Budget), most));
}

int WorkersWithin(int64_t budget, int64_t perWorker, int cores) {
    return static_cast<int>(
        std::clamp<int64_t>(budget / std::max<int64_t>(perWorker, 1), 1, std::max(cores, 1)));
}
