// The kind of a PNG found from its chunks, without asking every demuxer: always the demuxer
// libavformat's own probe picks for the same bytes, or no answer of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "image/ImageDecode.h"
#include "image/ImageReader.h"
#include "image/PngFixtures.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// What the probe of every demuxer makes of the bytes.
const AVInputFormat* Probed(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> head(bytes);
    head.resize(bytes.size() + AVPROBE_PADDING_SIZE, 0);
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(bytes.size());
    int score = 0;
    return av_probe_input_format3(&probe, 1, &score);
}

std::vector<uint8_t> Joined(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

struct TPngCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

void PrintTo(const TPngCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<TPngCase> Cases() {
    const TPngShape shape;
    const std::vector<uint8_t> idat = PngChunk("IDAT", ZerosZlib(8 * 9));
    const std::vector<uint8_t> end = PngChunk("IEND", {});
    std::vector<uint8_t> actl;
    AppendBE32(actl, 2); // frames
    AppendBE32(actl, 0); // plays
    const std::vector<uint8_t> text = PngChunk("tEXt", std::vector<uint8_t>(3000, 'a'));
    const std::vector<uint8_t> still = Joined({PngHeader(shape), text, idat, end});
    std::vector<TPngCase> cases = {
        {"still", Joined({PngHeader(shape), idat, end})},
        {"still after a large chunk", still},
        {"animated", Joined({PngHeader(shape), PngChunk("acTL", actl), idat, end})},
        {"cut short before its image data",
         std::vector<uint8_t>(still.begin(), still.begin() + 100)},
        {"signature only", std::vector<uint8_t>(still.begin(), still.begin() + 8)},
    };
    const std::vector<uint8_t> encoded = EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(16, 8, 1));
    if (!encoded.empty()) {
        cases.push_back({"encoded by libavcodec", encoded});
    }
    const std::vector<uint8_t> apng =
        EncodeImage("apng", AV_PIX_FMT_RGB24, MakeRgba(16, 8, 1), "apng");
    if (!apng.empty()) {
        cases.push_back({"written by the APNG muxer", apng});
    }
    return cases;
}

class PngKind : public ::testing::TestWithParam<TPngCase> {};

TEST_P(PngKind, IsWhatTheProbeOfEveryDemuxerFinds) {
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    const AVInputFormat* probed = Probed(bytes);
    const TImageKind kind = FindImageKind(bytes.data(), bytes.size());
    const std::string want = probed == nullptr ? "" : probed->name;
    EXPECT_EQ(kind.Demuxer == nullptr ? "" : static_cast<const AVInputFormat*>(kind.Demuxer)->name,
              want);
}

INSTANTIATE_TEST_SUITE_P(Pngs, PngKind, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// A JPEG found from its first segments: the demuxer the probe of every demuxer picks, whether
// the end of its scan is in the first bytes or not, or no answer of its own.
std::vector<TPngCase> JpegCases() {
    std::vector<TPngCase> cases;
    const std::vector<uint8_t> small =
        EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(64, 48, 1));
    // Noise compresses badly: a file past the bytes the probe looks at.
    TRgba noise = MakeRgba(512, 512, 2);
    uint32_t seed = 7;
    for (uint8_t& b : noise.bgra) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    const std::vector<uint8_t> large = EncodeImage("mjpeg", AV_PIX_FMT_YUVJ444P, noise);
    if (small.empty() || large.size() <= (64 << 10)) {
        return cases;
    }
    cases.push_back({"small", small});
    cases.push_back({"past the probe's bytes", large});
    // A comment segment of 60 KB before the frame: its end only just in sight.
    std::vector<uint8_t> commented(small.begin(), small.begin() + 2);
    commented.insert(commented.end(), {0xFF, 0xFE, 0xEA, 0x60});
    commented.insert(commented.end(), 0xEA60 - 2, 'c');
    commented.insert(commented.end(), small.begin() + 2, small.end());
    cases.push_back({"after a large comment", commented});
    std::vector<uint8_t> twice(small);
    twice.insert(twice.begin() + 2, {0xFF, 0xD8});
    cases.push_back({"a second start of image", twice});
    cases.push_back(
        {"cut short before its frame", std::vector<uint8_t>(small.begin(), small.begin() + 20)});
    cases.push_back({"only its start", {0xFF, 0xD8, 0xFF}});
    std::vector<uint8_t> ls(small);
    ls[3] = 0xF7; // a JPEG-LS frame header
    cases.push_back({"JPEG-LS", ls});
    const std::vector<uint8_t> lossless =
        EncodeImage("jpegls", AV_PIX_FMT_BGR24, MakeRgba(16, 8, 1));
    if (!lossless.empty()) {
        cases.push_back({"written by the JPEG-LS encoder", lossless});
    }
    return cases;
}

class JpegKind : public ::testing::TestWithParam<TPngCase> {};

// The probe may take such bytes for a stream of JPEGs (libavformat's "mjpeg"), which holds no
// still: none then, as before.
TEST_P(JpegKind, IsTheImageDemuxerTheProbeOfEveryDemuxerFinds) {
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    const AVInputFormat* probed = Probed(bytes);
    const std::string name = probed == nullptr ? "" : probed->name;
    const bool image = name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0;
    const TImageKind kind = FindImageKind(bytes.data(), bytes.size());
    EXPECT_EQ(kind.Demuxer == nullptr ? "" : static_cast<const AVInputFormat*>(kind.Demuxer)->name,
              image ? name : "");
}

INSTANTIATE_TEST_SUITE_P(Jpegs, JpegKind, ::testing::ValuesIn(JpegCases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// The kind is in the bytes: a JPEG named as a PNG or with no extension reads as the JPEG it is.
TEST(JpegFile, IsFoundByItsBytesWhateverItsName) {
    TTempDir dir;
    const std::vector<uint8_t> jpeg =
        EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(64, 48, 3));
    ASSERT_FALSE(jpeg.empty());
    const TImageKind kind = FindImageKind(jpeg.data(), jpeg.size());
    ASSERT_NE(kind.Demuxer, nullptr);
    EXPECT_STREQ(static_cast<const AVInputFormat*>(kind.Demuxer)->name, "jpeg_pipe");
    const std::string named = dir.File("frame.jpg");
    WriteBytes(named, jpeg);
    const TImageDib want = ReadImageFile(named);
    for (const char* name : {"frame.png", "frame", "frame.bmp"}) {
        const std::string path = dir.File(name);
        WriteBytes(path, jpeg);
        const TImageDib dib = ReadImageFile(path);
        EXPECT_EQ(dib.Info, want.Info) << name;
        EXPECT_TRUE(dib.Bits == want.Bits) << name;
    }
}

// Found by its bytes, a JPEG cut short in its scan or before it is refused as it always was.
TEST(JpegFile, CutShortIsDamaged) {
    TTempDir dir;
    const std::vector<uint8_t> jpeg =
        EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(160, 120, 4));
    ASSERT_GT(jpeg.size(), 1000u);
    for (const size_t bytes : {jpeg.size() / 2, size_t{200}}) {
        const std::string path = dir.File("cut" + std::to_string(bytes) + ".jpg");
        WriteBytes(path, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + bytes));
        try {
            ReadImageFile(path);
            ADD_FAILURE() << bytes << " bytes read";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), path + " is a damaged or incomplete JPEG image");
        }
    }
}

// A reader keeps its memory from image to image; none of an image may stay in it for the next.
TEST(PngReader, GivesNothingOfTheImageBeforeToOneWithoutData) {
    TTempDir dir;
    const std::string good = dir.File("good.png");
    const std::string bare = dir.File("bare.png");
    WriteBytes(good, EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(16, 8, 1)));
    WriteBytes(bare, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    TImageDib dib;
    std::vector<uint8_t> scratch;
    ReadImageFile(good, dib, scratch);
    EXPECT_THROW(ReadImageFile(bare, dib, scratch), EInvalidGraphic);
}

} // namespace
