// The cores a build may spread its work over.
#pragma once

#include <cstdint>

// The cores the program may run on: those of its affinity mask where the system says (a build
// under taskset takes the cores it was given), else all of them. At least 1.
int UsableCores();
// The machine's memory in bytes, for budgets that grow with it; 0 when the system does not say.
int64_t PhysicalMemory();

// The memory a build's workers may take by default, for frames of pixels pixels on a machine of
// physical bytes: 240 MiB for frames up to 1920 x 1080, so that such builds stay under 300 MiB
// with the program and its frames; for larger frames (photographs, whose encoders hold more
// than that each) growing with the square of the pixels, never past an eighth of physical
// memory. Where that rule changes, it changes here.
int64_t FrameWorkersBudget(int64_t pixels, int64_t physical);
// The workers of perWorker bytes each that fit within budget: at least 1, at most cores.
int WorkersWithin(int64_t budget, int64_t perWorker, int cores);
