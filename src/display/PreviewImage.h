// The preview's own BMP reader and the image it holds for the main window. It keeps the file's
// blocks as stored; drawing them (and deciding which formats can be drawn) is DrawDib's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The preview state, held by the main window; all zero and empty at first.
struct TPreviewImage {
    std::uint8_t PreviewFileHeader[14] = {}; // the file's first 14 bytes
    // The 40-byte info header and PreviewColorBytes bytes of colour table, as stored.
    std::unique_ptr<std::uint8_t[]> PreviewInfo;
    // PreviewBitsSize bytes of pixel data, as stored.
    std::unique_ptr<std::uint8_t[]> PreviewBits;
    std::int32_t PreviewColorBytes = 0;
    std::int32_t PreviewBitsSize = 0;
    std::int16_t PreviewWidth = 0;  // low 16 bits of the header's width
    std::int16_t PreviewHeight = 0; // low 16 bits of the header's height (negative: top-down)
    // The blocks hold the image reduced for a fitted preview (see ReadPreviewBlocks); its own
    // size stays in PreviewWidth and PreviewHeight. ReducedFile: the file it was read from, to
    // be read again when the preview needs more of it.
    bool Reduced = false;
    std::string ReducedFile;

    // An image is held when both blocks are set.
    bool Held() const { return PreviewInfo != nullptr && PreviewBits != nullptr; }
    // Bytes in PreviewInfo: 40 + PreviewColorBytes.
    std::size_t InfoSize() const { return 40 + static_cast<std::size_t>(PreviewColorBytes); }
    // Releases both blocks; the other fields stay.
    void Release();
};

// Reads a bitmap file into preview: releases the held blocks, reads the whole file once, copies
// its 14-byte file header, takes PreviewWidth and PreviewHeight from the info header, and when
// its planes field is 1 keeps the header with the colour table (2, 16 or 256 entries for 1, 4
// and 8 bits whatever colours-used says; none above 8 bits; colours-used entries for other
// depths) and the pixel data from the pixel offset (file size field - pixel offset bytes).
// When planes is not 1 it shows "<fileName> is an Invalid Windows Bitmap" through Dialogs() and
// holds no image. Header bytes the file does not have count as zero; a block never takes more
// than the file supplies after its offset, and a file size field not above the pixel offset
// gives an empty pixel block. A bitmap larger than a frame may be shows "<fileName> is too large
// to be a frame (W x H)" and holds no image.
// Any other file (not a plain bitmap, see IsPlainBitmap) goes to the image reader: its DIB is
// held (40-byte header, colour table for 8 bits), or the reader's message naming the file is
// shown and nothing is held, with PreviewWidth and PreviewHeight 0.
// Raises EFOpenError as ReadRegularFile does; then nothing is held.
void LoadPreviewImage(const std::string& fileName, TPreviewImage& preview);

// With a box (boxWidth and boxHeight above 0) for a preview fitted into it, an image the image
// reader decodes reduced (see ImageReduced.h) and that is larger than the box is held at the
// reduced size, Reduced set: enough to fit into that box or a smaller one, not to be shown 1:1.
void LoadPreviewImage(const std::string& fileName, TPreviewImage& preview, int boxWidth,
                      int boxHeight);

// LoadPreviewImage without the message, for readers off the GUI thread: false when no image is
// held (planes not 1, larger than a frame, or an image the reader refuses), with the message
// LoadPreviewImage would show in why when given. Raises as LoadPreviewImage does.
bool ReadPreviewBlocks(const std::string& fileName, TPreviewImage& preview,
                       std::string* why = nullptr, int boxWidth = 0, int boxHeight = 0);

// IsLoadableBitmap, then LoadPreviewImage, as a selection runs them, with an image for the image
// reader decoded once rather than once for each: false, and preview untouched, when the bitmap
// test fails; else as LoadPreviewImage (box included) and true. Raises what they raise.
bool LoadPreviewImageIfLoadable(const std::string& fileName, TPreviewImage& preview, int boxWidth,
                                int boxHeight);

// Whether the held image serves a preview in an area of areaWidth x areaHeight, fitted or not:
// always unless it is reduced, and then only for a fitted preview of an image larger than the
// area whose fitted size the reduced one still covers.
bool PreviewServes(const TPreviewImage& preview, bool fit, int areaWidth, int areaHeight);
