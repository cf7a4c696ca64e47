// The picture size an image file declares, as the reader uses it: a size beyond the frame
// limit is refused with it whatever the decoder would say, and the reader gives its decoder no
// more of a file than a picture of that size could need.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "Refusal.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/ImageReader.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/log.h>
}

namespace {

std::vector<uint8_t> Encoded(const char* encoder, AVPixelFormat format,
                             const std::vector<std::string>& options = {}) {
    return EncodeImage(encoder, format, MakeRgba(16, 12, 5), "image2pipe", options);
}

// ---- sizes beyond the frame limit, each in its kind's own header ----

struct TDeclaredCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make; // a file declaring width x height
    uint32_t width;
    uint32_t height;
};

void PrintTo(const TDeclaredCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> PngOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = Encoded("png", AV_PIX_FMT_RGB24);
    SetBE32(png, 16, w);
    SetBE32(png, 20, h);
    SetBE32(png, 29, ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), ~0u, png.data() + 12, 17));
    return png;
}

std::vector<uint8_t> JpegOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> jpeg = Encoded("mjpeg", AV_PIX_FMT_YUVJ444P);
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // the baseline frame header
            SetBE16(jpeg, i + 5, h);
            SetBE16(jpeg, i + 7, w);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

std::vector<uint8_t> BmpOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> bmp = Encoded("bmp", AV_PIX_FMT_BGRA);
    SetLE32(bmp, 18, w);
    SetLE32(bmp, 22, h);
    return bmp;
}

std::vector<uint8_t> TgaOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> tga = Encoded("targa", AV_PIX_FMT_BGR24);
    SetLE16(tga, 12, uint16_t(w));
    SetLE16(tga, 14, uint16_t(h));
    return tga;
}

std::vector<uint8_t> QoiOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> qoi = Encoded("qoi", AV_PIX_FMT_RGBA);
    SetBE32(qoi, 4, w);
    SetBE32(qoi, 8, h);
    return qoi;
}

// The width and length tags of the first directory, little-endian as libavcodec writes it.
std::vector<uint8_t> TiffOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> tiff = Encoded("tiff", AV_PIX_FMT_RGB24);
    EXPECT_EQ(tiff[0], 'I');
    const size_t directory = LE32At(tiff, 4);
    const size_t count = LE16At(tiff, directory);
    int set = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = directory + 2 + 12 * i;
        const int tag = static_cast<int>(LE16At(tiff, e));
        if (tag == 256 || tag == 257) {
            SetLE16(tiff, e + 2, 4); // LONG
            SetLE32(tiff, e + 8, tag == 256 ? w : h);
            ++set;
        }
    }
    EXPECT_EQ(set, 2);
    return tiff;
}

// A lossless WebP keeps each side less one in 14 bits.
std::vector<uint8_t> WebpOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> webp = Encoded("libwebp", AV_PIX_FMT_BGRA, {"lossless=1"});
    EXPECT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8L");
    const uint32_t bits = (LE32At(webp, 21) & ~0xFFFFFFFu) | (w - 1) | (h - 1) << 14;
    SetLE32(webp, 21, bits);
    return webp;
}

// The any-maps declare their size in text, with comments anywhere between.
std::vector<uint8_t> AnymapOf(const std::string& header) {
    std::vector<uint8_t> map(header.begin(), header.end());
    map.resize(map.size() + 64, 0x80);
    return map;
}

std::vector<uint8_t> GifOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> gif =
        EncodeImage("gif", AV_PIX_FMT_PAL8, MakeRgba(8, 8, 1, false, 4), "gif");
    SetLE16(gif, 6, uint16_t(w));
    SetLE16(gif, 8, uint16_t(h));
    return gif;
}

// Little-endian, as libavcodec writes it.
std::vector<uint8_t> DpxOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> dpx = Encoded("dpx", AV_PIX_FMT_RGB24);
    EXPECT_EQ(std::string(dpx.begin(), dpx.begin() + 4), "XPDS");
    SetLE32(dpx, 772, w);
    SetLE32(dpx, 776, h);
    return dpx;
}

