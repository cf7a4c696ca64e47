/*
 * Draws one frame file into a surface and hands any failure back as text. Images to be fitted,
 * other than plain bitmaps, go through the reduced decoder and the rest through the frame reader;
 * both paths end in the box's Draw.
 */
#include "app/FrameFiles.h"

#include <exception>

#include "builder/Dib.h"
#include "builder/FrameReader.h"
#include "common/Exceptions.h"
#include "image/ImageReduced.h"

namespace {

// Keeps the reader's first message instead of showing it.
class TKeptMessage : public TMessageSink {
public:
    void ShowMessage(const std::string& text) override {
        // An empty message does not count as the first, so a later one with text can still be
        // kept.
        if (Text.empty()) {
            Text = text;
        }
    }
    std::string Text;
};

} // namespace

std::string ReadViewFrame(const std::string& FileName, TFrameBox& Box, int Width, int Height,
                          bool Fit, TSurface& Out) {
    TKeptMessage kept;
    try {
        if (Fit && !IsPlainBitmapFile(FileName)) {
            // Decoded no larger than it is shown, where the decoder can.
            TImageDib image;
            std::vector<std::uint8_t> scratch;
            try {
                ReadImageFileReduced(FileName, Width, Height, image, scratch);
            } catch (const EInvalidGraphic& e) {
                return e.Message();
            }
            // Fit is passed as true because this branch runs only when it is set.
            const TDibStatus status =
                Box.Draw(image.Info.data(), image.Info.size(), image.Bits.data(), image.Bits.size(),
                         Width, Height, true, Out);
            // The status text is made from the status alone, so the file is named here.
            return status == TDibStatus::Ok ? std::string()
                                            : FileName + ": " + DibStatusText(status);
        }
        TDIB dib(kept);
        TFrameReader reader(kept, dib);
        if (!reader.Load(FileName)) {
            // An empty result means drawn, so a load that fails without a message still needs a
            // text of its own.
            return kept.Text.empty() ? FileName + " holds no frame" : kept.Text;
        }
        const TDibStatus status = Box.Draw(reader.Format(), reader.FormatBytes(), reader.Bits(),
                                           reader.BitsBytes(), Width, Height, Fit, Out);
        return status == TDibStatus::Ok ? std::string() : FileName + ": " + DibStatusText(status);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    }
}
