/*
 * Walks the RIFF chunks of an animated WebP to find how much of the file its first frame needs and
 * loads that much, then has libwebp compose one frame from bytes in memory and copies the canvas
 * into an AVFrame. The two steps share no state; the byte vector filled by the first is in the
 * form the second takes. Going over the budget gives false, while damage and lack of memory raise
 * exceptions.
 */
#include "image/WebpAnimation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "image/ImageSource.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <webp/demux.h>

namespace {

// Frees the decoder on every way out of the decoding, exceptions included.
struct TAnimDecoder {
    WebPAnimDecoder* Decoder = nullptr;
    ~TAnimDecoder() { WebPAnimDecoderDelete(Decoder); }
};

} // namespace

bool ReadWebpAnimationHead(TImageSource& source, std::uint64_t budget,
                           std::vector<std::uint8_t>& into) {
    constexpr int MaxChunks = 4096; // the few header chunks before the first frame
    std::uint8_t c[12];
    std::uint64_t at = std::min<std::uint64_t>(source.Size(), 12);
    bool whole = false; // the file holds all its RIFF header says
    if (source.ReadAll(0, c, sizeof c)) {
        // The RIFF size leaves out the first 8 bytes, its tag and the size itself.
        const std::uint64_t riffEnd = 8 + std::uint64_t{Le32(c + 4)};
        whole = riffEnd <= source.Size();
        const std::uint64_t end = std::min(source.Size(), riffEnd);
        for (int i = 0; i < MaxChunks && at + 8 <= end && source.ReadAll(at, c, 8); ++i) {
            const std::uint64_t length = Le32(c + 4);
            // Chunks are padded to an even length: one of 5 bytes at 12 ends at 12 + 8 + 5 + 1 =
            // 26. The sum is 64-bit, so a huge length cannot wrap, and it is cut to end.
            at = std::min(end, at + 8 + length + (length & 1));
            // at is already past this chunk, so the frame's data is included.
            if (std::memcmp(c, "ANMF", 4) == 0) {
                break;
            }
        }
    }
    // Checked before the allocation, so budget bounds the memory taken.
    if (at > budget) {
        return false;
    }
    try {
        into.resize(static_cast<std::size_t>(at));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    into.resize(source.ReadAt(0, into.data(), into.size()));
    // A cut file keeps its RIFF size, so that libwebp finds it incomplete.
    if (whole && into.size() >= 8) {
        const auto riffSize = static_cast<std::uint32_t>(into.size() - 8);
        PutLe32(into.data() + 4, riffSize);
    }
    return true;
}

void DecodeWebpAnimation(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                         AVFrame* picture) {
    const std::string damaged = fileName + " is a damaged or incomplete WebP animation";
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw EInvalidGraphic(fileName + " is a WebP animation, which this system has no "
                                         "decoder for");
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData webp{data, size};
    TAnimDecoder anim;
    anim.Decoder = WebPAnimDecoderNew(&webp, &options);
    WebPAnimInfo info;
    if (anim.Decoder == nullptr || !WebPAnimDecoderGetInfo(anim.Decoder, &info)) {
        throw EInvalidGraphic(damaged);
    }
    if (info.frame_count == 0 || !WebPAnimDecoderHasMoreFrames(anim.Decoder)) {
        throw EInvalidGraphic(fileName + " holds no picture");
    }
    std::uint8_t* pixels = nullptr;
    int end = 0;
    // pixels points into the decoder's own canvas, so it must be copied before anim goes.
    if (!WebPAnimDecoderGetNext(anim.Decoder, &pixels, &end)) {
        throw EInvalidGraphic(damaged);
    }
    const int width = static_cast<int>(info.canvas_width);
    const int height = static_cast<int>(info.canvas_height);
    av_frame_unref(picture);
    // av_frame_get_buffer sizes its rows from these three fields.
    picture->format = AV_PIX_FMT_BGRA;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0) {
        throw EOutOfResources("Out of memory");
    }
    // The canvas rows are packed, while linesize may include padding, hence the copy row by row.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                    pixels + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
}
