// Opening movie files: what cannot be played is refused with a text that names the file and the
// cause; only regular files are read, and a file name never selects another FFmpeg protocol.
#include "player/MovieFile.h"
#include "PlayerFixture.h"
#include "common/ByteOrder.h"
#include "player/DeviceError.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Feeds real files on disk to the TMovieFile constructor and checks either the exception it throws
// or the stream properties it reports. A table of cases pairs a function that creates something at
// a path with the kind of refusal expected, and one parameterized test runs them all. The separate
// tests write valid movies with the fixture's writer, then vary the permissions, the stream's
// shape or the file's name. Each test works in its own temporary directory.
enum class TKind { CannotOpen, CannotPlay };

struct TOpenCase {
    const char* Name;
    TKind Kind;
    const char* Cause; // part of the text for CannotPlay
    void (*Make)(const std::filesystem::path& Path);
};

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before a test opens it.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le32(uint32_t v) {
    std::string b(4, '\0');
    PutLe32(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
}

// A tiny PCM wave file: a container with sound and no video.
void MakeWave(const std::filesystem::path& path) {
    const std::string samples(800, '\x80');
    // The explicit length 4 keeps the zero bytes, at which a plain literal would end.
    std::string fmt = Le32(16) + std::string("\x01\x00\x01\x00", 4) + Le32(8000) + Le32(8000) +
                      std::string("\x01\x00\x08\x00", 4);
    const std::string body = "WAVEfmt " + fmt + "data" + Le32(samples.size()) + samples;
    // The RIFF size counts what follows the size field: 8 + 20 + 4 + 4 + 800 = 836 bytes here.
    WriteBytes(path, "RIFF" + Le32(body.size()) + body);
}

const TOpenCase openCases[] = {
    {"Missing", TKind::CannotOpen, "", [](const std::filesystem::path&) {}},
    {"Directory", TKind::CannotOpen, "",
     [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    {"Fifo", TKind::CannotOpen, "",
     [](const std::filesystem::path& p) { mkfifo(p.c_str(), 0600); }},
    {"EmptyFile", TKind::CannotPlay, "not a movie",
     [](const std::filesystem::path& p) { WriteBytes(p, ""); }},
    {"Text", TKind::CannotPlay, "not a movie",
     [](const std::filesystem::path& p) { WriteBytes(p, "C:\\FRAMES\\ONE.BMP\r\n"); }},
    {"SoundOnly", TKind::CannotPlay, "no video stream", MakeWave},
};

class OpenErrorTest : public testing::TestWithParam<TOpenCase> {
protected:
    TTempDir dir;
};

TEST_P(OpenErrorTest, IsRefusedWithAClearText) {
    const TOpenCase& c = GetParam();
    const std::filesystem::path path = dir / "movie.avi";
    c.Make(path);
    try {
        TMovieFile file(path.string());
        // FAIL returns from the test, so a file that opens cannot pass unnoticed.
        FAIL() << "opened";
    } catch (const EFOpenError& error) {
        // Each handler checks the kind too, so the right text under the wrong exception type still
        // fails.
        EXPECT_EQ(c.Kind, TKind::CannotOpen) << error.Message();
        EXPECT_EQ(error.Message(), "Cannot open file " + path.string());
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(c.Kind, TKind::CannotPlay) << error.Message();
        // Searching backwards from offset 0 can match only at the start, which makes this a prefix
        // test.
        EXPECT_EQ(error.Message().rfind("Cannot play " + path.string() + ": ", 0), 0u)
            << error.Message();
        EXPECT_NE(error.Message().find(c.Cause), std::string::npos) << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenErrorTest, testing::ValuesIn(openCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MovieFile, AnUnreadableFileCannotBeOpened) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "file permissions do not bind root";
    }
    TTempDir dir;
    const std::filesystem::path path = dir / "locked.avi";
    ASSERT_TRUE(WriteTestMovie(path, MovieOf(TTestCodec::Raw24, {{0, Red}})));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_THROW(TMovieFile file(path.string()), EFOpenError);
}

TEST(MovieFile, DeclaresTheStreamOfAnAviFile) {
    TTempDir dir;
    const std::filesystem::path path = dir / "movie.avi";
    TTestMovie movie = MovieOf(TTestCodec::Raw24, FramesForDurations({1, 3, 2}, {Red}));
    movie.Fps = 15;
    movie.Width = 11;
    movie.Height = 6;
    ASSERT_TRUE(WriteTestMovie(path, movie));
    TMovieFile file(path.string());
    EXPECT_EQ(file.Width(), 11);
    EXPECT_EQ(file.Height(), 6);
    EXPECT_EQ(file.TimeBaseNum(), 1);
    EXPECT_EQ(file.TimeBaseDen(), 15);
    EXPECT_EQ(file.StartPosition(), 0);
    // Durations 1, 3 and 2 put the frames at positions 0, 1 and 4, and the last frame holds one
    // position, so the end is 5.
    EXPECT_EQ(file.EndPosition(), 5);
}

TEST(MovieFile, ANameThatLooksLikeAProtocolIsAFileName) {
    TTempDir dir;
    ASSERT_TRUE(WriteTestMovie(dir / "concat:clip.avi", MovieOf(TTestCodec::Raw24, {{0, Red}})));
    const std::filesystem::path before = std::filesystem::current_path();
    // The name must be relative to begin with "concat:", hence the change of directory. That
    // directory belongs to the whole process, so exceptions are caught and the result is checked
    // only after it is restored.
    std::filesystem::current_path(dir.Path());
    bool opened = false;
    try {
        TMovieFile file("concat:clip.avi");
        opened = file.Width() == 5;
    } catch (const Exception& error) {
        ADD_FAILURE() << error.Message();
    }
    std::filesystem::current_path(before);
    EXPECT_TRUE(opened);
}

} // namespace
