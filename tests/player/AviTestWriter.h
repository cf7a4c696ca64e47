// A streaming AVI writer for the player's tests and benchmark, on FFmpeg's AVI muxer, in the
// layouts our builder writes: uncompressed frames as DIB pixel blocks (bottom-up rows padded to
// 4 bytes, a colour table for 8 bits) or Motion JPEG; one sample per frame at its position, the
// positions between filled with empty samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVStream;

enum class TTestCodec { Raw24, Raw32, Raw8, Mjpeg };

class TAviTestWriter {
public:
    TAviTestWriter(const std::filesystem::path& Path, TTestCodec Codec, int Width, int Height,
                   int Fps);
    ~TAviTestWriter();
    TAviTestWriter(const TAviTestWriter&) = delete;
    TAviTestWriter& operator=(const TAviTestWriter&) = delete;

    // False once anything failed; Error() says what.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // A frame at Position (increasing from call to call): Width x Height 0xRRGGBB values, rows
    // top down. Raw8 stores each pixel as the nearest entry of Palette().
    bool WriteFrame(int64_t Position, const std::vector<uint32_t>& Pixels);
    // A zero-length sample.
    bool WriteEmpty(int64_t Position);
    // A sample of 7 bytes: not a whole number of rows, nor a JPEG.
    bool WriteBroken(int64_t Position);
    // Writes the index and headers and closes the file.
    bool Finish();

    // The colour table of Raw8 movies: a 6 x 6 x 6 colour cube and a grey ramp.
    static const std::vector<uint32_t>& Palette();
    static int NearestEntry(uint32_t Color);

private:
    class TJpegEncoder;
    bool WritePacket(int64_t Position, const uint8_t* Data, int Size);
    void Fail(const std::string& What);

    TTestCodec codec_;
    int width_;
    int height_;
    int fps_;
    AVFormatContext* output_ = nullptr;
    AVStream* stream_ = nullptr;
    TJpegEncoder* encoder_ = nullptr;
    bool finished_ = false;
    std::string error_;
};
