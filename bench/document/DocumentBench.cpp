// The frame list's edits on 16368 names: drop, sort, cut (every second name), paste (8000 names
// into the middle), undo and redo of the paste, on the frame document alone, without widgets.
// The window's own timings, widgets included, come from bench_editing.
//
//   bench_document [Google Benchmark options]
//
// BM_HundredSteps reports the heap the list and its history hold (glibc's count of blocks in
// use) after 100 steps, twenty rounds of drop, sort, cut, paste and clear on a full list, the
// highest it reached on the way, and the steps kept.
#include <malloc.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <numeric>
#include <random>

#include "framelist/FrameDocument.h"

namespace {

constexpr int Full = TFrameDocument::MaxNames;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < Full; ++i) {
        names.push_back("/home/someone/pictures/holiday/frames/frame-" + std::to_string(i) +
                        ".bmp");
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

const std::vector<std::string>& Dropped() {
    static const std::vector<std::string> names = Names();
    return names;
}

std::vector<int> EverySecond(int count) {
    std::vector<int> rows;
    for (int i = 1; i < count; i += 2) {
        rows.push_back(i);
    }
    return rows;
}

size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The document.
struct TDocumentWay {
    TFrameDocument d;
    void Drop(const std::vector<std::string>& names) {
        d.Append(names, "Drop", TDurationRule::OnePerName);
    }
    void Sort() { d.SortNames(); }
    void Cut(const std::vector<int>& rows) { d.Remove(rows, "Cut"); }
    void Paste(int at, const std::vector<std::string>& names) { d.Insert(at, names, "Paste"); }
    void Clear() { d.Clear(); }
    void Undo() { d.Undo(); }
    void Redo() { d.Redo(); }
    int Count() const { return d.Count(); }
    size_t Steps() const { return d.History().Steps(); }
};

template <class F> void TimeIt(benchmark::State& state, F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The step named by Step on a way set up for it; Step: 0 drop, 1 sort, 2 cut, 3 paste, 4 undo
// of a paste, 5 redo of it.
template <class Way> void BM_Step(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    const std::vector<std::string>& names = Dropped();
    const std::vector<std::string> kept(names.begin(), names.end() - 8000);
    const std::vector<std::string> buffer(names.end() - 8000, names.end());
    for (auto _ : state) {
        auto way = std::make_unique<Way>();
        switch (step) {
        case 0:
            TimeIt(state, [&] { way->Drop(names); });
            break;
        case 1:
            way->Drop(names);
            TimeIt(state, [&] { way->Sort(); });
            break;
        case 2:
            way->Drop(names);
            TimeIt(state, [&] { way->Cut(EverySecond(Full)); });
            break;
        default:
            way->Drop(kept);
            if (step == 3) {
                TimeIt(state, [&] { way->Paste(way->Count() / 2, buffer); });
                break;
            }
            way->Paste(way->Count() / 2, buffer);
            if (step == 5) {
                way->Undo();
            }
            TimeIt(state, [&] { step == 4 ? way->Undo() : way->Redo(); });
            break;
        }
        if (way->Count() != (step == 2 ? Full / 2 : step == 4 ? Full - 8000 : Full)) {
            state.SkipWithError("wrong count");
        }
    }
}

template <class Way> void BM_HundredSteps(benchmark::State& state) {
    const std::vector<std::string>& names = Dropped();
    for (auto _ : state) {
        const size_t before = HeapInUse();
        size_t peak = 0;
        auto way = std::make_unique<Way>();
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < 20; ++round) {
            way->Drop(names);
            peak = std::max(peak, HeapInUse() - before);
            way->Sort();
            peak = std::max(peak, HeapInUse() - before);
            std::vector<int> rows = EverySecond(Full);
            way->Cut(rows);
            peak = std::max(peak, HeapInUse() - before);
            std::vector<std::string> cut;
            for (int r : rows) {
                cut.push_back(names[static_cast<size_t>(r)]);
            }
            way->Paste(way->Count() / 2, cut);
            peak = std::max(peak, HeapInUse() - before);
            way->Clear();
            peak = std::max(peak, HeapInUse() - before);
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["held_MiB"] = static_cast<double>(HeapInUse() - before) / (1 << 20);
        state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
        // The history drops its oldest steps past 64 MiB.
        state.counters["steps_kept"] = static_cast<double>(way->Steps());
    }
}

} // namespace

BENCHMARK_TEMPLATE(BM_Step, TDocumentWay)
    ->ArgName("step")
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_TEMPLATE(BM_HundredSteps, TDocumentWay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
