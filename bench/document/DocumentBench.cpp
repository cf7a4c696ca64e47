// The frame list's edits on 16368 names: drop, sort, cut (every second name), paste (8000 names
// into the middle), undo and redo of the paste, on the frame document and on the window's way
// of recording them (TUndoStack with the whole list copied before and after each step, the
// edit itself done on plain lists so that no widget is timed). The window's own timings,
// widgets included, come from bench_editing.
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
#include "framelist/UndoStack.h"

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

// The window's history: each edit between two copies of the whole list, the durations in a
// TIntegerList as the window keeps them.
struct TCopyingWay {
    std::vector<std::string> names;
    TIntegerList durations;
    TUndoStack history;

    TFrameListState State() const {
        TFrameListState s{names, {}};
        s.Durations.reserve(static_cast<size_t>(durations.Count()));
        for (int i = 0; i < durations.Count(); ++i) {
            s.Durations.push_back(durations[i]);
        }
        return s;
    }
    void Put(const TFrameListState& s) {
        names = s.Names;
        durations.Clear();
        for (int32_t d : s.Durations) {
            durations.Add(d);
        }
    }
    template <class F> void Record(const char* caption, F change) {
        TFrameListState before = State();
        change();
        history.Push(caption, std::move(before), State());
    }
    void Drop(const std::vector<std::string>& add) {
        Record("Drop", [&] {
            for (const std::string& n : add) {
                names.push_back(n);
                durations.Add(1);
            }
        });
    }
    void Sort() {
        Record("Sort List", [&] {
            std::stable_sort(
                names.begin(), names.end(),
                [](const std::string& a, const std::string& b) { return NameSortsBefore(a, b); });
        });
    }
    void Cut(const std::vector<int>& rows) {
        Record("Cut", [&] {
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                names.erase(names.begin() + *it);
            }
        });
    }
    void Paste(int at, const std::vector<std::string>& add) {
        Record("Paste", [&] {
            names.insert(names.begin() + at, add.begin(), add.end());
            while (durations.Count() < static_cast<int>(names.size())) {
                durations.Add(1);
            }
        });
    }
    void Clear() {
        Record("Clear File List", [&] {
            names.clear();
            durations.Clear();
        });
    }
    void Undo() { Put(history.Undo()); }
    void Redo() { Put(history.Redo()); }
    int Count() const { return static_cast<int>(names.size()); }
    size_t Steps() const { return history.Steps(); }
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
        // The window's history drops its oldest steps past 64 MiB.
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
BENCHMARK_TEMPLATE(BM_Step, TCopyingWay)
    ->ArgName("step")
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_TEMPLATE(BM_HundredSteps, TDocumentWay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_HundredSteps, TCopyingWay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
