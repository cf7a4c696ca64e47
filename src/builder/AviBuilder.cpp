#include "builder/AviBuilder.h"

#include <cstdint>
#include <limits>

TAviBuilder::~TAviBuilder() = default;

void TAviBuilder::BuildAVI() {
    TBuildVariant uncompressed;
    Build(uncompressed);
}

void TAviBuilder::Release(TBuildVariant& variant, PAVISTREAM& stream, PAVIFILE& file) {
    HRESULT status = AVIERR_OK;
    if (stream) {
        status = AVIStreamRelease(stream);
        stream = nullptr;
    }
    const HRESULT streams = variant.ReleaseStreams();
    status = status ? status : streams;
    if (file) {
        const HRESULT r = AVIFileRelease(file);
        status = status ? status : r;
        file = nullptr;
    }
    variant.Finished();
    DIB.reset();
    // Completing the file is a write like the others; the user hears of its failure too.
    if (status != AVIERR_OK) {
        ShowMessage(variant.WriteErrorText(*this, -1));
    }
}

void TAviBuilder::Build(TBuildVariant& variant) {
    if (building_) {
        return;
    }
    building_ = true;
    stopRequested_ = false;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{building_};

    // A copy, so that nothing the host does during the build changes the frames under it.
    const std::vector<std::string> names = FileNames;
    if (names.empty() || names.size() > static_cast<size_t>(INT16_MAX)) {
        throw EListError(); // FrameCount is 16-bit, and a build needs a first frame
    }
    if (FPS < 1) {
        FPS = 1;
    }

    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    // An output that cannot be created shows up in the calls that follow.
    AVIFileOpen(&file, OutputFile.c_str(), OF_WRITE | OF_CREATE, nullptr);
    try {
        DIB = std::make_unique<TDIB>(*this);
        DIB->MapPixels = variant.MapFramePixels();
        DIB->LoadFromFile(names[0]);

        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.fccHandler = 0;
        info.dwFlags = 10000;
        info.dwScale = 1;
        info.dwRate = static_cast<uint32_t>(FPS);
        info.dwSuggestedBufferSize = 0;
        info.rcFrame = {0, 0, DIB->Width, DIB->Height};
        if (AVIFileCreateStream(file, &stream, &info) != AVIERR_OK) {
            ShowMessage("AVIFileCreateStream");
        }
        variant.StreamCreated(*this, stream);
        PAVISTREAM target = variant.FrameStream(stream);
        if (AVIStreamSetFormat(target, 0, DIB->BitmapInfo,
                               static_cast<int32_t>(BitmapInfoHeaderBytes + DIB->ColorTableSize)) !=
            AVIERR_OK) {
            ShowMessage("AVIFileSetFormat");
        }

        FrameCount = static_cast<int16_t>(names.size());
        int64_t position = 0; // 64-bit: a long list of long durations passes 32 bits
        for (int i = 0; i < FrameCount; ++i) {
            DIB->LoadFromFile(names[static_cast<size_t>(i)]);
            ShowProgress("Working On " + std::to_string(i + 1) + " of " +
                             std::to_string(names.size()),
                         i + 1, static_cast<int>(names.size()));
            // A position outside what AVI can address is refused like any failed write.
            const bool addressable =
                position >= 0 && position <= std::numeric_limits<int32_t>::max();
            const HRESULT r =
                addressable ? AVIStreamWrite(target, static_cast<int32_t>(position), 1, DIB->Bits,
                                             DIB->ImageSize, AVIIF_KEYFRAME, nullptr, nullptr)
                            : AVIERR_BADPARAM;
            position += FlipDuration(i);
            if (r != AVIERR_OK) {
                ShowMessage(variant.WriteErrorText(*this, i));
            }
            if (stopRequested_) {
                break;
            }
        }
    } catch (...) {
        Release(variant, stream, file);
        throw;
    }
    Release(variant, stream, file);
}
