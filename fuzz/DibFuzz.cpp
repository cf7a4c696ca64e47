// The builders' bitmap reader on a bitmap file, three loads in a row on one reader as a build
// does them (the file, a shorter cut of it, the file again), so that memory kept from one load
// for the next can be seen leaking into it; then the blocks it gives go through the DIB decoder
// into the pixel formats a compressor is fed with.
#include "FuzzTargets.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "FuzzFile.h"
#include "build/Dib.h"
#include "common/Exceptions.h"
#include "display/DibDecoder.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

class TNoMessages : public TMessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Same rule as the decoder target: large pictures are decoded but not converted many ways.
constexpr long long MaxConvertedPixels = 4096LL * 4096;

// The blocks of a load must be the file's own bytes: the colour table from offset 54 (zeros
// where the file ends first), the pixels from the pixel offset, none beyond the file's end.
std::string CheckLoad(const TDIB& dib, const std::uint8_t* data, std::size_t size) {
    if (dib.InfoHeader.biPlanes != 1) {
        return dib.BitmapInfo == nullptr && dib.Bits == nullptr && dib.ImageSize == 0
                   ? ""
                   : "a rejected file left blocks";
    }
    if (dib.BitmapInfo == nullptr) {
        return "an accepted file gave no format block";
    }
    for (std::size_t i = 0; i < dib.ColorTableSize; ++i) {
        const std::uint8_t expected = 54 + i < size ? data[54 + i] : 0;
        if (dib.BitmapInfo[40 + i] != expected) {
            return "the colour table is not the file's bytes after its headers";
        }
    }
    const std::uint32_t offset = dib.FileHeader.bfOffBits;
    if (dib.ImageSize < 0 ||
        (dib.ImageSize > 0 && (dib.Bits == nullptr || offset > size ||
                               size - offset < static_cast<std::size_t>(dib.ImageSize)))) {
        return "the pixel block reaches past the end of the file";
    }
    if (dib.ImageSize > 0 && std::memcmp(dib.Bits, data + offset, dib.ImageSize) != 0) {
        return "the pixel block is not the file's bytes at the pixel offset";
    }
    if (dib.Width != static_cast<std::int16_t>(dib.InfoHeader.biWidth) ||
        dib.Height != static_cast<std::int16_t>(dib.InfoHeader.biHeight)) {
        return "width or height is not the low 16 bits of the header's";
    }
    return {};
}

std::string Load(TDIB& dib, TFuzzFile& file, const std::uint8_t* data, std::size_t size) {
    const std::string& name = file.Write(data, size);
    try {
        dib.LoadFromFile(name);
    } catch (const EOutOfResources&) {
        return {}; // a declared size the machine cannot hold is refused, not a fault
    } catch (const Exception& e) {
        return "a readable regular file was refused: " + e.Message();
    }
    return CheckLoad(dib, data, size);
}

std::string Convert(const TDIB& dib) {
    static TDibDecoder decoder;
    if (dib.BitmapInfo == nullptr) {
        return {};
    }
    const std::size_t infoSize = 40 + std::size_t{dib.ColorTableSize};
    const auto bitsSize = static_cast<std::size_t>(dib.ImageSize);
    // The blocks in allocations of their own exact size, so a read past them is caught.
    auto info = std::make_unique<std::uint8_t[]>(infoSize);
    std::memcpy(info.get(), dib.BitmapInfo, infoSize);
    auto bits = std::make_unique<std::uint8_t[]>(bitsSize);
    if (bitsSize != 0) {
        std::memcpy(bits.get(), dib.Bits, bitsSize);
    }
    if (decoder.Decode(info.get(), infoSize, bitsSize != 0 ? bits.get() : nullptr, bitsSize) !=
        TDibStatus::Ok) {
        return {};
    }
    const AVFrame* picture = decoder.Picture();
    if (static_cast<long long>(picture->width) * picture->height > MaxConvertedPixels) {
        return {};
    }
    std::unique_ptr<AVFrame, TFrameDeleter> frame(av_frame_alloc());
    for (const AVPixelFormat format : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB555LE}) {
        const TDibStatus status = decoder.ConvertTo(format, frame.get());
        if (status == TDibStatus::Ok &&
            (frame->width != picture->width || frame->height != picture->height)) {
            return "a converted frame has another size";
        }
    }
    return {};
}

} // namespace

std::string FuzzDib(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("dib");
    static TNoMessages messages;
    TDIB dib(messages);
    const std::size_t cuts[] = {size, size / 2, size};
    for (const std::size_t cut : cuts) {
        std::string problem = Load(dib, file, data, cut);
        if (problem.empty()) {
            problem = Convert(dib);
        }
        if (!problem.empty()) {
            return problem;
        }
    }
    return {};
}
