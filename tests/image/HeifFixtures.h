// HEIC and AVIF stills made in code by libheif's own encoders (x265 for HEVC, libaom for AV1),
// for the tests of the image reader and the fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <libheif/heif.h>

#include "common/ByteOrder.h"
#include "support/ImageFiles.h"

struct THeifOptions {
    heif_compression_format format = heif_compression_HEVC;
    bool lossless = true; // else lossy at quality
    int quality = 90;
    bool alpha = false; // the picture's alpha is stored
    int bits = 8;       // per channel: 8, or 10 (the 8-bit values scaled up)
    heif_orientation orientation = heif_orientation_normal; // written as irot and imir boxes
    std::vector<uint8_t> exif;                              // a TIFF block, stored as the EXIF item
};

// The picture (B, G, R, A rows) as a HEIF file in memory; empty when this libheif has no encoder
// for the format or the encoding fails. Chroma is stored unsubsampled.
inline std::vector<uint8_t> EncodeHeif(const TRgba& picture, const THeifOptions& o = {}) {
    std::vector<uint8_t> out;
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_image_handle* handle = nullptr;
    const auto ok = [](heif_error e) { return e.code == heif_error_Ok; };
    const bool deep = o.bits > 8;
    const heif_chroma chroma =
        deep ? (o.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (o.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    if (ok(heif_context_get_encoder_for_format(ctx, o.format, &encoder)) &&
        ok(heif_image_create(picture.width, picture.height, heif_colorspace_RGB, chroma, &image)) &&
        ok(heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height,
                                o.bits))) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const int channels = o.alpha ? 4 : 3;
        const int sample = deep ? 2 : 1;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* s = &picture.bgra[(size_t(y) * picture.width + x) * 4];
                uint8_t* d = plane + size_t(y) * stride + size_t(x) * channels * sample;
                const uint8_t rgba[4] = {s[2], s[1], s[0], s[3]};
                for (int c = 0; c < channels; ++c) {
                    // v * 1023 / 255, nearly: the top bits repeated below
                    const unsigned v = deep ? unsigned(rgba[c]) << (o.bits - 8) |
                                                  unsigned(rgba[c]) >> (16 - o.bits)
                                            : rgba[c];
                    if (deep) {
                        PutLe16(d + c * sample, v);
                    } else {
                        d[c * sample] = uint8_t(v);
                    }
                }
            }
        }
        heif_encoder_set_lossless(encoder, o.lossless ? 1 : 0);
        heif_encoder_set_lossy_quality(encoder, o.quality);
        heif_encoder_set_parameter_string(encoder, "chroma", "444");
        options->image_orientation = o.orientation;
        if (ok(heif_context_encode_image(ctx, image, encoder, options, &handle)) &&
            (o.exif.empty() ||
             ok(heif_context_add_exif_metadata(ctx, handle, o.exif.data(), int(o.exif.size()))))) {
            heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                                   auto* v = static_cast<std::vector<uint8_t>*>(userdata);
                                   const auto* p = static_cast<const uint8_t*>(data);
                                   v->insert(v->end(), p, p + size);
                                   return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                               }};
            if (!ok(heif_context_write(ctx, &writer, &out))) {
                out.clear();
            }
        }
    }
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

// Sets the sides in every image spatial extents box of the file (a grid's and its tiles'), as a
// forged header would. False when there is none.
inline bool SetHeifExtents(std::vector<uint8_t>& file, uint32_t width, uint32_t height) {
    bool found = false;
    for (size_t i = 4; i + 16 <= file.size(); ++i) {
        if (std::memcmp(&file[i], "ispe", 4) == 0) {
            for (int k = 0; k < 4; ++k) {
                file[i + 8 + k] = uint8_t(width >> (24 - 8 * k));
                file[i + 12 + k] = uint8_t(height >> (24 - 8 * k));
            }
            found = true;
        }
    }
    return found;
}
