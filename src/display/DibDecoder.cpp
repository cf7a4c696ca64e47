#include "display/DibDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/ByteOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The channel value of an n-bit field on the 8-bit scale, rounded to nearest, as the usual
// viewers show 16-bit bitmaps (libswscale repeats the top bits instead, one off for some values).
std::uint8_t Widen(unsigned value, unsigned max) {
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

// Replaces a 16-bit picture by its BGR0 form.
int WidenSixteenBit(AVFrame* picture) {
    unsigned redShift = 10, greenShift = 5, redMax = 31, greenMax = 31, blueMax = 31;
    if (picture->format == AV_PIX_FMT_RGB565) {
        redShift = 11;
        greenMax = 63;
    } else if (picture->format == AV_PIX_FMT_RGB444) {
        redShift = 8;
        greenShift = 4;
        redMax = greenMax = blueMax = 15;
    }
    AVFrame* wide = av_frame_alloc();
    if (wide == nullptr) {
        return AVERROR(ENOMEM);
    }
    wide->format = AV_PIX_FMT_BGR0;
    wide->width = picture->width;
    wide->height = picture->height;
    int ret = av_frame_get_buffer(wide, 0);
    if (ret >= 0) {
        for (int y = 0; y < picture->height; ++y) {
            const auto* src = reinterpret_cast<const std::uint16_t*>(
                picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0]);
            std::uint8_t* dst = wide->data[0] + static_cast<std::ptrdiff_t>(y) * wide->linesize[0];
            for (int x = 0; x < picture->width; ++x) {
                const unsigned v = src[x];
                dst[4 * x] = Widen(v & blueMax, blueMax);
                dst[4 * x + 1] = Widen(v >> greenShift & greenMax, greenMax);
                dst[4 * x + 2] = Widen(v >> redShift & redMax, redMax);
                dst[4 * x + 3] = 0xFF;
            }
        }
        av_frame_unref(picture);
        av_frame_move_ref(picture, wide);
    }
    av_frame_free(&wide);
    return ret;
}

// The decoder leaves palette entries past the DIB's colour count transparent black; a DIB has
// no transparency, so an index past its table shows black.
int MakePaletteOpaque(AVFrame* picture) {
    const int ret = av_frame_make_writable(picture);
    if (ret < 0) {
        return ret;
    }
    auto* palette = reinterpret_cast<std::uint32_t*>(picture->data[1]);
    for (int i = 0; i < 256; ++i) {
        palette[i] |= 0xFF000000u;
    }
    return 0;
}

// No resampling happens (sizes match), so the flags only steer the colour conversion. Where
// the destination keeps colour at a lower resolution than the picture (4:2:0, and 15- or 16-bit
// RGB, which libswscale writes from 4:2:2), libswscale's plain conversion averages the colour of
// neighbouring pixels. Reading colour at full width instead narrows it with the bicubic filter,
// which rings at the hard edges of drawn frames and cost about 1 dB of PSNR in every encoder fed
// such a format. Exact rounding into YUV (exact, for the streams whose colour says so) leaves the
// luma 6 dB closer to the picture, which a rate-factor encoder turns into fewer bytes at a higher
// PSNR (H.264: 3.6 % fewer); AVI streams keep the fast rounding their files have always had. Where
// colour keeps its resolution (the display's formats, RGB24, planar RGB) it is read and written
// whole.
int SwsFlags(AVPixelFormat format, bool exact) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const bool reduced =
        desc != nullptr && (desc->log2_chroma_w > 0 || desc->log2_chroma_h > 0 ||
                            ((desc->flags & AV_PIX_FMT_FLAG_RGB) != 0 && desc->comp[0].depth < 8));
    const bool yuv = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_RGB) == 0;
    return reduced ? SWS_BICUBIC | (exact && yuv ? SWS_ACCURATE_RND : 0)
                   : SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
}

} // namespace

TDibDecoder::TDibDecoder() {
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (picture_ != nullptr && packet_ != nullptr) {
        OpenCodec();
    }
}

void TDibDecoder::OpenCodec() {
    avcodec_free_context(&codec_);
    const AVCodec* bmp = avcodec_find_decoder(AV_CODEC_ID_BMP);
    if (bmp == nullptr) {
        return;
    }
    codec_ = avcodec_alloc_context3(bmp);
    if (codec_ == nullptr || avcodec_open2(codec_, bmp, nullptr) < 0) {
        avcodec_free_context(&codec_);
    }
}

void TDibDecoder::Forget() {
    Release();
    std::vector<std::uint8_t>().swap(rows_);
    // The decoder keeps the buffers of pictures it gave out for the next one of their size.
    if (codec_ != nullptr) {
        OpenCodec();
    }
}

std::size_t TDibDecoder::HeldBytes() const {
    std::size_t bytes = rows_.capacity();
    if (held_) {
        for (const AVBufferRef* buf : picture_->buf) {
            bytes += buf != nullptr ? buf->size : 0;
        }
    }
    return bytes;
}

