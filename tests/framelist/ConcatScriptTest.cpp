// Concat scripts: what is written, read back by libavformat's concat demuxer with the frames'
// times, and read back by the program; quoting as ffmpeg reads it; scripts refused.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "framelist/ConcatScript.h"
#include "support/Fixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;

// The packets' times, in microseconds, as the concat demuxer gives them, and the time base's
// tick in microseconds; empty with a failed open.
std::vector<int64_t> DemuxedTimes(const std::string& script, int64_t& tickMicros) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* ctx = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "safe", "0", 0); // absolute names and any characters
    // The format is forced to concat, so it does not depend on probing the file. A failed open
    // frees the context itself, which is why the early return below has nothing to close.
    const int r = avformat_open_input(&ctx, script.c_str(), av_find_input_format("concat"), &opts);
    // The open leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open worked.
    av_dict_free(&opts);
    std::vector<int64_t> times;
    if (r < 0) {
        return times;
    }
    AVPacket* pkt = av_packet_alloc();
    // A negative result means the end or an error alike; the caller's check of the packet count
    // catches a read that stopped early.
    while (av_read_frame(ctx, pkt) >= 0) {
        const AVRational tb = ctx->streams[pkt->stream_index]->time_base;
        // A time base of 1/25 gives a tick of 40000. Without packets the caller's value stays.
        tickMicros = av_rescale_q(1, tb, AV_TIME_BASE_Q);
        times.push_back(av_rescale_q(pkt->pts, tb, AV_TIME_BASE_Q));
        // The one packet is used for each read, so its data must be released before the next.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return times;
}

class ConcatTest : public ::testing::Test {
protected:
    ConcatTest() {
        // A writable array, since mkdtemp puts the real name in place of the X's.
        char pattern[] = "/tmp/fw-concat-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~ConcatTest() override {
        // With an error code remove_all reports failures there instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string In(const std::string& name) const { return (dir / name).string(); }
    std::string Bitmap(const std::string& name) const {
        const std::string path = In(name);
        // Names may hold a folder, as "sub/#hash.bmp" does.
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, MakeBmp(TBmpShape{}));
        return path;
    }
    fs::path dir;
};

struct RateCase {
    int32_t rate;
    // Counted in frame periods, not seconds: 2 at a rate of 8 lasts 0.25 s.
    std::vector<int32_t> durations;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.rate << " fps";
}

class ConcatTimesTest : public ConcatTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ConcatTimesTest, ConcatDemuxerGivesTheFramesTimes) {
    const RateCase& c = GetParam();
    // Names ffmpeg's tokenizer must be told apart: blanks, quotes, a backslash, a folder
    // outside the script's.
    const std::vector<std::string> names = {"a b.bmp", "it's.bmp", "back\\slash.bmp",
                                            "sub/#hash.bmp"};
    std::vector<TProjectFrame> frames;
    for (size_t i = 0; i < c.durations.size(); ++i) {
        // The names go round when there are more frames than names: with seven durations the fifth
        // frame is "a b.bmp" again.
        frames.push_back({Bitmap(names[i % names.size()]), c.durations[i]});
    }
    const std::string script = In("list/walk.ffconcat");
    fs::create_directories(dir / "list");
    SaveConcatScript(script, frames, c.rate);

    int64_t tick = 1;
    const std::vector<int64_t> times = DemuxedTimes(script, tick);
    // Fatal, because the loop below indexes times by frame.
    ASSERT_EQ(times.size(), frames.size() + 1) << "one packet per frame and the closing repeat";
    // Whole periods are summed and divided once per frame, so rounding does not build up. At 25
    // fps the durations 1, 1, 50, 7 give 0, 40000, 80000, 2080000 and, for the closing repeat,
    // 2360000.
    int64_t periods = 0;
    for (size_t i = 0; i <= frames.size(); ++i) {
        const double expected = static_cast<double>(periods) * 1e6 / c.rate;
        // The demuxer counts in its stream's time base; within half a tick of the exact time.
        EXPECT_NEAR(static_cast<double>(times[i]), expected, tick / 2.0 + 1) << "frame " << i;
        // The last round is the closing repeat, which has no frame of its own.
        if (i < frames.size()) {
            periods += frames[i].Duration;
        }
    }
    EXPECT_EQ(ReadConcatScript(script, c.rate), frames) << "read back the same";
}

INSTANTIATE_TEST_SUITE_P(Rates, ConcatTimesTest,
                         ::testing::Values(RateCase{8, {1, 3, 2, 8}}, RateCase{25, {1, 1, 50, 7}},
                                           RateCase{3, {1, 1, 1, 1, 1, 1, 1}},
                                           RateCase{7, {1000000, 1}}));

