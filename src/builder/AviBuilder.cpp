#include "builder/AviBuilder.h"

#include <cstdint>

#include "compress/MovieFormats.h"

TAviBuilder::~TAviBuilder() = default;

void TAviBuilder::BuildAVI() {
    Build(false);
}

void TAviBuilder::BuildAVICompressed() {
    Build(true);
}

void TAviBuilder::Complete(TMovieWriter& movie, int64_t end) {
    const std::string failure = movie.Close(end);
    DIB.reset();
    if (!failure.empty()) {
        ShowMessage(failure);
    }
}

void TAviBuilder::Build(bool compressed) {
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

    const TMovieFormat* kind = Format.empty() ? &MovieFormatForPath(OutputFile)
                                              : FindMovieFormat(Format);
    if (kind == nullptr) {
        throw Exception("Unknown movie format " + Format);
    }
    std::unique_ptr<TMovieWriter> movie = kind->Make(*this, *kind, compressed, MovieOptions);
    movie->Open(OutputFile);
    int64_t position = 0; // 64-bit: a long list of long durations passes 32 bits
    try {
        DIB = std::make_unique<TDIB>(*this);
        DIB->MapPixels = !movie->ReadsPixels();
        DIB->LoadFromFile(names[0]);

        movie->CreateStream({FPS, DIB->Width, DIB->Height});
        if (compressed) {
            movie->ChooseCompression(DialogOwner());
        }
        movie->SetFormat(DIB->BitmapInfo, BitmapInfoHeaderBytes + DIB->ColorTableSize);

        FrameCount = static_cast<int16_t>(names.size());
        for (int i = 0; i < FrameCount; ++i) {
            const std::string& name = names[static_cast<size_t>(i)];
            DIB->LoadFromFile(name);
            ShowProgress("Working On " + std::to_string(i + 1) + " of " +
                             std::to_string(names.size()),
                         i + 1, static_cast<int>(names.size()));
            movie->WriteFrame(position, DIB->Bits, static_cast<size_t>(DIB->ImageSize), name);
            position += FlipDuration(i);
            if (stopRequested_) {
                break;
            }
        }
    } catch (...) {
        Complete(*movie, position);
        throw;
    }
    Complete(*movie, position);
}
