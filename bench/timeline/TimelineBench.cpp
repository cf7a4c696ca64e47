// The timeline strip over a full frame document (16368 frames, each held one period, so that a
// zoom of 1 shows a cell in every column), offscreen: the time of a whole paint at several zooms,
// with numbers and with thumbnails (made at once by a reader in memory, so the figure is the
// drawing's own), the time an edit of one hold takes to reach the layout and its repaint, and the
// O(n) rebuild after names come or go.
//   bench_timeline [width]      (default 1600 pixels wide)
// A paint must stay under 16 ms (one frame of a 60 Hz screen) at every zoom.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/ThumbnailCache.h"
#include "framelist/Timeline.h"

namespace {

struct TFigures {
    double Median = 0;
    double Worst = 0;
};

TFigures Time(int runs, const std::function<void()>& Work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        Work();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 1600;

    TFrameDocument doc;
    TProject project;
    for (int i = 0; i < TFrameDocument::MaxNames; ++i) {
        project.Frames.push_back({"/frames/" + std::to_string(i) + ".png", 1});
    }
    doc.Load(project);
    TTimeline strip(doc);
    strip.resize(width, strip.minimumSizeHint().height());
    strip.show(); // so that an edit's repaint happens, as on screen
    QImage image(strip.size(), QImage::Format_RGB32);
    const auto paint = [&] { strip.render(&image); };

    TThumbnailCache cache(
        64, 48, TFrameDocument::MaxNames, [] {},
        [](const std::string& file, int w, int h) {
            TSurface s;
            s.SetSize(w, h);
            s.Fill(0xFF000000u | static_cast<std::uint32_t>(file.size() * 7919));
            return s;
        });

    std::printf("timeline of %d frames, %d x %d pixels\n", doc.Count(), strip.width(),
                strip.height());
    // The first paint loads the font's glyphs; it counts as a paint like any other.
    const TFigures first = Time(1, paint);
    std::printf("first paint: %.2f ms\n", first.Worst);
    double worst = first.Worst;
    for (const bool thumbnails : {false, true}) {
        strip.SetThumbnails(thumbnails ? &cache : nullptr);
        for (const int zoom : {1, 4, 16, 64}) {
            strip.SetZoom(zoom);
            strip.SetOffset(strip.Layout().Width() / 2);
            if (thumbnails) {
                // Every cell in view made before timing: the paint, not the reader, is measured.
                for (int i = 0; i < 200; ++i) {
                    paint();
                    if (cache.Pending() == 0) {
                        break;
                    }
                    QThread::msleep(10);
                }
                paint();
            }
            const TTimelineRows shown = strip.Layout().Visible(strip.Offset(), strip.width());
            const TFigures f = Time(50, paint);
            worst = std::max(worst, f.Worst);
            std::printf(
                "paint, %-10s zoom %2d (%4d cells shown): median %6.2f ms, worst %6.2f ms\n",
                thumbnails ? "thumbnails" : "numbers", zoom, shown.Last - shown.First + 1, f.Median,
                f.Worst);
        }
    }
    strip.SetThumbnails(nullptr);

    strip.SetZoom(1);
    strip.SetOffset(0);
    QApplication::processEvents();
    int value = 2;
    const TFigures edit = Time(200, [&] {
        value = value == 2 ? 3 : 2;
        doc.SetDuration(10, value);
        QApplication::processEvents();
    });
    std::printf("one hold edited near the start, told, laid out and repainted: median %.3f ms, "
                "worst %.3f ms\n",
                edit.Median, edit.Worst);
    TTimelineLayout layout;
    const TFigures rebuild = Time(50, [&] { layout.Reset(doc); });
    std::printf("the layout rebuilt over %d frames: median %.3f ms\n", doc.Count(), rebuild.Median);
    std::printf("worst paint %.2f ms: %s\n", worst, worst < 16 ? "under 16 ms" : "OVER 16 ms");
    return worst < 16 ? 0 : 1;
}
