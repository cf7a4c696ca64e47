// Inside the image reader: the commonest PNG stills (8 bits a channel, RGB or RGBA, not
// interlaced) become their DIB as their data inflates, row by row, so that the data is inflated
// once and the pixels written once, straight into the DIB's order. MeasurePngData feeds it
// while it measures; anything it does not take (another layout, a chunk the decoder might act
// on, a damaged or short stream, a filter it does not know) leaves it to the decoder, which
// then says what is wrong, as for every other file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageReader.h"
#include "image/ImageSource.h"

class TPngRows {
public:
    // Rows for dib, which keeps its memory when large enough.
    explicit TPngRows(TImageDib& dib) : dib_(dib) {}

    // Whether the PNG is a still read here: its header of such a layout, only chunks Harmless
    // before its image data, and a DIB that needs no more than FreshBytes of new memory (the
    // data is not yet known to fit the picture). Sets up the DIB if so.
    bool Start(TImageSource& source);
    static constexpr std::size_t FreshBytes = std::size_t{16} << 20;
    // Whether a chunk of this type and length, met before (or after) the first image data,
    // is one the decoder only skips or keeps as side data; a chunk it might act on ends the
    // reading here.
    static bool Harmless(const std::uint8_t* type, std::uint64_t length, bool afterData);
    // Where the next inflated bytes go, and how many may: the rest of the row being filled, or
    // a sink once every row is in.
    std::uint8_t* Room(std::size_t& size);
    // The size bytes at Room came out.
    void Made(std::size_t size);
    // The reading ends here: the decoder is to judge the file.
    void Refuse() { refused_ = true; }
    // The stream's checksum, when the file holds it whole.
    void Check(std::uint32_t adler) { checked_ = adler == adler_; }
    // Whether the DIB is the picture, every row read and nothing refused.
    bool Complete() const { return started_ && !refused_ && checked_ && row_ == height_; }

private:
    void FinishRow();

    TImageDib& dib_;
    bool started_ = false;
    bool refused_ = false;
    bool checked_ = true; // until a checksum is given that does not match
    int channels_ = 0;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t rowBytes_ = 0; // of a PNG row, without its filter byte
    std::size_t dibRow_ = 0;   // bytes of a DIB row
    std::size_t row_ = 0;      // rows in so far
    std::size_t fill_ = 0;     // bytes of the row being filled, its filter byte first
    bool opaque_ = true;
    std::uint32_t adler_ = 1;
    // The row being filled (its filter byte, then its pixels) and the one before it.
    std::vector<std::uint8_t> rows_[2];
    std::uint8_t sink_[16 << 10];
};
