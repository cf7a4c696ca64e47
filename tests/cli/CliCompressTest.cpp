/*
 * Checks compression on the command line at three levels: the options as parsed, the compression
 * block they fill in, and the movies that whole builds write. Whole builds run either in process
 * through RunBatchBuild, with temporary files standing in for the output streams, or as the real
 * program named by FW_CLI_BINARY. Each movie is then read back by a route apart from the builder,
 * such as libavformat, the demuxer or the RIFF walker, so a wrong codec, key frame or header shows
 * even when the exit status is 0. Tests write their frames and movies into a temporary directory
 * of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BatchRun.h"
#include "cli/CliCompress.h"
#include "cli/CliOptions.h"
#include "compress/Compressors.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Puts the program's name in front, as in argv, so a test lists only what a user would type after
// it.
std::vector<std::string> Args(std::initializer_list<const char*> args) {
    std::vector<std::string> l{"flickwright-build"};
    l.insert(l.end(), args.begin(), args.end());
    return l;
}

// The code is given in lower case and comes back in upper case, and a full name comes back as its
// code. What is not given keeps a marker outside or at the edge of the useful range: -1 for the
// quality, since 0 could be meant, and 0 for the jobs. The action is asserted before the options
// are read, as they mean nothing after a refused parse.
TEST(CliCompressOptions, TakeACodeOrANameAndTheirValues) {
    const TCliParse p = ParseCommandLine(Args(
        {"-c", "msvc", "--quality", "8000", "--keyframes", "3", "--data-rate", "100", "f.bmp"}));
    ASSERT_EQ(p.Action, TCliParse::Build) << p.Text;
    EXPECT_EQ(p.Options.Compressor, "MSVC");
    EXPECT_EQ(p.Options.Quality, 8000);
    EXPECT_EQ(p.Options.KeyFrameEvery, 3);
    EXPECT_EQ(p.Options.DataRate, 100);
    EXPECT_EQ(p.Options.Jobs, 0) << "not given: one worker per core";
    const TCliParse jobs = ParseCommandLine(Args({"-c", "MJPG", "-j", "3", "f.bmp"}));
    ASSERT_EQ(jobs.Action, TCliParse::Build) << jobs.Text;
    EXPECT_EQ(jobs.Options.Jobs, 3);
    const TCliParse byName = ParseCommandLine(Args({"--compressor", "Motion JPEG", "f.bmp"}));
    ASSERT_EQ(byName.Action, TCliParse::Build) << byName.Text;
    EXPECT_EQ(byName.Options.Compressor, "MJPG");
    EXPECT_EQ(byName.Options.Quality, -1) << "not given: the presets stay";
    const TCliParse none = ParseCommandLine(Args({"f.bmp"}));
    EXPECT_TRUE(none.Options.Compressor.empty()) << "uncompressed as before";
}

// The arguments go between the program's name and a frame file. The complaint need only be a part
// of the message, so rewording the rest of it breaks nothing here.
struct TBadCompression {
    std::vector<const char*> args;
    const char* complaint;
};

class CliBadCompression : public ::testing::TestWithParam<TBadCompression> {};

// A frame file ends every command line, so a missing input can't be the reason for the refusal.
// The text is printed on failure because a refusal for some other reason would also give Error.
TEST_P(CliBadCompression, IsRefusedWithAReason) {
    std::vector<std::string> args{"flickwright-build"};
    for (const char* a : GetParam().args) {
        args.push_back(a);
    }
    args.push_back("f.bmp");
    const TCliParse p = ParseCommandLine(args);
    EXPECT_EQ(p.Action, TCliParse::Error);
    EXPECT_NE(p.Text.find(GetParam().complaint), std::string::npos) << p.Text;
}

// Three of these have valid values but no compressor to apply them to; the others have a bad code
// or value. The numbers sit at the edges: the data rate is in KiB per second, and 4194304 * 1024
// is 2^32, one more than the block's 32-bit byte rate can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadCompression,
    ::testing::Values(TBadCompression{{"-c", "NOPE"}, "No such compressor: NOPE"},
                      TBadCompression{{"--quality", "5000"}, "--quality needs a compressor"},
                      TBadCompression{{"--keyframes", "5"}, "--keyframes needs a compressor"},
                      TBadCompression{{"--data-rate", "5"}, "--data-rate needs a compressor"},
                      TBadCompression{{"-c", "MSVC", "--quality", "10001"}, "quality"},
                      TBadCompression{{"-c", "MSVC", "--quality", "-1"}, "quality"},
                      TBadCompression{{"-c", "MSVC", "--keyframes", "x"}, "key-frame"},
                      TBadCompression{{"-c", "MSVC", "--data-rate", "4194304"}, "data rate"},
                      TBadCompression{{"-c", "MSVC", "--jobs", "0"}, "number of jobs"},
                      TBadCompression{{"-c", "MSVC", "--jobs", "1025"}, "number of jobs"}));

// The block comes in holding the presets, and only the options given may replace what is in it.
// The same block goes through both calls, so the second one starts from the first one's result,
// not from the presets.
TEST(CliCompressOptions, AnswerTheDialogFromThePresets) {
    TCliOptions o;
    o.Compressor = "MJPG";
    AVICOMPRESSOPTIONS block;
    block.fccHandler = mmioFOURCC('M', 'S', 'V', 'C');
    block.dwQuality = 6500;
    block.dwKeyFrameEvery = 7;
    block.dwFlags = AVICOMPRESSF_VALID;
    // With only the compressor set, the handler changes from MSVC to MJPG while quality 6500 and
    // interval 7 stay. The interval is not 0, so the key-frame flag is added to the valid flag.
    ASSERT_TRUE(CommandLineCompression(o)({}, block));
    EXPECT_EQ(block.fccType, streamtypeVIDEO);
    EXPECT_EQ(block.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(block.dwQuality, 6500u);
    EXPECT_EQ(block.dwKeyFrameEvery, 7u);
    EXPECT_EQ(block.dwBytesPerSecond, 0u);
    EXPECT_EQ(block.dwFlags, AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES);
    // An interval of 0 is a value given, not an option left out: it overwrites the 7 and takes the
    // key-frame flag away again. The rate of 50 KiB becomes 51200 bytes per second and brings its
    // own flag.
    o.Quality = 100;
    o.KeyFrameEvery = 0;
    o.DataRate = 50;
    ASSERT_TRUE(CommandLineCompression(o)({}, block));
    EXPECT_EQ(block.dwQuality, 100u);
    EXPECT_EQ(block.dwKeyFrameEvery, 0u);
    EXPECT_EQ(block.dwBytesPerSecond, 50u * 1024);
    EXPECT_EQ(block.dwFlags, AVICOMPRESSF_VALID | AVICOMPRESSF_DATARATE);
}

// The batch builder run in-process, its output streams read back.
class CliCompressedRun : public ::testing::Test {
protected:
    // Returns the exit status and leaves the two texts in the fixture, where the next call
    // overwrites them. A test that runs twice must check the first output before the second run.
    int Run(std::initializer_list<const char*> args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = RunBatchBuild(Args(args), out, err, false);
        stdoutText = Read(out);
        stderrText = Read(err);
        return status;
    }
    // The builder leaves the position at the end of what it wrote, so reading has to start with a
    // rewind. The stream is closed here, which also deletes the temporary file, so each one can be
    // read only once.
    static std::string Read(std::FILE* f) {
        std::string text;
        std::rewind(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
        }
        std::fclose(f);
        return text;
    }
    // The index sets both the file name and the seed, so different indexes give different
    // pictures, while a repeated index overwrites the earlier file.
    std::string Frame(int i, int width = 32, int height = 24) {
        TBmpShape s;
        s.width = width;
        s.height = height;
        s.seed = static_cast<uint8_t>(i + 1);
        const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
        WriteBytes(path, MakeBmp(s));
        return path;
    }
    // Gives "unreadable" instead of failing, so the caller's comparison reports it. A movie with
    // more or fewer than one stream counts as unreadable too. The context is closed only after a
    // successful open, as avformat_open_input frees it itself on failure.
    std::string CodecOf(const std::string& path) {
        AVFormatContext* ctx = nullptr;
        std::string name = "unreadable";
        if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) == 0) {
            if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->nb_streams == 1) {
                name = avcodec_get_name(ctx->streams[0]->codecpar->codec_id);
            }
            avformat_close_input(&ctx);
        }
        return name;
    }

    // Runs while the directory still exists, since members are destroyed after TearDown. Movies a
    // test leaves there are thus decoded as well, beyond what the test itself checks.
    void TearDown() override { ExpectEveryMovieDecodes(dir.Path()); }

    TTempDir dir;
    std::string stdoutText;
    std::string stderrText;
};

TEST_F(CliCompressedRun, ListsTheCompressors) {
    EXPECT_EQ(Run({"--list-compressors"}), 0);
    EXPECT_EQ(stdoutText, CompressorList(MovieFormats().front()));
    EXPECT_NE(stdoutText.find("DIB   Full Frames (Uncompressed)\n"), std::string::npos);
    EXPECT_NE(stdoutText.find("MSVC  Microsoft Video 1 (msvideo1; key frames)\n"),
              std::string::npos);
}

TEST_F(CliCompressedRun, BuildsThroughTheCompressorGiven) {
    const std::string a = Frame(0), b = Frame(1), out = dir.File("c.avi");
    EXPECT_EQ(Run({"-o", out.c_str(), "-c", "MJPG", "--quality", "9000", a.c_str(), b.c_str()}), 0)
        << stderrText;
    EXPECT_NE(stderrText.find("compressed with Motion JPEG."), std::string::npos) << stderrText;
    EXPECT_EQ(CodecOf(out), "mjpeg");
    // The codec name comes from what libavformat makes of the file; the second word of the stream
    // header is the handler code as written, which players use to choose a decoder.
    const TRiffWalker w(out);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamHeader()[1], mmioFOURCC('M', 'J', 'P', 'G'));
}

TEST_F(CliCompressedRun, WithoutACompressorBuildsUncompressed) {
    const std::string a = Frame(0), out = dir.File("u.avi");
    EXPECT_EQ(Run({"-o", out.c_str(), a.c_str()}), 0) << stderrText;
    EXPECT_EQ(CodecOf(out), "rawvideo");
}

// An animated PNG by its extension, or named .png when the format is asked for; a .png alone is
// no movie kind, so it stays an AVI as every other name does.
TEST_F(CliCompressedRun, AnAnimatedPngByItsExtensionOrByTheFormatAsked) {
    const std::string a = Frame(0), b = Frame(1);
    const std::string byName = dir.File("a.apng"), asked = dir.File("b.png"),
                      plain = dir.File("c.png");
    EXPECT_EQ(Run({"-q", "-o", byName.c_str(), a.c_str(), b.c_str()}), 0) << stderrText;
    EXPECT_EQ(CodecOf(byName), "apng");
    EXPECT_EQ(Run({"-q", "-f", "apng", "-o", asked.c_str(), a.c_str(), b.c_str()}), 0)
        << stderrText;
    EXPECT_EQ(CodecOf(asked), "apng");
    EXPECT_EQ(Run({"-q", "-o", plain.c_str(), a.c_str(), b.c_str()}), 0) << stderrText;
    EXPECT_EQ(CodecOf(plain), "rawvideo");
    EXPECT_EQ(DecodeMovie(asked, nullptr).error, "");

    EXPECT_EQ(Run({"-f", "apng", "--list-compressors"}), 0);
    EXPECT_EQ(stdoutText, "APNG  Animated PNG (apng; lossless)\n");
    // A compressor that does not belong to the kind is refused with status 2, whereas a build that
    // starts and then fails gives 1.
    EXPECT_EQ(Run({"-o", byName.c_str(), "-c", "MSVC", a.c_str()}), 2);
}

TEST_F(CliCompressedRun, FramesTheCompressorCannotTakeArePaddedAndThatIsSaidOnce) {
    // The program itself, so that whatever libavcodec would print shows on its error output.
    const std::string a = Frame(0, 66, 50), b = Frame(1, 66, 50), out = dir.File("m.avi");
    const TRun r = RunProgram(FW_CLI_BINARY, {"-o", out, "-c", "MSVC", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole error output is compared, so one extra line from a library fails the test, as
    // would the padding note said once per frame. The size goes up to the next multiple of 4 each
    // way: 66 to 68 and 50 to 52.
    EXPECT_EQ(r.err, "Frames of 66 x 50 are padded with black to 68 x 52 for Microsoft Video 1.\n"
                     "Working On 1 of 2\nWorking On 2 of 2\nBuilt " +
                         out +
                         ": 2 frames, 2 periods at 8 frames per second, compressed with "
                         "Microsoft Video 1.\n");
    const TDecodedMovie movie = DecodeMovie(out);
    EXPECT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, 68);
    EXPECT_EQ(movie.height, 52);
    EXPECT_EQ(movie.frames.size(), 2u);
}

TEST_F(CliCompressedRun, ACompressorThatCannotTakeTheFramesEvenPaddedReportsAndFails) {
    // Padding to a multiple of 4 would take the width from 32767 to 32768, so it cannot help here.
    // The message still comes out under -q and ends with the path of the frame that failed.
    const std::string a = Frame(0, 32767, 4), out = dir.File("m.avi");
    EXPECT_EQ(Run({"-q", "-o", out.c_str(), "-c", "MSVC", a.c_str()}), 1);
    EXPECT_EQ(stderrText,
              "AVIMakeCompressedStream\nAVIFileSetFormat\nUnable to Write Image File " + a + "\n");
}

// --keyframes as --help tells it: 7 in an AVI unless told, the compressor's own (x264's 250)
// in the other kinds, and the interval asked for in every kind, B-frames or not.
struct TKeyFrameCase {
    const char* output;
    const char* code;
    const char* every; // --keyframes, or null
    int most;          // the most frames from a key frame to the next one
    int longest;       // the longest run found is at least this (0: any)
};

void PrintTo(const TKeyFrameCase& c, std::ostream* os) {
    *os << c.code << " into " << c.output << " with --keyframes " << (c.every ? c.every : "unset");
}

class CliKeyFrames : public ::testing::TestWithParam<TKeyFrameCase> {};

TEST_P(CliKeyFrames, AreAsTheHelpSays) {
    TTempDir dir;
    std::vector<std::string> args = {"-q", "-o", dir.File(GetParam().output), "-c",
                                     GetParam().code};
    // Without an interval the option is left out altogether; passing 0 would be a request of its
    // own.
    if (GetParam().every != nullptr) {
        args.insert(args.end(), {"--keyframes", GetParam().every});
    }
    for (int i = 0; i < 40; ++i) {
        const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
        WriteBytes(path, BmpOf(MakePicture(64, 48, i)));
        args.push_back(path);
    }
    const TRun r = RunProgram(FW_CLI_BINARY, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const TDemuxed movie = Demux(dir.File(GetParam().output), true, nullptr);
    ASSERT_EQ(movie.error, "");
    // With B-frames the packets come in decoding order, so they are sorted by time before runs are
    // counted. Where there is no pts the packet's index stands in, and it keeps counting past the
    // empty packets skipped here.
    std::vector<std::pair<int64_t, bool>> frames; // presentation order: pts, key
    for (size_t i = 0; i < movie.packets.size(); ++i) {
        const TDemuxPacket& p = movie.packets[i];
        if (!p.data.empty()) { // an AVI's packets have no pts: they are in order
            frames.emplace_back(p.pts == AV_NOPTS_VALUE ? int64_t(i) : p.pts, p.key);
        }
    }
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 40u);
    int run = 0;
    int longest = 0;
    for (const auto& [pts, key] : frames) {
        // A key frame counts as the first of its run, so with key frames at 0 and 7 the run goes
        // from 1 to 7 and back to 1, within a limit of 7.
        run = key ? 1 : run + 1;
        longest = std::max(longest, run);
        EXPECT_LE(run, GetParam().most) << "at " << pts;
    }
    // The count alone would not notice a movie that opens without a key frame, as the run would
    // start at 1 all the same.
    EXPECT_TRUE(frames.front().second);
    EXPECT_GE(longest, GetParam().longest);
}

// A limit of 40 is the whole movie, so it allows any spacing; the minimum of 8 is what shows that
// the AVI default of 7 was not applied to the other kinds. For MSVC in an AVI both are 7, so the
// interval must be reached as well as kept.
INSTANTIATE_TEST_SUITE_P(Kinds, CliKeyFrames,
                         ::testing::Values(TKeyFrameCase{"k.avi", "H264", nullptr, 7, 0},
                                           TKeyFrameCase{"k.avi", "MSVC", nullptr, 7, 7},
                                           TKeyFrameCase{"k.mp4", "H264", nullptr, 40, 8},
                                           TKeyFrameCase{"k.mkv", "HEVC", nullptr, 40, 8},
                                           TKeyFrameCase{"k.mp4", "H264", "7", 7, 0},
                                           TKeyFrameCase{"k.mov", "H264", "5", 5, 0},
                                           TKeyFrameCase{"k.mkv", "HEVC", "4", 4, 0},
                                           TKeyFrameCase{"k.avi", "H264", "10", 10, 0}),
                         [](const auto& info) {
                             // Skips the "k." of the file name, giving names such as
                             // H264_mp4_unset: GoogleTest allows no dot in a test name.
                             std::string name = std::string(info.param.code) + "_" +
                                                (info.param.output + 2) + "_" +
                                                (info.param.every ? info.param.every : "unset");
                             return name;
                         });

// The help says what each kind does without --keyframes.
TEST(CliKeyFramesHelp, SaysTheDefaultOfEachKind) {
    const TRun r = RunProgram(FW_CLI_BINARY, {"--help"});
    ASSERT_EQ(r.status, 0);
    std::string help;
    for (const char c : r.out) { // the columns wrap the line
        // Every run of spaces and line breaks shrinks to one space, so the sentence is found
        // wherever the help happens to wrap it.
        if (c != '\n' && (c != ' ' || help.empty() || help.back() != ' ')) {
            help += c;
        } else if (c == '\n' && (help.empty() || help.back() != ' ')) {
            help += ' ';
        }
    }
    EXPECT_NE(help.find("(default 7 in AVI; in the other kinds the compressor's own, 250 for H.264 "
                        "and HEVC; 0: the compressor's own)"),
              std::string::npos)
        << r.out;
}

// H.264 in an AVI is encoded a key-frame group at a time, each group by a fresh encoder: the
// same bytes whatever the number of workers, a key frame opening every group, and each group's
// packets those of the group's frames built on their own.
TEST(CliH264Groups, GiveTheSameBytesOnAnyWorkersAndStandAlone) {
    // With an interval of 7 the 26 frames make groups starting at 0, 7, 14 and 21, the last only 5
    // long. The picture changes at frames 9 and 18, inside the second and third groups, where an
    // encoder might be tempted to place a key frame of its own.
    TTempDir dir;
    std::vector<std::string> frames;
    for (int i = 0; i < 26; ++i) {
        frames.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        WriteBytes(frames.back(), BmpOf(MakePicture(96, 64, i / 9))); // two cuts in mid-group
    }
    // Builds the frames from the first index up to, but not including, the second, and returns the
    // file's bytes. The file stays in the directory under its name, to be demuxed later.
    const auto build = [&](const std::string& out, const std::vector<std::string>& jobs,
                           size_t from, size_t to) {
        std::vector<std::string> args = {"-q", "-o", dir.File(out), "-c", "H264", "-r", "25"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        args.insert(args.end(), frames.begin() + static_cast<std::ptrdiff_t>(from),
                    frames.begin() + static_cast<std::ptrdiff_t>(to));
        const TRun r = RunProgram(FW_CLI_BINARY, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadBytes(dir.File(out));
    };
    // The build on one worker is the reference; the last comparison gives no job count, so it
    // covers the default as well.
    const std::vector<uint8_t> one = build("j1.avi", {"--jobs", "1"}, 0, frames.size());
    EXPECT_EQ(build("j2.avi", {"--jobs", "2"}, 0, frames.size()), one);
    EXPECT_EQ(build("j4.avi", {"--jobs", "4"}, 0, frames.size()), one);
    EXPECT_EQ(build("all.avi", {}, 0, frames.size()), one);

    const TDemuxed whole = Demux(dir.File("j1.avi"));
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(whole.packets.size(), frames.size());
    for (size_t i = 0; i < whole.packets.size(); i += 7) {
        EXPECT_TRUE(whole.packets[i].key) << "frame " << i;
    }
    const TDecodedMovie movie = DecodeMovie(dir.File("j1.avi"));
    EXPECT_EQ(movie.error, "");
    EXPECT_EQ(movie.frames.size(), frames.size());

    // The third group (frames 14 to 20), a cut among them, as a movie of its own.
    build("group.avi", {"--jobs", "1"}, 14, 21);
    // Only the packets are compared, since the headers and index of a 7-frame file differ from
    // those of a 26-frame one. Equal data means that nothing from the groups before reaches this
    // one, so frame 0 here must match frame 14 of the whole.
    const TDemuxed group = Demux(dir.File("group.avi"));
    ASSERT_EQ(group.error, "");
    ASSERT_EQ(group.packets.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(group.packets[i].data, whole.packets[14 + i].data) << "frame " << 14 + i;
    }
}

} // namespace
