// Thumbnails of a long list through the real main window (offscreen): 2000 entries, each its
// own 24-bit bitmap, with Show Thumbnails on. It measures the time from the click on the item to
// the end of the list's first paint, then pages down through the list as a user scrolling would,
// one page every 20 ms, timing every paint until every thumbnail on the last page has been made.
//   bench_thumbnails [entries [width height]]      (default 2000 entries of 320 x 240)
// Figures: first paint, longest paint and median paint while thumbnails load, and how long
// they took to arrive. No paint should be longer than drawing the tiles takes: none waits for
// a file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "display/ListBox.h"

namespace {

void PutLE(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void WriteBitmap(const std::string& path, int width, int height, int seed) {
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> f(54 + row * height);
    f[0] = 'B';
    f[1] = 'M';
    PutLE(f, 2, static_cast<std::uint32_t>(f.size()), 4);
    PutLE(f, 10, 54, 4);
    PutLE(f, 14, 40, 4);
    PutLE(f, 18, static_cast<std::uint32_t>(width), 4);
    PutLE(f, 22, static_cast<std::uint32_t>(height), 4);
    PutLE(f, 26, 1, 2);
    PutLE(f, 28, 24, 2);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = f.data() + 54 + row * y;
        for (int x = 0; x < width; ++x) {
            p[3 * x] = static_cast<std::uint8_t>(x + seed);
            p[3 * x + 1] = static_cast<std::uint8_t>(y + 3 * seed);
            p[3 * x + 2] = static_cast<std::uint8_t>(x ^ y ^ seed);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// One synchronous paint of the list, in milliseconds.
double TimedPaint(TListBox& list) {
    QElapsedTimer timer;
    timer.start();
    list.viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int entries = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int width = argc > 3 ? std::atoi(argv[2]) : 320;
    const int height = argc > 3 ? std::atoi(argv[3]) : 240;
    QTemporaryDir settings; // the user's own settings stay untouched
    TSettings::UseFolder(settings.path());
    TApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < entries; ++i) {
        names.push_back(dir.filePath(QString("f%1.bmp").arg(i, 5, 10, QChar('0'))).toStdString());
        WriteBitmap(names.back(), width, height, i);
    }

    TAVIListWnd wnd;
    wnd.ShowCentred();
    wnd.resize(600, 700);
    QCoreApplication::processEvents();
    for (const std::string& name : names) {
        wnd.Document.AddDurations({1});
        wnd.Document.PutNames(wnd.Document.Count(), {name});
    }
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    wnd.ThumbnailsChk->Click();
    QCoreApplication::processEvents(); // the list lays itself out anew for the taller tiles
    const double layout = clock.nsecsElapsed() / 1e6;
    const double firstPaint = TimedPaint(*wnd.Listbox1);
    const double toFirstPaint = clock.nsecsElapsed() / 1e6;

    std::vector<double> paints;
    QScrollBar* bar = wnd.Listbox1->verticalScrollBar();
    QElapsedTimer page;
    page.start();
    // Until the last page has been reached and nothing waits to be made.
    while (bar->value() < bar->maximum() || wnd.Thumbnails->Pending() != 0) {
        QCoreApplication::processEvents();
        paints.push_back(TimedPaint(*wnd.Listbox1));
        if (page.elapsed() >= 20 && bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            page.restart();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (clock.elapsed() > 120000) {
            std::printf("gave up after 120 s\n");
            break;
        }
    }
    const double loaded = clock.nsecsElapsed() / 1e6;
    std::vector<double> sorted = paints;
    std::sort(sorted.begin(), sorted.end());
    std::printf("entries %d of %d x %d, list %d x %d, tiles of %d\n", entries, width, height,
                wnd.Listbox1->viewport()->width(), wnd.Listbox1->viewport()->height(),
                wnd.Listbox1->ItemHeight(0));
    std::printf("relayout after the click      %8.2f ms\n", layout);
    std::printf("first paint (itself)          %8.2f ms\n", firstPaint);
    std::printf("click to end of first paint   %8.2f ms\n", toFirstPaint);
    std::printf("paints while loading          %8zu\n", paints.size());
    if (!sorted.empty()) {
        std::printf("median paint                  %8.2f ms\n", sorted[sorted.size() / 2]);
        std::printf("longest paint                 %8.2f ms\n", sorted.back());
    }
    std::printf("last page's thumbnails made   %8.2f ms after the click\n", loaded);
    return 0;
}