std::vector<uint8_t> VbnOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> vbn = Encoded("vbn", AV_PIX_FMT_RGBA, {"format=raw"});
    SetLE32(vbn, 12, w);
    SetLE32(vbn, 16, h);
    return vbn;
}

// The bare codestream: SIZ's grid, no offset on it.
std::vector<uint8_t> J2kOf(uint32_t w, uint32_t h) {
    std::vector<uint8_t> j2k = Encoded("jpeg2000", AV_PIX_FMT_RGB24, {"format=j2k"});
    EXPECT_EQ(LE32At(j2k, 0), 0x51FF4FFFu);
    SetBE32(j2k, 8, w);
    SetBE32(j2k, 12, h);
    return j2k;
}

// A JP2 file: the image header box in the header box, height first.
std::vector<uint8_t> Jp2Of(uint32_t w, uint32_t h) {
    std::vector<uint8_t> jp2 = Encoded("jpeg2000", AV_PIX_FMT_RGB24, {"format=jp2"});
    const std::string text(jp2.begin(), jp2.end());
    const size_t ihdr = text.find("ihdr");
    EXPECT_NE(ihdr, std::string::npos);
    SetBE32(jp2, ihdr + 4, h);
    SetBE32(jp2, ihdr + 8, w);
    return jp2;
}

// Kinds libavcodec has no encoder for, made by hand: raw 8-bit samples after the header.
std::vector<uint8_t> PsdOf(uint32_t w, uint32_t h, size_t samples = 64) {
    std::vector<uint8_t> psd(26 + 4 * 3 + 2 + samples, 0);
    std::copy_n("8BPS", 4, psd.begin());
    SetBE16(psd, 4, 1);  // version
    SetBE16(psd, 12, 3); // channels
    SetBE32(psd, 14, h);
    SetBE32(psd, 18, w);
    SetBE16(psd, 22, 8); // depth
    SetBE16(psd, 24, 3); // RGB
    return psd;          // no colour map, resources or layers; not compressed
}

std::vector<uint8_t> PgxOf(uint32_t w, uint32_t h, size_t samples = 64) {
    const std::string header = "PG ML +8 " + std::to_string(w) + " " + std::to_string(h) + "\n";
    std::vector<uint8_t> pgx(header.begin(), header.end());
    pgx.resize(pgx.size() + samples, 0x40);
    return pgx;
}

class DeclaredTooLarge : public ::testing::TestWithParam<TDeclaredCase> {
protected:
    TTempDir dir;
};

TEST_P(DeclaredTooLarge, IsRefusedWithItsSize) {
    const TDeclaredCase& c = GetParam();
    const std::string path = dir.File("large.img");
    WriteBytes(path, c.make());
    EXPECT_EQ(RefusalOf(path), FrameTooLargeText(path, c.width, c.height));
    EXPECT_FALSE(IsReadableImageFile(path));
}

