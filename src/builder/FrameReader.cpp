/*
 * Reads one frame file at a time, through TDIB for a plain bitmap and through the image reader for
 * the rest, and offers both results through the same accessors. Load records the path taken in
 * plain_ and its success in held_. Format, Bits and their sizes answer null or zero until a Load
 * has succeeded, and again after SwapBits.
 */
#include "builder/FrameReader.h"

#include "common/FrameLimit.h"

bool TFrameReader::Load(const std::string& fileName) {
    // Cleared first, so a load that fails or throws does not leave the previous frame on offer.
    held_ = false;
    plain_ = IsPlainBitmapFile(fileName);
    if (plain_) {
        dib_.LoadFromFile(fileName);
        if (dib_.BitmapInfo == nullptr) {
            return false; // TDIB has said why
        }
        const BITMAPINFOHEADER& h = dib_.InfoHeader;
        if (!FrameSizeAllowed(h.biWidth, h.biHeight)) {
            messages_.ShowMessage(FrameTooLargeText(fileName, h.biWidth, h.biHeight));
            return false;
        }
        held_ = true;
        return true;
    }
    try {
        ReadImageFile(fileName, image_, fileBytes_); // memory kept from frame to frame
    } catch (const EInvalidGraphic& e) {
        messages_.ShowMessage(e.Message());
        return false;
    }
    held_ = true;
    return true;
}

const std::uint8_t* TFrameReader::Format() const {
    return !held_ ? nullptr : plain_ ? dib_.BitmapInfo : image_.Info.data();
}

std::size_t TFrameReader::FormatBytes() const {
    return !held_ ? 0 : plain_ ? BitmapInfoHeaderBytes + dib_.ColorTableSize : image_.Info.size();
}

const std::uint8_t* TFrameReader::Bits() const {
    return !held_ ? nullptr : plain_ ? dib_.Bits : image_.Bits.data();
}

std::size_t TFrameReader::BitsBytes() const {
    return !held_ ? 0 : plain_ ? static_cast<std::size_t>(dib_.ImageSize) : image_.Bits.size();
}

std::size_t TFrameReader::BitsSlack() const {
    if (!held_) {
        return 0;
    }
    if (plain_) {
        // Mapped pixels promise no readable bytes past their end.
        return dib_.PixelsMapped() ? 0 : TDIB::PixelSlack;
    }
    return image_.Bits.capacity() - image_.Bits.size();
}

bool TFrameReader::SwapBits(std::vector<std::uint8_t>& bits) {
    if (!held_ || plain_) {
        return false;
    }
    image_.Bits.swap(bits);
    // image_.Bits now has the caller's old memory, which must not be read as this frame's pixels.
    held_ = false;
    return true;
}

int TFrameReader::Width() const {
    // Does not depend on held_, so the size can still be asked after SwapBits.
    return plain_ ? dib_.Width : image_.Width;
}

int TFrameReader::Height() const {
    return plain_ ? dib_.Height : image_.Height;
}
