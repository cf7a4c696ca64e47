#include "common/Cores.h"

#include <algorithm>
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
