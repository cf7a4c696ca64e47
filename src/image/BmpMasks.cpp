/*
 * Turns a BMP whose channels are given by bit masks into a plain 32-bit one with a 40-byte header.
 * ReadMaskedHeader serves both public functions: its verdict is all HasColourMasks returns, and
 * UnmaskBitmap runs it again before checking the size and the pixel data. Each mask then becomes a
 * TChannel, which brings that channel of every pixel to 8 bits.
 */
#include "image/BmpMasks.h"

#include <new>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"

namespace {

constexpr std::size_t FileHeaderBytes = 14;
constexpr std::uint32_t BiBitfields = 3;
constexpr std::uint32_t BiAlphaBitfields = 6;

// One channel's mask: where it starts and its largest value.
struct TChannel {
    int Shift = 0;
    std::uint32_t Max = 0; // 0: the channel is absent

    explicit TChannel(std::uint32_t mask) {
        // Zero has to leave here, since the loop below waits for a set bit. For the mask 0x07E0 it
        // shifts 5 times and leaves Max = 63.
        if (mask == 0) {
            return;
        }
        while ((mask & 1) == 0) {
            mask >>= 1;
            ++Shift;
        }
        Max = mask;
    }
    // The channel of a pixel on the 8-bit scale: a narrower channel rounded to nearest, a
    // wider one by its top 8 bits.
    std::uint8_t Of(std::uint32_t pixel) const {
        // An absent channel reads as 0, alpha included.
        if (Max == 0) {
            return 0;
        }
        const std::uint64_t v = (pixel >> Shift) & Max;
        if (Max > 0xFF) {
            int bits = 0;
            for (std::uint32_t m = Max; m != 0; m >>= 1) {
                ++bits;
            }
            // A 10-bit channel drops its low 2 bits: 1023 becomes 255.
            return static_cast<std::uint8_t>(v >> (bits - 8));
        }
        // Adding half of Max rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31
        // gives 255. An 8-bit channel comes out unchanged.
        return static_cast<std::uint8_t>((v * 255 + Max / 2) / Max);
    }
};

struct TMaskedHeader {
    std::uint32_t InfoSize = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    int BitCount = 0;
    std::uint32_t Masks[4] = {}; // red, green, blue, alpha
};

bool ReadMaskedHeader(const std::uint8_t* data, std::size_t size, TMaskedHeader& h) {
    // These 54 bytes cover every field read below and keep the subtraction in the InfoSize test
    // from wrapping.
    if (size < FileHeaderBytes + 40 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    const std::uint8_t* info = data + FileHeaderBytes;
    h.InfoSize = Le32(info);
    h.Width = static_cast<std::int32_t>(Le32(info + 4));
    h.Height = static_cast<std::int32_t>(Le32(info + 8));
    h.BitCount = static_cast<int>(Le16(info + 14));
    const std::uint32_t compression = Le32(info + 16);
    if ((compression != BiBitfields && compression != BiAlphaBitfields) ||
        (h.BitCount != 16 && h.BitCount != 32) || h.InfoSize < 40 ||
        h.InfoSize > size - FileHeaderBytes) {
        return false;
    }
    // The masks follow a 40-byte header and lie inside the longer ones (the alpha mask from
    // 56 bytes on, or after the three others for BI_ALPHABITFIELDS).
    const int count = compression == BiAlphaBitfields || h.InfoSize >= 56 ? 4 : 3;
    // The same place in both layouts: right after a 40-byte header, or 40 bytes into a longer one.
    const std::size_t at = FileHeaderBytes + 40;
    if (at + 4 * static_cast<std::size_t>(count) > size) {
        return false;
    }
    // With three masks the alpha mask keeps its 0, which means absent.
    for (int i = 0; i < count; ++i) {
        h.Masks[i] = Le32(data + at + 4 * i);
    }
    return true;
}

} // namespace

bool HasColourMasks(const std::uint8_t* data, std::size_t size) {
    TMaskedHeader h;
    return ReadMaskedHeader(data, size, h);
}

std::vector<std::uint8_t> UnmaskBitmap(const std::uint8_t* data, std::size_t size,
                                       const std::string& fileName) {
    TMaskedHeader h;
    // A negative height means the top row comes first. INT32_MIN is refused because it cannot be
    // negated below.
    if (!ReadMaskedHeader(data, size, h) || h.Width <= 0 || h.Height == 0 ||
        h.Height == INT32_MIN) {
        throw EInvalidGraphic(fileName + " is a damaged or incomplete BMP image");
    }
    if (!FrameSizeAllowed(h.Width, h.Height)) {
        throw EInvalidGraphic(FrameTooLargeText(fileName, h.Width, h.Height));
    }
    const std::size_t width = static_cast<std::size_t>(h.Width);
    const std::size_t rows = static_cast<std::size_t>(h.Height < 0 ? -h.Height : h.Height);
    // Rows are padded to 4 bytes: 3 pixels of 16 bits make 48 bits, so 8 bytes.
    const std::size_t rowBytes = (width * static_cast<std::size_t>(h.BitCount) + 31) / 32 * 4;
    const std::size_t offset = Le32(data + 10);
    // The offset is tested first so that the subtraction cannot wrap, and dividing avoids a
    // product that could overflow. A width above 0 keeps rowBytes from being 0.
    if (offset > size || (size - offset) / rowBytes < rows) {
        throw EInvalidGraphic(fileName + " is a damaged or incomplete BMP image");
    }
    const TChannel channels[4] = {TChannel(h.Masks[0]), TChannel(h.Masks[1]), TChannel(h.Masks[2]),
                                  TChannel(h.Masks[3])};
    const std::size_t head = FileHeaderBytes + 40;
    std::vector<std::uint8_t> out;
    try {
        // The zero fill also supplies the header fields not written below, among them compression
        // 0, plain pixels. Four bytes a pixel need no row padding.
        out.assign(head + width * 4 * rows, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(&out[2], static_cast<std::uint32_t>(out.size()));
    PutLe32(&out[10], static_cast<std::uint32_t>(head));
    std::uint8_t* info = &out[FileHeaderBytes];
    PutLe32(info, 40);
    PutLe32(info + 4, static_cast<std::uint32_t>(h.Width));
    PutLe32(info + 8, static_cast<std::uint32_t>(h.Height)); // the rows keep their order
    // One plane and 32 bits a pixel, both 16-bit little-endian fields whose high bytes are already
    // 0.
    info[12] = 1;
    info[14] = 32;
    std::uint8_t* to = &out[head];
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = data + offset + y * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            // The masks are kept red first, but the file wants blue, green, red, alpha, hence the
            // channel order 2, 1, 0, 3.
            const std::uint32_t pixel = h.BitCount == 16 ? Le16(row + 2 * x) : Le32(row + 4 * x);
            *to++ = channels[2].Of(pixel);
            *to++ = channels[1].Of(pixel);
            *to++ = channels[0].Of(pixel);
            *to++ = channels[3].Of(pixel);
        }
    }
    return out;
}
