// An animated WebP opened for playback through libwebp's demux library (FFmpeg 5.1 cannot
// decode animated WebP): each frame composed onto the canvas, in milliseconds from the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;
struct WebPAnimDecoder;

class TWebpAnimation {
public:
    // Whether the bytes begin like a WebP file that holds an animation.
    static bool IsAnimation(const uint8_t* data, size_t size);

    // Takes the whole file. Throws EMCIDeviceError naming fileName when libwebp refuses it.
    TWebpAnimation(std::vector<uint8_t> data, const std::string& fileName);
    ~TWebpAnimation();
    TWebpAnimation(const TWebpAnimation&) = delete;
    TWebpAnimation& operator=(const TWebpAnimation&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int64_t Duration() const { return duration_; } // milliseconds, the last frame's included

    // The next frame as BGRA in Frame, starting at Start (milliseconds); false after the last.
    bool ReadFrame(AVFrame* Frame, int64_t& Start);
    void Rewind();

private:
    std::vector<uint8_t> data_;
    WebPAnimDecoder* decoder_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int64_t duration_ = 0;
    int64_t lastEnd_ = 0; // where the frame read last ended
};
