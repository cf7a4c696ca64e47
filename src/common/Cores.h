// The cores a build may spread its work over.
#pragma once

// The cores the program may run on: those of its affinity mask where the system says (a build
// under taskset takes the cores it was given), else all of them. At least 1.
int UsableCores();