// Most are sizes libavcodec's own decoders refuse before the reader could see them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DeclaredTooLarge,
    ::testing::Values(
        TDeclaredCase{"Png100000", [] { return PngOf(100000, 100000); }, 100000, 100000},
        TDeclaredCase{"PngWide", [] { return PngOf(1u << 31, 1); }, 1u << 31, 1},
        TDeclaredCase{"Jpeg", [] { return JpegOf(40000, 40000); }, 40000, 40000},
        TDeclaredCase{"Bmp", [] { return BmpOf(100000, 100000); }, 100000, 100000},
        TDeclaredCase{"Tga", [] { return TgaOf(65535, 65535); }, 65535, 65535},
        TDeclaredCase{"Qoi", [] { return QoiOf(60000, 60000); }, 60000, 60000},
        TDeclaredCase{"Tiff", [] { return TiffOf(70000, 70000); }, 70000, 70000},
        TDeclaredCase{"Webp", [] { return WebpOf(16384, 16384); }, 16384, 16384},
        TDeclaredCase{"Gif", [] { return GifOf(65535, 65535); }, 65535, 65535},
        TDeclaredCase{"Dpx", [] { return DpxOf(70000, 70000); }, 70000, 70000},
        TDeclaredCase{"Vbn", [] { return VbnOf(70000, 70000); }, 70000, 70000},
        TDeclaredCase{"J2k", [] { return J2kOf(70000, 70000); }, 70000, 70000},
        TDeclaredCase{"Jp2", [] { return Jp2Of(70000, 60000); }, 70000, 60000},
        TDeclaredCase{"Psd", [] { return PsdOf(70000, 60000); }, 70000, 60000},
        TDeclaredCase{"Pgx", [] { return PgxOf(70000, 60000); }, 70000, 60000},
        TDeclaredCase{"Ppm",
                      [] { return AnymapOf("P6\n# made by hand\n100000 # wide\n90000\n255\n"); },
                      100000, 90000},
        TDeclaredCase{"Pgm", [] { return AnymapOf("P5\n70000 70000 255\n"); }, 70000, 70000},
        TDeclaredCase{"Pbm", [] { return AnymapOf("P4\n200000 200000\n"); }, 200000, 200000},
        TDeclaredCase{"Pam",
                      [] {
                          return AnymapOf("P7\nWIDTH 80000\n# a remark\nHEIGHT 80000\nDEPTH 4\n"
                                          "MAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
                      },
                      80000, 80000}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files that go on past their picture ----

struct TTrailingCase {
    const char* name;
    const char* encoder;
    AVPixelFormat format;
    const char* muxer;
    std::vector<std::string> options;
};

void PrintTo(const TTrailingCase& c, std::ostream* os) {
    *os << c.name;
}

class FarPastThePicture : public ::testing::TestWithParam<TTrailingCase> {
protected:
    TTempDir dir;
};

// More than a small picture could need, and more than the reader takes of a file whose size it
// does not know from a header of its own: what counts is the picture, which still reads.
TEST_P(FarPastThePicture, TheFileStillReads) {
    const TTrailingCase& c = GetParam();
    const TRgba picture = MakeRgba(37, 23, 6);
    std::vector<uint8_t> file = EncodeImage(c.encoder, c.format, picture, c.muxer, c.options);
    ASSERT_FALSE(file.empty());
    const std::string plain = dir.File("plain.img");
    WriteBytes(plain, file);
    file.resize(file.size() + (size_t{17} << 20), 0);
    const std::string path = dir.File("long.img");
    WriteBytes(path, file);
    const TImageDib dib = ReadImageFile(path);
    const TImageDib own = ReadImageFile(plain);
    EXPECT_EQ(dib.Width, 37);
    EXPECT_EQ(dib.Height, 23);
    EXPECT_EQ(dib.Info, own.Info);
    EXPECT_TRUE(dib.Bits == own.Bits);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FarPastThePicture,
    ::testing::Values(TTrailingCase{"Png", "png", AV_PIX_FMT_RGB24, "image2pipe", {}},
                      TTrailingCase{"Jpeg", "mjpeg", AV_PIX_FMT_YUVJ420P, "image2pipe", {}},
                      TTrailingCase{"Tiff", "tiff", AV_PIX_FMT_RGB24, "image2pipe", {}},
                      TTrailingCase{
                          "Webp", "libwebp", AV_PIX_FMT_BGRA, "image2pipe", {"lossless=1"}},
                      TTrailingCase{"Gif", "gif", AV_PIX_FMT_PAL8, "gif", {}},
                      TTrailingCase{"Tga", "targa", AV_PIX_FMT_BGR24, "image2pipe", {}},
                      TTrailingCase{"Pam", "pam", AV_PIX_FMT_RGBA, "image2pipe", {}},
                      TTrailingCase{"Ppm", "ppm", AV_PIX_FMT_RGB24, "image2pipe", {}},
                      TTrailingCase{"Qoi", "qoi", AV_PIX_FMT_RGBA, "image2pipe", {}},
                      TTrailingCase{"Bmp", "bmp", AV_PIX_FMT_BGR24, "image2pipe", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class LongFiles : public ::testing::Test {
protected:
    TTempDir dir;
};

// The picture's data goes on for longer than any 64 x 48 picture needs.
TEST_F(LongFiles, APngWhoseDataNeverEndsIsRefusedWithItsSize) {
    std::vector<uint8_t> png = EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(64, 48, 2));
    png.resize(33); // the signature and IHDR
    const size_t length = size_t{24} << 20;
    png.resize(png.size() + 8);
    SetBE32(png, 33, uint32_t(length));
    std::copy_n("IDAT", 4, png.begin() + 37);
    png.resize(png.size() + length, 0x5A);
    const std::string path = dir.File("endless.png");
    WriteBytes(path, png);
    EXPECT_EQ(RefusalOf(path), path + " is too large a file for a picture of 64 x 48");
}

// A PNG chunk of the given type holding size bytes of text.
std::vector<uint8_t> TextChunk(size_t size) {
    std::vector<uint8_t> chunk(12 + size, 'a');
    SetBE32(chunk, 0, uint32_t(size));
    std::copy_n("tEXtComment", 11, chunk.begin() + 4);
    chunk[15] = 0; // the keyword's end
    SetBE32(chunk, 8 + size,
            ~av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), ~0u, chunk.data() + 4, size + 4));
    return chunk;
}

// Metadata chunks after the header, before the image data.
std::vector<uint8_t> PngWithText(const std::vector<uint8_t>& png, size_t chunkSize, int chunks) {
    std::vector<uint8_t> out(png.begin(), png.begin() + 33);
    const std::vector<uint8_t> chunk = TextChunk(chunkSize);
    for (int i = 0; i < chunks; ++i) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// Metadata is skipped, not counted against what the picture needs: 20 MiB of it in one chunk
// or in many.
TEST_F(LongFiles, APngWithMegabytesOfMetadataBeforeItsDataReads) {
    const std::vector<uint8_t> png = EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(64, 48, 2));
    const std::string plain = dir.File("plain.png");
    WriteBytes(plain, png);
    const TImageDib own = ReadImageFile(plain);
    for (const auto& [size, count] :
         {std::pair{size_t{20} << 20, 1}, std::pair{size_t{1} << 20, 20}}) {
        const std::string path = dir.File("meta.png");
        WriteBytes(path, PngWithText(png, size, count));
        const TImageDib dib = ReadImageFile(path);
        EXPECT_EQ(dib.Width, 64) << count;
        EXPECT_EQ(dib.Info, own.Info) << count;
        EXPECT_TRUE(dib.Bits == own.Bits) << count;
    }
}

// Small chunks are given to the decoder; more of them than any picture carries ends with the
// picture's size.
TEST_F(LongFiles, APngWithMetadataInCountlessSmallChunksIsRefusedWithItsSize) {
    const std::vector<uint8_t> png = EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(64, 48, 2));
    const std::string path = dir.File("chatty.png");
    WriteBytes(path, PngWithText(png, 1000, 18000));
    EXPECT_EQ(RefusalOf(path), path + " is too large a file for a picture of 64 x 48");
}

// Gathers what libav logs at warning level or worse while it lives.
class TLibraryLines {
public:
    TLibraryLines() {
        lines_.clear();
        av_log_set_callback(Collect);
    }
    ~TLibraryLines() { av_log_set_callback(av_log_default_callback); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    static void Collect(void* context, int level, const char* format, va_list args) {
        if (level <= AV_LOG_WARNING) {
            char line[512];
            int prefix = 1;
            av_log_format_line(context, level, format, args, line, sizeof line, &prefix);
            lines_.push_back(line);
        }
    }
    static inline std::vector<std::string> lines_;
};

struct TLargeCase {
    const char* name;
    const char* encoder;
    std::vector<std::string> options;
};

void PrintTo(const TLargeCase& c, std::ostream* os) {
    *os << c.name;
}

class LargerThanTheUnsizedBound : public LongFiles,
                                  public ::testing::WithParamInterface<TLargeCase> {};

// Kinds read without libavformat's parsers, whose size the reader learns from a header of its
// own or from their decoder's first look: a picture larger than the bytes a file of unknown
// size is given still reads whole, and that first look leaves nothing on the console.
TEST_P(LargerThanTheUnsizedBound, ReadsWholeAndQuietly) {
    const TLargeCase& c = GetParam();
    const TRgba picture = MakeRgba(2300, 2000, 3, true);
    const std::vector<uint8_t> file =
        EncodeImage(c.encoder, AV_PIX_FMT_RGBA, picture, "image2pipe", c.options);
    ASSERT_GT(file.size(), size_t{17} << 20);
    ASSERT_EQ(ProbeImageKind(file.data(), file.size()), c.name);
    const std::string path = dir.File(std::string("large.") + c.name);
    WriteBytes(path, file);
    TImageDib dib;
    std::vector<std::string> lines;
    {
        const TLibraryLines log;
        dib = ReadImageFile(path);
        lines = log.Lines();
    }
    EXPECT_EQ(lines, std::vector<std::string>{});
    ASSERT_EQ(dib.Width, 2300);
    ASSERT_EQ(dib.Height, 2000);
    ASSERT_EQ(dib.BitCount, 32);
    const size_t rowBytes = 2300 * 4;
    for (int y : {0, 999, 1999}) {
        const uint8_t* got = dib.Bits.data() + rowBytes * size_t(1999 - y);
        EXPECT_TRUE(std::equal(got, got + rowBytes, picture.bgra.begin() + rowBytes * y)) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LargerThanTheUnsizedBound,
                         ::testing::Values(TLargeCase{"sgi", "sgi", {"rle=0"}},
                                           TLargeCase{"xwd", "xwd", {}},
                                           TLargeCase{"dpx", "dpx", {}},
                                           TLargeCase{"vbn", "vbn", {"format=raw"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same for kinds made by hand, whose decoders also want all the data before the picture.
TEST_F(LongFiles, LargePsdAndPgxImagesReadWhole) {
    struct TFile {
        const char* name;
        int width;
        int height;
        std::vector<uint8_t> bytes;
    };
    const TFile files[] = {
        {"large.psd", 2600, 2400, PsdOf(2600, 2400, size_t{2600} * 2400 * 3)},
        {"large.pgx", 4600, 4000, PgxOf(4600, 4000, size_t{4600} * 4000)},
    };
    for (const TFile& f : files) {
        ASSERT_GT(f.bytes.size(), size_t{17} << 20);
        const std::string path = dir.File(f.name);
        WriteBytes(path, f.bytes);
        const TImageDib dib = ReadImageFile(path);
        EXPECT_EQ(dib.Width, f.width) << f.name;
        EXPECT_EQ(dib.Height, f.height) << f.name;
    }
}

// The same with more after it than the size needs: the first bytes are enough.
TEST_F(LongFiles, ATiffWhoseDirectoryIsAtItsEndReads) {
    const TRgba picture = MakeRgba(2500, 2500, 3);
    const std::vector<uint8_t> tiff = EncodeImage("tiff", AV_PIX_FMT_RGB24, picture);
    ASSERT_GT(tiff.size(), size_t{17} << 20);
    ASSERT_GT(LE32At(tiff, 4), size_t{17} << 20) << "libavcodec writes the directory last";
    const std::string path = dir.File("large.tif");
    WriteBytes(path, tiff);
    const TImageDib dib = ReadImageFile(path);
    EXPECT_EQ(dib.Width, 2500);
    EXPECT_EQ(dib.Height, 2500);
}

} // namespace
