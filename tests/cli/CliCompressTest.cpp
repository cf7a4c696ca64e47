#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/BatchRun.h"
#include "cli/CliCompress.h"
#include "cli/CliOptions.h"
#include "compress/Compressors.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

std::vector<std::string> Args(std::initializer_list<const char*> args) {
    std::vector<std::string> l{"flickwright-build"};
    l.insert(l.end(), args.begin(), args.end());
    return l;
}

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

struct TBadCompression {
    std::vector<const char*> args;
    const char* complaint;
};

class CliBadCompression : public ::testing::TestWithParam<TBadCompression> {};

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

TEST(CliCompressOptions, AnswerTheDialogFromThePresets) {
    TCliOptions o;
    o.Compressor = "MJPG";
    AVICOMPRESSOPTIONS block;
    block.fccHandler = mmioFOURCC('M', 'S', 'V', 'C');
    block.dwQuality = 6500;
    block.dwKeyFrameEvery = 7;
    block.dwFlags = AVICOMPRESSF_VALID;
    ASSERT_TRUE(CommandLineCompression(o)({}, block));
    EXPECT_EQ(block.fccType, streamtypeVIDEO);
    EXPECT_EQ(block.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(block.dwQuality, 6500u);
    EXPECT_EQ(block.dwKeyFrameEvery, 7u);
    EXPECT_EQ(block.dwBytesPerSecond, 0u);
    EXPECT_EQ(block.dwFlags, AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES);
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
    int Run(std::initializer_list<const char*> args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = RunBatchBuild(Args(args), out, err, false);
        stdoutText = Read(out);
        stderrText = Read(err);
        return status;
    }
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
    std::string Frame(int i, int width = 32, int height = 24) {
        TBmpShape s;
        s.width = width;
        s.height = height;
        s.seed = static_cast<uint8_t>(i + 1);
        const std::string path = dir.File("f" + std::to_string(i) + ".bmp");
        WriteBytes(path, MakeBmp(s));
        return path;
    }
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
    EXPECT_EQ(Run({"-o", byName.c_str(), "-c", "MSVC", a.c_str()}), 2);
}

TEST_F(CliCompressedRun, FramesTheCompressorCannotTakeArePaddedAndThatIsSaidOnce) {
    // The program itself, so that whatever libavcodec would print shows on its error output.
    const std::string a = Frame(0, 66, 50), b = Frame(1, 66, 50), out = dir.File("m.avi");
    const TRun r = RunProgram(FW_CLI_BINARY, {"-o", out, "-c", "MSVC", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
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
    const std::string a = Frame(0, 32767, 4), out = dir.File("m.avi");
    EXPECT_EQ(Run({"-q", "-o", out.c_str(), "-c", "MSVC", a.c_str()}), 1);
    EXPECT_EQ(stderrText,
              "AVIMakeCompressedStream\nAVIFileSetFormat\nUnable to Write Image File " + a + "\n");
}

} // namespace
