// One frame as a build hands it to the movie: the frame read, or fitted into the movie's
// format when it does not match it. The frame-by-frame build and the build's workers both take
// their frames through here, so that both say the same about each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/FrameFit.h"
#include "builder/FrameReader.h"
#include "common/Exceptions.h"

struct TBuildFrame {
    const std::uint8_t* Bits = nullptr; // none: an empty sample keeps the previous image
    std::size_t Bytes = 0;
    std::size_t Slack = 0; // bytes that may be read past them (TDibDecoder::View)
};

// The pixels of the frame frames holds (read false: it holds none) in the movie's format: as
// read when they match, else fitted by fitter, with a note to messages (none into a size the
// user asked for); a frame that cannot be
// fitted is reported to messages and gives none. Valid until frames or fitter change.
TBuildFrame TakeBuildFrame(bool read, const TFrameReader& frames, TFrameFitter& fitter,
                           const std::vector<std::uint8_t>& format, const std::string& name,
                           TMessageSink& messages);
