// How long the frame list's commands take on a full list of 16368 names, through the real main
// window on the offscreen platform. Each timing runs from the command to the end of the event
// processing it leaves behind (the list's layout and repaint), so that work put off by the
// toolkit is counted too. Setting up each list is not timed.
//
//   bench_editing [Google Benchmark options]
//
// The bitmaps (16368 files of 58 bytes) and the file list are made in a temporary folder.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "display/ListBox.h"
#include "support/FakeDialogs.h"

namespace {

// Times seven commands of the frame list, each in a window of its own. The bitmaps and the list
// file are made once and shared through one global pointer, which the benchmarks read but don't
// change. Each pass builds a new window, brings its list to the starting state, passes the command
// alone to the timer and then checks the resulting count. The shared data has to exist before the
// benchmarks run and is deleted after them.
constexpr int Full = 16368;

struct TFixture {
    QTemporaryDir dir;
    std::vector<std::string> bitmaps; // Full paths, in order
    std::string fileList;             // the bitmaps, one per line
};

TFixture* fixture = nullptr;

std::string TinyBitmap() {
    static const unsigned char bytes[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                            40,  0,   0,  0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0,
                                            24,  0,   0,  0, 0, 0, 4, 0, 0, 0, 0,  0};
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void MakeFixture() {
    fixture = new TFixture;
    const std::string bitmap = TinyBitmap();
    std::ofstream list(fixture->dir.filePath("frames.lst").toStdString(), std::ios::binary);
    for (int i = 0; i < Full; ++i) {
        // Padding to five digits makes text order equal number order: frame00002.bmp sorts before
        // frame00010.bmp, and the last name is frame16367.bmp.
        const std::string path =
            fixture->dir.filePath(QString("frame%1.bmp").arg(i, 5, 10, QChar('0'))).toStdString();
        // The unnamed stream closes at the end of the statement, so the bitmaps never pile up as
        // open files.
        std::ofstream(path, std::ios::binary) << bitmap;
        fixture->bitmaps.push_back(path);
        list << path << "\r\n";
    }
    fixture->fileList = fixture->dir.filePath("frames.lst").toStdString();
}

// A shown window with an empty frame list and dialogs answered in code.
struct TWindow {
    TWindow() {
        wnd.ShowCentred();
        // Finishes the first layout and paint here, so that they aren't charged to the command
        // timed later.
        QApplication::processEvents();
    }
    // Appends one name and one duration per entry, keeping the two in step; Count() as the
    // position means the end of the list.
    void Fill(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            wnd.Document.PutNames(wnd.Document.Count(), {name});
            wnd.Document.AddDurations({1});
        }
        QApplication::processEvents();
    }
    // Declared before the window, so it is constructed first and destroyed last.
    FakeDialogs dialogs;
    TAVIListWnd wnd;
};

// Times Command from its start to the end of the events it leaves, in manual time.
template <class Command> void TimeIt(benchmark::State& state, Command command) {
    const auto start = std::chrono::steady_clock::now();
    command();
    QApplication::processEvents();
    // A duration in double counts seconds, the unit SetIterationTime expects.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
}

// Compares the number of entries only, not their names or order. A dialog having been shown also
// fails the run.
void CheckCount(benchmark::State& state, const TWindow& w, int expected) {
    if (w.wnd.Listbox1->Count() != expected || !w.dialogs.shown.empty()) {
        state.SkipWithError("the command did not give the expected list");
    }
}

void BM_DropFull(benchmark::State& state) {
    QList<QUrl> urls;
    for (const std::string& path : fixture->bitmaps) {
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    for (auto _ : state) {
        TWindow w;
        // The events keep only a pointer to this data, so it has to outlive both of them.
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = w.wnd.rect().center();
        TimeIt(state, [&] {
            // A drop target first sees the drag enter and then the drop, so both are sent, and
            // both are timed. sendEvent delivers at once and takes no ownership, which lets the
            // events live on the stack.
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w.wnd, &enter);
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w.wnd, &drop);
        });
        CheckCount(state, w, Full);
    }
}

void BM_SortFull(benchmark::State& state) {
    std::vector<std::string> names = fixture->bitmaps;
    // The fixed seed and the shuffle outside the loop give each pass the same disorder to sort.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    for (auto _ : state) {
        TWindow w;
        w.Fill(names);
        TimeIt(state, [&] { w.wnd.SortList1->Action()->trigger(); });
        CheckCount(state, w, Full);
    }
}

