#include "builder/AviBuilder.h"

#include <cstdint>

#include "builder/FrameFit.h"
#include "builder/FrameReader.h"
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

    const TMovieFormat* kind =
        Format.empty() ? &MovieFormatForPath(OutputFile) : FindMovieFormat(Format);
    if (kind == nullptr) {
        throw Exception("Unknown movie format " + Format);
    }
    std::unique_ptr<TMovieWriter> movie = kind->Make(*this, *kind, compressed, MovieOptions);
    DIB = std::make_unique<TDIB>(*this);
    DIB->MapPixels = !movie->ReadsPixels();
    TFrameReader frames(*this, *DIB);
    const std::size_t first = FindFormatFrame(frames, names);
    if (first == names.size()) {
        return; // no frame reads: no movie
    }
    const std::vector<uint8_t> format(frames.Format(), frames.Format() + frames.FormatBytes());

    movie->Open(OutputFile);
    int64_t position = 0; // 64-bit: a long list of long durations passes 32 bits
    try {
        movie->CreateStream({FPS, frames.Width(), frames.Height()});
        if (compressed) {
            movie->ChooseCompression(DialogOwner());
        }
        movie->SetFormat(format.data(), format.size());
        TFrameFitter fitter(format.data(), format.size());

        FrameCount = static_cast<int16_t>(names.size());
        for (int i = 0; i < FrameCount; ++i) {
            const std::string& name = names[static_cast<size_t>(i)];
            // Frames before the first that read were read and reported already.
            const bool read = static_cast<size_t>(i) >= first && frames.Load(name);
            ShowProgress("Working On " + std::to_string(i + 1) + " of " +
                             std::to_string(names.size()),
                         i + 1, static_cast<int>(names.size()));
            const uint8_t* bits = nullptr; // an empty sample keeps the previous image
            size_t bytes = 0;
            if (read && fitter.Matches(frames.Format(), frames.FormatBytes())) {
                bits = frames.Bits();
                bytes = frames.BitsBytes();
            } else if (read && fitter.Fit(frames.Format(), frames.FormatBytes(), frames.Bits(),
                                          frames.BitsBytes())) {
                bits = fitter.Bits().data();
                bytes = fitter.Bits().size();
                ShowNote(name + " (" +
                         TFrameFitter::Describe(frames.Format(), frames.FormatBytes()) +
                         ") is fitted into the movie's " +
                         TFrameFitter::Describe(format.data(), format.size()));
            } else if (read) {
                ShowMessage(name + " cannot be converted to the movie's " +
                            TFrameFitter::Describe(format.data(), format.size()));
            }
            movie->WriteFrame(position, bits, bytes, name);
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

std::size_t TAviBuilder::FindFormatFrame(TFrameReader& frames,
                                         const std::vector<std::string>& names) {
    std::size_t first = 0;
    try {
        while (first < names.size() && !frames.Load(names[first])) {
            ++first;
        }
    } catch (...) {
        DIB.reset();
        throw;
    }
    if (first == names.size()) {
        DIB.reset();
        ShowMessage("No movie was made: none of the frames can be read");
    } else if (first > 0) {
        ShowMessage("The movie takes its format from " + names[first] +
                    ", the first frame that can be read");
    }
    return first;
}
