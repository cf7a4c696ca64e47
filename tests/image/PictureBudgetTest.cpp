// Pictures within the frame limit that would still cost gigabytes: too deep for what a decoder
// may take (MaxPictureBytes), or with image data that inflates far past the picture. Each is
// refused with the too-large message before the cost, in little memory; data that inflates to
// its picture and the room left behind it reads.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <functional>
#include <string>
#include <vector>

#include "Orientation.h"
#include "PngFixtures.h"
#include "Refusal.h"
#include "image/ImageReader.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/PeakMemory.h"

namespace {

// What reading any of these may take at its peak beyond the file's own bytes. Under
// AddressSanitizer its shadow memory and its quarantine count too.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MaxGrowthKb = 128 * 1024;
#else
constexpr long MaxGrowthKb = 64 * 1024;
#endif

constexpr uint64_t Slack = 1 << 20; // what may inflate beyond the rows

const TPngShape Grey8{8, 8, 8, 0, 0};
const TPngShape Grey8Interlaced{8, 8, 8, 0, 1};
const TPngShape Rgb8{8, 8, 8, 2, 0};
const TPngShape Rgba8{8, 8, 8, 6, 0};

// The inflated size of those two: 8 rows of a filter byte and 8 pixels; the seven passes of
// Adam7 (1x1, 1x1, 2x1, 2x2, 4x2, 4x4 and 8x4 pixels), each row with its filter byte.
constexpr uint64_t Grey8Bytes = 8 * 9;
constexpr uint64_t Grey8InterlacedBytes = 2 + 2 + 3 + 2 * 3 + 2 * 5 + 4 * 5 + 4 * 9;
constexpr uint64_t Rgb8Bytes = 8 * (1 + 8 * 3);

// An APNG whose default image is sound but whose first frame's data inflates to bytes.
std::vector<uint8_t> ApngWithAFrameOf(uint64_t bytes) {
    std::vector<uint8_t> png = PngHeader(Grey8);
    std::vector<uint8_t> actl;
    AppendBE32(actl, 1); // one frame
    AppendBE32(actl, 0); // played for ever
    std::vector<uint8_t> fctl;
    for (uint32_t v : {0u, 8u, 8u, 0u, 0u}) { // sequence, size, place
        AppendBE32(fctl, v);
    }
    fctl.insert(fctl.end(), {0, 1, 0, 10, 0, 0}); // a tenth of a second, no disposal, no blend
    std::vector<uint8_t> fdat;
    AppendBE32(fdat, 1);
    const std::vector<uint8_t> frame = ZerosZlib(bytes);
    fdat.insert(fdat.end(), frame.begin(), frame.end());
    for (const std::vector<uint8_t>& c :
         {PngChunk("acTL", actl), PngChunk("IDAT", ZerosZlib(Grey8Bytes)), PngChunk("fcTL", fctl),
          PngChunk("fdAT", fdat), PngChunk("IEND", {})}) {
        png.insert(png.end(), c.begin(), c.end());
    }
    return png;
}

// An 8 x 8 PNG whose data, inflating to 4.3 GB, is split by other chunks: a text chunk after
// its first hundred bytes, and before them as many empty chunks of no known kind as asked.
std::vector<uint8_t> InterruptedBomb(int chunksBefore) {
    const std::vector<uint8_t> z = ZerosZlib(257ull << 24);
    std::vector<uint8_t> png = PngHeader(Grey8);
    const std::vector<uint8_t> empty = PngChunk("abCd", {});
    for (int i = 0; i < chunksBefore; ++i) {
        png.insert(png.end(), empty.begin(), empty.end());
    }
    for (const std::vector<uint8_t>& c :
         {PngChunk("IDAT", {z.begin(), z.begin() + 100}), PngChunk("tEXt", {'a', 0, 'b'}),
          PngChunk("IDAT", {z.begin() + 100, z.end()}), PngChunk("IEND", {})}) {
        png.insert(png.end(), c.begin(), c.end());
    }
    return png;
}

// A small 16-bit RGBA TIFF whose directory says it is width x height.
std::vector<uint8_t> Tiff64Of(uint32_t width, uint32_t height) {
    std::vector<uint8_t> tiff = EncodeImage("tiff", AV_PIX_FMT_RGBA64LE, MakeRgba(16, 12, 1, true));
    EXPECT_EQ(tiff.size() > 8 && tiff[0] == 'I', true) << "a little-endian TIFF";
    const uint32_t ifd = LE32At(tiff, 4);
    for (uint32_t i = 0; i < LE16At(tiff, ifd); ++i) {
        const size_t at = ifd + 2 + 12 * i;
        const uint32_t tag = LE16At(tiff, at);
        if (tag == 256 || tag == 257) {
            SetLE32(tiff, at + 8, 0);
            const uint32_t side = tag == 256 ? width : height;
            if (LE16At(tiff, at + 2) == 3) {
                SetLE16(tiff, at + 8, uint16_t(side));
            } else {
                SetLE32(tiff, at + 8, side);
            }
        }
    }
    return tiff;
}

// A small JPEG whose frame header says it is progressive and width x height: its decoder would
// keep two bytes of coefficients for each sample besides the picture.
std::vector<uint8_t> ProgressiveJpegOf(uint32_t width, uint32_t height) {
    std::vector<uint8_t> jpeg = EncodeImage("mjpeg", AV_PIX_FMT_YUVJ420P, MakeRgba(64, 48, 2));
    SetJpegSize(jpeg, width, height);
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 1] = 0xC2;
            break;
        }
    }
    return jpeg;
}

