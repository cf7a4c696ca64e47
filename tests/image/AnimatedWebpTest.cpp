// An animated WebP given as a frame: libavcodec cannot decode one, so the reader takes its
// first frame from libwebp, composed on the canvas as a player shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "Refusal.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/ImageReader.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"

namespace {

// Builds small animations in memory with libwebp's encoder and muxer, writes them to a temporary
// folder and reads them back through the image reader. Where a picture is expected, its size is
// asserted first and then each DIB pixel is compared with the source frame's B, G, R, A bytes. The
// other tests alter the assembled bytes before writing them, by cutting the file or forging its
// canvas size, and compare the refusal text. One test also lengthens a file with copies of its
// last chunk and has libwebp's own demuxer confirm the result before the reader sees it.
struct TFrame {
    TRgba picture;
    int x = 0; // its place on the canvas (even)
    int y = 0;
};

// An animation of the given frames on a canvas of width x height, each frame stored lossless.
std::vector<uint8_t> Animation(int width, int height, const std::vector<TFrame>& frames) {
    WebPMux* mux = WebPMuxNew();
    std::vector<uint8_t*> bitstreams;
    for (const TFrame& f : frames) {
        uint8_t* out = nullptr;
        const size_t size = WebPEncodeLosslessBGRA(f.picture.bgra.data(), f.picture.width,
                                                   f.picture.height, f.picture.width * 4, &out);
        EXPECT_GT(size, 0u);
        bitstreams.push_back(out);
        WebPMuxFrameInfo info{};
        info.bitstream = {out, size};
        info.x_offset = f.x;
        info.y_offset = f.y;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        // Without blending, a frame's pixels replace the canvas under them, alpha included, so the
        // source bytes can be compared directly.
        info.blend_method = WEBP_MUX_NO_BLEND;
        // The final 1 makes the muxer copy the bitstream, so the encoder's buffer still belongs to
        // this function and is freed at the end.
        EXPECT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
    }
    EXPECT_EQ(WebPMuxSetCanvasSize(mux, width, height), WEBP_MUX_OK);
    // Opaque white background, endless loop. The test with a smaller first frame expects zeros
    // around it, so painting this colour there would fail it.
    const WebPMuxAnimParams params{0xFFFFFFFFu, 0};
    EXPECT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
    WebPData assembled{};
    EXPECT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
    // Copied out first, because WebPDataClear frees the assembled buffer.
    std::vector<uint8_t> bytes(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    for (uint8_t* b : bitstreams) {
        WebPFree(b);
    }
    return bytes;
}

// B, G, R, A of the DIB at (x, y) from the top-left.
std::vector<uint8_t> Pixel(const TImageDib& dib, int x, int y) {
    const size_t bytes = size_t(dib.BitCount) / 8;
    // DIB rows are padded to 4 bytes: 37 pixels of 24 bits are 111 bytes, stored as 112.
    const size_t rowBytes = (size_t(dib.Width) * dib.BitCount + 31) / 32 * 4;
    // Rows are stored bottom-up, so y = 0 of a 23-row picture is row 22 in memory. Nothing checks
    // the range; callers assert the size first.
    const uint8_t* p = dib.Bits.data() + rowBytes * size_t(dib.Height - 1 - y) + bytes * x;
    return {p[0], p[1], p[2], bytes == 4 ? p[3] : uint8_t(255)};
}

class AnimatedWebp : public ::testing::Test {
protected:
    std::string Write(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File("moving.webp");
        WriteBytes(path, bytes);
        return path;
    }
    TTempDir dir;
};

TEST_F(AnimatedWebp, GivesItsFirstFrame) {
    const TRgba first = MakeRgba(37, 23, 1);
    const std::string path = Write(Animation(37, 23, {{first}, {MakeRgba(37, 23, 9)}}));
    EXPECT_TRUE(IsImageFile(path));
    EXPECT_TRUE(IsReadableImageFile(path));
    const TImageDib dib = ReadImageFile(path);
    ASSERT_EQ(dib.Width, 37);
    ASSERT_EQ(dib.Height, 23);
    EXPECT_EQ(dib.BitCount, 24) << "every pixel is opaque";
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            const uint8_t* want = &first.bgra[(size_t(y) * 37 + x) * 4];
            ASSERT_EQ(Pixel(dib, x, y), std::vector<uint8_t>(want, want + 4)) << x << ", " << y;
        }
    }
}

