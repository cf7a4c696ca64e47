// The timeline's sound row over a 10-minute stereo sound at 48 kHz, offscreen: the first read of
// its peaks (on the reader's thread, until the strip is told), then the time to draw the row,
// and the whole strip with it, at several zooms and frame rates, from the whole sound in view
// (3 frames a second at 1 pixel a period: 1800 pixels) to 64 pixels a period at 24, each paint
// at another place in the sound.
//   bench_sound_row [width]      (default 1920 pixels wide)
// A draw of the row must stay under 100 ms at every zoom; the program exits 1 when one does not.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TenMinutesWav.h"
#include "framelist/Timeline.h"

namespace {

struct TFigures {
    double Median = 0;
    double Worst = 0;
};

TFigures Time(int runs, const std::function<void(int)>& Work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        Work(i);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Frames held 6 periods each, as many as cover the sound at Rate.
void Load(TFrameDocument& Doc, int Rate) {
    TProject project;
    project.FrameRate = Rate;
    const int frames = TenMinutesSeconds * Rate / 6 + 1;
    for (int i = 0; i < frames; ++i) {
        project.Frames.push_back({"/frames/" + std::to_string(i) + ".png", 6});
    }
    Doc.Load(project);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 1920;
    const std::string sound = WriteTenMinutesWav();

    TFrameDocument doc;
    Load(doc, 24);
    TTimeline strip(doc);
    int told = 0; // 1 read, -1 unreadable
    QObject::connect(&strip, &TTimeline::SoundRead,
                     [&](bool Readable) { told = Readable ? 1 : -1; });
    QElapsedTimer reading;
    reading.start();
    strip.SetSound({sound});
    while (told == 0 && reading.elapsed() < 60000) {
        QApplication::processEvents();
        QThread::usleep(200);
    }
    if (told != 1) {
        std::printf("the sound was not read\n");
        return 1;
    }
    std::printf("first read of %.0f s (48 kHz stereo) until the strip is told: %.0f ms\n",
                strip.Lane().Peaks()->Seconds(), static_cast<double>(reading.nsecsElapsed()) / 1e6);
    strip.resize(width, strip.minimumSizeHint().height());
    QImage image(strip.size(), QImage::Format_RGB32);
    const QRegion row(strip.SoundRect());

    struct TCase {
        int rate;
        int zoom;
    };
    double worst = 0;
    for (const TCase c : {TCase{3, 1}, TCase{24, 1}, TCase{24, 4}, TCase{24, 24}, TCase{24, 64}}) {
        if (doc.Rate() != c.rate) {
            Load(doc, c.rate);
        }
        strip.SetZoom(c.zoom);
        const std::int64_t room = std::max<std::int64_t>(1, strip.Layout().Width() - width);
        const auto at = [&](int i) { strip.SetOffset(room * ((i * 37) % 100) / 100); };
        const double shown = std::min<double>(width, strip.Layout().Width()) / c.zoom / c.rate;
        const TFigures alone = Time(60, [&](int i) {
            at(i);
            strip.render(&image, QPoint(), row);
        });
        const TFigures whole = Time(60, [&](int i) {
            at(i);
            strip.render(&image);
        });
        worst = std::max(worst, alone.Worst);
        std::printf("%2d fps, zoom %2d (%6.1f s of sound in %d pixels): row median %6.2f ms, "
                    "worst %6.2f ms; whole strip median %6.2f ms, worst %6.2f ms\n",
                    c.rate, c.zoom, shown, width, alone.Median, alone.Worst, whole.Median,
                    whole.Worst);
    }
    std::remove(sound.c_str());
    std::printf("worst draw of the row %.2f ms: %s\n", worst,
                worst < 100 ? "under 100 ms" : "OVER 100 ms");
    return worst < 100 ? 0 : 1;
}
