// What the player's tests share: a manual clock, a temporary folder for the movies they write
// and the colours of their frames.
#pragma once

#include "TestMovies.h"
#include "player/FrameConverter.h"
#include "player/PlayerClock.h"

#include <gtest/gtest.h>

constexpr uint32_t Red = 0xff0000;
constexpr uint32_t Green = 0x00ff00;
constexpr uint32_t Blue = 0x0000ff;
constexpr uint32_t Yellow = 0xffff00;

// One period at 8 frames per second, in microseconds.
constexpr int64_t Eighth = 125000;

// The colour (0xRRGGBB) at the centre of an image.
inline uint32_t CentreColor(const TRgbImage& Image) {
    return Image.Pixel(Image.Width / 2, Image.Height / 2) & 0xffffff;
}

// Raw frames come back exactly; Motion JPEG within a small error.
inline int Tolerance(TTestCodec Codec) {
    return Codec == TTestCodec::Mjpeg ? 12 : 0;
}

inline TTestMovie MovieOf(TTestCodec Codec, std::vector<TTestFrame> Frames) {
    TTestMovie movie;
    movie.Codec = Codec;
    if (Codec == TTestCodec::Mjpeg) {
        movie.Width = 32; // whole blocks of the chroma subsampling
        movie.Height = 16;
    }
    movie.Frames = std::move(Frames);
    return movie;
}

inline const char* CodecName(TTestCodec Codec) {
    switch (Codec) {
    case TTestCodec::Raw24:
        return "Raw24";
    case TTestCodec::Raw32:
        return "Raw32";
    case TTestCodec::Raw8:
        return "Raw8";
    case TTestCodec::Mjpeg:
        return "Mjpeg";
    }
    return "?";
}
