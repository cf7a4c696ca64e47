// TDIB: reads one Windows bitmap file into the two blocks the AVI builders hand to the AVI
// layer: the format block (info header and colour table) and the pixel block, exactly as the
// file stores them. One reader serves a whole build; each load replaces the previous image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/WinTypes.h"

class TInputFile;

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

// A logical palette. There is no palette device here, so it is the entries alone.
struct TLogPalette {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 0;
    std::vector<PALETTEENTRY> palPalEntry;
};

class TDIB {
public:
    // Messages for the user ("Invalid Windows Bitmap") go to messages.
    explicit TDIB(TMessageSink& messages) : messages_(messages) {}
    ~TDIB() { Clear(); }
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    // Replaces the content with the image of the file. Raises EFOpenError when the file cannot
    // be opened (a regular file only), EReadError when it cannot be read and EOutOfResources
    // when memory runs out. A file whose planes field is not 1, or that is cut short or damaged
    // (PlainBitmapDamaged: its pixel block runs past the file's end or is shorter than its rows,
    // or it is run-length encoded top-down), is reported through the message sink ("Invalid
    // Windows Bitmap") and leaves the headers as read, no blocks, and Width and Height as they
    // were. A colour table that the file ends in is completed with zeros.
    void LoadFromFile(const std::string& FileName);

    // 2 for 1, 16 for 4, 256 for 8 bits per pixel, 0 for any other bit count.
    static int ColorsForBitCount(int BitCount);

    // The reader's fields, read by callers after a load.
    uint16_t ColorTableSize = 0; // colour count times 4, kept to 16 bits
    int32_t ImageSize = 0;       // bytes in Bits
    BITMAPFILEHEADER FileHeader;
    BITMAPINFOHEADER InfoHeader; // as read, with biClrUsed set for 1, 4 and 8 bits
    // The format block, 40 + ColorTableSize bytes: InfoHeader in its file form, then the colour
    // table. Null while empty.
    uint8_t* BitmapInfo = nullptr;
    std::unique_ptr<TLogPalette> Palette; // or none
    uint8_t* Bits = nullptr;              // the pixel data as stored; null while empty
    int16_t Width = 0;                    // low 16 bits of the header's width
    int16_t Height = 0;
    std::string SourceFile; // the file most recently asked for

    // The display's system palette; empty on true-colour displays (all of today's), so that
    // a 16-colour image keeps its own colours.
    std::vector<PALETTEENTRY> SystemPalette;

    // Let a large pixel block be a read-only view of the file rather than a copy read into
    // memory. Only for a caller that hands Bits to the system alone, as the uncompressed build
    // does when it writes them to the AVI file: that spares copying every frame, and a file
    // cut short meanwhile makes the write fail rather than reading bytes that are gone. A
    // caller that reads Bits itself (a compressor) leaves it off.
    bool MapPixels = false;
    static constexpr int32_t MapThreshold = 256 << 10; // smaller blocks are read
    // Whether Bits is such a view now.
    bool PixelsMapped() const { return mapBase_ != nullptr; }
    // Bytes that may be read past Bits + ImageSize when they are not a view (their values are
    // none of the image's): a converter reading a little past a row stays in memory of ours.
    static constexpr size_t PixelSlack = 64;

private:
    void Clear();
    std::unique_ptr<TLogPalette> MakePalette(const uint8_t* block, size_t blockSize) const;
    void Reserve(size_t bytes, size_t keep);
    size_t ReadTo(TInputFile& file, size_t have, uint64_t end);
    void Unmap();

    TMessageSink& messages_;
    std::vector<uint8_t> format_;
    // The file's bytes; Bits points into them, which spares copying every frame. Kept between
    // loads so that frames of one size reuse the memory.
    std::unique_ptr<uint8_t[]> copy_;
    size_t copyCapacity_ = 0;
    void* mapBase_ = nullptr; // the view Bits points into, when mapped
    size_t mapLength_ = 0;
};