void BM_PasteIntoMiddle(benchmark::State& state) {
    const std::vector<std::string> kept(fixture->bitmaps.begin(), fixture->bitmaps.end() - 8000);
    const std::vector<std::string> buffer(fixture->bitmaps.end() - 8000, fixture->bitmaps.end());
    for (auto _ : state) {
        TWindow w;
        w.Fill(kept);
        // 16368 - 8000 leaves 8368 names, so entry 4184 is selected; pasting the other 8000 brings
        // the list back to 16368.
        w.wnd.Listbox1->SetSelected(static_cast<int>(kept.size()) / 2, true);
        // Filled directly, so no copy command has to run first.
        w.wnd.FrameClipboard = buffer;
        TimeIt(state, [&] { w.wnd.PasteAtSelected->Action()->trigger(); });
        CheckCount(state, w, Full);
    }
}

// Undo of that paste, and Redo of it once undone: the history puts back whole lists.
void BM_UndoRedoPaste(benchmark::State& state) {
    const bool redo = state.range(0) != 0;
    const std::vector<std::string> kept(fixture->bitmaps.begin(), fixture->bitmaps.end() - 8000);
    const std::vector<std::string> buffer(fixture->bitmaps.end() - 8000, fixture->bitmaps.end());
    for (auto _ : state) {
        TWindow w;
        w.Fill(kept);
        w.wnd.Listbox1->SetSelected(static_cast<int>(kept.size()) / 2, true);
        w.wnd.FrameClipboard = buffer;
        w.wnd.PasteAtSelected->Action()->trigger();
        // Redo needs something undone, so the paste is taken back first, untimed.
        if (redo) {
            w.wnd.Undo1->Action()->trigger();
        }
        // Drains what the paste and the undo left behind, which would otherwise count towards the
        // timed command.
        QApplication::processEvents();
        TimeIt(state, [&] { (redo ? w.wnd.Redo1 : w.wnd.Undo1)->Action()->trigger(); });
        // Redo ends with 16368 entries, Undo with 8368.
        CheckCount(state, w, redo ? Full : Full - 8000);
    }
}

void BM_DeleteEverySecond(benchmark::State& state) {
    for (auto _ : state) {
        TWindow w;
        w.Fill(fixture->bitmaps);
        // Selects 1, 3, up to 16367: 8184 entries with no two adjacent, leaving 8184.
        for (int i = 1; i < Full; i += 2) {
            w.wnd.Listbox1->SetSelected(i, true);
        }
        QApplication::processEvents();
        TimeIt(state, [&] { w.wnd.RemoveSelected->Action()->trigger(); });
        CheckCount(state, w, Full / 2);
    }
}

void BM_OpenFileList(benchmark::State& state) {
    for (auto _ : state) {
        TWindow w;
        // Set before the trigger, since the command asks for its file while it runs.
        w.dialogs.files = {fixture->fileList};
        TimeIt(state, [&] { w.wnd.OpenFileList1->Action()->trigger(); });
        CheckCount(state, w, Full);
    }
}

void BM_SaveFileList(benchmark::State& state) {
    const std::string target = fixture->dir.filePath("saved.lst").toStdString();
    for (auto _ : state) {
        TWindow w;
        w.Fill(fixture->bitmaps);
        w.dialogs.files = {target};
        TimeIt(state, [&] { w.wnd.SaveFileList1->Action()->trigger(); });
        CheckCount(state, w, Full);
    }
}

} // namespace

// Manual time makes the library use the durations given by TimeIt. The fixed count of 5 also
// limits the untimed setup, which is repeated in each pass.
BENCHMARK(BM_DropFull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortFull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteIntoMiddle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Registers two runs, redo:0 for Undo and redo:1 for Redo.
BENCHMARK(BM_UndoRedoPaste)
    ->ArgName("redo")
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DeleteEverySecond)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFileList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveFileList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is constructed, so this comes first; a
    // value already set by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication app(argc, argv);
    app.SetTitle("Flickwright");
    // Windows come and go with each pass, and the last one closing must not ask the application to
    // quit.
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    MakeFixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroying the QTemporaryDir inside removes the folder with its files.
    delete fixture;
    return 0;
}
