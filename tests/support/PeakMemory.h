// The growth of the process's peak resident size, for tests that bound what a reader takes
// whatever its input declares.
#pragma once

#include <sys/resource.h>

#include <fstream>

// Measures from its making on. Where the system lets the peak be reset, it is measured from
// the current size; elsewhere only growth past the earlier peak shows.
class TPeakGrowth {
public:
    TPeakGrowth() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        base_ = MaxRssKb();
    }
    long Kb() const { return MaxRssKb() - base_; }

    static long MaxRssKb() {
        struct rusage usage;
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

private:
    long base_ = 0;
};
