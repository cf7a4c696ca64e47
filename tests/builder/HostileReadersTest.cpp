// Hostile files through the readers of images, projects and concat scripts: pictures whose
// headers declare billions of pixels in a few kilobytes, a JPEG whose scan never reaches its
// end marker and a PNG whose data never ends, each of 100 MB, a project of 100 MB and one of
// millions of numbers, and a concat script of a million lines. Each ends with the program's
// message or a sound result, in the batch builder and in the window's readers alike, and the
// peak memory it takes stays small whatever the file declares.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
}

#include "builder/Dib.h"
#include "builder/FrameReader.h"
#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "display/BitmapTest.h"
#include "display/PreviewImage.h"
#include "framelist/ConcatScript.h"
#include "framelist/Project.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/PeakMemory.h"

namespace {

// What a reader may take at its peak for any of these files. Under AddressSanitizer its shadow
// memory and its quarantine of freed blocks count in the peak too.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MaxGrowthKb = 128 * 1024;
#else
constexpr long MaxGrowthKb = 64 * 1024;
#endif

class TMessages : public TMessageSink {
public:
    void ShowMessage(const std::string& Text) override { texts.push_back(Text); }
    std::vector<std::string> texts;
};

void Save(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Fields as bytes of a string the fixtures are put together in.
std::string BytesBe32(uint32_t v) {
    std::string b(4, '\0');
    PutBe32(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
}

std::string BytesLe16(uint16_t v) {
    std::string b(2, '\0');
    PutLe16(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uint32_t crc = ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xFFFFFFFFu,
                                 reinterpret_cast<const uint8_t*>(body.data()), body.size());
    return BytesBe32(static_cast<uint32_t>(data.size())) + body + BytesBe32(crc);
}

// 100 KB of PNG that declares 100000 x 100000 RGB pixels (30 GB).
std::string PngBomb() {
    const std::string ihdr =
        BytesBe32(100000) + BytesBe32(100000) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string idat(100 * 1024, '\0');
    idat[0] = 0x78; // a zlib stream of stored blocks, never finished
    idat[1] = 0x01;
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", "");
}

// A GIF whose screen and one image are 65535 x 65535 (4 GB of pixels).
std::string GifBomb() {
    std::string gif =
        "GIF89a" + BytesLe16(65535) + BytesLe16(65535) + std::string("\x80\x00\x00", 3);
    gif += std::string("\x00\x00\x00\xff\xff\xff", 6); // two colours
    gif += "," + BytesLe16(0) + BytesLe16(0) + BytesLe16(65535) + BytesLe16(65535) +
           std::string(1, '\0');
    gif += std::string("\x02\x02\x4c\x01\x00", 5); // a few LZW codes, then no more
    return gif + ";";
}

// A real 64 x 48 JPEG without its end marker, its scan going on for 100 MB.
std::string EndlessJpeg() {
    const std::vector<uint8_t> jpeg =
        EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(64, 48, 3));
    std::string bytes(jpeg.begin(), jpeg.end());
    EXPECT_GT(bytes.size(), 2u);
    bytes.resize(bytes.size() - 2); // no FF D9
    bytes.append(size_t{100} << 20, '\x55');
    return bytes;
}

// A 64 x 48 PNG whose one IDAT chunk declares and holds 100 MB.
std::string EndlessPng() {
    const std::string ihdr = BytesBe32(64) + BytesBe32(48) + std::string("\x08\x02\x00\x00\x00", 5);
    const uint32_t length = 100u << 20;
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
    png += BytesBe32(length) + "IDAT\x78\x01";
    png.append(length - 2, '\x5a');
    return png;
}

// A real 64 x 48 PNG with 100 MB of text chunks between its header and its data.
std::string PngBuriedInText() {
    const std::vector<uint8_t> png = EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(64, 48, 3));
    const std::string bytes(png.begin(), png.end());
    const std::string text = PngChunk("tEXt", "Comment" + std::string(1, '\0') +
                                                  std::string((size_t{1} << 20) - 8, 'a'));
    std::string buried = bytes.substr(0, 33); // the signature and IHDR
    for (int i = 0; i < 100; ++i) {
        buried += text;
    }
    return buried + bytes.substr(33);
}

struct TImageCase {
    const char* name;
    std::string (*make)();
    const char* message; // after the file's name; empty: the file gives a frame
};

void PrintTo(const TImageCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileImage : public ::testing::TestWithParam<TImageCase> {
protected:
    TTempDir dir;
};

// Runs one reader and bounds the peak memory it took. Each reader is measured on its own, with
// what the one before freed given back first: the allocator would otherwise hand it out again
// unseen (and under AddressSanitizer it stays in quarantine while the next one runs).
template <typename TRead> void Bounded(const char* reader, TRead read) {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    const TPeakGrowth peak;
    read();
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << reader << ": peak memory grew by " << peak.Kb() << " KiB";
}

TEST_P(HostileImage, EndsWithTheMessageInBoundedMemory) {
    const TImageCase& c = GetParam();
    const std::string path = dir.File(std::string(c.name) + ".img");
    Save(path, c.make());
    TMessages messages;
    TDIB dib(messages);
    TFrameReader reader(messages, dib);
    bool loaded = false;
    Bounded("the batch builder's frame reader", [&] { loaded = reader.Load(path); });
    // The window's readers: the bitmap test of a drop, and the preview.
    bool loadable = false;
    Bounded("the bitmap test", [&] { loadable = IsLoadableBitmap(path); });
    TPreviewImage preview;
    std::string why;
    bool shown = false;
    Bounded("the preview", [&] { shown = ReadPreviewBlocks(path, preview, &why); });
    if (*c.message != '\0') {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages.texts, std::vector<std::string>{path + c.message});
        EXPECT_FALSE(loadable);
        EXPECT_FALSE(shown);
        EXPECT_EQ(why, path + c.message);
    } else {
        EXPECT_TRUE(loaded) << (messages.texts.empty() ? "" : messages.texts.front());
        EXPECT_EQ(reader.Width(), 64);
        EXPECT_EQ(reader.Height(), 48);
        EXPECT_TRUE(loadable);
        EXPECT_TRUE(shown) << why;
        EXPECT_EQ(preview.PreviewWidth, 64);
        EXPECT_EQ(preview.PreviewHeight, 48);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileImage,
    ::testing::Values(
        TImageCase{"PngOf100000x100000", PngBomb, " is too large to be a frame (100000 x 100000)"},
        TImageCase{"GifOf65535x65535", GifBomb, " is too large to be a frame (65535 x 65535)"},
        // Its decoder ends the scan after the picture's last block.
        TImageCase{"JpegThatNeverEnds", EndlessJpeg, ""},
        TImageCase{"PngThatNeverEnds", EndlessPng, " is too large a file for a picture of 64 x 48"},
        // The text is passed over, not read.
        TImageCase{"PngBuriedInText", PngBuriedInText, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class HostileText : public ::testing::Test {
protected:
    TTempDir dir;
};

TEST_F(HostileText, AProjectOf100MegabytesIsRefusedUnread) {
    const std::string path = dir.File("huge.flickwright");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(size_t{1} << 20, ' ');
        out << R"({"version": 1, "frames": [)";
        for (int i = 0; i < 100; ++i) {
            out << block;
        }
        out << "]}";
    }
    const TPeakGrowth peak;
    try {
        ReadProject(path);
        FAIL() << "read";
    } catch (const EProjectError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot open project " + path + ": ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("larger than any project"), std::string::npos) << e.Message();
    }
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

// Just under the size limit, millions of numbers where no project has them: the reader must
// not hold a value for each before it refuses them.
TEST_F(HostileText, AProjectOfMillionsOfNumbersIsRefusedInBoundedMemory) {
    const std::string path = dir.File("numbers.flickwright");
    {
        std::ofstream out(path, std::ios::binary);
        out << R"({"version": 1, "frames": [], "numbers": [0)";
        std::string block;
        for (int i = 0; i < 1 << 18; ++i) {
            block += ",0";
        }
        while (out.tellp() + std::streamoff(block.size()) <
               std::streamoff(MaxProjectFileSize) - 8) {
            out << block;
        }
        out << "]}";
    }
    const TPeakGrowth peak;
    try {
        ReadProject(path);
        FAIL() << "read";
    } catch (const EProjectError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot open project " + path + ": it holds more values than any project");
    }
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

struct TScriptCase {
    const char* name;
    const char* line; // repeated a million times
    const char* says; // part of the message; empty: the script reads
};

void PrintTo(const TScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileScript : public HostileText, public ::testing::WithParamInterface<TScriptCase> {};

TEST_P(HostileScript, AMillionLinesEndInBoundedMemory) {
    const TScriptCase& c = GetParam();
    const std::string path = dir.File("million.ffconcat");
    {
        std::ofstream out(path, std::ios::binary);
        out << "ffconcat version 1.0\nfile first.bmp\n";
        for (int i = 0; i < 1000000; ++i) {
            out << c.line << '\n';
        }
    }
    const TPeakGrowth peak;
    try {
        const std::vector<TProjectFrame> frames = ReadConcatScript(path, 8);
        EXPECT_EQ(*c.says, '\0') << "read " << frames.size() << " frames";
        EXPECT_EQ(frames.size(), 1u);
    } catch (const EConcatError& e) {
        EXPECT_NE(*c.says, '\0') << e.Message();
        EXPECT_EQ(e.Message().rfind("Cannot open concat script " + path + ": ", 0), 0u);
        EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
    }
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostileScript,
    ::testing::Values(TScriptCase{"Files", "file frame.bmp",
                                  "line 16370: more frames than the list's 16368"},
                      TScriptCase{"Comments", "# a remark", ""},
                      TScriptCase{"Durations", "duration 0.125", ""},
                      TScriptCase{"Unknown", "inpoint 1", "line 3: \"inpoint\" is not something"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
