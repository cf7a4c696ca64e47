// HEIC and AVIF stills, read through libheif: found by their file-type box, decoded at their
// shown size with alpha kept, turned once by their own rotation (never again by EXIF), and
// refused with the reader's messages when damaged or larger than a frame may be.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "HeifFixtures.h"
#include "Orientation.h"
#include "Refusal.h"
#include "common/FrameLimit.h"
#include "image/ImageReader.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

namespace {

struct TFormat {
    const char* name;
    heif_compression_format format;
    const char* kind; // as the reader names it
};
const TFormat Formats[] = {{"HEIC", heif_compression_HEVC, "heic"},
                           {"AVIF", heif_compression_AV1, "avif"}};

void PrintTo(const TFormat& f, std::ostream* os) {
    *os << f.name;
}

std::string FormatName(const ::testing::TestParamInfo<TFormat>& info) {
    return info.param.name;
}

// The picture turned a quarter anticlockwise: what a camera held upright-turned stores, and
// orientation 6 shows as the original.
TRgba TurnedAnticlockwise(const TRgba& p) {
    TRgba t;
    t.width = p.height;
    t.height = p.width;
    t.bgra.resize(p.bgra.size());
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            // shown (x, y) of the turned picture is stored (width - 1 - y, x) of the original
            const uint8_t* s = &p.bgra[(size_t(x) * p.width + (p.width - 1 - y)) * 4];
            std::copy(s, s + 4, &t.bgra[(size_t(y) * t.width + x) * 4]);
        }
    }
    return t;
}

// Alpha of each quadrant: opaque, half, clear, a quarter.
TRgba WithQuadrantAlpha(TRgba p) {
    const uint8_t alpha[4] = {255, 128, 0, 64};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            p.bgra[(size_t(y) * p.width + x) * 4 + 3] =
                alpha[(y >= p.height / 2 ? 2 : 0) + (x >= p.width / 2 ? 1 : 0)];
        }
    }
    return p;
}

class Heif : public ::testing::TestWithParam<TFormat> {
protected:
    std::vector<uint8_t> Encode(const TRgba& picture, THeifOptions o = {}) {
        o.format = GetParam().format;
        std::vector<uint8_t> file = EncodeHeif(picture, o);
        EXPECT_FALSE(file.empty()) << "libheif could not write a " << GetParam().name;
        return file;
    }
    std::string Write(const std::vector<uint8_t>& bytes, const char* name = "still.bin") {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    std::string Damaged(const std::string& path) const {
        return path + " is a damaged or incomplete " + GetParam().name + " image";
    }
    TTempDir dir;
};

// Found by content under a name that says nothing, read at its size within 2 levels of the
// source: lossless, and lossy at quality 90 (the quadrants' flat insides).
TEST_P(Heif, ReadsAtItsSizeWithinTwoLevels) {
    const TRgba source = Quadrants(64, 48);
    for (const bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "quality 90");
        THeifOptions o;
        o.lossless = lossless;
        const std::string path = Write(Encode(source, o));
        EXPECT_TRUE(IsImageFile(path));
        const TImageDib dib = ReadImageFile(path);
        ASSERT_EQ(dib.Width, 64);
        ASSERT_EQ(dib.Height, 48);
        EXPECT_EQ(dib.BitCount, 24);
        const TPicture read = DibPicture(dib);
        const TPicture want = BgrOf(source);
        if (lossless) {
            EXPECT_LE(MaxDifference(read, want), 2);
        }
        for (const auto& [x, y] : Corners(64, 48)) {
            for (const auto& [dx, dy] : {std::pair{0, 0}, {10, 8}}) {
                const int px = x < 32 ? x + dx : x - dx;
                const int py = y < 24 ? y + dy : y - dy;
                EXPECT_LE(MaxDifference(PixelOf(read, px, py), PixelOf(want, px, py)), 2)
                    << "at " << px << ", " << py;
            }
        }
    }
}

// 10 bits a channel, as phones store HDR photos, are read on the 8-bit scale.
TEST(DeepHeic, ReadsWithinTwoLevels) {
    const TRgba source = Quadrants(32, 32);
    THeifOptions o;
    o.bits = 10;
    const std::vector<uint8_t> file = EncodeHeif(source, o);
    ASSERT_FALSE(file.empty());
    TTempDir dir;
    const std::string path = dir.File("deep.heic");
    WriteBytes(path, file);
    const TImageDib dib = ReadImageFile(path);
    EXPECT_EQ(dib.BitCount, 24);
    EXPECT_LE(MaxDifference(DibPicture(dib), BgrOf(source)), 2);
}

