// The timeline's sound row, offscreen: the waveform's pixels stand under the cells of the
// periods they are heard in, at every zoom and offset; holds move the frames over the sound;
// the row goes with the sound; a sound that cannot be read draws nothing; reads on their thread
// never outlive their strip or tell of a sound replaced meanwhile.
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "BurstSound.h"
#include "framelist/Timeline.h"
#include "support/Fixtures.h"

namespace {

constexpr int Burst = 2; // held 3 periods from period 3
constexpr int64_t SoundPeriods = 20;

// What each pixel column of the sound row shows: how many pixels are drawn in it.
std::vector<int> Drawn(const QImage& image, const QRect& row) {
    std::vector<int> drawn(static_cast<size_t>(image.width()), 0);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            drawn[static_cast<size_t>(x)] += image.pixelColor(x, y) != Qt::black;
        }
    }
    return drawn;
}

class TimelineSoundTest : public ::testing::Test {
protected:
    TimelineSoundTest() {
        TProject p;
        p.FrameRate = 10;
        for (const int32_t hold : {2, 1, 3, 2, 1, 4}) {
            p.Frames.push_back({"f" + std::to_string(p.Frames.size()) + ".bmp", hold});
        }
        doc.Load(p);
        strip = std::make_unique<TTimeline>(doc);
        bare = strip->minimumSizeHint().height();
        burst = dir.File("burst.wav");
        WriteBurst(burst, SoundPeriods, 3, 6);
    }

