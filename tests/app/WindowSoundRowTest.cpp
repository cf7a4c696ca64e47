// The window's timeline shows the soundtrack: Add Sound through the real menu gives the strip a
// sound row whose clicks stand at the cells they were placed under; Remove Sound takes it away.
#include <QImage>
#include <QSignalSpy>

#include "BuildCommandsFixture.h"
#include "framelist/Timeline.h"
#include "support/SoundFiles.h"

namespace {

class WindowSoundRowTest : public BuildCommandTest {
protected:
    // Three frames held 1, 3 and 2 periods at 8 fps, and a click under each one's start.
    WindowSoundRowTest() {
        wnd.AutoPlayChk->SetChecked(false);
        Drop({Bitmap("a.bmp", Red, 16, 16), Bitmap("b.bmp", Green, 16, 16),
              Bitmap("c.bmp", Blue, 16, 16)});
        SetDuration(1, 3);
        SetDuration(2, 2);
        clicks = dir.filePath("clicks.wav").toStdString();
        WriteWav(clicks, ClickTrack(48000, 2, 1.0, {0, 0.125, 0.5}));
    }
    // Pixels drawn in column X of the sound row.
    int Drawn(const QImage& Image, int X) const {
        const QRect row = wnd.Timeline->SoundRect();
        int n = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            n += Image.pixelColor(X, y) != Qt::black;
        }
        return n;
    }
    std::string clicks;
};

TEST_F(WindowSoundRowTest, TheTimelineShowsTheSoundUntilItIsRemoved) {
    wnd.TimelineChk->Action()->trigger();
    ASSERT_TRUE(wnd.Timeline->isVisible());
    const int bare = wnd.Timeline->height();
    const QSize area = wnd.DPanelPixels();
    QSignalSpy read(wnd.Timeline, &TTimeline::SoundRead);
    dialogs.files.push_back(clicks);
    Run(&TAVIListWnd::AddSound1);
    EXPECT_EQ(wnd.Timeline->height(), bare + TTimeline::SoundHeight);
    EXPECT_LT(wnd.DPanelPixels().height(), area.height()) << "the preview gives the row room";
    ASSERT_TRUE(read.count() == 1 || read.wait(10000));
    EXPECT_TRUE(read.at(0).at(0).toBool());

    const QImage image = wnd.Timeline->grab().toImage();
    for (int frame = 0; frame < 3; ++frame) {
        const int x = wnd.Timeline->CellRect(frame).left();
        EXPECT_GT(Drawn(image, x), TTimeline::SoundHeight / 2) << "the click under " << frame;
        EXPECT_EQ(Drawn(image, x + 4), 1) << "silence after it";
    }

    Run(&TAVIListWnd::RemoveSound1);
    EXPECT_EQ(wnd.Timeline->height(), bare);
    EXPECT_EQ(wnd.Timeline->Lane().Peaks(), nullptr);
    EXPECT_EQ(wnd.DPanelPixels(), area);
}

} // namespace
