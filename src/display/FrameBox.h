// Frames drawn into a box: the fitted preview, the frames of a play and the thumbnails of the
// list all decode through TFrameBox, which scales down smoothly or keeps pixels 1:1.
#pragma once

#include <cstddef>
#include <string>

#include "display/DibDecoder.h"
#include "display/PreviewImage.h"
#include "display/PreviewRender.h"
#include "display/Surface.h"

// The size an image of width x height takes in a box: its own when it fits, else scaled down
// to fit with its aspect kept (rounded to the nearest pixel, each side at least 1). A box or
// image without area gives 0 x 0.
TPreviewSize FitInside(int width, int height, int boxWidth, int boxHeight);

class TFrameBox {
public:
    TFrameBox() = default;
    ~TFrameBox();
    TFrameBox(const TFrameBox&) = delete;
    TFrameBox& operator=(const TFrameBox&) = delete;

    // Decodes a DIB into surface, which is sized to what it shows and never exceeds the box.
    // An image within the box comes out whole at 1:1. A larger one is scaled down to FitInside
    // when fit is set (area averaging, so fine detail does not alias); otherwise its top-left
    // part the size of the box is kept 1:1, as the display area shows a large frame.
    TDibStatus Draw(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize,
                    int boxWidth, int boxHeight, bool fit, TSurface& surface);

    // The image the preview holds, as Draw does; Dimensions when none is held.
    TDibStatus Draw(const TPreviewImage& preview, int boxWidth, int boxHeight, bool fit,
                    TSurface& surface);

    // The width and height of the last image decoded (0 x 0 before the first).
    int ImageWidth() const { return imageWidth_; }
    int ImageHeight() const { return imageHeight_; }

    // The bytes of decoded pictures the box still holds once a Draw has returned: none, as the
    // surface keeps what is shown (for tests).
    std::size_t HeldBytes() const { return decoder_.HeldBytes(); }

private:
    TDibStatus Fit(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize,
                   int boxWidth, int boxHeight, bool fit, TSurface& surface);

    TDibDecoder decoder_;
    struct SwsContext* sws_ = nullptr;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
};

// Reads a frame file into surface as TFrameBox::Draw does, without a message box or an
// exception, so a worker thread can use it: "" when drawn, else why not, naming the file ("<file>
// is not a bitmap the program reads", the file error's own text, or the decoder's refusal).
std::string ReadFrameFile(const std::string& fileName, TFrameBox& fitter, int boxWidth,
                          int boxHeight, bool fit, TSurface& surface);
