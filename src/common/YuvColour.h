// How a stream holds colour as YUV: the matrix and range of the conversion from RGB, and the
// primaries and transfer it is tagged with; and the same details given to libswscale, either
// way, so that the conversion into a stream and the one out of it read one description.
// Header only: its users link FFmpeg.
#pragma once

#include "common/PlainYuv.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

struct TYuvColour {
    // Unspecified: what libswscale does unless told, BT.601 in the format's own range (limited,
    // full for the "J" formats), as every stream was before streams were tagged.
    AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
    // Rounded exactly into formats of reduced chroma (libswscale's accurate rounding): the fast
    // rounding leaves about 6 dB of noise in the luma (53 dB where exact gives 59), which an
    // encoder then spends bits on. AVI streams keep the fast rounding their files were made with.
    bool Exact = false;

    bool operator==(const TYuvColour&) const = default;
};

// libswscale's coefficients for a matrix a stream declares, read as the number it holds (a
// stream may declare one the enumeration does not name); those it has no table of, and
// "unspecified", get its default, BT.601.
inline const int* SwsCoefficients(int matrix) {
    const bool known =
        matrix > AVCOL_SPC_RGB && matrix != AVCOL_SPC_UNSPECIFIED && matrix < AVCOL_SPC_NB;
    return sws_getCoefficients(known ? matrix : SWS_CS_DEFAULT);
}

// Whether pictures of the format are YUV (the matrix applies to them), not RGB, grey or a
// palette.
inline bool IsYuvFormat(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d != nullptr && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
           d->nb_components >= 3;
}

// Tells a context that converts RGB into the YUV format the colour's matrix and range (nothing
// to do for other formats). Cheap when the context has them already.
inline void SetRgbToYuv(SwsContext* sws, AVPixelFormat format, const TYuvColour& colour) {
    if (sws == nullptr || !IsYuvFormat(format)) {
        return;
    }
    bool jpeg = false;
    PlainYuvFormat(format, jpeg);
    const bool full =
        colour.Range == AVCOL_RANGE_JPEG || (jpeg && colour.Range != AVCOL_RANGE_MPEG);
    const int* matrix = SwsCoefficients(colour.Matrix);
    sws_setColorspaceDetails(sws, matrix, 1, matrix, full ? 1 : 0, 0, 1 << 16, 1 << 16);
}