    // Sets the sound and waits for its read; false when it was never told.
    bool SetAndRead(const TProjectSound& sound, bool readable = true) {
        QSignalSpy read(strip.get(), &TTimeline::SoundRead);
        strip->SetSound(sound);
        strip->resize(600, strip->minimumSizeHint().height());
        Render(); // lays the hidden strip out for its new size
        if (!read.wait(10000) || read.count() != 1) {
            return false;
        }
        return read.at(0).at(0).toBool() == readable;
    }
    QImage Render() {
        QImage image(strip->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        strip->render(&image);
        return image;
    }
    // The columns the burst fills (most of the row's height) and those drawn at all.
    void Shown(std::vector<int>& loud, std::vector<int>& heard) {
        const QImage image = Render();
        const QRect row = strip->SoundRect();
        const std::vector<int> drawn = Drawn(image, row);
        loud.clear();
        heard.clear();
        for (int x = 0; x < static_cast<int>(drawn.size()); ++x) {
            if (drawn[static_cast<size_t>(x)] >= row.height() * 7 / 10) {
                loud.push_back(x);
            }
            if (drawn[static_cast<size_t>(x)] > 0) {
                heard.push_back(x);
            }
        }
    }
    static std::vector<int> Range(int64_t from, int64_t to) {
        std::vector<int> r;
        for (int64_t x = std::max<int64_t>(from, 0); x < std::min<int64_t>(to, 600); ++x) {
            r.push_back(static_cast<int>(x));
        }
        return r;
    }

    TTempDir dir;
    TFrameDocument doc;
    std::unique_ptr<TTimeline> strip;
    int bare = 0;
    std::string burst;
};

TEST_F(TimelineSoundTest, TheBurstIsDrawnUnderItsCellAtEveryZoom) {
    ASSERT_TRUE(SetAndRead({burst}));
    EXPECT_EQ(strip->minimumSizeHint().height(), bare + TTimeline::SoundHeight);
    EXPECT_EQ(strip->SoundRect().height(), TTimeline::SoundHeight);
    EXPECT_EQ(strip->SoundRect().top(), TTimeline::RulerHeight + TTimeline::CellsHeight);
    std::vector<int> loud, heard;
    for (const int zoom : {8, 3, 1, 24}) {
        strip->SetZoom(zoom);
        Shown(loud, heard);
        const QRect cell = strip->CellRect(Burst);
        EXPECT_EQ(loud, Range(cell.left(), cell.right() + 1)) << "zoom " << zoom;
        // Silence is the middle line, as long as the sound (past the cells' end too).
        EXPECT_EQ(heard, Range(0, SoundPeriods * zoom)) << "zoom " << zoom;
    }
    // In the middle of a quiet column, one pixel; none above or below it.
    strip->SetZoom(8);
    const QImage image = Render();
    const QRect row = strip->SoundRect();
    const int middle = row.top() + row.height() / 2;
    EXPECT_NE(image.pixelColor(4, middle), Qt::black);
    EXPECT_EQ(image.pixelColor(4, middle - 1), Qt::black);
    EXPECT_EQ(image.pixelColor(4, middle + 1), Qt::black);
}

TEST_F(TimelineSoundTest, TheOffsetMovesItWithoutAReadAndAHoldMovesTheFramesOverIt) {
    ASSERT_TRUE(SetAndRead({burst}));
    strip->SetZoom(8);
    const std::shared_ptr<const TSoundPeaks> peaks = strip->Lane().Peaks();
    QSignalSpy read(strip.get(), &TTimeline::SoundRead);
    std::vector<int> loud, heard;
    strip->SetSound({burst, 3});
    Shown(loud, heard);
    EXPECT_EQ(loud, Range((3 + 3) * 8, (6 + 3) * 8));
    EXPECT_EQ(heard, Range(3 * 8, (SoundPeriods + 3) * 8));
    strip->SetSound({burst, -2});
    Shown(loud, heard);
    EXPECT_EQ(loud, Range((3 - 2) * 8, (6 - 2) * 8));
    EXPECT_EQ(strip->Lane().Peaks(), peaks);
    QApplication::processEvents();
    EXPECT_EQ(read.count(), 0);

    // The sound keeps its time: frame Burst starts two periods later, the burst where it was.
    strip->SetSound({burst});
    doc.SetDuration(0, 4);
    Shown(loud, heard);
    EXPECT_EQ(loud, Range(3 * 8, 6 * 8));
    EXPECT_EQ(strip->CellRect(Burst).left(), 5 * 8);
}

TEST_F(TimelineSoundTest, ARateChangeRedrawsTheSoundOverItsNewPeriods) {
    ASSERT_TRUE(SetAndRead({burst}));
    strip->SetZoom(4);
    doc.SetRate(20); // the burst's 0.3 .. 0.6 s are periods 6 .. 11 now
    std::vector<int> loud, heard;
    Shown(loud, heard);
    EXPECT_EQ(loud, Range(6 * 4, 12 * 4));
    EXPECT_EQ(heard, Range(0, 2 * SoundPeriods * 4));
}

// The cells end at period 13, the sound at period 20: the strip scrolls on to the sound's end,
// and back to the cells' once the sound goes.
TEST_F(TimelineSoundTest, ASoundLongerThanTheFramesCanBeScrolledTo) {
    strip->SetZoom(8);
    strip->resize(100, bare);
    strip->SetOffset(1000);
    EXPECT_EQ(strip->Offset(), 13 * 8 - 100);
    ASSERT_TRUE(SetAndRead({burst}));
    strip->resize(100, strip->height());
    strip->SetOffset(1000);
    EXPECT_EQ(strip->Offset(), SoundPeriods * 8 - 100);
    const QImage image = Render();
    const std::vector<int> drawn = Drawn(image, strip->SoundRect());
    EXPECT_GT(drawn[99], 0) << "the sound's last column";
    strip->SetSound({});
    EXPECT_EQ(strip->Offset(), 13 * 8 - 100);
}

// A sound switched off is kept and drawn, in grey: it is left out of the movie.
TEST_F(TimelineSoundTest, ASoundSwitchedOffIsDrawnGrey) {
    ASSERT_TRUE(SetAndRead({burst}));
    strip->SetZoom(8);
    const QRect row = strip->SoundRect();
    const QPoint loud(4 * 8, row.top() + row.height() / 2 - 5);
    EXPECT_EQ(Render().pixelColor(loud), QColor(0, 255, 255));
    TProjectSound off{burst};
    off.On = false;
    strip->SetSound(off);
    EXPECT_EQ(Render().pixelColor(loud), QColor(128, 128, 128));
}

TEST_F(TimelineSoundTest, RemovingTheSoundTakesTheRowAway) {
    ASSERT_TRUE(SetAndRead({burst}));
    strip->SetSound({});
    EXPECT_EQ(strip->Lane().Peaks(), nullptr);
    EXPECT_TRUE(strip->SoundRect().isEmpty());
    EXPECT_EQ(strip->minimumSizeHint().height(), bare);
    strip->resize(600, bare);
    Render();
    // The cells reach the scroll bar again; nothing of the sound is left under them.
    const QImage image = Render();
    const int y = TTimeline::RulerHeight + TTimeline::CellsHeight - 2;
    EXPECT_EQ(image.pixelColor(4, y), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(200, y), Qt::black);
}

TEST_F(TimelineSoundTest, ASoundThatCannotBeReadDrawsNothing) {
    const std::string garbage = dir.File("garbage.wav");
    std::ofstream(garbage) << "RIFF....WAVE and then nothing a reader takes";
    for (const std::string& file : {garbage, dir.File("missing.wav"), dir.Path()}) {
        ASSERT_TRUE(SetAndRead({file}, false)) << file;
        EXPECT_EQ(strip->Lane().Peaks(), nullptr);
        const QImage image = Render();
        const std::vector<int> drawn = Drawn(image, strip->SoundRect());
        EXPECT_EQ(drawn, std::vector<int>(drawn.size(), 0)) << file;
        strip->SetSound({});
    }
}

// A sound that was missing is read when it is set again and is there now.
TEST_F(TimelineSoundTest, AMissingSoundIsReadOnceItIsThere) {
    const std::string later = dir.File("later.wav");
    ASSERT_TRUE(SetAndRead({later}, false));
    WriteBurst(later, SoundPeriods, 3, 6);
    ASSERT_TRUE(SetAndRead({later}));
    EXPECT_EQ(strip->Lane().Peaks()->Samples(), SoundPeriods * 4800);
}

TEST_F(TimelineSoundTest, OnlyTheLatestSoundIsToldOf) {
    const std::string longer = dir.File("long.wav");
    WriteWav(longer, ClickTrack(48000, 2, 60, {}));
    strip->SetSound({longer});
    ASSERT_TRUE(SetAndRead({burst}));
    EXPECT_EQ(strip->Lane().Peaks()->Samples(), SoundPeriods * 4800);
    QSignalSpy read(strip.get(), &TTimeline::SoundRead);
    QTest::qWait(50);
    EXPECT_EQ(read.count(), 0);
}

TEST_F(TimelineSoundTest, AStripThatGoesDuringAReadIsNotReachedByIt) {
    const std::string longer = dir.File("long.wav");
    WriteWav(longer, ClickTrack(48000, 2, 60, {}));
    strip->SetSound({longer});
    strip.reset();
    QTest::qWait(20);
    QApplication::processEvents();
}

} // namespace
