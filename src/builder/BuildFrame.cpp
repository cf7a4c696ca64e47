/*
 * Gives one frame's pixels by the first way that works: the reader's own block when the formats
 * match, else the fitter's converted copy, else none. Bits points into whichever of the two holds
 * the pixels; nothing is copied here.
 */
#include "builder/BuildFrame.h"

TBuildFrame TakeBuildFrame(bool read, const TFrameReader& frames, TFrameFitter& fitter,
                           const std::vector<std::uint8_t>& format, const std::string& name,
                           TMessageSink& messages) {
    TBuildFrame frame;
    if (read && fitter.Matches(frames.Format(), frames.FormatBytes())) {
        frame.Bits = frames.Bits();
        frame.Bytes = frames.BitsBytes();
        frame.Slack = frames.BitsSlack();
    } else if (read && fitter.Fit(frames.Format(), frames.FormatBytes(), frames.Bits(),
                                  frames.BitsBytes())) {
        frame.Bits = fitter.Bits().data();
        frame.Bytes = fitter.Bits().size();
        // The vector's allocated but unused room is the slack: 1000 bytes in a capacity of 1024
        // give 24.
        frame.Slack = fitter.Bits().capacity() - fitter.Bits().size();
        messages.ShowNote(
            name + " (" + TFrameFitter::Describe(frames.Format(), frames.FormatBytes()) +
            ") is fitted into the movie's " + TFrameFitter::Describe(format.data(), format.size()));
    } else if (read) {
        messages.ShowMessage(name + " cannot be converted to the movie's " +
                             TFrameFitter::Describe(format.data(), format.size()));
    }
    // With read false no branch has run, so Bits is null, Bytes is 0 and no message was given.
    return frame;
}
