// Selecting an entry of the frame list until its image is painted: two 1920 x 1080 24-bit
// bitmaps of the same size are selected in turn in the real main window, so every selection
// reads its file, draws it into the surface and paints it over the previous one. Each
// repetition is one selection; the median of the repetitions is the figure to read. The bytes
// read per selection (from /proc/self/io) show that the file is read once.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Fu1.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

void PutLE(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// A 24-bit bitmap file with a gradient that differs by seed.
void WriteBitmap(const std::string& path, int seed) {
    const std::size_t row = Width * 3; // already a multiple of 4
    std::vector<std::uint8_t> f(54 + row * Height);
    f[0] = 'B';
    f[1] = 'M';
    PutLE(f, 2, static_cast<std::uint32_t>(f.size()), 4);
    PutLE(f, 10, 54, 4);
    PutLE(f, 14, 40, 4);
    PutLE(f, 18, Width, 4);
    PutLE(f, 22, Height, 4);
    PutLE(f, 26, 1, 2);
    PutLE(f, 28, 24, 2);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* p = f.data() + 54 + row * y;
        for (int x = 0; x < Width; ++x) {
            p[3 * x] = static_cast<std::uint8_t>(x + seed);
            p[3 * x + 1] = static_cast<std::uint8_t>(y * seed);
            p[3 * x + 2] = static_cast<std::uint8_t>(x ^ y);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// Bytes this process has read through read() so far.
std::int64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
        }
        return false;
    }
};

void BM_SelectLargeBitmap(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.bmp").toStdString();
    const std::string b = dir.filePath("b.bmp").toStdString();
    WriteBitmap(a, 1);
    WriteBitmap(b, 2);

    TAVIListWnd wnd;
    wnd.ShowCentred();
    QCoreApplication::processEvents();
    for (const std::string& name : {a, b}) {
        wnd.Document.AddDurations({1});
        wnd.Document.PutNames(wnd.Document.Count(), {name});
    }
    // The first selection gives the surface its size; later ones paint straight over it.
    wnd.Listbox1->SetItemIndex(0);
    wnd.Listbox1Click(wnd.Listbox1);
    QCoreApplication::processEvents();
    PaintCounter counter;
    wnd.DPanel->installEventFilter(&counter);

    int next = 1;
    int selections = 0;
    const std::int64_t readBefore = BytesRead();
    for (auto _ : state) {
        const int paintsBefore = counter.Paints;
        wnd.Listbox1->SetItemIndex(next);
        wnd.Listbox1Click(wnd.Listbox1);
        if (counter.Paints == paintsBefore) {
            state.SkipWithError("the selection painted nothing");
            break;
        }
        next = 1 - next;
        ++selections;
    }
    const std::int64_t read = BytesRead() - readBefore;
    const double fileBytes = 54.0 + 3.0 * Width * Height;
    const double perSelection = selections > 0 ? static_cast<double>(read) / selections : 0;
    state.counters["bytes_read_per_selection"] = perSelection;
    // About 1: the whole file once, plus the bitmap test's 18 bytes and this probe's own read.
    state.counters["file_reads"] = perSelection / fileBytes;
}

BENCHMARK(BM_SelectLargeBitmap)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
