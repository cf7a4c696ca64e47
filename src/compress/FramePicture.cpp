/*
 * Turns one DIB pixel block into a frame of the encoder's format and size. SetFormat has to
 * succeed before Make, which may first compose a copy of the pixels on black, then has the decoder
 * view them and leaves the rest to Convert. Convert goes straight into out when the sizes match,
 * else by way of converted_ onto a black frame. Every failure in Make leaves out unreferenced. The
 * decoder, composed_ and converted_ are reused between calls, so one object can make only one
 * frame at a time.
 */
#include "compress/FramePicture.h"

#include "common/PlainYuv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

void ComposeOnBlack(std::uint8_t* bgra, std::size_t pixels, bool keepAlpha) {
    for (std::uint8_t* p = bgra; p != bgra + 4 * pixels; p += 4) {
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) {
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100,
            // and 255 at alpha 255 stays 255.
            p[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
        }
        p[3] = keepAlpha ? p[3] : 0xFF;
    }
}

TFramePicture::TFramePicture() : converted_(av_frame_alloc()) {}

TFramePicture::~TFramePicture() {
    av_frame_free(&converted_);
}

TDibStatus TFramePicture::SetFormat(const uint8_t* format, size_t bytes) {
    TDibLayout layout;
    const TDibStatus status = CheckDibFormat(format, bytes, &layout);
    if (status == TDibStatus::Ok) {
        // Stored only once accepted, so a refused format leaves the earlier one in force.
        format_.assign(format, format + bytes);
        layout_ = layout;
    }
    return status;
}

TDibStatus TFramePicture::Make(const uint8_t* bits, size_t bytes, AVPixelFormat format,
                               const TYuvColour& colour, int width, int height, AVFrame* out,
                               size_t slack) {
    if (format_.empty() || converted_ == nullptr || width < layout_.Width ||
        height < layout_.Height) {
        av_frame_unref(out);
        return TDibStatus::Dimensions;
    }
    if (compose_ && layout_.BitCount == 32 && layout_.Compression == BI_RGB) {
        composed_.reserve(bytes + TDibDecoder::ViewSlack);
        composed_.assign(bits, bits + bytes);
        ComposeOnBlack(composed_.data(), bytes / 4);
        bits = composed_.data();
        // The caller's slack described its own block; the copy has the spare capacity reserved
        // above.
        slack = composed_.capacity() - bytes;
    }
    TDibStatus status = decoder_.View(format_.data(), format_.size(), bits, bytes, slack);
    if (status == TDibStatus::Ok) {
        decoder_.SetYuvColour(colour);
        bool fullRange = colour.Range == AVCOL_RANGE_JPEG;
        PlainYuvFormat(format, fullRange);
        status = Convert(format, fullRange, width, height, out);
    }
    decoder_.Release(); // a view points into bits
    if (status != TDibStatus::Ok) {
        av_frame_unref(out);
        return status;
    }
    // Tagged as converted: some encoders (ProRes) write the frame's tags into their stream.
    out->color_primaries = colour.Primaries;
    out->color_trc = colour.Transfer;
    out->colorspace = colour.Matrix;
    out->color_range = colour.Range;
    return status;
}

TDibStatus TFramePicture::Convert(AVPixelFormat format, bool fullRange, int width, int height,
                                  AVFrame* out) {
    const AVFrame* picture = decoder_.Picture();
    if (picture == nullptr || picture->width > width || picture->height > height) {
        return TDibStatus::Dimensions;
    }
    if (width == picture->width && height == picture->height) {
        return decoder_.ConvertTo(format, out); // keeps out's buffers when it can
    }
    // Converted at its own size first: the converter may write past the end of a row.
    const TDibStatus status = decoder_.ConvertTo(format, converted_);
    if (status != TDibStatus::Ok) {
        return status;
    }
    // Buffers that someone else still references are not writable, and drawing into them would
    // change a frame already handed on.
    const bool reuse = out->buf[0] != nullptr && out->format == format && out->width == width &&
                       out->height == height && av_frame_is_writable(out);
    if (!reuse) {
        av_frame_unref(out);
        out->format = format;
        out->width = width;
        out->height = height;
        if (av_frame_get_buffer(out, 0) < 0) {
            return TDibStatus::NoMemory;
        }
    }
    const ptrdiff_t lines[4] = {out->linesize[0], out->linesize[1], out->linesize[2],
                                out->linesize[3]};
    // Black depends on the range: luma 16 in limited range, 0 in full. The whole frame is filled
    // before the picture is copied over it, so 638 x 480 in 640 x 480 keeps two black columns at
    // the right.
    av_image_fill_black(out->data, lines, format, fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG,
                        width, height);
    av_image_copy(out->data, out->linesize, const_cast<const uint8_t**>(converted_->data),
                  converted_->linesize, format, converted_->width, converted_->height);
    return TDibStatus::Ok;
}