TEST_P(Heif, IsProbedByItsBrand) {
    const std::vector<uint8_t> file = Encode(Quadrants(16, 16));
    EXPECT_EQ(ProbeImageKind(file.data(), file.size()), GetParam().kind);
}

// libheif turns the picture by its irot box; the EXIF block beside it says the same turn, as
// cameras write it, and turning by it too would show the picture upside down.
TEST_P(Heif, RotatedReadsUprightOnce) {
    const TRgba upright = Quadrants(64, 32);
    for (const bool exif : {false, true}) {
        SCOPED_TRACE(exif ? "with EXIF orientation 6" : "without EXIF");
        THeifOptions o;
        o.orientation = heif_orientation_rotate_90_cw;
        if (exif) {
            o.exif = orientation_detail::ExifBlock(6, true);
        }
        const std::string path = Write(Encode(TurnedAnticlockwise(upright), o));
        const TImageDib dib = ReadImageFile(path);
        ASSERT_EQ(dib.Width, 64);
        ASSERT_EQ(dib.Height, 32);
        EXPECT_LE(MaxDifference(DibPicture(dib), BgrOf(upright)), 2);
    }
}

TEST_P(Heif, KeepsAlphaOnlyWhereSomePixelIsNotOpaque) {
    const TRgba clear = WithQuadrantAlpha(Quadrants(32, 32));
    THeifOptions o;
    o.alpha = true;
    const TImageDib dib = ReadImageFile(Write(Encode(clear, o)));
    ASSERT_EQ(dib.BitCount, 32);
    ASSERT_EQ(dib.Width, 32);
    const size_t rowBytes = size_t(dib.Width) * 4;
    int worst = 0;
    for (int y = 0; y < dib.Height; ++y) {
        for (int x = 0; x < dib.Width; ++x) {
            const uint8_t* p = &dib.Bits[rowBytes * size_t(dib.Height - 1 - y) + size_t(x) * 4];
            const uint8_t* s = &clear.bgra[(size_t(y) * clear.width + x) * 4];
            worst = std::max(worst, std::abs(int(p[3]) - int(s[3])));
            if (s[3] == 255) { // colour where it shows
                for (int c = 0; c < 3; ++c) {
                    worst = std::max(worst, std::abs(int(p[c]) - int(s[c])));
                }
            }
        }
    }
    EXPECT_LE(worst, 2);

    // An alpha plane that is opaque everywhere gives a 24-bit frame.
    const TImageDib opaque = ReadImageFile(Write(Encode(Quadrants(32, 32), o), "opaque.bin"));
    EXPECT_EQ(opaque.BitCount, 24);
    EXPECT_LE(MaxDifference(DibPicture(opaque), BgrOf(Quadrants(32, 32))), 2);
}

// libheif is given the file piece by piece as it asks: a box it has no use for is passed over
// unread, so 40 MB of it behind a small picture are no reason to refuse it (reading them would
// pass the bytes a 64 x 48 picture may take).
TEST_P(Heif, BoxesItHasNoUseForAreNotRead) {
    std::vector<uint8_t> file = Encode(Quadrants(64, 48));
    const uint32_t skipped = 40u << 20;
    AppendBE32(file, skipped);
    file.insert(file.end(), {'f', 'r', 'e', 'e'});
    file.resize(file.size() + skipped - 8, 0xAB);
    const TImageDib dib = ReadImageFile(Write(file));
    EXPECT_EQ(dib.Width, 64);
    EXPECT_LE(MaxDifference(DibPicture(dib), BgrOf(Quadrants(64, 48))), 2);
}

