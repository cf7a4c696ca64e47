// Large frames in the real main window (offscreen): 24 photographs of 4032 x 3024 (JPEG,
// quality 90, made here with a detailed pattern) with Fit Preview on.
//   bench_large_frames [preview|thumbnails|play]...     (default: all three)
// preview:    a click on an entry until its fitted image has been painted, each entry in turn;
//             the median and the worst.
// thumbnails: Show Thumbnails turned on and every entry's thumbnail asked for, until the last
//             one has been made.
// play:       Play Frames at 12 fps on the system clock for three rounds: how long the first
//             frame took to come, then (timed from it) the frames shown in each round, how late
//             each was against its time, and each round's length.
// Run it under `taskset -c 0,1` for the figures on two cores.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/FramePlay.h"
#include "app/Fu1.h"
#include "app/MenuItem.h"
#include "app/Settings.h"
#include "common/Cores.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"
#include "display/ListBox.h"
#include "display/ThumbnailCache.h"

namespace {

constexpr int Width = 4032;
constexpr int Height = 3024;
constexpr int Frames = 24;
constexpr int Fps = 12;

// A photograph's worth of detail: fine stripes, a gradient and grain, and a bar that moves
// from frame to frame so that each one differs.
void WritePhoto(const QString& path, int index) {
    QImage image(Width, Height, QImage::Format_RGB32);
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(index);
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 28);
            const int r = (x * 255 / Width + grain) & 255;
            const int g = (((x / 3 + y / 5) & 15) * 12 + grain) & 255;
            const int b = (y * 255 / Height) ^ ((x >> 4) & 31);
            row[x] =
                0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        }
    }
    const int bar = index * Width / Frames;
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        std::fill(row + bar, row + std::min(bar + Width / Frames, Width), 0xFFFFFFFFu);
    }
    image.save(path, "JPG", 90);
}

void Settle(int Milliseconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Milliseconds) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Preview(TAVIListWnd& wnd) {
    PaintCounter counter;
    wnd.DPanel->installEventFilter(&counter);
    std::vector<double> times;
    for (int i = 0; i < Frames; ++i) {
        QElapsedTimer t;
        t.start();
        const int before = counter.Paints;
        wnd.Listbox1->SetItemIndex(i);
        wnd.Listbox1Click(wnd.Listbox1);
        while (counter.Paints == before) {
            QCoreApplication::processEvents();
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    wnd.DPanel->removeEventFilter(&counter);
    std::printf("preview: %d clicks, area %d x %d, fitted %d x %d: median %.1f ms, worst %.1f ms\n",
                Frames, wnd.DPanel->width(), wnd.DPanel->height(), wnd.FittedPreview.Width(),
                wnd.FittedPreview.Height(), Median(times),
                *std::max_element(times.begin(), times.end()));
}

void Thumbnails(TAVIListWnd& wnd, const std::vector<std::string>& names) {
    QElapsedTimer t;
    t.start();
    wnd.ThumbnailsChk->Click();
    int made = 0;
    while (made < Frames && t.elapsed() < 60000) {
        made = 0;
        for (const std::string& name : names) {
            made += wnd.Thumbnails->Find(name) != nullptr ? 1 : 0;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("thumbnails: %d of %d made in %.0f ms\n", made, Frames, t.nsecsElapsed() / 1e6);
    wnd.ThumbnailsChk->Click();
}

void Play(TAVIListWnd& wnd) {
    struct TShow {
        double At; // ms since the start
        int Frame;
    };
    std::vector<TShow> shows;
    QElapsedTimer t;
    QObject::connect(wnd.FramePlay, &TFramePlay::Changed, &wnd, [&] {
        shows.push_back({t.nsecsElapsed() / 1e6, wnd.FramePlay->ShownFrame()});
    });
    wnd.Listbox1->SetItemIndex(0);
    wnd.Listbox1Click(wnd.Listbox1);
    Settle(200);
    wnd.FPSSpin->SetValue(Fps);
    t.start();
    wnd.PlayFramesMenu->Click();
    const int rounds = 3;
    const double period = 1000.0 / Fps;
    Settle(static_cast<int>(rounds * Frames * period + 300));
    wnd.PlayFramesMenu->Click();
    QObject::disconnect(wnd.FramePlay, &TFramePlay::Changed, &wnd, nullptr);
    // The play begins when its first frame is there; each show against the time of the frame
    // it shows from then on, in the round it falls in.
    const double begun = shows.empty() ? 0 : shows[0].At;
    for (TShow& show : shows) {
        show.At -= begun;
    }
    std::vector<int> perRound(rounds + 1, 0);
    std::vector<double> firstOfRound(rounds + 1, -1);
    std::vector<double> late;
    bool inOrder = true;
    for (std::size_t i = 0; i < shows.size(); ++i) {
        const int round = static_cast<int>(shows[i].At / (Frames * period));
        if (round > rounds) {
            continue;
        }
        ++perRound[round];
        const double due = round * Frames * period + shows[i].Frame * period;
        late.push_back(shows[i].At - due);
        if (shows[i].Frame == 0 && firstOfRound[round] < 0) {
            firstOfRound[round] = shows[i].At;
        }
        if (i > 0 && shows[i].Frame <= shows[i - 1].Frame && shows[i].Frame != 0) {
            inOrder = false;
        }
    }
    std::printf("play: %d frames at %d fps on %d cores; the first frame %.0f ms after the click\n",
                Frames, Fps, UsableCores(), begun);
    for (int r = 0; r < rounds; ++r) {
        std::printf("  round %d: %d of %d frames shown; frame 0 at %.0f ms", r + 1, perRound[r],
                    Frames, firstOfRound[r]);
        if (r > 0 && firstOfRound[r] >= 0 && firstOfRound[r - 1] >= 0) {
            std::printf(", round before lasted %.0f ms (true length %.0f)",
                        firstOfRound[r] - firstOfRound[r - 1], Frames * period);
        }
        std::printf("\n");
    }
    std::printf("  lateness of shown frames: median %.1f ms, worst %.1f ms; in order: %s\n",
                Median(late), late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()),
                inOrder ? "yes" : "no");
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir settings; // the user's own settings stay untouched
    TSettings::UseFolder(settings.path());
    TApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<std::string> names;
    QElapsedTimer made;
    made.start();
    for (int i = 0; i < Frames; ++i) {
        const QString path = dir.filePath(QString("p%1.jpg").arg(i, 2, 10, QChar('0')));
        WritePhoto(path, i);
        names.push_back(path.toStdString());
    }
    std::printf("made %d photographs of %d x %d (%.1f MB the first) in %.1f s\n", Frames, Width,
                Height, QFileInfo(QString::fromStdString(names[0])).size() / 1e6,
                made.elapsed() / 1000.0);

    TAVIListWnd wnd;
    wnd.ShowCentred();
    wnd.resize(1280, 800);
    Settle(100);
    if (!wnd.FitPreview) {
        wnd.FitPreviewChk->Click();
    }
    for (const std::string& name : names) {
        wnd.FlipDurations.Add(1);
        wnd.Listbox1->Add(name);
    }
    Settle(100);
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        cases.push_back(argv[i]);
    }
    if (cases.empty()) {
        cases = {"preview", "thumbnails", "play"};
    }
    for (const std::string& c : cases) {
        if (c == "preview") {
            Preview(wnd);
        } else if (c == "thumbnails") {
            Thumbnails(wnd, names);
        } else if (c == "play") {
            Play(wnd);
        }
    }
    return 0;
}
