// The soundtrack heard in the window, through a recording sound output in place of the audio
// device: Play Frames gives it the sound under the frames from the entry played first, each
// round cut where the frames end and begun again with the first, and the frames follow the
// samples it has played; Scrub Sound gives it the selected frame's stretch and nothing else. A
// machine without a device plays the frames on the system clock.
#include <QLabel>
#include <QStatusBar>
#include <chrono>
#include <thread>

#include "PreviewFixture.h"
#include "app/FramePlay.h"
#include "player/PlayerClock.h"
#include "sound/MovieSound.h"
#include "support/RecordingSoundOutput.h"
#include "support/SoundFiles.h"

namespace {

// 8000 samples a second under 8 frames a second: a period is 1000 samples.
constexpr int Rate = 8000;
constexpr int Period = 1000;
// Holds 1, 3, 2: the frames start at positions 0, 1 and 4; a round is 6 periods.
const std::vector<int32_t> Holds = {1, 3, 2};
const std::vector<int64_t> Starts = {0, 1, 4};
constexpr int64_t Round = 6;

// A sound whose every sample tells where it is: sample i is (i mod 8191) - 4095 sixteen-bit
// steps, so a stretch taken from the wrong place differs from the right one.
TSoundData PlaceTrack(int64_t Samples) {
    TSoundData s;
    s.rate = Rate;
    s.channels = 1;
    for (int64_t i = 0; i < Samples; ++i) {
        s.samples.push_back(static_cast<float>(i % 8191 - 4095) / 32767);
    }
    return s;
}

// Sample i of a track of Length samples as the reader gives it back: its 16 bits over 32768,
// silence outside it.
float PlaceSample(int64_t I, int64_t Length) {
    return I >= 0 && I < Length ? static_cast<float>(I % 8191 - 4095) / 32768 : 0.0f;
}

// What the output is to be given for Count samples from the movie's sample First, of a
// PlaceTrack of Length samples starting at Offset periods.
std::vector<float> Expected(int64_t First, int64_t Count, int64_t Length, int64_t Offset) {
    std::vector<float> out;
    for (int64_t m = First; m < First + Count; ++m) {
        out.push_back(PlaceSample(m - Offset * Period, Length));
    }
    return out;
}

std::vector<float> Part(const std::vector<float>& Samples, int64_t From, int64_t Count) {
    if (From + Count > static_cast<int64_t>(Samples.size())) {
        return {};
    }
    return {Samples.begin() + From, Samples.begin() + From + Count};
}

class PlaySoundTest : public PreviewTest {
protected:
    PlaySoundTest() {
        wnd.UseFramePlayClock(&clock);
        wnd.UseSoundOutput(&output);
        const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
        for (int i = 0; i < 3; ++i) {
            Add(Write("f" + std::to_string(i) + ".bmp", Bmp24(Pattern(40, 30, {colours[i]}))),
                Holds[static_cast<size_t>(i)]);
        }
        clock.Set(5000000);
    }
    ~PlaySoundTest() override {
        wnd.UseSoundOutput(nullptr);
        wnd.UseFramePlayClock(nullptr);
    }

    // A PlaceTrack of Samples samples becomes the soundtrack, starting at Offset periods.
    void AddPlaceTrack(int64_t Samples, int64_t Offset = 0) {
        const std::string file = dir.filePath("place.wav").toStdString();
        WriteWav(file, PlaceTrack(Samples));
        AddSound(file, Offset);
    }
    void AddSound(const std::string& File, int64_t Offset = 0) {
        dialogs.files.push_back(File);
        wnd.AddSound1->Click();
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.Texts()[0];
        ASSERT_EQ(wnd.Sound.File, File);
        wnd.Sound.Offset = Offset;
    }

