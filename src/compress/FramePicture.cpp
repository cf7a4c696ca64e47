#include "compress/FramePicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

TFramePicture::TFramePicture() : converted_(av_frame_alloc()) {}

TFramePicture::~TFramePicture() {
    av_frame_free(&converted_);
}

TDibStatus TFramePicture::SetFormat(const uint8_t* format, size_t bytes) {
    TDibLayout layout;
    const TDibStatus status = CheckDibFormat(format, bytes, &layout);
    if (status == TDibStatus::Ok) {
        format_.assign(format, format + bytes);
        layout_ = layout;
    }
    return status;
}

TDibStatus TFramePicture::Make(const uint8_t* bits, size_t bytes, AVPixelFormat format,
                               int width, int height, AVFrame* out) {
    av_frame_unref(out);
    if (format_.empty() || converted_ == nullptr || width < layout_.Width ||
        height < layout_.Height) {
        return TDibStatus::Dimensions;
    }
    TDibStatus status = decoder_.Decode(format_.data(), format_.size(), bits, bytes);
    const AVFrame* picture = decoder_.Picture();
    if (status != TDibStatus::Ok) {
        return status;
    }
    if (picture == nullptr || picture->width > width || picture->height > height) {
        return TDibStatus::Dimensions;
    }
    if (width == picture->width && height == picture->height) {
        return decoder_.ConvertTo(format, out);
    }
    // Converted at its own size first: the converter may write past the end of a row.
    status = decoder_.ConvertTo(format, converted_);
    if (status != TDibStatus::Ok) {
        return status;
    }
    out->format = format;
    out->width = width;
    out->height = height;
    if (av_frame_get_buffer(out, 0) < 0) {
        av_frame_unref(out);
        return TDibStatus::NoMemory;
    }
    const ptrdiff_t lines[4] = {out->linesize[0], out->linesize[1], out->linesize[2],
                                out->linesize[3]};
    const bool fullRange = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                           format == AV_PIX_FMT_YUVJ444P;
    av_image_fill_black(out->data, lines, format, fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG,
                        width, height);
    av_image_copy(out->data, out->linesize, const_cast<const uint8_t**>(converted_->data),
                  converted_->linesize, format, converted_->width, converted_->height);
    av_frame_unref(converted_);
    return TDibStatus::Ok;
}
