// Frames that do not match the stream. A movie has one format, the first frame's; a frame of
// another size or layout is decoded, scaled to fit inside the stream's size with its aspect
// kept, centred on black, and written in the stream's own layout (true colour, 16 bits, the
// nearest colours of the stream's colour table, or RLE), so that every frame is read the same.
// A frame's alpha (the fourth byte of the image reader's 32-bit DIBs) stays in a stream whose
// fourth byte is alpha too; in any other its pixels are composed on black. A frame whose fourth
// byte is not alpha gets an opaque one in a stream where it is.
//
// When the user asked for the movie's size (OutputSize.h), every frame is scaled by the fit rule
// asked, with a filter made for shrinking photographs; otherwise as above, as it always was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/OutputSize.h"
#include "display/DibDecoder.h"

struct SwsContext;

// A size the user asked for: frames go into it by Fit.
struct TScaling {
    bool Asked = false;
    TFit Fit = TFit::Contain;
};

// libswscale's flags for frames scaled to a size the user asked for (see FrameFit.cpp).
int AskedScaleFlags();

class TFrameFitter {
public:
    // format: the stream's format block (info header and colour table), copied; alpha: its
    // 32-bit pixels' fourth byte is alpha (TMovieStream::Alpha).
    TFrameFitter(const std::uint8_t* format, std::size_t bytes, bool alpha = false,
                 TScaling scaling = {});
    ~TFrameFitter();
    TFrameFitter(const TFrameFitter&) = delete;
    TFrameFitter& operator=(const TFrameFitter&) = delete;

    // Whether a frame of this format block is written as it is: the same width, height (with
    // its row order), bit count and compression as the stream's, and at 32 bits alpha in the
    // fourth byte when the stream has it there (alpha: the frame's does). Colour tables are not
    // compared: frames of one palette depth always shared the first frame's table.
    bool Matches(const std::uint8_t* format, std::size_t bytes, bool alpha = false) const;
    // Whether the frame has the stream's width and height (so that fitting only converts it).
    bool SameSize(const std::uint8_t* format, std::size_t bytes) const;

    // Converts a frame into Bits(); alpha: its fourth byte is alpha. False when the frame cannot
    // be decoded or the stream's layout is none that frames can be converted to.
    bool Fit(const std::uint8_t* format, std::size_t formatBytes, const std::uint8_t* bits,
             std::size_t bitsBytes, bool alpha = false);
    const std::vector<std::uint8_t>& Bits() const { return out_; }
    bool Alpha() const { return alpha_; }
    // Whether the frames go into a size the user asked for.
    bool Asked() const { return scaling_.Asked; }

    // "W x H, B bits" of a format block, for messages ("..., 32 bits with alpha" when alpha).
    static std::string Describe(const std::uint8_t* format, std::size_t bytes, bool alpha = false);

private:
    bool Scale(const AVFrame* picture, bool alpha);
    bool Pack();
    std::uint8_t Nearest(const std::uint8_t* bgr);

    std::vector<std::uint8_t> format_;
    int width_ = 0;
    int height_ = 0; // rows; topDown_ says their order
    bool topDown_ = false;
    bool alpha_ = false; // the stream's fourth byte is alpha
    TScaling scaling_;
    int bitCount_ = 0;
    std::uint32_t compression_ = 0;
    std::size_t colours_ = 0; // entries of the stream's colour table
    TDibDecoder decoder_;
    SwsContext* sws_ = nullptr;
    std::vector<std::uint8_t> canvas_; // BGRA, top row first
    std::vector<std::uint8_t> rows_;   // the scaled picture before it is placed on the canvas
    std::vector<std::uint8_t> premultiplied_; // a frame with alpha, its colours composed on black
    std::vector<std::uint8_t> out_;
    std::unordered_map<std::uint32_t, std::uint8_t> nearest_;
};
