// The soundtrack on the batch builder's command line: --sound, --sound-offset and
// --hold-to-sound build it into the movie, --save-project keeps them, and a sound that cannot
// be read, or an output that is the sound, builds nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "framelist/Project.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RunProgram.h"
#include "support/SoundFiles.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program on three small bitmaps and a generated click track, then decodes the
// movie or reads the project back to see where the sound landed. The constructor writes the inputs
// into a temporary folder, and Run puts a test's options ahead of the three frame names. Clicks at
// known times make an offset or a cut measurable. Refused runs are judged by exit status, by the
// message and by what is left on disk.
class CliSound : public ::testing::Test {
protected:
    CliSound() {
        for (int i = 0; i < 3; ++i) {
            names.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
            WriteBytes(names.back(), BmpOf(MakePicture(16, 16, i)));
        }
        sound = dir.File("clicks.wav");
        // Three seconds of sound with one click near each end, so a test can tell a track cut
        // early from one kept whole.
        WriteWav(sound, ClickTrack(48000, 2, 3.0, {0.5, 2.5}));
    }
    TRun Run(std::vector<std::string> args) {
        args.insert(args.end(), names.begin(), names.end());
        return RunProgram(FW_CLI_BINARY, args);
    }

    TTempDir dir;
    std::vector<std::string> names;
    std::string sound;
};

TEST_F(CliSound, BuildsTheSoundUnderTheFramesAndCutsItThere) {
    const std::string out = dir.File("m.mp4");
    // The frames last 12 periods at 8 per second, 1.5 s. The offset counts periods too: -2 is
    // -0.25 s, which moves the click at 0.5 s to 0.25 s.
    const TRun r = Run({"-q", "-r", "8", "--durations", "4,4,4", "--sound", sound,
                        "--sound-offset=-2", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const TDecodedSound d = DecodeSound(out);
    EXPECT_EQ(d.codec, "aac");
    const std::vector<double> clicks = ClickTimes(d);
    ASSERT_EQ(clicks.size(), 1u); // the click at 2.5 s lies past the frames' 1.5 s
    EXPECT_NEAR(clicks[0], 0.25, 0.001);
    // AAC is coded in blocks of 1024 samples, about 21 ms at 48000 Hz, so the end is held less
    // tightly than for PCM.
    EXPECT_NEAR(d.start + d.duration, 1.5, 0.03);
}

TEST_F(CliSound, HoldToSoundLastsToTheSoundsEnd) {
    const std::string out = dir.File("m.avi");
    const TRun r = Run({"-r", "8", "--sound", sound, "--hold-to-sound", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // What the movie lasts: the sound's 3 s, the last frame held.
    EXPECT_NE(r.err.find("Built " + out + ": 3 frames, 24 periods at 8 frames per second."),
              std::string::npos)
        << r.err;
    const TDecodedSound d = DecodeSound(out);
    EXPECT_EQ(d.codec, "pcm_s16le");
    EXPECT_NEAR(d.duration, 3.0, 0.001);
    EXPECT_EQ(ClickTimes(d).size(), 2u);
}

TEST_F(CliSound, SaveProjectKeepsTheSound) {
    const std::string project = dir.File("p.flickwright");
    TRun r = Run(
        {"--save-project", project, "--sound", sound, "--sound-offset", "-5", "--hold-to-sound"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TProject p = ReadProject(project);
    // The offset is stored in periods as given, not in seconds.
    EXPECT_EQ(p.Sound, (TProjectSound{sound, -5, 1.0, true}));
    EXPECT_TRUE(p.Options.at(HoldToSoundOption));
    // Built from the project, the sound comes along.
    const std::string out = dir.File("from.webm");
    // Called directly because Run would add the three bitmaps to the frames the project already
    // lists.
    r = RunProgram(FW_CLI_BINARY, {"-q", "-o", out, project});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DecodeSound(out).codec, "opus");
}

TEST_F(CliSound, AnUnreadableSoundIsNamedAndNothingIsBuilt) {
    const std::string out = dir.File("m.mp4");
    WriteBytes(dir.File("junk.wav"), std::vector<uint8_t>(64, 'j'));
    for (const std::string& bad : {dir.File("missing.wav"), dir.File("junk.wav")}) {
        const TRun r = Run({"-q", "--sound", bad, "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Cannot read sound " + bad + ": "), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(CliSound, TheOutputMayNotBeTheSound) {
    const std::vector<uint8_t> before = ReadBytes(sound);
    // The format is given outright, as the output's name ends in .wav.
    const TRun r = Run({"-q", "--sound", sound, "-o", sound, "-f", "avi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(sound + " is the sound it would be built with"), std::string::npos)
        << r.err;
    // A refusal must come before the output is opened for writing, or the sound would be lost.
    EXPECT_EQ(ReadBytes(sound), before);
}

TEST_F(CliSound, AnOffsetThatIsNoNumberIsRefused) {
    // A word, a fraction, and a whole number too large for 32 bits.
    for (const char* offset : {"x", "1.5", "99999999999"}) {
        const TRun r = Run({"--sound", sound, "--sound-offset", offset});
        EXPECT_NE(r.status, 0) << offset;
        EXPECT_NE(r.err.find("--sound-offset"), std::string::npos) << r.err;
    }
}

TEST_F(CliSound, AnimationsAreMadeWithANote) {
    const std::string out = dir.File("m.gif");
    const TRun r = Run({"--sound", sound, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Sound given for a GIF is noted, not refused: the status stays 0 and the file is made.
    EXPECT_NE(r.err.find("GIF holds no sound"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(out));
}

} // namespace
