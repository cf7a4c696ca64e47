// Bitmaps cut short or damaged, and run-length encoded ones stored top-down: the builders'
// reader refuses them with its own message on every road (uncompressed and compressed AVI, MP4,
// GIF), none becomes a sample, and the preview refuses the top-down run-length encoded one too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi/Avi.h"
#include "builder/BuildHost.h"
#include "builder/Dib.h"
#include "display/PreviewImage.h"
#include "support/AviCheck.h"
#include "support/Fixtures.h"

namespace {

const std::string Invalid = "Invalid Windows Bitmap";

class TMessages : public TMessageSink {
public:
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

std::vector<uint8_t> Frame(uint8_t seed = 1) {
    TBmpShape s;
    s.width = 64;
    s.height = 48;
    s.seed = seed;
    return MakeBmp(s); // 54 + 9216 bytes
}

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t bytes) {
    b.resize(bytes);
    return b;
}

std::vector<uint8_t> Rle(uint16_t bits, int32_t height) {
    TBmpShape s;
    s.width = 8;
    s.height = height;
    s.bitCount = bits;
    s.compression = bits == 8 ? 1 : 2;
    return MakeBmp(s);
}

std::vector<uint8_t> Field(std::vector<uint8_t> b, size_t at, uint32_t value) {
    SetLE32(b, at, value);
    return b;
}

struct TDamageCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    bool refused;
};

const TDamageCase DamageCases[] = {
    {"Sound", [] { return Frame(); }, false},
    {"CutInThePixels", [] { return Cut(Frame(), 5000); }, true},
    {"CutBehindTheHeaders", [] { return Cut(Frame(), 60); }, true},
    {"CutInTheHeaders", [] { return Cut(Frame(), 40); }, true},
    // The size field says less than the rows need, and the file ends there.
    {"RowsShort", [] { return Cut(Field(Frame(), 2, 5000), 5000); }, true},
    // A size field below what the rows need, though the file holds them.
    {"SizeFieldBelowTheRows", [] { return Field(Frame(), 2, 54 + 9216 - 16); }, true},
    // More bytes than the rows need are taken as they are.
    {"RowsAndMore",
     [] {
         std::vector<uint8_t> b = Frame();
         b.resize(b.size() + 16, 7);
         return Field(b, 2, static_cast<uint32_t>(b.size()));
     },
     false},
    {"TopDownUncompressed", [] { return Field(Frame(), 22, static_cast<uint32_t>(-48)); }, false},
    {"BottomUpRle8", [] { return Rle(8, 6); }, false},
    {"TopDownRle8", [] { return Rle(8, -6); }, true},
    {"TopDownRle4", [] { return Rle(4, -6); }, true},
};

class DamagedBitmap : public ::testing::TestWithParam<TDamageCase> {
protected:
    TTempDir dir;
};

TEST_P(DamagedBitmap, IsRefusedByTheReaderWithItsMessageAndHoldsNoBlock) {
    const std::string path = dir.File("f.bmp");
    WriteBytes(path, GetParam().make());
    for (const bool map : {false, true}) {
        TMessages messages;
        TDIB dib(messages);
        dib.MapPixels = map;
        dib.LoadFromFile(path);
        if (GetParam().refused) {
            EXPECT_EQ(messages.texts, std::vector<std::string>{Invalid});
            EXPECT_EQ(dib.BitmapInfo, nullptr);
            EXPECT_EQ(dib.Bits, nullptr);
            EXPECT_EQ(dib.ImageSize, 0);
        } else {
            EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
            EXPECT_NE(dib.BitmapInfo, nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedBitmap, ::testing::ValuesIn(DamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The preview says of a top-down run-length encoded bitmap what it says of a bitmap whose
// planes are wrong, as the builds refuse it.
TEST(DamagedBitmapPreview, RefusesATopDownRunLengthEncodedBitmapAsTheBuildsDo) {
    TTempDir dir;
    for (const uint16_t bits : {8, 4}) {
        const std::string path = dir.File("rle" + std::to_string(bits) + ".bmp");
        WriteBytes(path, Rle(bits, -6));
        TPreviewImage preview;
        std::string why;
        EXPECT_FALSE(ReadPreviewBlocks(path, preview, &why));
        EXPECT_EQ(why, path + " is an Invalid Windows Bitmap");
        WriteBytes(path, Rle(bits, 6));
        EXPECT_TRUE(ReadPreviewBlocks(path, preview, &why)) << why;
    }
}

// A frame cut short between two sound ones, on every road: the reader's message once and no
// other, and the cut frame is no sample: the frame before it stays on screen.
struct TRoadCase {
    const char* name;
    const char* extension;
    const char* compressor; // null: the build without the dialog
};

const TRoadCase RoadCases[] = {
    {"Avi", "avi", nullptr},
    {"AviMotionJpeg", "avi", "MJPG"},
    {"Mp4", "mp4", nullptr},
    {"Gif", "gif", nullptr},
};

class CutFrameRoad : public ::testing::TestWithParam<TRoadCase> {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override { AVIFileExit(); }
    TTempDir dir;
};

TEST_P(CutFrameRoad, IsRefusedWithTheReadersMessageAndBecomesNoSample) {
    const TRoadCase& c = GetParam();
    const std::vector<uint8_t> a = Frame(1);
    const std::vector<uint8_t> b = Frame(2);
    WriteBytes(dir.File("a.bmp"), a);
    WriteBytes(dir.File("cut.bmp"), Cut(Frame(3), 5000));
    WriteBytes(dir.File("b.bmp"), b);
    TCompressHost build;
    build.FileNames = {dir.File("a.bmp"), dir.File("cut.bmp"), dir.File("b.bmp")};
    build.durations = {1, 1, 1};
    build.FPS = 8;
    build.OutputFile = dir.File(std::string("out.") + c.extension);
    if (c.compressor != nullptr) {
        build.Confirm(mmioStringToFOURCC(c.compressor, 0));
        build.BuildAVICompressed();
    } else {
        build.BuildAVI();
    }
    EXPECT_EQ(build.messages, std::vector<std::string>{Invalid});

    if (c.compressor == nullptr && std::string(c.extension) == "avi") {
        ExpectAviHolds(build.OutputFile,
                       {{0, PixelBlockOf(a), true}, {1, {}, true}, {2, PixelBlockOf(b), true}}, 3);
        return;
    }
    // The frames that read are the only pictures, at their positions.
    const TDemuxed d = Demux(build.OutputFile, true, c.compressor != nullptr ? "avi" : nullptr);
    ASSERT_EQ(d.error, "");
    std::vector<int64_t> pictures;
    for (const TDemuxPacket& p : d.packets) {
        if (!p.data.empty()) {
            pictures.push_back(p.pts * 8 * d.timeBaseNum / d.timeBaseDen);
        }
    }
    EXPECT_EQ(pictures, (std::vector<int64_t>{0, 2}));
}

INSTANTIATE_TEST_SUITE_P(Roads, CutFrameRoad, ::testing::ValuesIn(RoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
