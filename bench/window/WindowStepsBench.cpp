// The frame list's commands on a full list of 16368 names through the real main window
// (offscreen), the way a user gives them: a drop of 16368 files, Sort List, Cut of every second
// entry, Paste into the middle, Undo and Redo of that paste. Then the heap the window holds
// after 100 steps (20 rounds of drop, sort, cut, paste and clear: the list is empty at the end,
// so what is held is the history) and the highest it reached, and the time from a mouse click
// on a tile to its 1920 x 1080 preview painted. Each timing runs from the command to the end of
// the event processing it leaves behind. It uses only what the window has long offered (its
// menu items, drops, Listbox1's selection), so the same source times older trees too.
//
//   bench_window_steps [repetitions [click]]    (default 5; the median is printed; "click" runs
//                                               only the click to the preview)
#include <malloc.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "display/ListBox.h"
#include "support/FakeDialogs.h"

namespace {

constexpr int Full = 16368;

void PutLE(std::string& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<char>(v >> (8 * i));
    }
}

// A 24-bit bitmap file of Width x Height, its pixels differing by Seed.
std::string Bitmap(int width, int height, int seed) {
    const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::string f(54 + row * height, '\0');
    f[0] = 'B';
    f[1] = 'M';
    PutLE(f, 2, static_cast<uint32_t>(f.size()), 4);
    PutLE(f, 10, 54, 4);
    PutLE(f, 14, 40, 4);
    PutLE(f, 18, width, 4);
    PutLE(f, 22, height, 4);
    PutLE(f, 26, 1, 2);
    PutLE(f, 28, 24, 2);
    for (size_t i = 54; i < f.size(); ++i) {
        f[i] = static_cast<char>(i * seed);
    }
    return f;
}

size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double Ms(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct TWindow {
    TWindow() {
        wnd.ShowCentred();
        QApplication::processEvents();
    }
    void Drop(const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = wnd.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&wnd, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&wnd, &drop);
    }
    void SelectEverySecond() {
        wnd.Listbox1->clearSelection();
        for (int i = 1; i < wnd.Listbox1->Count(); i += 2) {
            wnd.Listbox1->SetSelected(i, true);
        }
    }
    void SelectMiddle() {
        wnd.Listbox1->clearSelection();
        wnd.Listbox1->SetSelected(wnd.Listbox1->Count() / 2, true);
    }
    void Give(TMenuItem* item) { item->Action()->trigger(); }
    FakeDialogs dialogs;
    TAVIListWnd wnd;
};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_window_steps: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool onlyClick = argc > 2 && std::string(argv[2]) == "click";

    QTemporaryDir dir;
    const std::string tiny = Bitmap(1, 1, 1);
    QList<QUrl> urls;
    for (int i = 0; i < Full; ++i) {
        const QString path = dir.filePath(QString("frame%1.bmp").arg(i, 5, 10, QChar('0')));
        std::ofstream(path.toStdString(), std::ios::binary) << tiny;
        urls.push_back(QUrl::fromLocalFile(path));
    }
    QList<QUrl> shuffled = urls;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    std::vector<double> drop, sort, cut, paste, undo, redo;
    for (int r = 0; r < repetitions && !onlyClick; ++r) {
        auto w = std::make_unique<TWindow>();
        drop.push_back(Ms([&] { w->Drop(shuffled); }));
        Check(w->wnd.Listbox1->Count() == Full, "the drop did not fill the list");
        sort.push_back(Ms([&] { w->Give(w->wnd.SortList1); }));
        w->SelectEverySecond();
        cut.push_back(Ms([&] { w->Give(w->wnd.CutSelected); }));
        Check(w->wnd.Listbox1->Count() == Full / 2, "the cut did not halve the list");
        w->SelectMiddle();
        paste.push_back(Ms([&] { w->Give(w->wnd.PasteAtSelected); }));
        Check(w->wnd.Listbox1->Count() == Full, "the paste did not fill the list");
        undo.push_back(Ms([&] { w->Give(w->wnd.Undo1); }));
        Check(w->wnd.Listbox1->Count() == Full / 2, "the undo did not take the paste back");
        redo.push_back(Ms([&] { w->Give(w->wnd.Redo1); }));
        Check(w->wnd.Listbox1->Count() == Full, "the redo did not paste again");
        Check(w->dialogs.shown.empty(), "a message was shown");
    }
    if (!onlyClick) {
        std::printf(
            "16368 names, median of %d: drop %.1f ms, sort %.1f ms, cut every second %.1f ms, "
            "paste 8184 into the middle %.1f ms, undo %.1f ms, redo %.1f ms\n",
            repetitions, Median(drop), Median(sort), Median(cut), Median(paste), Median(undo),
            Median(redo));
    }

    if (!onlyClick) {
        const size_t before = HeapInUse();
        size_t peak = 0;
        auto w = std::make_unique<TWindow>();
        const auto step = [&](const std::function<void()>& f) {
            f();
            QApplication::processEvents();
            peak = std::max(peak, HeapInUse() - before);
        };
        for (int round = 0; round < 20; ++round) {
            step([&] { w->Drop(shuffled); });
            step([&] { w->Give(w->wnd.SortList1); });
            w->SelectEverySecond();
            step([&] { w->Give(w->wnd.CutSelected); });
            w->SelectMiddle();
            step([&] { w->Give(w->wnd.PasteAtSelected); });
            step([&] { w->Give(w->wnd.ClearfileList); });
        }
        Check(w->wnd.Listbox1->Count() == 0 && w->wnd.Undo1->Action()->isEnabled(),
              "the rounds did not end on an empty list with steps to undo");
        std::printf("after 100 steps: heap held %.1f MiB (the list is empty: the history), "
                    "highest %.1f MiB\n",
                    static_cast<double>(HeapInUse() - before) / (1 << 20),
                    static_cast<double>(peak) / (1 << 20));
    }

    {
        TWindow w;
        const QString a = dir.filePath("a.bmp");
        const QString b = dir.filePath("b.bmp");
        std::ofstream(a.toStdString(), std::ios::binary) << Bitmap(1920, 1080, 3);
        std::ofstream(b.toStdString(), std::ios::binary) << Bitmap(1920, 1080, 5);
        w.Drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        const auto click = [&](int row) {
            const QPoint at = w.wnd.Listbox1->ItemRect(row).center();
            QTest::mouseClick(w.wnd.Listbox1->viewport(), Qt::LeftButton, {}, at);
        };
        click(0);
        QApplication::processEvents();
        std::vector<double> shown;
        for (int i = 0; i < 20 * repetitions; ++i) {
            const int row = 1 - i % 2;
            shown.push_back(Ms([&] { click(row); }));
            Check(w.wnd.LastPreviewName == (row == 0 ? a : b).toStdString(),
                  "the click did not show the tile's frame");
        }
        std::printf("click on a tile to its 1920 x 1080 preview: median %.2f ms of %zu\n",
                    Median(shown), shown.size());
    }
    return 0;
}
