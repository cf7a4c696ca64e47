// Play Frames keeps time: frames of any size are read at the size they are shown, a frame read
// late gives way to the one due, a round lasts what its durations say, and a file that cannot be
// read shows as a marked empty frame for its duration while the play goes on.
#include <QImage>
#include <QStatusBar>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "PreviewFixture.h"
#include "app/FramePlay.h"
#include "app/MenuItem.h"
#include "controls/Aspedit.h"
#include "player/PlayerClock.h"
#include "support/PeakMemory.h"

namespace {

constexpr std::int64_t Second = 1000000;

// Runs the event loop until Done holds, for at most Limit.
bool WaitFor(const std::function<bool()>& Done,
             std::chrono::milliseconds Limit = std::chrono::milliseconds(30000)) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Done();
}

// What a play showed: the clock's time and the list index at each change of frame.
struct TShow {
    std::int64_t At;
    int Frame;
};

// A reader that holds up the files it is told to until they are let go; each file is named by
// the colour it is drawn in ("ff0000").
class HeldReader {
public:
    TFrameReadAhead::TReader Reader() {
        return [this](const std::string& Name, TFrameBox&, int, int, bool, TSurface& Out) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return held_.count(Name) == 0; });
            Out.SetSize(8, 6);
            Out.Fill(static_cast<std::uint32_t>(std::stoul(Name, nullptr, 16)));
            return std::string();
        };
    }
    void Hold(const std::string& Name) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(Name);
    }
    void Let(const std::string& Name) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(Name);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> held_;
};

