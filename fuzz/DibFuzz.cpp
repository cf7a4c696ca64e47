// The builders' bitmap reader on a bitmap file, three loads in a row on one reader as a build
// does them (the file, a shorter cut of it, the file again), so that memory kept from one load
// for the next can be seen leaking into it. Each load is then written to a compressed stream
// made from the first one's format, which converts it for its compressor; the second load's
// pixels (fewer, and of a different layout) go in under the first one's format.
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzFile.h"
#include "avi/Avi.h"
#include "builder/Dib.h"
#include "common/Exceptions.h"
#include "common/PlainBitmap.h"
#include "compress/AviCompress.h"
#include "compress/Compressors.h"

namespace {

class TNoMessages : public TMessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

// Larger first frames do not start a compressed stream: encoding them takes long and finds
// nothing that smaller ones do not.
constexpr long long MaxCompressedPixels = 2048LL * 2048;

// The blocks of a load must be the file's own bytes: the colour table from offset 54 (zeros
// where the file ends first), the pixels from the pixel offset, none beyond the file's end.
std::string CheckLoad(const TDIB& dib, const std::uint8_t* data, std::size_t size) {
    std::uint8_t headers[PlainBitmapHeadersBytes] = {};
    std::memcpy(headers, data, std::min(size, sizeof headers));
    if (dib.InfoHeader.biPlanes != 1 || PlainBitmapDamaged(headers, size)) {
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

// The first frame's format and size make a compressed stream, as the compressed build does;
// every load is then written to it under that format. Null when the frame cannot start one.
class TCompressedFile {
public:
    TCompressedFile(const std::string& path, const TDIB& first, const TCompressor& compressor) {
        AVIFileInit();
        if (first.BitmapInfo == nullptr ||
            std::abs(static_cast<long long>(first.Width) * first.Height) > MaxCompressedPixels ||
            AVIFileOpen(&file_, path.c_str(), OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
            return;
        }
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwFlags = 0x2710;
        info.dwScale = 1;
        info.dwRate = 8;
        info.rcFrame = {0, 0, first.Width, first.Height};
        AVICOMPRESSOPTIONS options;
        options.fccType = streamtypeVIDEO;
        options.fccHandler = compressor.Handler;
        options.dwKeyFrameEvery = 7;
        options.dwQuality = 6500;
        options.dwFlags = AVICOMPRESSF_VALID;
        if (AVIFileCreateStream(file_, &stream_, &info) == AVIERR_OK &&
            AVIMakeCompressedStream(&compressed_, stream_, &options, nullptr) == AVIERR_OK) {
            AVIStreamSetFormat(compressed_, 0, first.BitmapInfo, 40 + first.ColorTableSize);
        }
    }
    ~TCompressedFile() {
        if (stream_ != nullptr) {
            AVIStreamRelease(stream_);
        }
        if (compressed_ != nullptr) {
            AVIStreamRelease(compressed_);
        }
        if (file_ != nullptr) {
            AVIFileRelease(file_);
        }
        AVIFileExit();
    }
    TCompressedFile(const TCompressedFile&) = delete;
    TCompressedFile& operator=(const TCompressedFile&) = delete;

    // A frame that was rejected has no pixels: an empty sample, as the builders write it.
    void Write(std::int32_t position, const TDIB& dib) {
        if (compressed_ != nullptr) {
            AVIStreamWrite(compressed_, position, 1, dib.Bits, dib.ImageSize, AVIIF_KEYFRAME,
                           nullptr, nullptr);
        }
    }

private:
    PAVIFILE file_ = nullptr;
    PAVISTREAM stream_ = nullptr;
    PAVISTREAM compressed_ = nullptr;
};

// Compressors whose pixel formats between them cover every conversion the compressed stream
// makes, and which open quickly: RGB555, RGB24, full-range and limited-range 4:2:0, BGR0 and
// planar RGB, and the uncompressed store.
const TCompressor& CompressorFor(std::size_t size) {
    static const std::vector<const TCompressor*> chosen = [] {
        std::vector<const TCompressor*> list;
        for (const char* code : {"MSVC", "HFYU", "MJPG", "FMP4", "FFV1", "ULRG", "DIB "}) {
            if (const TCompressor* c = FindCompressor(std::string(code))) {
                list.push_back(c);
            }
        }
        return list;
    }();
    return *chosen[size % chosen.size()];
}

} // namespace

std::string FuzzDib(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("dib");
    static TNoMessages messages;
    static TFuzzFile output("dib-avi");
    TDIB dib(messages);
    std::unique_ptr<TCompressedFile> avi;
    const std::size_t cuts[] = {size, size / 2, size};
    const std::int32_t positions[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        std::string problem = Load(dib, file, data, cuts[i]);
        if (!problem.empty()) {
            return problem;
        }
        if (i == 0) {
            avi = std::make_unique<TCompressedFile>(output.Write(nullptr, 0), dib,
                                                    CompressorFor(size));
        }
        avi->Write(positions[i], dib);
    }
    return {};
}
