/*
 * Judges a bitmap by its header fields and the file's size alone, without looking at pixels. The
 * checks run from the file's length through the declared block to the rows, each relying on the
 * ones before it.
 */
#include "common/PlainBitmap.h"
#include "common/ByteOrder.h"

namespace {

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;

} // namespace

bool PlainBitmapTopDownRle(const std::uint8_t* headers) {
    const std::uint32_t compression = Le32(headers + 30);
    return (compression == BiRle8 || compression == BiRle4) &&
           static_cast<std::int32_t>(Le32(headers + 22)) < 0;
}

bool PlainBitmapDamaged(const std::uint8_t* headers, std::uint64_t fileSize) {
    if (fileSize < PlainBitmapHeadersBytes || PlainBitmapTopDownRle(headers)) {
        return true;
    }
    const std::uint64_t declaredSize = Le32(headers + 2);
    const std::uint64_t offset = Le32(headers + 10);
    const auto width = static_cast<std::int32_t>(Le32(headers + 18));
    const auto height = static_cast<std::int32_t>(Le32(headers + 22));
    const unsigned bits = Le16(headers + 28);
    const std::uint32_t compression = Le32(headers + 30);
    // A size field not above the offset declares no block (an empty sample, as always).
    if (declaredSize <= offset) {
        return false;
    }
    if (declaredSize > fileSize) {
        return true; // cut short
    }
    const bool rows = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Other compressions, bit depths and widths of zero or less have no row size to check here, so
    // they pass as undamaged.
    if ((compression == BiRgb || compression == BiBitfields) && rows && width > 0) {
        // Widened before negating, since the lowest 32-bit height has no positive 32-bit
        // counterpart.
        const std::uint64_t h = height < 0 ? -static_cast<std::int64_t>(height) : height;
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        // The subtraction cannot wrap, as declaredSize is above offset here.
        return declaredSize - offset < rowBytes * h;
    }
    return false;
}