// The picture's coded data made 30 MB longer, as its location box and the data box say: more
// than a picture of 64 x 48 may take, refused without reading it all.
TEST_P(Heif, CodedDataPastThePicturesNeedIsRefused) {
    std::vector<uint8_t> file = Encode(Quadrants(64, 48));
    const size_t mdat = std::string(file.begin(), file.end()).find("mdat") - 4;
    const size_t iloc = std::string(file.begin(), file.end()).find("iloc") - 4;
    ASSERT_LT(iloc, mdat);
    ASSERT_EQ(mdat + BE32At(file, mdat), file.size()); // the data box ends the file
    const uint32_t length = BE32At(file, mdat) - 8;    // one item's data fills it
    size_t extent = iloc;
    while (extent < iloc + BE32At(file, iloc) && BE32At(file, extent) != length) {
        ++extent;
    }
    ASSERT_LT(extent, iloc + BE32At(file, iloc)) << "no extent of " << length << " bytes";
    const uint32_t more = 30u << 20;
    SetBE32(file, extent, length + more);
    SetBE32(file, mdat, BE32At(file, mdat) + more);
    file.resize(file.size() + more, 0);
    const std::string path = Write(file);
    EXPECT_EQ(RefusalOf(path), path + " is too large a file for a picture of 64 x 48");
}

TEST_P(Heif, CutFileIsRefused) {
    const std::vector<uint8_t> file = Encode(Quadrants(64, 48));
    ASSERT_GT(file.size(), 100u);
    for (const size_t keep : {size_t(40), file.size() / 2, file.size() - 10}) {
        SCOPED_TRACE(keep);
        const std::string path =
            Write(std::vector<uint8_t>(file.begin(), file.begin() + keep), "cut.bin");
        EXPECT_EQ(RefusalOf(path), Damaged(path));
        EXPECT_FALSE(IsReadableImageFile(path));
    }
}

// A file-type box of the kind followed by bytes that are no boxes at all.
TEST_P(Heif, BrandAndGarbageIsRefused) {
    const std::string brand = GetParam().kind == std::string("heic") ? "heic" : "avif";
    std::vector<uint8_t> file = {0, 0, 0, 24, 'f', 't', 'y', 'p'};
    file.insert(file.end(), brand.begin(), brand.end());
    file.insert(file.end(), {0, 0, 0, 0, 'm', 'i', 'f', '1'});
    file.insert(file.end(), brand.begin(), brand.end());
    for (int i = 0; i < 300; ++i) {
        file.push_back(uint8_t(i * 37 + 11));
    }
    const std::string path = Write(file);
    EXPECT_TRUE(IsImageFile(path));
    EXPECT_EQ(RefusalOf(path), Damaged(path));
}