    // Runs the event loop until Done holds, for at most a few seconds (the frames are read on
    // worker threads).
    static bool WaitFor(const std::function<bool()>& Done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Done();
    }
    // Starts Play Frames at entry First and waits for its first frame (when the sound starts).
    void Play(int First) {
        Click(First);
        wnd.PlayFramesMenu->Click();
        ASSERT_TRUE(WaitFor([&] { return wnd.FramePlay->ShownFrame() == First; }));
    }
    // The output plays Samples more, the play keeping up with it as a device's would.
    void Hear(int64_t Samples) {
        while (Samples > 0) {
            wnd.FramePlay->Poll(); // tops the output up
            const int64_t step = std::min(Samples, output.Written() - output.Played());
            ASSERT_GT(step, 0) << "the output ran dry at " << output.Played();
            output.Advance(step);
            Samples -= step;
        }
        wnd.FramePlay->Poll();
    }
    // Waits until the play shows frame Index (a frame is read on a worker first).
    bool Shows(int Index) {
        return WaitFor([&] { return wnd.FramePlay->ShownFrame() == Index; });
    }
    // The play still shows Index a while later.
    void StillShows(int Index) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(wnd.FramePlay->ShownFrame(), Index);
    }
    const TRecordingSoundOutput::TTake& Take() const { return output.Takes.back(); }

    TManualClock clock; // the system's time as the play sees it
    TRecordingSoundOutput output;
};

struct TPlayCase {
    const char* name;
    int first;      // the entry the play starts at
    int64_t offset; // the sound's offset, periods
};

