// The cores a build may spread its work over.
#pragma once

#include <cstdint>

// The cores the program may run on: those of its affinity mask where the system says (a build
// under taskset takes the cores it was given), else all of them. At least 1.
int UsableCores();
// The machine's memory in bytes, for budgets that grow with it; 0 when the system does not say.
int64_t PhysicalMemory();
