#include "builder/BuildFrame.h"

TBuildFrame TakeBuildFrame(bool read, const TFrameReader& frames, TFrameFitter& fitter,
                           const std::vector<std::uint8_t>& format, const std::string& name,
                           TMessageSink& messages) {
    TBuildFrame frame;
    const bool alpha = read && frames.Alpha();
    const std::string movie = TFrameFitter::Describe(format.data(), format.size(), fitter.Alpha());
    if (read && fitter.Matches(frames.Format(), frames.FormatBytes(), alpha)) {
        frame.Bits = frames.Bits();
        frame.Bytes = frames.BitsBytes();
        frame.Slack = frames.BitsSlack();
    } else if (read && fitter.Fit(frames.Format(), frames.FormatBytes(), frames.Bits(),
                                  frames.BitsBytes(), alpha)) {
        frame.Bits = fitter.Bits().data();
        frame.Bytes = fitter.Bits().size();
        frame.Slack = fitter.Bits().capacity() - fitter.Bits().size();
        // A frame of the movie's size is only converted; another is scaled into it too. Into a
        // size the user asked for every frame is scaled: that needs no word.
        if (fitter.Asked()) {
            return frame;
        }
        const bool same = fitter.SameSize(frames.Format(), frames.FormatBytes());
        messages.ShowNote(
            name + " (" + TFrameFitter::Describe(frames.Format(), frames.FormatBytes(), alpha) +
            (same ? ") is converted to the movie's " : ") is fitted into the movie's ") + movie);
    } else if (read) {
        messages.ShowMessage(name + " cannot be converted to the movie's " + movie);
    }
    return frame;
}