TDibDecoder::~TDibDecoder() {
    sws_freeContext(sws_);
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    avcodec_free_context(&codec_);
}

const AVFrame* TDibDecoder::Picture() const {
    return held_ ? picture_ : nullptr;
}

TDibStatus TDibDecoder::Decode(const void* info, std::size_t infoSize, const void* bits,
                               std::size_t bitsSize) {
    held_ = false;
    if (picture_ != nullptr) {
        av_frame_unref(picture_);
    }
    TDibLayout layout;
    const TDibStatus status = CheckDib(info, infoSize, bitsSize, &layout);
    if (status != TDibStatus::Ok) {
        return status;
    }
    if (codec_ == nullptr) {
        return TDibStatus::NoMemory;
    }
    // The decoder wants a whole file in one packet: file header, then the blocks, then zeros.
    const std::size_t dataSize = BitmapFileHeaderBytes + infoSize + bitsSize;
    if (infoSize > std::numeric_limits<std::uint32_t>::max() ||
        bitsSize > std::numeric_limits<std::uint32_t>::max() ||
        dataSize > static_cast<std::size_t>(std::numeric_limits<int>::max() -
                                            AV_INPUT_BUFFER_PADDING_SIZE)) {
        return TDibStatus::Dimensions;
    }
    // A packet of its own, which the decoder takes without a copy and which is freed once the
    // picture is out, so that no copy of a large frame stays behind.
    av_packet_unref(packet_);
    if (av_new_packet(packet_, static_cast<int>(dataSize)) < 0) {
        return TDibStatus::NoMemory;
    }
    std::uint8_t* b = packet_->data;
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b + 2, static_cast<std::uint32_t>(dataSize));
    PutLe32(b + 6, 0);
    PutLe32(b + 10, static_cast<std::uint32_t>(BitmapFileHeaderBytes + infoSize));
    std::memcpy(b + BitmapFileHeaderBytes, info, infoSize);
    std::memcpy(b + BitmapFileHeaderBytes + infoSize, bits, bitsSize);

    int ret = avcodec_send_packet(codec_, packet_);
    if (ret >= 0) {
        ret = avcodec_receive_frame(codec_, picture_);
    }
    av_packet_unref(packet_);
    if (ret < 0) {
        av_frame_unref(picture_);
        avcodec_flush_buffers(codec_);
        return ret == AVERROR(ENOMEM) ? TDibStatus::NoMemory : TDibStatus::Decode;
    }
    // The decoder treats a 32-bit BI_RGB DIB's fourth byte as alpha when any of it is set; it
    // is alpha only in DIBs said to carry it (a frame wholly transparent included).
    if (layout.Compression == BI_RGB && layout.BitCount == 32 &&
        (picture_->format == AV_PIX_FMT_BGRA || (alpha_ && picture_->format == AV_PIX_FMT_BGR0))) {
        picture_->format = alpha_ ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    }
    if (layout.BitCount == 16) {
        ret = WidenSixteenBit(picture_);
    } else if (picture_->format == AV_PIX_FMT_PAL8) {
        ret = MakePaletteOpaque(picture_);
    }
    if (ret < 0) {
        av_frame_unref(picture_);
        return TDibStatus::NoMemory;
    }
    held_ = true;
    return TDibStatus::Ok;
}

int ScaleExactly(SwsContext* sws, const std::uint8_t* const src[4], const int srcStride[4],
                 int srcHeight, std::uint8_t* dst, int dstStride, int outW, int outH,
                 AVPixelFormat dstFormat, std::vector<std::uint8_t>& scratch) {
    constexpr std::size_t Slack = 64;
    const int rowBytes = av_image_get_linesize(dstFormat, outW, 0);
    if (rowBytes <= 0 || outH <= 0) {
        return -1;
    }
    scratch.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(outH) + Slack);
    std::uint8_t* rows[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int rowStride[4] = {rowBytes, 0, 0, 0};
    const int written = sws_scale(sws, src, srcStride, 0, srcHeight, rows, rowStride);
    if (written > 0) {
        av_image_copy_plane(dst, dstStride, scratch.data(), rowBytes, rowBytes,
                            std::min(written, outH));
    }
    return written;
}

TDibStatus TDibDecoder::ConvertRect(int x, int y, int width, int height, AVPixelFormat format,
                                    std::uint8_t* const dst[4], const int dstStride[4]) {
    return Convert(x, y, width, height, format, dst, dstStride,
                   av_pix_fmt_count_planes(format) == 1);
}