// The size in the header is refused before anything is decoded: the forged sides are not the
// coded picture's, which would be found damaged if decoding had begun. 11000 x 11000 is within
// the frame limit, but its decoded planes and picture would pass the picture budget.
TEST_P(Heif, DeclaredSizeAboveTheLimitIsRefusedFromTheHeader) {
    struct TCase {
        uint32_t width;
        uint32_t height;
    };
    for (const TCase& c :
         {TCase{32768, 4}, TCase{4, 32768}, TCase{12000, 12000}, TCase{11000, 11000}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<uint8_t> file = Encode(Quadrants(64, 48));
        ASSERT_TRUE(SetHeifExtents(file, c.width, c.height));
        const std::string path = Write(file);
        EXPECT_EQ(RefusalOf(path), FrameTooLargeText(path, c.width, c.height));
    }
    // Sides past 32768 are beyond libheif's own limits, which refuse the file as it is opened.
    std::vector<uint8_t> file = Encode(Quadrants(64, 48));
    ASSERT_TRUE(SetHeifExtents(file, 40000, 16));
    const std::string path = Write(file);
    EXPECT_EQ(RefusalOf(path), Damaged(path));
}

// libheif writes a turned picture's extents after its rotation, giving the shown sides; phones
// write them first, giving the stored sides, which readers turn by the rotation that follows.
// This makes the first kind into the second: the primary image's extents set to the stored
// sides and listed before its rotation. False when the file has no such pair.
bool StoredExtentsFirst(std::vector<uint8_t>& file) {
    const std::string text(file.begin(), file.end());
    const size_t ipco = text.find("ipco");
    const size_t ipma = text.find("ipma");
    if (ipco == std::string::npos || ipma == std::string::npos) {
        return false;
    }
    // Properties are numbered from 1 in the order ipco holds them.
    int index = 0, irot = 0;
    for (size_t at = ipco + 4; at + 8 <= ipco - 4 + BE32At(file, ipco - 4);
         at += BE32At(file, at)) {
        ++index;
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        if (type == "irot") {
            irot = index;
        } else if (type == "ispe" && irot == index - 1) {
            const uint32_t width = BE32At(file, at + 12);
            SetBE32(file, at + 12, BE32At(file, at + 16));
            SetBE32(file, at + 16, width);
            for (size_t i = ipma + 4; i + 1 < ipma - 4 + BE32At(file, ipma - 4); ++i) {
                if ((file[i] & 0x7F) == irot && (file[i + 1] & 0x7F) == index) {
                    std::swap(file[i], file[i + 1]);
                    return true;
                }
            }
        }
        if (BE32At(file, at) < 8) {
            return false;
        }
    }
    return false;
}

// A picture turned by its rotation is named by its shown sides in every message, as it is read:
// its coded data past what it needs, and stored sides past the limits.
TEST_P(Heif, RotatedIsNamedByItsShownSides) {
    for (const heif_orientation turn :
         {heif_orientation_rotate_90_cw, heif_orientation_rotate_270_cw}) {
        SCOPED_TRACE(int(turn));
        THeifOptions o;
        o.orientation = turn;
        std::vector<uint8_t> file = Encode(TurnedAnticlockwise(Quadrants(64, 48)), o);
        ASSERT_TRUE(StoredExtentsFirst(file));
        const TImageDib dib = ReadImageFile(Write(file));
        ASSERT_EQ(dib.Width, 64);
        ASSERT_EQ(dib.Height, 48);

        // 30 MB of coded data past the picture's own
        std::vector<uint8_t> longer = file;
        const size_t mdat = std::string(longer.begin(), longer.end()).find("mdat") - 4;
        const size_t iloc = std::string(longer.begin(), longer.end()).find("iloc") - 4;
        ASSERT_LT(iloc, mdat);
        const uint32_t length = BE32At(longer, mdat) - 8;
        size_t extent = iloc;
        while (extent < iloc + BE32At(longer, iloc) && BE32At(longer, extent) != length) {
            ++extent;
        }
        ASSERT_LT(extent, iloc + BE32At(longer, iloc));
        const uint32_t more = 30u << 20;
        SetBE32(longer, extent, length + more);
        SetBE32(longer, mdat, BE32At(longer, mdat) + more);
        longer.resize(longer.size() + more, 0);
        const std::string path = Write(longer, "longer.bin");
        EXPECT_EQ(RefusalOf(path), path + " is too large a file for a picture of 64 x 48");

        // stored sides forged, shown turned
        for (const auto& [storedWidth, storedHeight] :
             {std::pair<uint32_t, uint32_t>{4, 32768}, {5000, 30000}, {10000, 11000}}) {
            std::vector<uint8_t> forged = file;
            ASSERT_TRUE(SetHeifExtents(forged, storedWidth, storedHeight));
            const std::string name = Write(forged, "forged.bin");
            EXPECT_EQ(RefusalOf(name), FrameTooLargeText(name, storedHeight, storedWidth));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Heif, ::testing::ValuesIn(Formats), FormatName);

// The file-type box decides, by its major brand or any compatible one; other ISO media files
// (an MP4 movie) are not stills of either kind.
TEST(HeifBrands, DecideTheKind) {
    struct TCase {
        std::vector<std::string> brands; // major, then compatible
        const char* kind;
    };
    const TCase cases[] = {
        {{"heic", "mif1", "heic"}, "heic"}, {{"heix", "mif1"}, "heic"},
        {{"mif1", "heic"}, "heic"},         {{"msf1", "hevc"}, "heic"},
        {{"avif", "mif1"}, "avif"},         {{"mif1", "miaf", "avif"}, "avif"},
        {{"avis", "msf1"}, "avif"},         {{"mif1"}, "heic"},
        {{"isom", "iso2", "mp41"}, ""},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> box = {0, 0, 0, uint8_t(12 + 4 * c.brands.size()), 'f', 't', 'y', 'p'};
        for (size_t i = 0; i < c.brands.size(); ++i) {
            box.insert(box.end(), c.brands[i].begin(), c.brands[i].end());
            if (i == 0) {
                box.insert(box.end(), {0, 0, 0, 0}); // minor version
            }
        }
        box.insert(box.end(), {0, 0, 0, 8, 'f', 'r', 'e', 'e'}); // the next box is no brand
        EXPECT_EQ(ProbeImageKind(box.data(), box.size()), c.kind) << c.brands[0];
    }
}

} // namespace
