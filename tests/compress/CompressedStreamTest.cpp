/*
 * Tests the path from bitmap frames to an AVI file: codes and names find compressors in a
 * registry, an options block becomes encoder settings, and a compressed stream over a file stream
 * encodes what it is given. The Stream fixture owns the file and both streams; a test opens them,
 * sets the format, writes, and releases before it reads the file back with the RIFF walker or a
 * decoder. Encoder tests drive TVideoEncoder directly, and parameterised suites repeat the
 * quality, key-frame and data-rate checks for compressors that have those controls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "compress/AviCompress.h"
#include "compress/CompressedStream.h"
#include "compress/Compressors.h"
#include "compress/FramePicture.h"
#include "compress/VideoEncoder.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

constexpr FOURCC MSVC = mmioFOURCC('M', 'S', 'V', 'C');
constexpr FOURCC MJPG = mmioFOURCC('M', 'J', 'P', 'G');

struct TFourccCase {
    const char* text;
    unsigned flags;
    const char* code; // the four bytes expected
};

// Short text is filled up with blanks and long text is cut after four characters. Upper-casing
// changes letters alone: in the last case h becomes H, while the digit and the control byte stay
// and the fourth place gets a blank.
const TFourccCase FourccCases[] = {
    {"MSVC", 0, "MSVC"},
    {"msvc", 0, "msvc"},
    {"msvc", MMIO_TOUPPER, "MSVC"},
    {"DIB", 0, "DIB "},
    {"", 0, "    "},
    {"ABCDEF", 0, "ABCD"},
    {"cvid", 0, "cvid"},
    {"h2\x01", MMIO_TOUPPER, "H2\x01 "},
};

class FourccOfText : public ::testing::TestWithParam<TFourccCase> {};

TEST_P(FourccOfText, CopiesFourCharactersPaddedWithBlanks) {
    const TFourccCase& c = GetParam();
    EXPECT_EQ(mmioStringToFOURCC(c.text, c.flags),
              mmioFOURCC(c.code[0], c.code[1], c.code[2], c.code[3]));
}

INSTANTIATE_TEST_SUITE_P(Texts, FourccOfText, ::testing::ValuesIn(FourccCases));

// A null pointer gives 0, unlike the empty string above, which gives four blanks (0x20202020).
TEST(Fourcc, OfNoTextIsZero) {
    EXPECT_EQ(mmioStringToFOURCC(nullptr, 0), 0u);
}

// The compressors the program offers wherever libavcodec has their encoders.
struct TOffer {
    const char* code;
    // In order of preference: the compressor must use the first of these that libavcodec has.
    std::vector<const char*> encoders;
};

TEST(Registry, OffersEveryListedCompressorWhoseEncoderExists) {
    const std::vector<TOffer> offers = {
        {"MSVC", {"msvideo1"}},
        {"cvid", {"cinepak"}},
        {"MJPG", {"mjpeg"}},
        {"FMP4", {"mpeg4"}},
        {"XVID", {"libxvid", "mpeg4"}},
        {"H264", {"libx264"}},
        {"HFYU", {"huffyuv"}},
        {"FFV1", {"ffv1"}},
        {"ULRG", {"utvideo"}},
        {"MPNG", {"png"}},
    };
    ASSERT_FALSE(Compressors().empty());
    EXPECT_EQ(Compressors().front().Handler, HandlerDIB);
    EXPECT_EQ(Compressors().front().Name, "Full Frames (Uncompressed)");
    for (const TOffer& o : offers) {
        const char* present = nullptr;
        for (const char* e : o.encoders) {
            // Keeps the first encoder found and skips the rest. For XVID that is libxvid where it
            // is built in, otherwise mpeg4.
            present = present ? present : (avcodec_find_encoder_by_name(e) ? e : nullptr);
        }
        const TCompressor* c = FindCompressor(mmioStringToFOURCC(o.code, 0));
        // A missing encoder must take the compressor out of the registry altogether, so that a
        // caller cannot pick something that has nothing to encode with.
        if (present == nullptr) {
            EXPECT_EQ(c, nullptr) << o.code;
            continue;
        }
        ASSERT_NE(c, nullptr) << o.code << " is not offered though " << present << " exists";
        EXPECT_STREQ(c->Encoder->name, present);
        EXPECT_FALSE(c->Name.empty());
    }
}

TEST(Registry, EveryCodeIsOneAnAviReaderMapsToItsEncoder) {
    // av_codec_get_id walks a list of tag tables up to a null pointer, hence the second element.
    const AVCodecTag* const riff[] = {avformat_get_riff_video_tags(), nullptr};
    for (size_t i = 0; i < Compressors().size(); ++i) {
        const TCompressor& c = Compressors()[i];
        // Starting each comparison below i checks each pair once. Lookup by code depends on this,
        // since a shared code could not say which compressor is meant.
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(Compressors()[j].Handler, c.Handler) << "two compressors share a code";
        }
        // The RIFF tag check is meant for codes that end up in an AVI file; full frames have no
        // encoder to compare with.
        if (!c.Uncompressed() && c.Avi) {
            EXPECT_EQ(av_codec_get_id(riff, c.Handler), c.Encoder->id) << c.Code();
        }
    }
}

struct TLookup {
    const char* text;
    const char* code; // nullptr: none
};

// Besides the code and the display name, the encoder's own name works, as in "mjpeg". A short code
// matches without its blank ("DIB"), but a long one is not cut: "MSVCX" finds nothing, although
// mmioStringToFOURCC would reduce it to "MSVC". Empty text finds nothing either.
const TLookup Lookups[] = {
    {"MSVC", "MSVC"},        {"msvc", "MSVC"},
    {"DIB", "DIB "},         {"Motion JPEG", "MJPG"},
    {"motion jpeg", "MJPG"}, {"mjpeg", "MJPG"},
    {"mjpg", "MJPG"},        {"Full Frames (Uncompressed)", "DIB "},
    {"nope", nullptr},       {"", nullptr},
    {"MSVCX", nullptr},
};

class FindByText : public ::testing::TestWithParam<TLookup> {};

TEST_P(FindByText, TakesCodesThenNamesIgnoringCase) {
    const TLookup& l = GetParam();
    // Wrapping the text in std::string picks the overload that searches by text rather than by
    // FOURCC.
    const TCompressor* c = FindCompressor(std::string(l.text));
    if (l.code == nullptr) {
        EXPECT_EQ(c, nullptr);
    } else {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Code(), l.code);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, FindByText, ::testing::ValuesIn(Lookups));

TEST(Registry, TellsWhichSizesACompressorTakes) {
    const TCompressor* msvc = FindCompressor(MSVC);
    ASSERT_NE(msvc, nullptr);
    EXPECT_TRUE(CanCompress(*msvc, 64, 48));
    // Both 66 and 50 leave 2 when divided by 4, so MS Video 1 refuses the size as it stands.
    // CanCompress does not allow for padding; PaddedSize answers that question.
    EXPECT_FALSE(CanCompress(*msvc, 66, 50));
    EXPECT_TRUE(CanCompress(*FindCompressor(HandlerDIB), 66, 50));
    EXPECT_FALSE(CanCompress(*FindCompressor(HandlerDIB), 0, 0));
}

TEST(Settings, ComeFromTheOptionsBlock) {
    AVICOMPRESSOPTIONS o;
    o.dwQuality = 6500;
    o.dwKeyFrameEvery = 7;
    // The block counts bytes and the encoder bits, so 1000 becomes 8000.
    o.dwBytesPerSecond = 1000;
    TCompressSettings s = CompressSettings(o);
    EXPECT_EQ(s.Quality, 6500);
    EXPECT_EQ(s.KeyFrameEvery, 7);
    EXPECT_EQ(s.BitRate, 8000);
    o.dwQuality = ICQUALITY_DEFAULT;
    // Converted to a signed 32-bit int this would be -1, so the largest interval needs handling of
    // its own to come out positive.
    o.dwKeyFrameEvery = 0xFFFFFFFFu;
    s = CompressSettings(o);
    EXPECT_EQ(s.Quality, -1);
    EXPECT_GT(s.KeyFrameEvery, 0);
}

// A file with its stream, made for rcFrame width x height, for tests of the stream alone.
class Stream : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    // Decoding comes after the release, since a file is not complete until it is closed, and
    // before the library is shut down. A test that has already released leaves null pointers,
    // which ReleaseAll skips.
    void TearDown() override {
        ReleaseAll();
        ExpectEveryMovieDecodes(dir.Path());
        AVIFileExit();
    }
    // Opens whatever path holds at the time, so a test that makes several files changes path
    // first. The stream runs at 10 frames a second, dwRate over dwScale.
    void Open(int width, int height) {
        ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwFlags = 10000;
        info.dwScale = 1;
        info.dwRate = 10;
        info.rcFrame = {0, 0, width, height};
        ASSERT_EQ(AVIFileCreateStream(file, &source, &info), AVIERR_OK);
    }
    // Returns the result instead of asserting, so that refusals can be tested as well. The values
    // go in without touching dwFlags. A key-frame interval or data rate of 0 is the default here.
    HRESULT Make(FOURCC handler, uint32_t keyFrameEvery = 0, uint32_t quality = 6500,
                 uint32_t bytesPerSecond = 0) {
        AVICOMPRESSOPTIONS o;
        o.fccType = streamtypeVIDEO;
        o.fccHandler = handler;
        o.dwQuality = quality;
        o.dwKeyFrameEvery = keyFrameEvery;
        o.dwBytesPerSecond = bytesPerSecond;
        return AVIMakeCompressedStream(&compressed, source, &o, nullptr);
    }
    // Asks the file's stream, not the compressed one, so the answer counts what has reached the
    // file and leaves out frames an encoder still holds.
    int32_t SourceLength() {
        AVISTREAMINFO info;
        EXPECT_EQ(AVIStreamInfo(source, &info, sizeof info), AVIERR_OK);
        return static_cast<int32_t>(info.dwLength);
    }
    // A BMP file starts with a 14-byte file header, followed by the 40-byte BITMAPINFOHEADER:
    // bytes 14 to 53 are the stream format. The vector must hold at least 54 bytes.
    static std::vector<uint8_t> FormatOf(const std::vector<uint8_t>& bmp) {
        return std::vector<uint8_t>(bmp.begin() + 14, bmp.begin() + 54);
    }
    HRESULT SetFormat(const std::vector<uint8_t>& format) {
        return AVIStreamSetFormat(compressed, 0, format.data(),
                                  static_cast<int32_t>(format.size()));
    }
    // Writes one sample and marks it as a key frame, as an uncompressed picture is; which frames
    // become key frames in the file is the encoder's decision.
    HRESULT Write(int32_t pos, const std::vector<uint8_t>& bits) {
        return AVIStreamWrite(compressed, pos, 1, bits.data(), static_cast<int32_t>(bits.size()),
                              AVIIF_KEYFRAME, nullptr, nullptr);
    }
    void ReleaseAll() {
        // The compressed stream keeps its own hold on the source, so the source can go first; the
        // file goes last. Clearing the pointers lets TearDown call this again and lets Open start
        // another file in the same test.
        if (source) {
            AVIStreamRelease(source);
        }
        if (compressed) {
            AVIStreamRelease(compressed);
        }
        if (file) {
            AVIFileRelease(file);
        }
        source = compressed = nullptr;
        file = nullptr;
    }
    // Writes frames 0..count-1 at positions 0..count-1 through the compressed stream and
    // closes the file; returns the pictures.
    std::vector<TPicture> WriteFrames(int count, int width, int height) {
        std::vector<TPicture> pictures;
        for (int i = 0; i < count; ++i) {
            pictures.push_back(MakePicture(width, height, i));
            const std::vector<uint8_t> bmp = BmpOf(pictures.back());
            // The format has to be known before the first frame, and it stays the same for the
            // rest because the pictures share one size.
            if (i == 0) {
                EXPECT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
            }
            EXPECT_EQ(Write(i, PixelBlockOf(bmp)), AVIERR_OK) << "frame " << i;
        }
        // The last release flushes frames the encoder still holds and finishes the file, so the
        // caller can read it at once but has to call Open and Make again to write more.
        ReleaseAll();
        return pictures;
    }

    TTempDir dir;
    std::string path = dir.File("s.avi");
    PAVIFILE file = nullptr;
    PAVISTREAM source = nullptr;
    PAVISTREAM compressed = nullptr;
};

TEST_F(Stream, MakeRefusesWhatItCannotCompress) {
    Open(32767, 50);
    AVICOMPRESSOPTIONS o;
    o.fccHandler = MSVC;
    EXPECT_EQ(AVIMakeCompressedStream(nullptr, source, &o, nullptr), AVIERR_BADPARAM);
    // A non-null value put there on purpose: a failed call must reset it to null. If it stayed,
    // TearDown would release something that is not a stream.
    compressed = reinterpret_cast<PAVISTREAM>(&o);
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, nullptr, &o, nullptr), AVIERR_BADHANDLE);
    EXPECT_EQ(compressed, nullptr);
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, source, nullptr, nullptr), AVIERR_BADPARAM);
    int clsid = 0;
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, source, &o, &clsid), AVIERR_BADPARAM);
    EXPECT_EQ(Make(mmioFOURCC('N', 'O', 'P', 'E')), AVIERR_NOCOMPRESSOR);
    EXPECT_EQ(compressed, nullptr);
    EXPECT_EQ(Make(MSVC), AVIERR_CANTCOMPRESS)
        << "no multiple of 4 from 32767 on is a size an AVI frame can have";
    EXPECT_EQ(compressed, nullptr);
    // The format type is checked as well: a block that asks for audio is refused even though its
    // handler names a video compressor.
    o.fccType = mmioFOURCC('a', 'u', 'd', 's');
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, source, &o, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(Make(HandlerDIB), AVIERR_OK) << "full frames take any size";
}

TEST_F(Stream, TheFileStreamTakesAHandlerCodeAndAFrameOnlyBeforeItsFirstSample) {
    Open(4, 4);
    EXPECT_EQ(AVIStreamSetHandler(nullptr, MSVC), AVIERR_BADHANDLE);
    EXPECT_EQ(AVIStreamSetHandler(source, MSVC), AVIERR_OK);
    // Larger than the 4 x 4 bitmap written below, so the header check can tell this frame from the
    // size in the format.
    const RECT padded{0, 0, 8, 12};
    EXPECT_EQ(AVIStreamSetFrame(nullptr, &padded), AVIERR_BADHANDLE);
    EXPECT_EQ(AVIStreamSetFrame(source, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamSetFrame(source, &padded), AVIERR_OK);
    const std::vector<uint8_t> bmp = BmpOf(MakePicture(4, 4, 0));
    const std::vector<uint8_t> format = FormatOf(bmp);
    ASSERT_EQ(AVIStreamSetFormat(source, 0, format.data(), 40), AVIERR_OK);
    const std::vector<uint8_t> bits = PixelBlockOf(bmp);
    ASSERT_EQ(AVIStreamWrite(source, 0, 1, bits.data(), static_cast<int32_t>(bits.size()),
                             AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_OK);
    // The first sample fixes the header. These late calls must fail and leave it alone, so the
    // file still shows MSVC and 8 x 12.
    EXPECT_EQ(AVIStreamSetHandler(source, MJPG), AVIERR_UNSUPPORTED);
    const RECT other{0, 0, 16, 16};
    EXPECT_EQ(AVIStreamSetFrame(source, &other), AVIERR_UNSUPPORTED);
    ReleaseAll();
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    // StreamHeader is indexed by field, with priority and language counted separately: 1 is the
    // handler, 9 the length, 15 and 16 the right and bottom edges of rcFrame.
    EXPECT_EQ(w.StreamHeader()[1], MSVC);
    EXPECT_EQ(w.StreamHeader()[15], 8u) << "rcFrame right";
    EXPECT_EQ(w.StreamHeader()[16], 12u) << "rcFrame bottom";
}

TEST_F(Stream, ReportsTheCompressorsCodeAsItsHandler) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(compressed, &info, sizeof info), AVIERR_OK);
    // The handler comes from the compressor, while the rate of 10 is taken over from the source
    // stream.
    EXPECT_EQ(info.fccHandler, MSVC);
    EXPECT_EQ(info.dwRate, 10u);
}

TEST_F(Stream, RefusesAFormatTheDecoderCannotTakeAndThenEveryFrame) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    // A 16-bit bitfields header whose masks are missing, as a reader that drops them gives.
    std::vector<uint8_t> format = FormatOf(BmpOf(MakePicture(64, 48, 0)));
    // Offset 14 of the header is the bit count and offset 16 the compression, where 3 means
    // BI_BITFIELDS. The colour masks would follow the 40 bytes, and there are none.
    SetLE16(format, 14, 16);
    SetLE32(format, 16, 3);
    EXPECT_EQ(SetFormat(format), AVIERR_BADFORMAT);
    // The sample has the full 64 * 48 * 2 = 6144 bytes, so it is the missing format and not the
    // size that gets it refused.
    EXPECT_EQ(Write(0, std::vector<uint8_t>(64 * 48 * 2, 0x55)), AVIERR_BADFORMAT);
    EXPECT_EQ(SourceLength(), 0);
    EXPECT_EQ(AVIStreamSetFormat(compressed, 1, format.data(), 40), AVIERR_UNSUPPORTED);
    EXPECT_EQ(AVIStreamSetFormat(compressed, 0, nullptr, 40), AVIERR_BADPARAM);
}

TEST_F(Stream, RefusesASampleShorterThanItsFormatWithoutWritingIt) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, 0));
    ASSERT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
    std::vector<uint8_t> bits = PixelBlockOf(bmp);
    // One byte short is enough. Encoding it would mean reading past the end of the caller's
    // buffer.
    const std::vector<uint8_t> shorter(bits.begin(), bits.end() - 1);
    // Starts at -1 so that the 0 expected afterwards has to come from the call, which reports the
    // count even when it fails.
    int32_t samples = -1;
    EXPECT_EQ(AVIStreamWrite(compressed, 0, 1, shorter.data(), static_cast<int32_t>(shorter.size()),
                             0, &samples, nullptr),
              AVIERR_BADSIZE);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(SourceLength(), 0);
    EXPECT_EQ(Write(0, bits), AVIERR_OK) << "the position is still free";
    ReleaseAll();
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    ASSERT_EQ(w.MoviChunks().size(), 1u);
    EXPECT_GT(w.MoviChunks()[0].size, 0u);
}

TEST_F(Stream, RefusesAWriteAtOrBeforeTheLastPosition) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, 0));
    ASSERT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
    const std::vector<uint8_t> bits = PixelBlockOf(bmp);
    // The first write may start beyond 0. Positions 0 to 2 are then filled with chunks of their
    // own, which gives four chunks and a length of 4.
    EXPECT_EQ(Write(3, bits), AVIERR_OK);
    EXPECT_EQ(Write(3, bits), AVIERR_BADPARAM);
    EXPECT_EQ(Write(2, bits), AVIERR_BADPARAM);
    EXPECT_EQ(Write(-1, bits), AVIERR_BADPARAM);
    // Position 5 would be free, but two samples in one call are refused: a write carries a single
    // frame.
    EXPECT_EQ(AVIStreamWrite(compressed, 5, 2, bits.data(), 1, 0, nullptr, nullptr),
              AVIERR_BADPARAM);
    ReleaseAll();
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamHeader()[9], 4u) << "one frame, at position 3";
    const std::vector<TRiffChunk> chunks = w.MoviChunks();
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_GT(chunks[3].size, 0u);
}

TEST_F(Stream, StoresAnEmptySampleAsAnEmptyChunk) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, 0));
    ASSERT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
    EXPECT_EQ(Write(0, PixelBlockOf(bmp)), AVIERR_OK);
    // Position 1 is skipped and position 2 gets no data, which makes three chunks. The empty one
    // keeps the id of a compressed frame, 00dc, so that it repeats the picture before it.
    EXPECT_EQ(AVIStreamWrite(compressed, 2, 1, nullptr, 0, AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_OK);
    ReleaseAll();
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<TRiffChunk> chunks = w.MoviChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_GT(chunks[0].size, 0u);
    EXPECT_EQ(chunks[2].size, 0u);
    EXPECT_EQ(chunks[2].id, "00dc");
}

TEST_F(Stream, TakesOnlyFramesOfTheSizeItWasMadeFor) {
    // MS Video 1 works in blocks of 4 x 4, so 30 x 30 is padded to 32 x 32 for the encoder, while
    // the stream goes on expecting 30 x 30 from its caller.
    Open(30, 30);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    EXPECT_EQ(SetFormat(FormatOf(BmpOf(MakePicture(64, 48, 0)))), AVIERR_BADFORMAT);
    // Nor frames of the size the encoder was opened for, 32 x 32: they are padded to it.
    EXPECT_EQ(SetFormat(FormatOf(BmpOf(MakePicture(32, 32, 0)))), AVIERR_BADFORMAT);
    // A header whose size the reader took by its low 16 bits: 30 x (65536 + 30) is not 30 x 30.
    std::vector<uint8_t> format = FormatOf(BmpOf(MakePicture(30, 30, 0)));
    // Offset 8 is the height. Cut to 16 bits, 65566 would read as 30 and pass, so the comparison
    // has to use the full value.
    SetLE32(format, 8, 65536 + 30);
    EXPECT_EQ(SetFormat(format), AVIERR_BADFORMAT);
    EXPECT_EQ(SetFormat(FormatOf(BmpOf(MakePicture(30, 30, 0)))), AVIERR_OK);
}

TEST_F(Stream, SetsTheCompressorsOutputFormatOnTheFile) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    const std::vector<TPicture> pictures = WriteFrames(2, 64, 48);
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    // The format is a plain 40-byte BITMAPINFOHEADER: its own size at 0, width at 4, height at 8,
    // planes at 12, bit count at 14, compression at 16 and image size at 20. The last is 64 * 48 *
    // 2 = 6144 bytes.
    const std::vector<uint8_t> strf = w.StreamFormat();
    ASSERT_EQ(strf.size(), 40u);
    EXPECT_EQ(Le32(strf.data()), 40u);
    EXPECT_EQ(Le32(strf.data() + 4), 64u);
    EXPECT_EQ(Le32(strf.data() + 8), 48u);
    EXPECT_EQ(Le16(strf.data() + 12), 1u);
    EXPECT_EQ(Le16(strf.data() + 14), 16u) << "MS Video 1 codes 15-bit colour";
    EXPECT_EQ(Le32(strf.data() + 16), MSVC);
    EXPECT_EQ(Le32(strf.data() + 20), 64u * 48 * 2);
    const TDecodedMovie movie = DecodeMovie(path);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    // MS Video 1 is lossy, so the decoded picture is compared by signal-to-noise ratio in decibels
    // and not byte for byte.
    EXPECT_GE(Psnr(movie.frames[1].picture, pictures[1]), 26);
}

TEST_F(Stream, KeepsTheEncodersExtraDataInTheFormat) {
    const TCompressor* ut = FindCompressor(mmioFOURCC('U', 'L', 'R', 'G'));
    if (ut == nullptr) {
        GTEST_SKIP() << "no UT Video encoder";
    }
    Open(64, 48);
    ASSERT_EQ(Make(ut->Handler), AVIERR_OK);
    WriteFrames(1, 64, 48);
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<uint8_t> strf = w.StreamFormat();
    ASSERT_GT(strf.size(), 40u) << "UT Video describes its planes in extra data";
    // The header's size field has to count the extra data too, because readers use it to find
    // where the format ends.
    EXPECT_EQ(Le32(strf.data()), strf.size());
    EXPECT_EQ(Le32(strf.data() + 16), ut->Handler);
}

TEST_F(Stream, TheFormatIsFixedOnceFramesAreOnTheirWay) {
    Open(64, 48);
    ASSERT_EQ(Make(MSVC), AVIERR_OK);
    const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, 0));
    const std::vector<uint8_t> format = FormatOf(bmp);
    ASSERT_EQ(SetFormat(format), AVIERR_OK);
    ASSERT_EQ(Write(0, PixelBlockOf(bmp)), AVIERR_OK);
    // Setting the same format again is harmless and accepted. A changed one, here with a width of
    // 32, is refused as unsupported, since the encoder is already running with the first.
    EXPECT_EQ(SetFormat(format), AVIERR_OK);
    std::vector<uint8_t> other = format;
    SetLE32(other, 4, 32);
    EXPECT_EQ(SetFormat(other), AVIERR_UNSUPPORTED);
}

TEST_F(Stream, FullFramesStoreTheSamplesAndFormatAsGiven) {
    Open(5, 3);
    ASSERT_EQ(Make(HandlerDIB), AVIERR_OK);
    const std::vector<uint8_t> bmp = BmpOf(MakePicture(5, 3, 0));
    ASSERT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
    std::vector<uint8_t> bits = PixelBlockOf(bmp);
    // Altered bytes show that nothing is decoded and rebuilt on the way; a pass through a picture
    // could lose whatever lies in the row padding.
    bits[1] ^= 0x55; // padding and all, byte for byte
    bits.back() = 0xA5;
    ASSERT_EQ(Write(0, bits), AVIERR_OK);
    ReleaseAll();
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamFormat(), FormatOf(bmp));
    EXPECT_EQ(w.StreamHeader()[1], HandlerDIB);
    const std::vector<TRiffChunk> chunks = w.MoviChunks();
    ASSERT_EQ(chunks.size(), 1u);
    // Uncompressed frames carry the id 00db, where compressed ones carry 00dc.
    EXPECT_EQ(chunks[0].id, "00db");
    EXPECT_EQ(w.Data(chunks[0]), bits);
}

TEST_F(Stream, FramesAnEncoderHoldsBackAreWrittenOnTheLastRelease) {
    const TCompressor* h264 = FindCompressor(mmioFOURCC('H', '2', '6', '4'));
    if (h264 == nullptr) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    Open(64, 48);
    ASSERT_EQ(Make(h264->Handler), AVIERR_OK);
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, i));
        if (i == 0) {
            ASSERT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
        }
        // The frames go to positions 0, 2, 4, 6 and 8, so the file's stream would be 9 long if
        // they had all arrived.
        ASSERT_EQ(Write(2 * i, PixelBlockOf(bmp)), AVIERR_OK);
    }
    // An empty sample behind frames that are still inside the encoder has to wait its turn.
    // Written at once, it would take position 11 ahead of them and make the length 12 already.
    ASSERT_EQ(AVIStreamWrite(compressed, 11, 1, nullptr, 0, 0, nullptr, nullptr), AVIERR_OK);
    EXPECT_LT(SourceLength(), 9) << "the encoder looks ahead, so some frames are still inside";
    // The source goes first, as the builder releases them; the compressed stream holds on to it.
    ASSERT_EQ(AVIStreamRelease(source), AVIERR_OK);
    source = nullptr;
    ASSERT_EQ(AVIStreamRelease(compressed), AVIERR_OK);
    compressed = nullptr;
    ASSERT_EQ(AVIFileRelease(file), AVIERR_OK);
    file = nullptr;
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.StreamHeader()[9], 12u);
    const TDecodedMovie movie = DecodeMovie(path);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 5u);
    // The timing has to survive the delay: each decoded frame must come back at the position it
    // was written to, with the gaps between them.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(movie.frames[static_cast<size_t>(i)].pts, 2 * i);
    }
}

// Pictures made away from the stream, as its PictureFormat says, against the blocks they are
// made of: the same file, and the same refusals as Write without a position taken.
TEST_F(Stream, TakesPicturesMadeForItAsTheBlocksTheyAreMadeOf) {
    for (const FOURCC handler : {MSVC, mmioFOURCC('H', '2', '6', '4')}) {
        const TCompressor* compressor = FindCompressor(handler);
        if (compressor == nullptr) {
            continue; // an encoder this libavcodec lacks
        }
        SCOPED_TRACE(compressor->Name);
        // Two files are built from the same pictures with the same settings, first from pixel
        // blocks, then from ready-made pictures. Their names differ, so both are still there for
        // the comparison.
        const std::string blocks = dir.File(compressor->Code() + "-blocks.avi");
        path = blocks;
        Open(64, 48);
        ASSERT_EQ(Make(handler, 3), AVIERR_OK);
        WriteFrames(7, 64, 48);

        path = dir.File(compressor->Code() + "-pictures.avi");
        Open(64, 48);
        ASSERT_EQ(Make(handler, 3), AVIERR_OK);
        // The picture calls are not part of the AVI functions, so the handle is cast to its class.
        // This holds for streams that Make returned.
        auto* stream = static_cast<TCompressedStream*>(compressed);
        TPictureFormat pictures;
        EXPECT_FALSE(stream->PictureFormat(pictures)) << "before the format";
        AVFrame* picture = av_frame_alloc();
        AVFrame* narrow = av_frame_alloc();
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(narrow, nullptr);
        // No format has been set, so a picture is refused just as a pixel block would be, and
        // position 0 stays free.
        EXPECT_EQ(stream->WritePicture(0, picture), AVIERR_BADFORMAT);
        TFramePicture maker;
        for (int i = 0; i < 7; ++i) {
            const std::vector<uint8_t> bmp = BmpOf(MakePicture(64, 48, i));
            if (i == 0) {
                ASSERT_EQ(SetFormat(FormatOf(bmp)), AVIERR_OK);
                ASSERT_TRUE(stream->PictureFormat(pictures));
                EXPECT_EQ(pictures.Dib, FormatOf(bmp));
                EXPECT_EQ(pictures.Width, 64);
                ASSERT_EQ(maker.SetFormat(pictures.Dib.data(), pictures.Dib.size()),
                          TDibStatus::Ok);
                // The right pixel format but 62 wide instead of 64, so the size is the one thing
                // wrong with it. The fields must be set before av_frame_get_buffer, which computes
                // the buffers from them.
                narrow->format = pictures.Pixels;
                narrow->width = 62;
                narrow->height = 48;
                ASSERT_EQ(av_frame_get_buffer(narrow, 0), 0);
            }
            if (i == 4) {
                // Neither refusal may use up position 4: the good picture goes in there straight
                // afterwards, and the finished files still have to match.
                EXPECT_EQ(stream->WritePicture(4, nullptr), AVIERR_BADFORMAT);
                EXPECT_EQ(stream->WritePicture(4, narrow), AVIERR_BADFORMAT);
            }
            const std::vector<uint8_t> bits = PixelBlockOf(bmp);
            // One picture is refilled for each frame, although H.264 may still hold earlier ones;
            // equal files show that those were not disturbed.
            ASSERT_EQ(maker.Make(pictures, bits.data(), bits.size(), picture), TDibStatus::Ok);
            EXPECT_EQ(stream->WritePicture(i, picture), AVIERR_OK) << "frame " << i;
            // A repeated position is refused as Write refuses it, and the second copy must not
            // reach the file.
            EXPECT_EQ(stream->WritePicture(i, picture), AVIERR_BADPARAM) << "frame " << i;
        }
        av_frame_free(&narrow);
        av_frame_free(&picture);
        ReleaseAll();
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes
        // of both files.
        EXPECT_TRUE(ReadBytes(path) == ReadBytes(blocks)) << "the files differ";
    }
}

namespace {

// Leaves the heap's free memory holding other bytes than before: blocks of many sizes filled
// with Seed's pattern, then freed, so that the next allocations come back with them.
void StirFreeMemory(unsigned seed) {
    std::vector<void*> blocks;
    // Unsigned arithmetic wraps modulo 2^32, so any seed is fine. Adding 1 gives seed 0 a start of
    // 1.
    unsigned x = seed * 2654435761u + 1;
    // Sizes grow by a quarter plus 8, running 16, 28, 43, 61 and so on up to 1 MiB, so that
    // allocations of many sizes find a used block near their own.
    for (size_t size = 16; size <= (size_t{1} << 20); size = size * 5 / 4 + 8) {
        for (int copies = 0; copies < 3; ++copies) {
            void* block = std::malloc(size);
            if (block == nullptr) {
                continue;
            }
            auto* bytes = static_cast<uint8_t*>(block);
            for (size_t i = 0; i < size; ++i) {
                x = x * 1103515245u + 12345u;
                // Takes the top byte, since the low bits of this kind of generator repeat after a
                // short cycle.
                bytes[i] = static_cast<uint8_t>(x >> 24);
            }
            blocks.push_back(block);
        }
    }
    // Freed together at the end. Freed inside the loop, a block could be handed out again at once,
    // and the stirring would touch far less memory.
    for (void* block : blocks) {
        std::free(block);
    }
}

} // namespace

// The same frames through the same settings give the same bytes build after build, whatever the
// encoder's fresh buffers held before (x264 once let that show in its output).
TEST_F(Stream, GivesTheSameH264BytesBuildAfterBuild) {
    const FOURCC h264 = mmioFOURCC('H', '2', '6', '4');
    if (FindCompressor(h264) == nullptr) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    std::vector<uint8_t> first;
    for (unsigned build = 0; build < 40; ++build) {
        // The same name each time: Open creates the file anew, so the bytes compared come from
        // this build alone.
        path = dir.File("h264.avi");
        // Has to run before Open and Make, since it is their allocations, and those of the
        // encoder, that should receive the stirred memory.
        StirFreeMemory(build);
        Open(64, 48);
        ASSERT_EQ(Make(h264, 3), AVIERR_OK);
        WriteFrames(7, 64, 48);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        if (build == 0) {
            first = bytes;
        } else {
            ASSERT_TRUE(bytes == first) << "build " << build << " differs from the first";
        }
    }
}

TEST_F(Stream, FullFramesTakeNoPictures) {
    Open(64, 48);
    ASSERT_EQ(Make(HandlerDIB), AVIERR_OK);
    ASSERT_EQ(SetFormat(FormatOf(BmpOf(MakePicture(64, 48, 0)))), AVIERR_OK);
    TPictureFormat pictures;
    EXPECT_FALSE(static_cast<TCompressedStream*>(compressed)->PictureFormat(pictures));
    // Even a null picture gets the answer for unsupported here, where MS Video 1 gives a bad
    // format: the kind of stream is checked before the picture.
    EXPECT_EQ(static_cast<TCompressedStream*>(compressed)->WritePicture(0, nullptr),
              AVIERR_UNSUPPORTED);
}

TEST(EncoderThread, GivesEveryPacketInOrderAndEndsAfterTheLast) {
    const TCompressor* msvc = FindCompressor(MSVC);
    ASSERT_NE(msvc, nullptr);
    TVideoEncoder encoder;
    // The last argument puts the encoder on a thread of its own; the next test runs with both
    // values.
    ASSERT_EQ(encoder.Open(*msvc, 64, 48, {1, 10}, TCompressSettings{}, true), 0);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<int64_t> pts;
    for (int i = 0; i < 5; ++i) {
        // av_frame_unref at the end of the loop resets the frame, so format and size are set again
        // each time before new buffers are allocated.
        frame->format = encoder.PixelFormat();
        frame->width = 64;
        frame->height = 48;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        for (int y = 0; y < 48; ++y) {
            // A row has 64 pixels of 2 bytes, 128 in all, but linesize can be larger through
            // alignment, so rows are reached by linesize. The highest value, 4 * 40 + 47 = 207,
            // still fits a byte.
            std::fill_n(frame->data[0] + y * frame->linesize[0], 128,
                        static_cast<uint8_t>(i * 40 + y));
        }
        frame->pts = i;
        ASSERT_EQ(encoder.Send(frame), 0);
        EXPECT_NE(frame->buf[0], nullptr) << "the thread took a reference of its own";
        av_frame_unref(frame);
        int r;
        while ((r = encoder.Receive(packet)) == 0) { // never waits before draining
            pts.push_back(packet->pts);
            av_packet_unref(packet);
        }
        // Until the encoder is told to finish, an empty queue gives EAGAIN. Waiting here could
        // hang, because the next packet may depend on a frame this loop has yet to send.
        EXPECT_EQ(r, AVERROR(EAGAIN));
    }
    ASSERT_EQ(encoder.Send(nullptr), 0);
    int r;
    // After the null frame the rules change: Receive has to wait for outstanding packets and end
    // with AVERROR_EOF. An early EAGAIN would end the loop and show up in the check on r.
    while ((r = encoder.Receive(packet)) == 0) {
        pts.push_back(packet->pts);
        av_packet_unref(packet);
    }
    EXPECT_EQ(r, AVERROR_EOF);
    EXPECT_EQ(pts, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    // Draining happens once; a second null frame is answered with end of file.
    EXPECT_EQ(encoder.Send(nullptr), AVERROR_EOF);
    av_packet_free(&packet);
    av_frame_free(&frame);
}

// The caller's frame is its own after Send, whether the encoder runs on a thread of ours or
// not: a frame sent again (a constant rate's copies) must still hold its picture.
TEST(EncoderThread, SendLeavesTheCallersFrameAsItWas) {
    const TCompressor* msvc = FindCompressor(MSVC);
    ASSERT_NE(msvc, nullptr);
    for (const bool ownThread : {false, true}) {
        TVideoEncoder encoder;
        ASSERT_EQ(encoder.Open(*msvc, 64, 48, {1, 10}, TCompressSettings{}, ownThread), 0);
        AVFrame* frame = av_frame_alloc();
        frame->format = encoder.PixelFormat();
        frame->width = 64;
        frame->height = 48;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        for (int y = 0; y < 48; ++y) {
            // Row y holds the value y throughout, so row 47 must still read 47 after the frame has
            // been sent.
            std::fill_n(frame->data[0] + y * frame->linesize[0], 128, static_cast<uint8_t>(y));
        }
        AVPacket* packet = av_packet_alloc();
        int packets = 0;
        // Takes what is ready and stops at the first non-zero result, so the same lambda serves
        // during sending, where that is EAGAIN, and after draining, where it is the end of the
        // stream.
        const auto receive = [&] {
            while (encoder.Receive(packet) == 0) {
                ++packets;
                av_packet_unref(packet);
            }
        };
        for (int i = 0; i < 3; ++i) {
            frame->pts = i;
            // The same frame goes in three times with just its time changed, without new buffers.
            // If Send took the buffers over, the second round would have nothing to send.
            ASSERT_EQ(encoder.Send(frame), 0) << ownThread << " frame " << i;
            // Asserted, because the next line reads through the frame's data and must not run
            // without a buffer.
            ASSERT_NE(frame->buf[0], nullptr) << ownThread;
            EXPECT_EQ(frame->data[0][47 * frame->linesize[0]], 47) << ownThread;
            receive();
        }
        ASSERT_EQ(encoder.Send(nullptr), 0);
        receive();
        EXPECT_EQ(packets, 3) << ownThread;
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
}

// The controls the options map onto, for each compressor that has them.
class Controls : public Stream, public ::testing::WithParamInterface<const TCompressor*> {};
// A class for each control, so that each suite can be instantiated with its own list of
// compressors.
class KeyFrameControl : public Controls {};
class QualityControl : public Controls {};
class DataRateControl : public Controls {};

TEST_P(KeyFrameControl, KeyFramesComeAtLeastEveryNFrames) {
    const TCompressor& c = *GetParam();
    Open(64, 48);
    ASSERT_EQ(Make(c.Handler, 3), AVIERR_OK);
    WriteFrames(12, 64, 48);
    const TDecodedMovie movie = DecodeMovie(path);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 12u);
    int sinceKey = 0;
    int keys = 0;
    for (const TDecodedFrame& f : movie.frames) {
        // Counts frames since the last key frame. With keys at 0, 3, 6 and 9 it runs 0, 1, 2 and
        // starts over, so reaching 3 means a key frame came too late. Extra key frames are
        // allowed.
        sinceKey = f.key ? 0 : sinceKey + 1;
        keys += f.key ? 1 : 0;
        EXPECT_LT(sinceKey, 3) << "position " << f.pts;
    }
    // Key frames throughout would satisfy the loop as well, so at least one delta frame is
    // required to show that the interval does something.
    EXPECT_LT(keys, 12) << "the rest are delta frames";
    EXPECT_TRUE(movie.frames[0].key);
}

TEST_P(QualityControl, HigherQualityKeepsMoreOfThePicture) {
    const TCompressor& c = *GetParam();
    double psnr[2] = {};
    // The two ends of the block's quality range, encoded from the same pictures into two files.
    const uint32_t qualities[2] = {0, 10000};
    for (int k = 0; k < 2; ++k) {
        path = dir.File(std::string("q") + std::to_string(k) + ".avi");
        Open(64, 48);
        ASSERT_EQ(Make(c.Handler, 0, qualities[k]), AVIERR_OK);
        const std::vector<TPicture> pictures = WriteFrames(2, 64, 48);
        const TDecodedMovie movie = DecodeMovie(path);
        ASSERT_EQ(movie.error, "");
        ASSERT_EQ(movie.frames.size(), 2u);
        psnr[k] = Psnr(movie.frames[1].picture, pictures[1]);
    }
    // The margin of 3 dB means roughly half the mean squared error, so a chance difference between
    // two encodes does not pass for a working control.
    EXPECT_GT(psnr[1], psnr[0] + 3) << "quality 0: " << psnr[0] << " dB, 10000: " << psnr[1];
}

// Every quality the options take opens the encoder, in every kind of movie: the best ones
// too, which some encoders (VP8) refuse when its rate factor falls below their quantiser floor.
TEST(QualityRange, EveryCompressorOpensAtEveryQuality) {
    // Goes through the whole registry, including compressors that are not for AVI, which the
    // parameterised suites leave out.
    for (const TCompressor& c : Compressors()) {
        if (c.Quality == TQualityControl::None) {
            continue;
        }
        for (const int quality : {0, 5000, 9500, 10000}) {
            TCompressSettings settings;
            settings.Quality = quality;
            TVideoEncoder encoder;
            // Opening is the whole test: no frame is sent, and the encoder is gone at the end of
            // the loop body.
            EXPECT_GE(encoder.Open(c, 64, 48, {1, 10}, settings), 0)
                << c.Name << " at quality " << quality;
        }
    }
}

TEST_P(DataRateControl, ALowerDataRateGivesFewerBytes) {
    const TCompressor& c = *GetParam();
    uint64_t bytes[2] = {};
    // A frame gets about 200 bytes at the low rate and 20000 at the high one. The latter is more
    // than the 64 * 48 * 3 = 9216 bytes of a 24-bit picture, so it hardly limits anything.
    const uint32_t rates[2] = {2000, 200000}; // bytes per second at 10 frames per second
    for (int k = 0; k < 2; ++k) {
        path = dir.File(std::string("r") + std::to_string(k) + ".avi");
        Open(64, 48);
        ASSERT_EQ(Make(c.Handler, 0, 6500, rates[k]), AVIERR_OK);
        WriteFrames(20, 64, 48);
        const TDecodedMovie movie = DecodeMovie(path);
        ASSERT_EQ(movie.error, "");
        const TRiffWalker w(path);
        // Adds up the chunk sizes and not the file size, which headers and index would blur. The
        // totals are compared with each other, not with the rate, since 20 frames are too few for
        // an encoder to settle.
        for (const TRiffChunk& chunk : w.MoviChunks()) {
            bytes[k] += chunk.size;
        }
    }
    EXPECT_LT(bytes[0], bytes[1]);
}

// Picks the registry entries for one suite; lambdas without captures convert to the function
// pointer. It runs while the tests are registered, and the pointers refer into the registry, which
// must therefore last until the tests have run.
std::vector<const TCompressor*> Having(bool (*has)(const TCompressor&)) {
    std::vector<const TCompressor*> list;
    for (const TCompressor& c : Compressors()) {
        if (!c.Uncompressed() && c.Avi && has(c)) { // the others are tested in their containers
            list.push_back(&c);
        }
    }
    return list;
}

// GoogleTest accepts letters, digits and underscores in a parameter's name and wants each name
// once. Codes fit as long as they hold no blank, and full frames, whose code ends in one, are left
// out by Having.
std::string CodeName(const ::testing::TestParamInfo<const TCompressor*>& info) {
    return info.param->Code();
}

INSTANTIATE_TEST_SUITE_P(Registry, KeyFrameControl,
                         ::testing::ValuesIn(Having([](const TCompressor& c) {
                             return c.KeyFrames != TKeyFrameControl::None;
                         })),
                         CodeName);
INSTANTIATE_TEST_SUITE_P(Registry, QualityControl,
                         ::testing::ValuesIn(Having([](const TCompressor& c) {
                             return c.Quality != TQualityControl::None;
                         })),
                         CodeName);
INSTANTIATE_TEST_SUITE_P(
    Registry, DataRateControl,
    ::testing::ValuesIn(Having([](const TCompressor& c) { return c.DataRate; })), CodeName);

} // namespace