struct TBudgetCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    // What the refusal says after the file's name; empty: the file reads.
    std::string message;
};

void PrintTo(const TBudgetCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureBudget : public ::testing::TestWithParam<TBudgetCase> {
protected:
    TTempDir dir;
};

TEST_P(PictureBudget, RefusesBeforeTheCostInLittleMemory) {
    const TBudgetCase& c = GetParam();
    const std::string path = dir.File("picture.img");
    WriteBytes(path, c.make());
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    const TPeakGrowth peak;
    const std::string refusal = RefusalOf(path);
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
    EXPECT_EQ(refusal, c.message.empty() ? "read" : path + c.message);
}

const TBudgetCase BudgetCases[] = {
    // 1 MB of PNG: 1.07 GB of 16-bit RGBA pixels, under 2^27 of them.
    {"Rgba16Of11585Square",
     [] {
         return PngOfStream({11585, 11585, 16, 6, 0}, ZerosZlib(11585ull * (1 + 11585 * 8)));
     },
     " is too large to be a frame (11585 x 11585)"},
    {"Rgb16Of11585Square",
     [] {
         return PngOfStream({11585, 11585, 16, 2, 0}, ZerosZlib(11585ull * (1 + 11585 * 6)));
     },
     " is too large to be a frame (11585 x 11585)"},
    // 4 MB of PNG whose 8 x 8 picture needs 72 bytes, its data inflating to 4.3 GB.
    {"Grey8x8Inflating4GB", [] { return PngOfStream(Grey8, ZerosZlib(257ull << 24)); },
     " is too large a file for a picture of 8 x 8"},
    {"Grey8x8Inflating4GBInSmallChunks",
     [] { return PngOfStream(Grey8, ZerosZlib(257ull << 24), 8192); },
     " is too large a file for a picture of 8 x 8"},
    {"Grey8x8Inflating4GBAfterAnotherChunk", [] { return InterruptedBomb(0); },
     " is too large a file for a picture of 8 x 8"},
    {"Grey8x8Inflating4GBAfter100000Chunks", [] { return InterruptedBomb(100000); },
     " is too large a file for a picture of 8 x 8"},
    {"ApngFrameInflating4GB", [] { return ApngWithAFrameOf(257ull << 24); },
     " is too large a file for a picture of 8 x 8"},
    // The room left behind the rows, and a byte more.
    {"Grey8x8AndTheRoomLeft", [] { return PngOfStream(Grey8, ZerosZlib(Grey8Bytes + Slack)); }, ""},
    {"Grey8x8AndAByteMore", [] { return PngOfStream(Grey8, ZerosZlib(Grey8Bytes + Slack + 1)); },
     " is too large a file for a picture of 8 x 8"},
    {"InterlacedAndTheRoomLeft",
     [] { return PngOfStream(Grey8Interlaced, ZerosZlib(Grey8InterlacedBytes + Slack)); }, ""},
    {"InterlacedAndAByteMore",
     [] { return PngOfStream(Grey8Interlaced, ZerosZlib(Grey8InterlacedBytes + Slack + 1)); },
     " is too large a file for a picture of 8 x 8"},
    {"ApngFrameOfItsSize", [] { return ApngWithAFrameOf(Grey8Bytes); }, ""},
    // What was measured goes on to the decoder, damage and all.
    {"Grey8x8WithAWrongChecksum",
     [] {
         std::vector<uint8_t> z = ZerosZlib(Grey8Bytes);
         z.back() ^= 0xFF;
         return PngOfStream(Grey8, z);
     },
     " is a damaged or incomplete PNG image"},
    {"Grey8x8AskingForAPresetDictionary",
     [] {
         std::vector<uint8_t> z = ZerosZlib(Grey8Bytes);
         z[1] = 0xBB; // the dictionary flag, and check bits that fit it
         return PngOfStream(Grey8, z);
     },
     " is a damaged or incomplete PNG image"},
    {"Grey8x8WithoutItsChecksum",
     [] {
         std::vector<uint8_t> z = ZerosZlib(Grey8Bytes);
         z.resize(z.size() - 4);
         return PngOfStream(Grey8, z);
     },
     ""},
    // The same for the RGB and RGBA stills the reader reads without the decoder.
    {"Rgb8x8Inflating4GB", [] { return PngOfStream(Rgb8, ZerosZlib(257ull << 24)); },
     " is too large a file for a picture of 8 x 8"},
    {"Rgb8x8Inflating4GBInSmallChunks",
     [] { return PngOfStream(Rgb8, ZerosZlib(257ull << 24), 8192); },
     " is too large a file for a picture of 8 x 8"},
    {"Rgba8x8Inflating4GB", [] { return PngOfStream(Rgba8, ZerosZlib(257ull << 24)); },
     " is too large a file for a picture of 8 x 8"},
    // As large as a DIB is made for before its data is known to fit.
    {"Rgba2048x2048Inflating4GB",
     [] {
         return PngOfStream({2048, 2048, 8, 6, 0}, ZerosZlib(257ull << 24));
     },
     " is too large a file for a picture of 2048 x 2048"},
    {"Rgb8x8AndTheRoomLeft", [] { return PngOfStream(Rgb8, ZerosZlib(Rgb8Bytes + Slack)); }, ""},
    {"Rgb8x8AndAByteMore", [] { return PngOfStream(Rgb8, ZerosZlib(Rgb8Bytes + Slack + 1)); },
     " is too large a file for a picture of 8 x 8"},
    {"Rgb8x8WithAWrongChecksum",
     [] {
         std::vector<uint8_t> z = ZerosZlib(Rgb8Bytes);
         z.back() ^= 0xFF;
         return PngOfStream(Rgb8, z);
     },
     " is a damaged or incomplete PNG image"},
    {"Rgb8x8WithoutItsChecksum",
     [] {
         std::vector<uint8_t> z = ZerosZlib(Rgb8Bytes);
         z.resize(z.size() - 4);
         return PngOfStream(Rgb8, z);
     },
     ""},
    {"Rgb8x8WithDamagedData",
     [] {
         std::vector<uint8_t> z = ZerosZlib(Rgb8Bytes);
         z[2] = 0xFF; // a block type there is not
         return PngOfStream(Rgb8, z);
     },
     " is a damaged or incomplete PNG image"},
    // 603 MB: a picture of 1.5 bytes a pixel, and 3 bytes a pixel of coefficients.
    {"ProgressiveJpegOf11585Square", [] { return ProgressiveJpegOf(11585, 11585); },
     " is too large to be a frame (11585 x 11585)"},
    // Refused at the decoder's request for the picture: 8 bytes a pixel, 512 MiB and 64 KiB.
    {"Tiff16BitRgbaJustOverTheBudget", [] { return Tiff64Of(8192, 8193); },
     " is too large to be a frame (8192 x 8193)"},
};

INSTANTIATE_TEST_SUITE_P(Files, PictureBudget, ::testing::ValuesIn(BudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