// A name in the script's folder is written relative to it, another in full. The quote in "it's"
// closes the quoted part, stands escaped, and opens a new one. At 3 fps 1 and 2 periods become
// 0.333333 and 0.666667 seconds.
TEST_F(ConcatTest, ScriptTextQuotesNamesAndRepeatsTheLast) {
    const std::string text = ConcatScriptText(
        {{In("a.bmp"), 1}, {In("it's.bmp"), 2}, {"/other/c.bmp", 1}}, 3, In("s.ffconcat"));
    EXPECT_EQ(text, "ffconcat version 1.0\n"
                    "file 'a.bmp'\nduration 0.333333\n"
                    "file 'it'\\''s.bmp'\nduration 0.666667\n"
                    "file '/other/c.bmp'\nduration 0.333333\n"
                    "file '/other/c.bmp'\n");
}

// Mixes line ends, a comment ahead of the header, blanks around words and three ways of giving
// time. At 8 fps 00:01.5 is 12 periods and 250ms is 2; d.bmp has no duration and gets 1.
TEST_F(ConcatTest, ScriptsWrittenByHandRead) {
    const std::string text = "# made by hand\r\n"
                             "ffconcat version 1.0\r\n"
                             "\n"
                             "file a\\ b.bmp\n"
                             "duration 00:01.5\n"
                             "  file   'c.bmp'   \n"
                             "duration 250ms\n"
                             "file d.bmp\n";
    const std::vector<TProjectFrame> frames = ParseConcatScript(text, In("s.txt"), 8);
    EXPECT_EQ(frames, (std::vector<TProjectFrame>{
                          {In("a b.bmp"), 12}, {In("c.bmp"), 2}, {In("d.bmp"), 1}}));
}

struct BadCase {
    // Also becomes the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    const char* text;
    // A part of the expected message, not all of it.
    const char* says;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadConcatTest : public ConcatTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadConcatTest, IsRefusedNamingFileAndLine) {
    try {
        // Only EConcatError is caught, so an exception of an unrelated type fails the test too.
        ParseConcatScript(GetParam().text, In("s.ffconcat"), 8);
        FAIL() << "read";
    } catch (const EConcatError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot open concat script " + In("s.ffconcat") + ": ", 0), 0u);
        EXPECT_NE(e.Message().find(GetParam().says), std::string::npos) << e.Message();
    }
}

// At 8 fps HugeDuration's 1000000 seconds are 8000000 periods, over the limit.
// HoursBeyondMicroseconds is about 3.6e21 microseconds, more than 64 bits hold, and must still be
// refused as too long rather than wrap round.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadConcatTest,
    ::testing::Values(
        BadCase{"OpenQuote", "ffconcat version 1.0\nfile 'a.bmp\n",
                "line 2: a quote is not closed"},
        BadCase{"Inpoint", "ffconcat version 1.0\nfile a.bmp\ninpoint 1\n",
                "line 3: \"inpoint\" is not something a frame list holds"},
        BadCase{"BadDuration", "ffconcat version 1.0\nfile a\nduration soon\n",
                "\"soon\" is not a duration"},
        BadCase{"NegativeDuration", "ffconcat version 1.0\nfile a\nduration -1\n",
                "not a duration"},
        BadCase{"HugeDuration", "ffconcat version 1.0\nfile a\nduration 1000000\n",
                "more than 1000000 frame periods"},
        BadCase{"HoursBeyondMicroseconds",
                "ffconcat version 1.0\nfile a\nduration 999999999999:59:59\n",
                "more than 1000000 frame periods"},
        BadCase{"DurationFirst", "ffconcat version 1.0\nduration 1\n", "before the first file"},
        BadCase{"OtherVersion", "ffconcat version 2.0\n", "only \"ffconcat version 1.0\""},
        BadCase{"TrailingWords", "ffconcat version 1.0\nfile a b\n", "\"b\" after the file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConcatTest, AScriptOfTooManyFramesIsRefused) {
    std::string text = "ffconcat version 1.0\n";
    // The <= writes one file more than MaxProjectFrames.
    for (int i = 0; i <= MaxProjectFrames; ++i) {
        text += "file a.bmp\n";
    }
    EXPECT_THROW(ParseConcatScript(text, In("s"), 8), EConcatError);
}

// A script has one directive a line, so a line break would split the name. The error is the one
// for creating a file, not EConcatError.
TEST_F(ConcatTest, ANameWithALineBreakCannotBeWritten) {
    EXPECT_THROW(ConcatScriptText({{In("a\nb.bmp"), 1}}, 8, In("s")), EFCreateError);
}

TEST_F(ConcatTest, TellsScriptsByTheirStart) {
    EXPECT_TRUE(IsConcatScript("ffconcat version 1.0\nfile a\n"));
    // Blank lines and spaces before the header do not hide it.
    EXPECT_TRUE(IsConcatScript("\n  ffconcat version 1.0"));
    EXPECT_FALSE(IsConcatScript("/tmp/a.bmp\r\n"));
}

} // namespace