TEST_F(AnimatedWebp, AFirstFrameSmallerThanTheCanvasLeavesTheRestTransparent) {
    const TRgba first = MakeRgba(20, 10, 2);
    const std::string path = Write(Animation(64, 48, {{first, 8, 4}, {MakeRgba(64, 48, 3)}}));
    const TImageDib dib = ReadImageFile(path);
    ASSERT_EQ(dib.Width, 64);
    ASSERT_EQ(dib.Height, 48);
    ASSERT_EQ(dib.BitCount, 32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The 20 x 10 frame placed at (8, 4) covers x 8 to 27 and y 4 to 13.
            const bool inside = x >= 8 && x < 28 && y >= 4 && y < 14;
            const std::vector<uint8_t> want =
                inside ? std::vector<uint8_t>(&first.bgra[(size_t(y - 4) * 20 + (x - 8)) * 4],
                                              &first.bgra[(size_t(y - 4) * 20 + (x - 8)) * 4 + 4])
                       : std::vector<uint8_t>{0, 0, 0, 0};
            ASSERT_EQ(Pixel(dib, x, y), want) << x << ", " << y;
        }
    }
}

TEST_F(AnimatedWebp, ACutAnimationIsDamaged) {
    std::vector<uint8_t> webp = Animation(37, 23, {{MakeRgba(37, 23, 1)}, {MakeRgba(37, 23, 2)}});
    // The RIFF size at byte 4 keeps its old value, so the header promises more bytes than the file
    // holds.
    webp.resize(webp.size() * 2 / 3);
    const std::string path = Write(webp);
    EXPECT_EQ(RefusalOf(path), path + " is a damaged or incomplete WebP animation");
    EXPECT_FALSE(IsReadableImageFile(path));
}

// An animation whose file is far larger than one picture of its canvas needs: its first frame
// reads all the same.
TEST_F(AnimatedWebp, ALongAnimationGivesItsFirstFrame) {
    const TRgba first = MakeRgba(64, 48, 1);
    std::vector<uint8_t> webp = Animation(64, 48, {{first}, {MakeRgba(64, 48, 2)}});
    // The last chunk is the second frame: copies of it make the animation long.
    size_t at = 12;
    size_t last = 0;
    while (at + 8 <= webp.size()) {
        last = at;
        // A chunk is an 8-byte header and a payload padded to even length: a payload of 5 bytes
        // advances by 14.
        at += 8 + LE32At(webp, at + 4) + (LE32At(webp, at + 4) & 1);
    }
    ASSERT_EQ(at, webp.size());
    ASSERT_EQ(std::string(webp.begin() + last, webp.begin() + last + 4), "ANMF");
    // A separate copy, since inserting a vector's own range into itself is not allowed and growth
    // would invalidate the iterators.
    const std::vector<uint8_t> frame(webp.begin() + last, webp.end());
    int frames = 2;
    while (webp.size() < (size_t{20} << 20)) {
        webp.insert(webp.end(), frame.begin(), frame.end());
        ++frames;
    }
    // The RIFF size leaves out the first 8 bytes and must be updated to take in the added frames.
    SetLE32(webp, 4, uint32_t(webp.size() - 8));
    // The demuxer reads this memory in place, so webp must stay unchanged until WebPDemuxDelete.
    const WebPData data{webp.data(), webp.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    ASSERT_NE(demux, nullptr) << "a valid animation";
    EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT), uint32_t(frames));
    WebPDemuxDelete(demux);

    const std::string path = Write(webp);
    const TImageDib dib = ReadImageFile(path);
    ASSERT_EQ(dib.Width, 64);
    ASSERT_EQ(dib.Height, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* want = &first.bgra[(size_t(y) * 64 + x) * 4];
            ASSERT_EQ(Pixel(dib, x, y), std::vector<uint8_t>(want, want + 4)) << x << ", " << y;
        }
    }
}

TEST_F(AnimatedWebp, ACanvasLargerThanAFrameIsRefusedWithItsSize) {
    std::vector<uint8_t> webp = Animation(37, 23, {{MakeRgba(37, 23, 1)}, {MakeRgba(37, 23, 2)}});
    // The offsets below hold only if VP8X comes first: its payload starts at 20, and after 4 bytes
    // of flags the width is at 24 and the height at 27.
    ASSERT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8X");
    const uint32_t side = 20000 - 1; // stored less one, in 24 bits
    for (int i = 0; i < 3; ++i) {
        // Lowest byte first: 19999 is 0x4E1F, stored as 1F 4E 00.
        webp[24 + i] = uint8_t(side >> (8 * i));
        webp[27 + i] = uint8_t(side >> (8 * i));
    }
    const std::string path = Write(webp);
    EXPECT_EQ(RefusalOf(path), FrameTooLargeText(path, 20000, 20000));
}

} // namespace