void PrintTo(const TPlayCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayFramesSound : public PlaySoundTest, public ::testing::WithParamInterface<TPlayCase> {};

// Two rounds and a half: the first from the entry played first to the list's end, the others
// whole, each the sound under positions 0..6 and never a sample past it.
TEST_P(PlayFramesSound, TheOutputIsGivenTheSoundUnderEachRoundFromWhereItStarts) {
    const TPlayCase& c = GetParam();
    constexpr int64_t Length = 20000; // longer than a round: cut at its end
    AddPlaceTrack(Length, c.offset);
    Play(c.first);
    ASSERT_EQ(output.Takes.size(), 1u);
    EXPECT_EQ(Take().Rate, Rate);
    EXPECT_EQ(Take().Channels, 1);
    const int64_t from = Starts[static_cast<size_t>(c.first)] * Period;
    const int64_t first = Round * Period - from;
    Hear(first + 2 * Round * Period + Round * Period / 2);
    const std::vector<float>& given = Take().Samples;
    EXPECT_EQ(Part(given, 0, first), Expected(from, first, Length, c.offset)) << "first round";
    EXPECT_EQ(Part(given, first, Round * Period), Expected(0, Round * Period, Length, c.offset))
        << "second round: from the first frame again";
    EXPECT_EQ(Part(given, first + Round * Period, Round * Period),
              Expected(0, Round * Period, Length, c.offset))
        << "third round";
    EXPECT_FALSE(Take().Stopped);
    wnd.PlayFramesMenu->Click();
}

INSTANTIATE_TEST_SUITE_P(Play, PlayFramesSound,
                         ::testing::Values(TPlayCase{"FromTheFirst", 0, 0},
                                           TPlayCase{"FromTheLast", 2, 0},
                                           TPlayCase{"FromTheSecond", 1, 0},
                                           TPlayCase{"SoundStartingLater", 1, 2},
                                           TPlayCase{"SoundStartedInto", 0, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame after a hold of years, over a sound set to start at the latest offset a project holds:
// the play from it starts at once (the silence before the sound is counted, never read out
// sample by sample), silent, and the frames play by it.
TEST_F(PlaySoundTest, APlayYearsIntoTheSilenceBeforeASoundStartsAtOnce) {
    wnd.Document.SetDuration(1, 1 << 30);
    AddPlaceTrack(20000, MaxProjectSoundOffset);
    Play(2);
    Hear(Period);
    StillShows(2);
    Hear(Period);
    EXPECT_TRUE(Shows(0));
    EXPECT_EQ(Part(Take().Samples, 0, 3 * Period), std::vector<float>(3 * Period, 0.0f));
    wnd.PlayFramesMenu->Click();
}

TEST_F(PlaySoundTest, TheFramesFollowTheSamplesPlayedNotTheSystemClock) {
    AddPlaceTrack(20000);
    Play(0);
    const int64_t system = clock.Now();
    Hear(Period - 1);
    StillShows(0);
    Hear(1);
    EXPECT_TRUE(Shows(1)) << "at 1000 samples played";
    clock.Advance(500000); // half a second of the system's time, the output standing still
    wnd.FramePlay->Poll();
    StillShows(1);
    Hear(3 * Period - 1);
    StillShows(1);
    Hear(1);
    EXPECT_TRUE(Shows(2)) << "at 4000";
    Hear(2 * Period);
    EXPECT_TRUE(Shows(0)) << "round again at 6000, with the sound's restart";
    Hear(Period);
    EXPECT_TRUE(Shows(1));
    EXPECT_TRUE(wnd.FramePlay->Sounding());
    EXPECT_EQ(clock.Now(), system + 500000) << "the frames never waited on the system clock";
    wnd.PlayFramesMenu->Click();
}

// At 44100 samples a second a period is 5512.5 samples and a round of 7 periods 38587.5: the
// rounds written alternate between 38587 and 38588 samples, so that after minutes of them the
// frames, following the samples, change exactly where each frame's sound begins.
TEST_F(PlaySoundTest, OverMinutesOfRoundsTheFramesStayOnTheSoundsSamples) {
    constexpr int Cd = 44100;
    wnd.Document.SetDuration(2, 3); // holds 1, 3, 3
    TSoundData place = PlaceTrack(40000);
    place.rate = Cd;
    const std::string file = dir.filePath("cd.wav").toStdString();
    WriteWav(file, place);
    AddSound(file);
    Play(0);
    constexpr int64_t Rounds = 240; // three and a half minutes
    const int64_t last = SampleAtPosition(Rounds * 7, 8, Cd);
    Hear(last - 1);
    EXPECT_TRUE(Shows(2)) << "the last frame of round " << Rounds;
    Hear(1);
    EXPECT_TRUE(Shows(0)) << "the first frame again on the sample the round starts at";
    Hear(SampleAtPosition(Rounds * 7 + 1, 8, Cd) - last - 1);
    StillShows(0);
    Hear(1);
    EXPECT_TRUE(Shows(1));
    // Each round's sound starts at its first frame's sample, and the one before ends with it.
    const std::vector<float>& given = Take().Samples;
    for (int64_t r : {int64_t{1}, int64_t{97}, Rounds}) {
        const int64_t start = SampleAtPosition(r * 7, 8, Cd);
        EXPECT_EQ(Part(given, start, 64), Expected(0, 64, 40000, 0)) << "round " << r;
        const int64_t end = SampleAtPosition(r * 7, 8, Cd) - SampleAtPosition((r - 1) * 7, 8, Cd);
        EXPECT_EQ(given[static_cast<size_t>(start - 1)], PlaceSample(end - 1, 40000))
            << "round " << r - 1 << " ends on its own last sample";
    }
    wnd.PlayFramesMenu->Click();
}

TEST_F(PlaySoundTest, TheSoundStopsWithThePlayAndNothingIsWrittenAfter) {
    AddPlaceTrack(20000);
    Play(0);
    Hear(1500);
    ASSERT_TRUE(Shows(1));
    QTest::keyClick(wnd.Listbox1, Qt::Key_A); // any key ends a play
    EXPECT_FALSE(wnd.FramePlay->Playing());
    EXPECT_TRUE(Take().Stopped);
    EXPECT_FALSE(output.Running());
    const int64_t written = output.Written();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(); // the feeding timer would have run several times
    }
    EXPECT_EQ(output.Written(), written);
    EXPECT_EQ(output.Takes.size(), 1u);

    // Played again: a new start from the selected entry's sound.
    Play(2);
    ASSERT_EQ(output.Takes.size(), 2u);
    EXPECT_EQ(Part(Take().Samples, 0, 2 * Period), Expected(4 * Period, 2 * Period, 20000, 0));
    wnd.PlayFramesMenu->Click();
    EXPECT_TRUE(Take().Stopped) << "a second Play Frames ends the sound too";
}

TEST_F(PlaySoundTest, ASoundShorterThanTheFramesIsFollowedBySilenceAndTheFramesGoOn) {
    constexpr int64_t Length = 3500;
    AddPlaceTrack(Length);
    Play(0);
    Hear(4 * Period);
    EXPECT_TRUE(Shows(2)) << "the output's clock runs on through the silence";
    Hear(2 * Period);
    EXPECT_TRUE(Shows(0));
    Hear(Round * Period);
    const std::vector<float>& given = Take().Samples;
    EXPECT_EQ(Part(given, 0, Round * Period), Expected(0, Round * Period, Length, 0));
    EXPECT_EQ(Part(given, Round * Period, Round * Period), Expected(0, Round * Period, Length, 0))
        << "the sound again from its start in the second round";
    wnd.PlayFramesMenu->Click();
}

// A click under each frame's start, as in the movie: heard at each frame's time, round after
// round, and at no other.
TEST_F(PlaySoundTest, AClickTrackUnderHolds132IsHeardAtEachFramesTime) {
    const std::string file = dir.filePath("clicks.wav").toStdString();
    WriteWav(file, ClickTrack(Rate, 2, 2.0, {0, 0.125, 0.5}));
    AddSound(file);
    Play(0);
    Hear(2 * Round * Period);
    ASSERT_EQ(Take().Channels, 2);
    TDecodedSound heard;
    heard.sound.rate = Rate;
    heard.sound.channels = 1;
    // The two rounds heard; more is written ahead.
    for (size_t i = 0; i + 1 < Take().Samples.size() && i < 2 * 2 * Round * Period; i += 2) {
        heard.sound.samples.push_back(Take().Samples[i]);
    }
    const std::vector<double> times = ClickTimes(heard);
    const std::vector<double> want = {0, 0.125, 0.5, 0.75, 0.875, 1.25};
    ASSERT_EQ(times.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(times[i], want[i], 1.0 / Rate) << "click " << i;
    }
    wnd.PlayFramesMenu->Click();
}

TEST_F(PlaySoundTest, WithoutASoundNothingIsGivenAndThePlayKeepsTheSystemClock) {
    Play(0);
    EXPECT_EQ(output.Starts, 0);
    EXPECT_FALSE(wnd.FramePlay->Sounding());
    clock.Advance(125000);
    wnd.FramePlay->Poll();
    EXPECT_TRUE(Shows(1));
    wnd.PlayFramesMenu->Click();
}

TEST_F(PlaySoundTest, WithoutADeviceTheFramesPlayOnTheSystemClockWithANote) {
    output.HasDevice = false;
    AddPlaceTrack(20000);
    Play(0);
    EXPECT_GE(output.Starts, 1);
    EXPECT_TRUE(output.Takes.empty());
    EXPECT_FALSE(wnd.FramePlay->Sounding());
    EXPECT_EQ(wnd.statusBar()->currentMessage(), "No sound device: the frames play without sound");
    clock.Advance(125000);
    wnd.FramePlay->Poll();
    EXPECT_TRUE(Shows(1));
    clock.Advance(375000);
    wnd.FramePlay->Poll();
    EXPECT_TRUE(Shows(2));
    wnd.PlayFramesMenu->Click();
}

TEST_F(PlaySoundTest, ADeviceThatFailsLeavesTheFramesOnTheSystemClockFromWhereTheyWere) {
    AddPlaceTrack(20000);
    Play(0);
    Hear(1500); // 187.5 ms
    ASSERT_TRUE(Shows(1));
    output.Fail();
    wnd.FramePlay->Poll();
    EXPECT_FALSE(wnd.FramePlay->Sounding());
    clock.Advance(312499);
    wnd.FramePlay->Poll();
    StillShows(1);
    clock.Advance(1);
    wnd.FramePlay->Poll();
    EXPECT_TRUE(Shows(2)) << "at 500 ms of the play";
    wnd.PlayFramesMenu->Click();
}

TEST_F(PlaySoundTest, ASoundGoneSinceItWasAddedIsNamedAndTheFramesPlay) {
    AddPlaceTrack(20000);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(wnd.Sound.File)));
    Play(0);
    EXPECT_TRUE(output.Takes.empty());
    EXPECT_NE(wnd.statusBar()->currentMessage().indexOf("place.wav"), -1)
        << wnd.statusBar()->currentMessage().toStdString();
    clock.Advance(125000);
    wnd.FramePlay->Poll();
    EXPECT_TRUE(Shows(1));
    wnd.PlayFramesMenu->Click();
}

// Scrub Sound: a selected frame's stretch, once.
class ScrubSoundTest : public PlaySoundTest {
protected:
    static constexpr int64_t Length = 20000;
    ScrubSoundTest() { AddPlaceTrack(Length); }
    void ScrubOn() {
        wnd.ScrubSoundChk->Click();
        ASSERT_TRUE(wnd.ScrubSound);
    }
    // What the last take was given, once the feeding had a while to go further than it should.
    std::vector<float> Stretch() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
        }
        return output.Takes.empty() ? std::vector<float>() : Take().Samples;
    }
};

