// The animation frames reader: an animated GIF, APNG or WebP, or a movie, its pictures read one
// by one, each within the frame limit and of the size it says, their times never going back.
#include "FuzzTargets.h"

#include "FuzzFile.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/AnimationFrames.h"
#include "image/PngEncode.h"

namespace {

constexpr int MostPictures = 64; // enough to pass every kind of change between pictures

std::string CheckPicture(const TAnimationPicture& p, std::int64_t lastEnd) {
    if (p.Width <= 0 || p.Height <= 0 || !FrameSizeAllowed(p.Width, p.Height)) {
        return "a picture of " + std::to_string(p.Width) + " x " + std::to_string(p.Height) +
               " came back";
    }
    if (p.Rgba.size() !=
        static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height) * 4) {
        return "the pixels are not the size of the picture";
    }
    if (p.Start < 0 || p.End < p.Start || p.Start < lastEnd) {
        return "a picture's times go back: " + std::to_string(p.Start) + " to " +
               std::to_string(p.End) + " after " + std::to_string(lastEnd);
    }
    return {};
}

} // namespace

std::string FuzzAnimation(const std::uint8_t* data, std::size_t size) {
    FuzzSetUp();
    static TFuzzFile file("animation");
    const std::string& name = file.Write(data, size);
    try {
        const TAnimationKind kind = FindAnimationKind(name, true);
        if (kind == TAnimationKind::Still) {
            return {};
        }
        TAnimationFrames frames(name, kind);
        TAnimationPicture picture;
        std::int64_t lastEnd = 0;
        for (int i = 0; i < MostPictures && frames.Next(picture); ++i) {
            if (const std::string broken = CheckPicture(picture, lastEnd); !broken.empty()) {
                return broken;
            }
            lastEnd = picture.End;
            if (i == 0 && picture.Width * static_cast<std::int64_t>(picture.Height) <= 1 << 16 &&
                EncodePng(picture).empty()) {
                return "a picture gave no PNG";
            }
        }
    } catch (const EFOpenError& e) {
        return "a readable regular file was refused: " + e.Message();
    } catch (const EInvalidGraphic& e) {
        if (e.Message().find(name) == std::string::npos) {
            return "the refusal does not name the file: " + e.Message();
        }
    } catch (const EOutOfResources&) {
        // within the frame limit, memory may still run out under the fuzzer's cap
    } catch (const EReadError&) {
    }
    return {};
}
