#include "image/PngData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "image/ImageWalk.h"

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// What an encoder may leave behind the last row, more than any sound file has.
constexpr std::uint64_t SlackBytes = 1 << 20;

// One zlib stream fed piece by piece, its output counted and thrown away, or kept in zlib's
// stored blocks at the end of a buffer. Its header and checksum are taken apart from the deflate
// data, which is inflated raw: the checksum of what comes out is the stream's own, which the
// decoder checks.
class TInflateCount {
public:
    explicit TInflateCount(std::vector<std::uint8_t>* store = nullptr) : store_(store) {
        ok_ = started_ = inflateInit2(&z_, -15) == Z_OK;
    }
    ~TInflateCount() {
        if (started_) {
            inflateEnd(&z_); // a damaged stream's state too
        }
    }
    TInflateCount(const TInflateCount&) = delete;
    TInflateCount& operator=(const TInflateCount&) = delete;

    // Inflates the bytes until they are used up, the stream and its checksum end or more than
    // limit bytes have come out. False when the stream is damaged (or zlib could not start).
    bool Feed(const std::uint8_t* data, std::size_t size, std::uint64_t limit) {
        for (; size > 0 && header_ < 2; --size) {
            head_[header_++] = *data++;
            // Deflate, a window zlib takes, no preset dictionary, the check bits right.
            ok_ = ok_ &&
                  (header_ < 2 || ((head_[0] & 0x0F) == 8 && (head_[0] >> 4) <= 7 &&
                                   (head_[1] & 0x20) == 0 && (head_[0] << 8 | head_[1]) % 31 == 0));
        }
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        while (ok_ && !ended_ && z_.avail_in > 0 && out_ <= limit) {
            Inflate();
        }
        for (; ended_ && z_.avail_in > 0 && trailer_ < 4; --z_.avail_in) {
            check_[trailer_++] = *z_.next_in++;
        }
        return ok_;
    }
    // The stream and its checksum have come to their end.
    bool Ended() const { return ended_ && trailer_ == 4; }
    std::uint64_t Out() const { return out_; }

    // Ends the stored stream: its last block, and the stream's checksum.
    void FinishStore() {
        if (block_ == 0) { // nothing came out: one empty block
            block_ = store_->size();
            used_ = 0;
            store_->resize(block_ + 5);
        }
        CloseBlock(true);
        store_->resize(block_ + 5 + used_);
        store_->insert(store_->end(), check_, check_ + sizeof check_);
    }

private:
    static constexpr std::size_t MaxStoredBlock = 65535;

    void Inflate() {
        std::uint8_t* into = sink_;
        std::size_t room = sizeof sink_;
        if (store_ != nullptr) {
            if (block_ == 0 || used_ == MaxStoredBlock) {
                CloseBlock(false);
                block_ = store_->size();
                used_ = 0;
                store_->resize(block_ + 5 + MaxStoredBlock);
            }
            into = store_->data() + block_ + 5 + used_;
            room = MaxStoredBlock - used_;
        }
        z_.next_out = into;
        z_.avail_out = static_cast<uInt>(room);
        const int ret = inflate(&z_, Z_NO_FLUSH);
        const std::size_t made = room - z_.avail_out;
        out_ += made;
        used_ += made;
        if (ret == Z_STREAM_END) {
            ended_ = true;
        } else if (ret != Z_OK) {
            ok_ = false; // Z_BUF_ERROR cannot happen with room on both sides
        }
    }

    // A stored block's header: whether it is the last, its length and the length's complement.
    void CloseBlock(bool last) {
        if (block_ == 0) {
            return;
        }
        std::uint8_t* h = store_->data() + block_;
        h[0] = last ? 1 : 0;
        h[1] = static_cast<std::uint8_t>(used_);
        h[2] = static_cast<std::uint8_t>(used_ >> 8);
        h[3] = static_cast<std::uint8_t>(~used_);
        h[4] = static_cast<std::uint8_t>(~used_ >> 8);
    }

    z_stream z_{};
    bool started_ = false;
    bool ok_ = false;
    bool ended_ = false; // the deflate data has ended
    int header_ = 0;     // bytes of the zlib header taken
    int trailer_ = 0;    // bytes of the checksum taken
    std::uint8_t head_[2] = {};
    std::uint8_t check_[4] = {};
    std::uint64_t out_ = 0;
    std::vector<std::uint8_t>* store_;
    std::size_t block_ = 0; // where the block being filled starts in store_ (0: none yet)
    std::size_t used_ = 0;  // the bytes in it
    std::uint8_t sink_[64 << 10];
};

// The picture's header, IHDR.
struct THeader {
    std::uint64_t Width = 0;
    std::uint64_t Height = 0;
    int Depth = 0;
    int Channels = 0; // 0: no header the decoder takes
    bool Interlaced = false;
};

THeader ReadHeader(TImageSource& source) {
    THeader header;
    std::uint8_t h[25];
    if (!source.ReadAll(8, h, sizeof h) || Be32(h) != 13 || std::memcmp(h + 4, "IHDR", 4) != 0 ||
        h[16] < 1 || h[16] > 16) {
        return header;
    }
    const int colourType = h[17];
    header.Width = Be32(h + 8);
    header.Height = Be32(h + 12);
    header.Depth = h[16];
    header.Interlaced = h[20] == 1;
    header.Channels = colourType == 0   ? 1
                      : colourType == 2 ? 3
                      : colourType == 3 ? 1
                      : colourType == 4 ? 2
                      : colourType == 6 ? 4
                                        : 0;
    return header;
}

} // namespace

