// The pictures of an animation or a movie, one by one: an animated GIF, APNG or WebP, or a
// movie libavformat reads (MP4, MOV, MKV, WebM, AVI, ...). Each picture is composed onto the
// canvas as a player shows it, and comes with the time it starts and ends, in microseconds from
// the first picture's start. Memory stays that of one picture (an animated WebP's file is held
// whole, as libwebp wants it): no picture larger than a frame may be is decoded, nor a packet
// larger than a picture may take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TAnimationKind {
    Still, // no animation: a still image, or no image at all
    Gif,
    Apng,
    Webp,
    Movie,
};

// What the file holds, by content: an animation of more than one picture, else Still. Looks at
// its headers only (and, with movies, lets libavformat probe a file that is no image kind the
// image reader knows). Raises EFOpenError when it is not a regular file that can be opened.
TAnimationKind FindAnimationKind(const std::string& fileName, bool movies);

struct TAnimationPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba; // Width x Height pixels, top row first
    bool Opaque = true;             // every pixel's alpha is 255
    std::int64_t Start = 0;         // microseconds from the first picture's start
    std::int64_t End = 0;
};

class TAnimationFrames {
public:
    // Opens the file as kind (not Still). Raises EFOpenError, EReadError, EOutOfResources, and
    // EInvalidGraphic naming fileName when it is damaged, holds no picture, or its pictures are
    // larger than a frame may be.
    TAnimationFrames(const std::string& fileName, TAnimationKind kind);
    ~TAnimationFrames();
    TAnimationFrames(const TAnimationFrames&) = delete;
    TAnimationFrames& operator=(const TAnimationFrames&) = delete;

    // How many pictures the file says it holds (its packets, for libavformat's kinds), counted
    // before any is decoded; the pictures read may be fewer.
    std::int64_t Count() const;
    // The next picture, false after the last. Raises as the constructor does.
    bool Next(TAnimationPicture& picture);

    class TBackEnd;

private:
    std::unique_ptr<TBackEnd> backEnd_;
};
