// The JPEG decoder's full-range "J" formats, which libswscale takes as their plain kin with the
// range given apart (and warns about on stderr otherwise). Header only: its users link FFmpeg.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

// The plain format of format; fullRange is set for a "J" format and left alone otherwise.
inline AVPixelFormat PlainYuvFormat(AVPixelFormat format, bool& fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}
