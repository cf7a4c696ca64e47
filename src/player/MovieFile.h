// One movie file opened for playback: the first video stream of the container, demuxed with
// libavformat and decoded with libavcodec one frame at a time, so memory does not grow with the
// length of the movie. An animated WebP, which FFmpeg cannot decode, is read with libwebp, in
// positions of a millisecond.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TWebpAnimation;

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

class TMovieFile {
public:
    // Opens FileName. Throws EFOpenError when it is not a regular file that can be read, and
    // EMCIDeviceError when it holds no video stream that can be decoded.
    explicit TMovieFile(const std::string& FileName);
    ~TMovieFile();
    TMovieFile(const TMovieFile&) = delete;
    TMovieFile& operator=(const TMovieFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // The frame size the stream declares.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Length of one position in seconds: Num/Den (dwScale/dwRate of an AVI stream).
    int TimeBaseNum() const { return timeBaseNum_; }
    int TimeBaseDen() const { return timeBaseDen_; }
    // The first position of the stream and the position just past its declared end. A file
    // that declares no length (APNG) ends where the durations of the frames read so far end,
    // so once the last frame is read the end is known; until then it may equal the start.
    int64_t StartPosition() const { return start_; }
    int64_t EndPosition() const { return end_; }
    // Where the first position lies on the file's clock, in seconds.
    double StartSeconds() const {
        return static_cast<double>(start_) * timeBaseNum_ / timeBaseDen_;
    }

    // Decodes the next frame into Frame and sets Position to where it starts. Returns false at
    // the end of the stream. Empty samples carry no image and samples that do not decode are
    // passed over, so the image before them stays. Throws EMCIDeviceError when the file cannot
    // be read any further.
    bool ReadFrame(AVFrame* Frame, int64_t& Position);
    // Back to the start of the stream; throws EMCIDeviceError when the file cannot go there.
    void Rewind();

private:
    // Opens the file as an animated WebP when it is one; false when it is not.
    bool OpenWebp();
    void OpenDecoder();
    [[noreturn]] void Fail(const char* what, int error) const;
    // Moves the end of a file that declares none past a frame read at position.
    void ExtendEnd(int64_t position, int64_t duration);

    std::string fileName_;
    std::unique_ptr<TWebpAnimation> webp_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    int width_ = 0;
    int height_ = 0;
    int timeBaseNum_ = 1;
    int timeBaseDen_ = 1;
    int64_t start_ = 0;
    int64_t end_ = 0;
    int64_t declaredPixels_ = 0; // the stream's frame size in whole blocks: none decodes larger
    int64_t minimumSample_ = 0;  // bytes in one uncompressed frame without row padding
    int64_t lastPosition_ = -1;
    bool endDeclared_ = true; // the container tells where the stream ends
    bool draining_ = false;   // the demuxer is at its end; the decoder gives up what it holds
};