std::uint64_t PngPictureBytes(TImageSource& source, bool animated) {
    const THeader h = ReadHeader(source);
    if (h.Channels == 0 || (h.Depth == 1 && h.Channels == 1)) {
        return 0; // a grey or palette picture of one bit may be kept packed
    }
    const std::uint64_t pixel = static_cast<std::uint64_t>(h.Channels) * (h.Depth > 8 ? 2 : 1);
    return h.Width * h.Height * pixel * (animated ? 2 : 1);
}

std::uint64_t PngInflatedBytes(TImageSource& source) {
    const THeader h = ReadHeader(source);
    if (h.Channels == 0) {
        return 0;
    }
    const std::uint64_t width = h.Width;
    const std::uint64_t height = h.Height;
    const bool interlaced = h.Interlaced;
    const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(h.Depth) * h.Channels;
    const auto rows = [&](std::uint64_t cols, std::uint64_t count) {
        return cols == 0 ? 0 : count * (1 + (cols * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) {
        return rows(width, height);
    }
    // Adam7: the passes' first column and row, and their steps.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t bytes = 0;
    for (const auto& p : passes) {
        const auto count = [](std::uint64_t side, int first, int step) {
            return side > std::uint64_t(first) ? (side - first + step - 1) / step : 0;
        };
        bytes += rows(count(width, p[0], p[2]), count(height, p[1], p[3]));
    }
    return bytes;
}

TPngData MeasurePngData(TImageSource& source, std::uint64_t bytes, bool animated,
                        std::vector<std::uint8_t>* stored) {
    const std::uint64_t need = PngInflatedBytes(source);
    if (need == 0) {
        return TPngData::Unknown;
    }
    const std::uint64_t limit = need + SlackBytes;
    TSplicedSource given(source, {{0, std::min(bytes, source.Size())}});
    const bool store = stored != nullptr && !animated && need <= MaxStoredBytes;
    std::uint64_t firstIdat = 0; // where the IDAT chunks begin, for the stored form
    if (store) {
        stored->clear();
        stored->reserve(static_cast<std::size_t>(need + need / 65535 * 5 + (1 << 16)));
    }
    std::vector<std::uint8_t> block(64 << 10);
    auto idat = std::make_unique<TInflateCount>(store ? stored : nullptr);
    std::unique_ptr<TInflateCount> frame; // the first frame's fdAT stream, when it has one
    bool frameFirst = false;              // a frame control before the default image
    bool idatSeen = false;
    bool fits = true;
    bool sound = true;
    // The chunk's data from skip on into the stream, a block at a time.
    const auto feed = [&](TInflateCount& stream, std::uint64_t data, std::uint32_t length,
                          std::uint32_t skip) {
        for (std::uint64_t at = data + skip; at < data + length && fits && !stream.Ended();) {
            const std::size_t n = given.ReadAt(at, block.data(),
                                               static_cast<std::size_t>(std::min<std::uint64_t>(
                                                   block.size(), data + length - at)));
            if (n == 0 || !stream.Feed(block.data(), n, limit)) {
                sound = false; // cut short or damaged: the decoder judges it
                return false;
            }
            fits = stream.Out() <= limit;
            at += n;
        }
        return fits;
    };
    WalkPngChunks(given, [&](const std::uint8_t* type, std::uint64_t data, std::uint32_t length) {
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!idatSeen && store) {
                firstIdat = data - 8;
                // The stored stream follows what comes before, in a chunk of its own.
                stored->resize(static_cast<std::size_t>(firstIdat) + 10);
                if (!given.ReadAll(0, stored->data(), static_cast<std::size_t>(firstIdat))) {
                    sound = false;
                    return false;
                }
                std::memcpy(stored->data() + firstIdat + 4, "IDAT\x78\x01", 6);
            }
            idatSeen = true;
            return feed(*idat, data, length, 0);
        }
        if (!animated || (idatSeen && frameFirst)) {
            return !idatSeen; // the first picture's data has all gone by
        }
        if (std::memcmp(type, "fcTL", 4) == 0) {
            frameFirst = frameFirst || !idatSeen;
            if (frame || frameFirst) {
                return !frame; // the first frame is the default image, or its data is over
            }
            frame = std::make_unique<TInflateCount>();
            return true;
        }
        if (std::memcmp(type, "fdAT", 4) == 0 && frame && length >= 4) {
            return feed(*frame, data, length, 4); // after its sequence number
        }
        return true;
    });
    if (!fits) {
        return TPngData::TooMuch;
    }
    if (store && stored->size() > firstIdat + 10) {
        if (sound && idat->Ended()) {
            idat->FinishStore();
            const std::uint64_t length = stored->size() - (firstIdat + 8);
            for (int i = 0; i < 4; ++i) {
                (*stored)[firstIdat + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
            }
            // The decoder checks no chunk's CRC unless asked to.
            static const std::uint8_t end[] = {0,   0,   0,   0,   0,    0,    0,    0,
                                               'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
            stored->insert(stored->end(), end, end + sizeof end);
        } else {
            stored->clear(); // the decoder is to see the damage as it is
        }
    } else if (store) {
        stored->clear();
    }
    return TPngData::Fits;
}
