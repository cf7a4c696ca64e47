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