TEST(FramePlay, AFrameReadLateGivesWayToTheOneDueAndTheRoundKeepsItsLength) {
    TManualClock clock;
    HeldReader held;
    held.Hold("000002");
    std::vector<TShow> shows;
    {
        TFramePlay play(nullptr, &clock, held.Reader());
        QObject::connect(&play, &TFramePlay::Changed, [&] {
            shows.push_back({clock.Now(), play.ShownFrame()});
        });
        const std::vector<std::string> names = {"000000", "000001", "000002", "000003", "000004"};
        play.Start(names, {1, 1, 1, 1, 1}, 10, 0, 100, 100, true);
        ASSERT_TRUE(WaitFor([&] { return play.ShownFrame() == 0; }));
        clock.Set(Second / 10);
        play.Poll();
        ASSERT_TRUE(WaitFor([&] { return play.ShownFrame() == 1; }));
        // Frame 2 is held up past its time: at frame 3's time frame 3 shows, not 2.
        clock.Set(2 * Second / 10);
        play.Poll();
        WaitFor([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(play.ShownFrame(), 1) << "frame 2 is not read yet: frame 1 stays";
        clock.Set(3 * Second / 10);
        play.Poll();
        ASSERT_TRUE(WaitFor([&] { return play.ShownFrame() == 3; }));
        held.Let("000002");
        clock.Set(4 * Second / 10);
        play.Poll();
        ASSERT_TRUE(WaitFor([&] { return play.ShownFrame() == 4; }));
        // The round ends on time: frame 0 again at 500 ms, whatever was late in it.
        clock.Set(5 * Second / 10);
        play.Poll();
        ASSERT_TRUE(WaitFor([&] { return play.ShownFrame() == 0; }));
        play.Stop();
    }
    std::vector<int> frames;
    for (const TShow& s : shows) {
        frames.push_back(s.Frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 3, 4, 0})) << "frame 2 passed over, in order";
    EXPECT_EQ(shows.back().At, 5 * Second / 10);
}

TEST(FramePlay, BeginsWhenItsFirstFrameIsThereAndTimesTheRestFromThen) {
    TManualClock clock;
    HeldReader held;
    held.Hold("000000");
    TFramePlay play(nullptr, &clock, held.Reader());
    play.Start({"000000", "000001"}, {1, 1}, 10, 0, 100, 100, true);
    clock.Set(Second); // the first file takes a second to read
    play.Poll();
    EXPECT_EQ(play.Shown(), nullptr);
    held.Let("000000");
    ASSERT_TRUE(WaitFor([&] { return play.ShownFrame() == 0; }));
    clock.Set(Second + Second / 10 - 1);
    play.Poll();
    WaitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(play.ShownFrame(), 0) << "the first frame has its whole period";
    clock.Set(Second + Second / 10);
    play.Poll();
    EXPECT_TRUE(WaitFor([&] { return play.ShownFrame() == 1; }));
    play.Stop();
}

// Photographs of 4032 x 3024, each one colour, made once for every test here.
class LargePlay : public PreviewTest {
protected:
    static constexpr int Frames = 24;
    static constexpr int Fps = 12;

    static void SetUpTestSuite() {
        photos = new QTemporaryDir;
        for (int i = 0; i < Frames; ++i) {
            QImage image(4032, 3024, QImage::Format_RGB32);
            image.fill(Colour(i));
            const QString name = photos->filePath(QString("p%1.jpg").arg(i, 2, 10, QChar('0')));
            ASSERT_TRUE(image.save(name, "JPG", 90));
            names.push_back(name.toStdString());
        }
    }
    static void TearDownTestSuite() {
        delete photos;
        photos = nullptr;
        names.clear();
    }
    // A colour of its own for each frame, far enough from the others to survive JPEG.
    static QColor Colour(int i) { return QColor((i % 4) * 80, (i / 4 % 3) * 120, (i / 12) * 200); }

    LargePlay() {
        wnd.UseFramePlayClock(&clock);
        if (!wnd.FitPreview) {
            wnd.FitPreviewChk->Click(); // remembered: turned off again after
            turnedOn = true;
        }
    }
    ~LargePlay() override {
        if (turnedOn) {
            wnd.FitPreviewChk->Click();
        }
        wnd.UseFramePlayClock(nullptr);
    }

    bool turnedOn = false;

    TManualClock clock;
    static inline QTemporaryDir* photos = nullptr;
    static inline std::vector<std::string> names;
};

TEST_F(LargePlay, ARoundOfTwentyFourPhotographsLastsItsLengthInOrder) {
    for (const std::string& name : names) {
        Add(name, 1);
    }
    wnd.FPSSpin->SetValue(Fps);
    std::vector<TShow> shows;
    QObject::connect(wnd.FramePlay, &TFramePlay::Changed, &wnd, [&] {
        shows.push_back({clock.Now(), wnd.FramePlay->ShownFrame()});
    });
    wnd.Listbox1->SetItemIndex(0);
    const TPeakGrowth peak;
    wnd.PlayFramesMenu->Click();
    ASSERT_TRUE(wnd.FramePlay->Playing());
    ASSERT_TRUE(WaitFor([&] { return wnd.FramePlay->ShownFrame() == 0; }));
    // The clock goes on a period at a time; each frame is given a while to come, not forever.
    // Step s is due from s / 12 s on, rounded up to the microsecond.
    const auto due = [](std::int64_t step) { return (step * Second + Fps - 1) / Fps; };
    for (int step = 1; step <= Frames + 1; ++step) {
        clock.Set(due(step));
        wnd.FramePlay->Poll();
        WaitFor([&] { return wnd.FramePlay->ShownFrame() == step % Frames; },
                std::chrono::milliseconds(2000));
    }
    const TSurface* shown = wnd.FramePlay->Shown();
    ASSERT_NE(shown, nullptr);
    // Fitted into the 239 x 245 display area.
    EXPECT_EQ(shown->Width(), 239);
    EXPECT_EQ(shown->Height(), 179);
    const QColor last = Colour(1);
    const std::uint32_t pixel = shown->Pixel(100, 100);
    EXPECT_NEAR(int(pixel >> 16 & 255), last.red(), 8);
    EXPECT_NEAR(int(pixel >> 8 & 255), last.green(), 8);
    EXPECT_NEAR(int(pixel & 255), last.blue(), 8);
    wnd.PlayFramesMenu->Click();
#if !defined(__SANITIZE_ADDRESS__) // whose quarantine keeps what is freed
    // Read whole, each frame would take some 100 MB on each reader (its planes, a 36 MB DIB
    // and the decoder's copy); at the size shown, a few MB.
    EXPECT_LT(peak.Kb(), 120 * 1024) << "KiB more at the peak while playing";
#endif

    ASSERT_GE(shows.size(), 2u);
    for (std::size_t i = 1; i < shows.size(); ++i) {
        const bool next =
            shows[i].Frame > shows[i - 1].Frame || (shows[i].Frame == 0 && shows[i - 1].Frame != 0);
        EXPECT_TRUE(next) << "frame " << shows[i].Frame << " after " << shows[i - 1].Frame;
        EXPECT_GE(shows[i].At, due(shows[i].Frame)) << "no frame before its time";
    }
    // Round two begins at 24 periods, within one period.
    std::int64_t again = -1;
    for (std::size_t i = 1; i < shows.size(); ++i) {
        if (shows[i].Frame == 0) {
            again = shows[i].At;
            break;
        }
    }
    EXPECT_GE(again, due(Frames));
    EXPECT_LT(again, due(Frames + 1));
}

struct MissingCase {
    const char* name;
    int missing; // which of three frames is missing
};

class MissingFrame : public PreviewTest, public ::testing::WithParamInterface<MissingCase> {
protected:
    MissingFrame() { wnd.UseFramePlayClock(&clock); }
    ~MissingFrame() override { wnd.UseFramePlayClock(nullptr); }
    TManualClock clock;
};

// A frame that cannot be read: grey, crossed in a lighter grey, and no colour of a frame.
bool ShowsMarkedFrame(const QImage& Panel) {
    int grey = 0, cross = 0;
    for (int y = 0; y < Panel.height(); ++y) {
        for (int x = 0; x < Panel.width(); ++x) {
            const std::uint32_t p = Panel.pixel(x, y) & 0xFFFFFF;
            grey += p == 0x303030 ? 1 : 0;
            cross += p == 0xA0A0A0 ? 1 : 0;
            if (p != 0x303030 && p != 0xA0A0A0 && p != 0) {
                return false;
            }
        }
    }
    return grey > 0 && cross > 0;
}

TEST_P(MissingFrame, IsPassedOverWithItsDurationAndNamedInTheStatusLine) {
    const int missing = GetParam().missing;
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bmp";
        names.push_back(
            i == missing
                ? dir.filePath(QString::fromStdString(name)).toStdString()
                : Write(name, Bmp24({40, 30, std::vector<std::uint32_t>(1200, colours[i])})));
        Add(names.back(), 2); // 250 ms each at 8 fps
    }
    Click(0);
    wnd.PlayFramesMenu->Click();
    ASSERT_TRUE(wnd.FramePlay->Playing()) << "the play starts though a file is missing";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            const std::int64_t start = (round * 3 + i) * Second / 4;
            for (const std::int64_t at : {start, start + Second / 4 - 1}) {
                clock.Set(at);
                wnd.FramePlay->Poll();
                ASSERT_TRUE(WaitFor([&] { return wnd.FramePlay->ShownFrame() == i; }))
                    << "frame " << i << " at " << at;
                Settle();
                const QImage panel = Panel();
                if (i == missing) {
                    EXPECT_TRUE(ShowsMarkedFrame(panel)) << "at " << at;
                    EXPECT_EQ(wnd.statusBar()->currentMessage().toStdString(),
                              "Cannot open file " + names[i]);
                } else {
                    EXPECT_EQ(panel.pixel(120, 122) & 0xFFFFFF, colours[i]) << "at " << at;
                }
            }
        }
    }
    EXPECT_TRUE(dialogs.shown.empty()) << "no message box for a frame";
}

INSTANTIATE_TEST_SUITE_P(Play, MissingFrame,
                         ::testing::Values(MissingCase{"First", 0}, MissingCase{"Middle", 1},
                                           MissingCase{"Last", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
