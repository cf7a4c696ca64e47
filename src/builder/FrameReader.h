// The frames of a build. A plain Windows bitmap (see IsPlainBitmap) is read by TDIB, its
// blocks exactly as stored; any other image by the image reader, as a standard DIB. A frame
// larger than a frame may be is refused with "<file> is too large to be a frame (W x H)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/Dib.h"
#include "image/ImageReader.h"

class TFrameReader {
public:
    // Plain bitmaps are read into dib; messages go to messages.
    TFrameReader(TMessageSink& messages, TDIB& dib) : messages_(messages), dib_(dib) {}

    // Reads a frame file. True when it gave a frame. False when it holds none, after a message
    // naming it (TDIB's own "Invalid Windows Bitmap" for a plain bitmap whose planes are not 1);
    // nothing is held then. Raises what TDIB raises for a file that cannot be opened or read,
    // and EOutOfResources when memory runs out.
    bool Load(const std::string& fileName);

    // The frame last read: its DIB format block (info header and colour table) and pixels.
    const std::uint8_t* Format() const;
    std::size_t FormatBytes() const;
    const std::uint8_t* Bits() const;
    std::size_t BitsBytes() const;
    // Bytes that may be read past the pixels (see TDibDecoder::View).
    std::size_t BitsSlack() const;
    // Whether its pixels' fourth byte is alpha: a 32-bit DIB of the image reader, which makes one
    // only when some pixel is not opaque (a plain bitmap's fourth byte is not alpha).
    bool Alpha() const { return held_ && !plain_ && image_.BitCount == 32; }
    // Exchanges the pixels of the frame last read with bits, when the image reader made them,
    // so that they are handed on without a copy; bits' memory serves the next frame. The
    // frame is then no longer held. False, and nothing exchanged, for a plain bitmap's.
    bool SwapBits(std::vector<std::uint8_t>& bits);
    // Its size as the stream header takes it (a plain bitmap's 16-bit fields, as TDIB keeps
    // them).
    int Width() const;
    int Height() const;

private:
    TMessageSink& messages_;
    TDIB& dib_;
    TImageDib image_;
    std::vector<std::uint8_t> fileBytes_;
    bool plain_ = true;
    bool held_ = false;
};
