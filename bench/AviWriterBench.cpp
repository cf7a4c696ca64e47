// Micro-benchmarks of the AVI writer: frames of a given size, and a long run of skipped
// positions. Files go to the system's temporary folder and are removed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "avi/Avi.h"

namespace {

std::string TempAvi() {
    return (std::filesystem::temp_directory_path() /
            ("fw-bench-" + std::to_string(getpid()) + ".avi"))
        .string();
}

void Build(int frames, int32_t step, const std::vector<uint8_t>& sample) {
    const std::string path = TempAvi();
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr);
    AVISTREAMINFO si;
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 8;
    AVIFileCreateStream(file, &stream, &si);
    std::vector<uint8_t> format(40, 0);
    format[0] = 40;
    format[12] = 1;
    format[14] = 24;
    AVIStreamSetFormat(stream, 0, format.data(), 40);
    for (int i = 0; i < frames; ++i) {
        AVIStreamWrite(stream, i * step, 1, sample.data(), static_cast<int32_t>(sample.size()),
                       AVIIF_KEYFRAME, nullptr, nullptr);
    }
    AVIStreamRelease(stream);
    AVIFileRelease(file);
}

// Removing the file drops its pages from the cache, which is not the writer's time.
void Remove(benchmark::State& state) {
    state.PauseTiming();
    std::filesystem::remove(TempAvi());
    state.ResumeTiming();
}

void Remove(benchmark::State& state);

void BM_Frames(benchmark::State& state) {
    AVIFileInit();
    const std::vector<uint8_t> sample(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        Build(100, 1, sample);
        Remove(state);
    }
    state.SetBytesProcessed(state.iterations() * 100 * state.range(0));
    AVIFileExit();
}
BENCHMARK(BM_Frames)->Arg(640 * 480 * 3)->Arg(1920 * 1080 * 3)->Unit(benchmark::kMillisecond);

void BM_Gap(benchmark::State& state) {
    AVIFileInit();
    const std::vector<uint8_t> sample(640 * 480 * 3, 0x5A);
    for (auto _ : state) {
        Build(3, static_cast<int32_t>(state.range(0)), sample);
        Remove(state);
    }
    AVIFileExit();
}
BENCHMARK(BM_Gap)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
