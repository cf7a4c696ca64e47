// One libFuzzer program: FW_FUZZ_TARGET names the body it runs (see FuzzTargets.h). A broken
// promise of a reader is reported and ends the run like a crash, so the input is kept.
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

#ifndef FW_FUZZ_TARGET
#error "FW_FUZZ_TARGET must name a fuzz target"
#endif

namespace {
const TFuzzTarget* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    target = FindFuzzTarget(FW_FUZZ_TARGET);
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", FW_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = target->Body(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_%s: %s\n", target->Name, problem.c_str());
        std::abort();
    }
    return 0;
}
