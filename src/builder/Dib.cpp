/*
 * Loads a bitmap file into a format block and a pixel block, reusing one buffer from load to load.
 * LoadFromFile clears the previous image, reads and checks the headers, then either maps the
 * pixels or reads them behind the headers and colour table into copy_. Bits points into that
 * buffer or into the mapped view, so it is valid only until the next load. Clear releases the view
 * and runs before each load, on failure and on destruction.
 */
#include "builder/Dib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/InputFile.h"
#include "common/PlainBitmap.h"

namespace {
constexpr size_t HeadBytes = BitmapFileHeaderBytes + BitmapInfoHeaderBytes; // 54
}

int TDIB::ColorsForBitCount(int BitCount) {
    switch (BitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Also runs when nothing is mapped, passing a null base and zero length. Resetting the fields
// keeps a view from being released twice and makes PixelsMapped answer false.
void TDIB::Unmap() {
    TInputFile::TView view;
    view.Base = mapBase_;
    view.Length = mapLength_;
    TInputFile::Unmap(view);
    mapBase_ = nullptr;
    mapLength_ = 0;
}

// Leaves copy_ and its capacity for the next load, and Width, Height and SourceFile as they were.
void TDIB::Clear() {
    Bits = nullptr;
    Unmap();
    BitmapInfo = nullptr;
    format_.clear();
    Palette.reset();
    ImageSize = 0;
    ColorTableSize = 0;
    FileHeader = BITMAPFILEHEADER{};
    InfoHeader = BITMAPINFOHEADER{};
}

// Grows the buffer, never shrinks it, and carries over the first keep bytes. Growing moves the
// buffer, so pointers into it must be taken after the last call.
void TDIB::Reserve(size_t bytes, size_t keep) {
    if (bytes <= copyCapacity_) {
        return;
    }
    // The slack is not counted in copyCapacity_, so it remains available even when the capacity is
    // used in full.
    std::unique_ptr<uint8_t[]> grown(new uint8_t[bytes + PixelSlack]);
    if (keep > 0) {
        std::memcpy(grown.get(), copy_.get(), keep);
    }
    copy_ = std::move(grown);
    copyCapacity_ = bytes;
}

// Extends the bytes held from have up to file offset end, and returns the new total, which is
// lower than end if the file gives less. Buffer positions equal file offsets: with have 54 and end
// 1078, 1024 bytes go in at position 54.
size_t TDIB::ReadTo(TInputFile& file, size_t have, uint64_t end) {
    if (end <= have) {
        return have;
    }
    Reserve(static_cast<size_t>(end), have);
    return have + file.Read(copy_.get() + have, static_cast<size_t>(end - have));
}

void TDIB::LoadFromFile(const std::string& FileName) {
    SourceFile = FileName;
    Clear();
    TInputFile file(FileName);
    try {
        // The headers; bytes a short file lacks read as zero.
        Reserve(HeadBytes, 0);
        // The reused buffer may still hold the last file's headers. An empty file thus has zero
        // planes and is refused below.
        std::memset(copy_.get(), 0, HeadBytes);
        size_t have = file.Read(copy_.get(), HeadBytes);
        FileHeader = ReadBitmapFileHeader(copy_.get());
        InfoHeader = ReadBitmapInfoHeader(copy_.get() + BitmapFileHeaderBytes);

        // A file cut short or otherwise damaged (PlainBitmap.h) is refused as one whose planes
        // are wrong: it never becomes a sample of bytes the picture does not have.
        if (InfoHeader.biPlanes != 1 || PlainBitmapDamaged(copy_.get(), file.Size())) {
            messages_.ShowMessage("Invalid Windows Bitmap");
            return;
        }
        // The full table is assumed whatever the file says: 8 bits give 256 colours, so 1024
        // bytes. Other depths keep the file's count.
        if (const int colors = ColorsForBitCount(InfoHeader.biBitCount)) {
            InfoHeader.biClrUsed = static_cast<uint32_t>(colors);
        }
        // Only the low 16 bits stay: a count of 20000 gives 80000 bytes, kept as 14464.
        ColorTableSize = static_cast<uint16_t>(InfoHeader.biClrUsed * 4);

        // The pixel block: a size field not above the offset gives an empty block, one beyond
        // the file's end takes the pixels up to it.
        const uint64_t offset = FileHeader.bfOffBits;
        const uint64_t declared = FileHeader.bfSize > offset ? FileHeader.bfSize - offset : 0;
        const uint64_t inFile = file.Size() > offset ? file.Size() - offset : 0;
        const uint64_t pixels = std::min<uint64_t>({declared, inFile, INT32_MAX});

        // The colour table, and the pixels unless they can be mapped.
        TInputFile::TView view;
        // If no view comes back, view.At stays null and the pixels are read instead.
        if (MapPixels && pixels >= static_cast<uint64_t>(MapThreshold)) {
            view = file.Map(offset, static_cast<size_t>(pixels));
            mapBase_ = view.Base; // released by Clear, whatever happens next
            mapLength_ = view.Length;
        }
        if (have == HeadBytes) {
            const uint64_t table = HeadBytes + ColorTableSize;
            // Without a view, one read takes table and pixels together: with 8 bits, offset 1078
            // and 307200 pixel bytes, up to 308278. With one, it stops at 1078.
            const uint64_t end = view.At ? table : std::max<uint64_t>(table, offset + pixels);
            // The cap keeps an offset far past the file's end from deciding how much memory is
            // reserved.
            have = ReadTo(file, have, std::min<uint64_t>(end, std::max(file.Size(), table)));
        }

        // Zeros first, so that a table the file cuts short is complete. The header is written from
        // InfoHeader to carry the adjusted colour count.
        format_.assign(BitmapInfoHeaderBytes + ColorTableSize, 0);
        WriteBitmapInfoHeader(InfoHeader, format_.data());
        if (have > HeadBytes) {
            const size_t table = std::min<size_t>(ColorTableSize, have - HeadBytes);
            std::memcpy(format_.data() + BitmapInfoHeaderBytes, copy_.get() + HeadBytes, table);
        }
        BitmapInfo = format_.data();
        Palette = MakePalette(BitmapInfo, format_.size());

        if (view.At) {
            ImageSize = static_cast<int32_t>(pixels);
            Bits = view.At;
        } else {
            // Counts what really arrived, which may be less than the file's size promised.
            const uint64_t read = have > offset ? have - offset : 0;
            ImageSize = static_cast<int32_t>(std::min<uint64_t>(pixels, read));
            Bits = ImageSize > 0 ? copy_.get() + offset : nullptr;
        }

        // Wraps beyond 16 bits: a width of 70000 becomes 4464.
        Width = static_cast<int16_t>(InfoHeader.biWidth);
        Height = static_cast<int16_t>(InfoHeader.biHeight);
    } catch (const std::bad_alloc&) {
        Clear();
        throw EOutOfResources("Out of memory");
    } catch (...) {
        Clear(); // a read error leaves no half-read image
        throw;
    }
}

std::unique_ptr<TLogPalette> TDIB::MakePalette(const uint8_t* block, size_t blockSize) const {
    const BITMAPINFOHEADER info = ReadBitmapInfoHeader(block);
    uint64_t n =
        info.biClrUsed ? info.biClrUsed : static_cast<uint64_t>(ColorsForBitCount(info.biBitCount));
    // Only the entries the block holds: a count larger than its table reads nothing beyond.
    n = std::min<uint64_t>(n, (blockSize - BitmapInfoHeaderBytes) / 4);
    // Two-colour images and those without a table get no palette.
    if (n <= 2) {
        return nullptr;
    }
    auto palette = std::make_unique<TLogPalette>();
    palette->palNumEntries = static_cast<uint16_t>(n);
    palette->palPalEntry.resize(n);
    const size_t system = SystemPalette.size();
    // Takes the first and last eight system colours in place of the file's: of 20 entries, 0 to 7
    // and 12 to 19.
    if (n == 16 && system >= 16) {
        for (size_t i = 0; i < 8; ++i) {
            palette->palPalEntry[i] = SystemPalette[i];
            palette->palPalEntry[8 + i] = SystemPalette[system - 8 + i];
        }
    } else {
        const uint8_t* table = block + BitmapInfoHeaderBytes;
        for (size_t i = 0; i < n; ++i) {
            // The file stores blue, green, red and a spare byte, hence the reversed order.
            palette->palPalEntry[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
        }
    }
    return palette;
}