TDibStatus TDibDecoder::Convert(int x, int y, int width, int height, AVPixelFormat format,
                                std::uint8_t* const dst[4], const int dstStride[4], bool exact) {
    if (!held_ || x < 0 || y < 0 || width <= 0 || height <= 0 || x > picture_->width - width ||
        y > picture_->height - height) {
        return TDibStatus::Dimensions;
    }
    const auto srcFormat = static_cast<AVPixelFormat>(picture_->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(srcFormat);
    // Every format the BMP decoder gives us is one packed plane of whole bytes per pixel
    // (PAL8 adds its palette as the second plane).
    const int pixelBytes = av_get_padded_bits_per_pixel(desc) / 8;
    const std::uint8_t* src[4] = {picture_->data[0] +
                                      static_cast<std::ptrdiff_t>(y) * picture_->linesize[0] +
                                      static_cast<std::ptrdiff_t>(x) * pixelBytes,
                                  picture_->data[1], nullptr, nullptr};
    const int srcStride[4] = {picture_->linesize[0], picture_->linesize[1], 0, 0};
    sws_ = sws_getCachedContext(sws_, width, height, srcFormat, width, height, format,
                                SwsFlags(format, colour_.Exact), nullptr, nullptr, nullptr);
    if (sws_ == nullptr) {
        return TDibStatus::Convert;
    }
    SetRgbToYuv(sws_, format, colour_);
    const int written = exact ? ScaleExactly(sws_, src, srcStride, height, dst[0], dstStride[0],
                                             width, height, format, rows_)
                              : sws_scale(sws_, src, srcStride, 0, height, dst, dstStride);
    if (written != height) {
        return TDibStatus::Decode;
    }
    return TDibStatus::Ok;
}

TDibStatus TDibDecoder::ConvertTo(AVPixelFormat format, AVFrame* dst) {
    if (!held_ || dst == nullptr) {
        return TDibStatus::Dimensions;
    }
    // A frame of this size and format that nobody else holds keeps its buffers: a frame
    // reused from picture to picture spares allocating (and the system clearing) one each time.
    const bool reuse = dst->buf[0] != nullptr && dst->format == format &&
                       dst->width == picture_->width && dst->height == picture_->height &&
                       av_frame_is_writable(dst);
    if (!reuse) {
        av_frame_unref(dst);
        dst->format = format;
        dst->width = picture_->width;
        dst->height = picture_->height;
        const int ret = av_frame_get_buffer(dst, 0);
        if (ret < 0) {
            av_frame_unref(dst);
            return ret == AVERROR(ENOMEM) ? TDibStatus::NoMemory : TDibStatus::Convert;
        }
    }
    // The frame's rows are its own and padded, so swscale writes into them directly.
    const TDibStatus status =
        Convert(0, 0, picture_->width, picture_->height, format, dst->data, dst->linesize, false);
    if (status != TDibStatus::Ok) {
        av_frame_unref(dst);
    }
    return status;
}

TDibStatus TDibDecoder::View(const void* info, std::size_t infoSize, const void* bits,
                             std::size_t bitsSize, std::size_t slack) {
    Release();
    // Colour taken at half width reads one pixel past an odd row, which in the decoder's
    // picture is always zero: such rows are decoded.
    TDibLayout layout;
    if (picture_ == nullptr || CheckDib(info, infoSize, bitsSize, &layout) != TDibStatus::Ok ||
        layout.Compression != BI_RGB || (layout.BitCount != 24 && layout.BitCount != 32) ||
        layout.Width % 2 != 0 || bitsSize - layout.ImageBytes + slack < ViewSlack) {
        return Decode(info, infoSize, bits, bitsSize);
    }
    // The rows the BMP decoder would copy, read where they are: bottom-up rows from the last
    // stored one with a negative stride. The fourth byte is alpha only when said (see Decode).
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    const auto stride = static_cast<std::ptrdiff_t>(layout.RowBytes);
    picture_->format = layout.BitCount == 24 ? AV_PIX_FMT_BGR24
                       : alpha_              ? AV_PIX_FMT_BGRA
                                             : AV_PIX_FMT_BGR0;
    picture_->width = layout.Width;
    picture_->height = layout.Height;
    picture_->data[0] =
        const_cast<std::uint8_t*>(layout.TopDown ? rows : rows + (layout.Height - 1) * stride);
    picture_->linesize[0] = static_cast<int>(layout.TopDown ? stride : -stride);
    held_ = true;
    return TDibStatus::Ok;
}

void TDibDecoder::Release() {
    held_ = false;
    if (picture_ != nullptr) {
        av_frame_unref(picture_); // a view holds no buffer: this only clears its pointers
    }
}

TDibStatus TDibDecoder::DecodeTo(const void* info, std::size_t infoSize, const void* bits,
                                 std::size_t bitsSize, AVPixelFormat format, AVFrame* dst,
                                 std::size_t slack) {
    TDibStatus status = View(info, infoSize, bits, bitsSize, slack);
    if (status == TDibStatus::Ok) {
        status = ConvertTo(format, dst);
    } else if (dst != nullptr) {
        av_frame_unref(dst);
    }
    Release();
    return status;
}