class ScrubFrames : public ScrubSoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScrubFrames, SelectingAFrameGivesExactlyItsStretch) {
    const int k = GetParam();
    ScrubOn();
    Click(k);
    ASSERT_EQ(output.Takes.size(), 1u);
    const int64_t hold = Holds[static_cast<size_t>(k)];
    EXPECT_EQ(Stretch(),
              Expected(Starts[static_cast<size_t>(k)] * Period, hold * Period, Length, 0));
    // Played to its end: nothing more comes.
    output.Advance(output.Written());
    EXPECT_EQ(Stretch().size(), static_cast<size_t>(hold * Period));
    EXPECT_EQ(output.Takes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Scrub, ScrubFrames, ::testing::Values(0, 1, 2));

TEST_F(ScrubSoundTest, AStretchLongerThanTheLeadIsFedToItsEndAndNoFurther) {
    wnd.Document.SetDuration(1, 8); // 8000 samples: more than is written ahead
    ScrubOn();
    Click(1);
    EXPECT_LT(output.Written(), 8 * Period);
    while (output.Written() < 8 * Period) {
        const int64_t before = output.Written();
        output.Advance(before - output.Played());
        ASSERT_TRUE(WaitFor([&] { return output.Written() > before; }))
            << "not fed on at " << before;
    }
    EXPECT_EQ(Stretch(), Expected(Period, 8 * Period, Length, 0));
}

TEST_F(ScrubSoundTest, ANewSelectionCutsOffTheStretchBefore) {
    ScrubOn();
    Click(1);
    output.Advance(500);
    Click(2);
    ASSERT_EQ(output.Takes.size(), 2u);
    EXPECT_TRUE(output.Takes[0].Stopped);
    EXPECT_EQ(Stretch(), Expected(4 * Period, 2 * Period, Length, 0));
    // Back to an earlier frame: the sound is read from the right place again.
    Click(0);
    EXPECT_EQ(Stretch(), Expected(0, Period, Length, 0));
}

TEST_F(ScrubSoundTest, StepKeysScrubTheFrameTheyReach) {
    ScrubOn();
    Click(0);
    wnd.Listbox1->setFocus();
    QTest::keyClick(wnd.Listbox1, Qt::Key_Right);
    ASSERT_EQ(wnd.Listbox1->ItemIndex(), 1);
    EXPECT_EQ(Stretch(), Expected(Period, 3 * Period, Length, 0));
    QTest::keyClick(wnd.Listbox1, Qt::Key_Down);
    ASSERT_EQ(wnd.Listbox1->ItemIndex(), 2);
    EXPECT_EQ(Stretch(), Expected(4 * Period, 2 * Period, Length, 0));
}

TEST_F(ScrubSoundTest, OffByDefaultASelectionIsSilent) {
    EXPECT_FALSE(wnd.ScrubSound);
    EXPECT_FALSE(wnd.ScrubSoundChk->Checked());
    Click(1);
    Click(2);
    EXPECT_EQ(output.Starts, 0);
}

TEST_F(ScrubSoundTest, SwitchedOffAgainTheStretchStopsAndSelectionsAreSilent) {
    ScrubOn();
    Click(1);
    wnd.ScrubSoundChk->Click();
    EXPECT_FALSE(output.Running());
    Click(2);
    EXPECT_EQ(output.Takes.size(), 1u);
}

TEST_F(ScrubSoundTest, WithoutASoundOrADeviceNothingIsGiven) {
    ScrubOn();
    output.HasDevice = false;
    Click(1);
    EXPECT_TRUE(output.Takes.empty());
    EXPECT_TRUE(wnd.statusBar()->currentMessage().isEmpty()) << "a click says nothing";
    output.HasDevice = true;
    wnd.RemoveSound1->Click();
    Click(2);
    EXPECT_TRUE(output.Takes.empty());
}

TEST_F(ScrubSoundTest, PlayFramesTakesTheOutputFromAStretch) {
    ScrubOn();
    Click(1);
    wnd.PlayFramesMenu->Click();
    ASSERT_TRUE(WaitFor([&] { return wnd.FramePlay->ShownFrame() == 1; }));
    ASSERT_EQ(output.Takes.size(), 2u);
    EXPECT_TRUE(output.Takes[0].Stopped);
    Hear(3 * Period);
    EXPECT_EQ(Part(Take().Samples, 0, 3 * Period), Expected(Period, 3 * Period, Length, 0));
    wnd.PlayFramesMenu->Click();
}

} // namespace
