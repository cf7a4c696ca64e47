#include "image/PngData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "common/ByteOrder.h"
#include "image/PngRows.h"

namespace {

// What an encoder may leave behind the last row, more than any sound file has.
constexpr std::uint64_t SlackBytes = 1 << 20;

// One zlib stream fed piece by piece, its output counted and thrown away, kept in zlib's
// stored blocks at the end of a buffer, or handed to rows that make the picture of it. Its header
// and checksum are taken apart from the deflate data, which is inflated raw: the checksum of what
// comes out is the stream's own, which the decoder checks.
class TInflateCount {
public:
    explicit TInflateCount(std::vector<std::uint8_t>* store = nullptr, TPngRows* rows = nullptr)
        : store_(store), rows_(rows) {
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
            ok_ = ok_ && (header_ < 2 || ((head_[0] & 0x0F) == 8 && (head_[0] >> 4) <= 7 &&
                                          (head_[1] & 0x20) == 0 && Be16(head_) % 31 == 0));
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
    // The stream's checksum, once it has ended.
    std::uint32_t Checksum() const { return Be32(check_); }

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
        if (rows_ != nullptr) {
            into = rows_->Room(room);
        } else if (store_ != nullptr) {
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
        if (rows_ != nullptr) {
            rows_->Made(made);
        }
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
        PutLe16(h + 1, static_cast<std::uint32_t>(used_));
        PutLe16(h + 3, static_cast<std::uint32_t>(~used_));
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
    TPngRows* rows_;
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
                        std::vector<std::uint8_t>* stored, TPngRows* rows) {
    // Whatever the outcome, nothing of an earlier image stays in stored for the decoder.
    if (stored != nullptr) {
        stored->clear();
    }
    const std::uint64_t need = PngInflatedBytes(source);
    if (need == 0) {
        return TPngData::Unknown;
    }
    if (rows != nullptr && (animated || stored != nullptr)) {
        rows->Refuse();
        rows = nullptr; // the stream is only measured
    }
    const std::uint64_t limit = need + SlackBytes;
    const std::uint64_t end = std::min(bytes, source.Size());
    const bool store = stored != nullptr && !animated && need <= MaxStoredBytes;
    if (store) {
        stored->clear();
        stored->reserve(static_cast<std::size_t>(need + need / 65535 * 5 + (1 << 16)));
    }
    // The decoder inflates every IDAT chunk wherever it is, as one stream; an APNG's decoder,
    // for its first frame, the IDAT chunks before the first frame control (the default image)
    // and then the data chunks up to the second.
    auto idat = std::make_unique<TInflateCount>(store ? stored : nullptr, rows);
    std::unique_ptr<TInflateCount> frame;
    int frameControls = 0;
    std::uint64_t firstIdat = 0; // where the first IDAT chunk starts, for the stored form
    bool sound = true;           // every chunk whole, every stream undamaged
    bool ended = false;          // IEND was reached
    bool seenIdat = false;
    // The chunks are read in blocks, not a read each: a hostile file may have millions.
    std::vector<std::uint8_t> block(64 << 10);
    std::uint64_t blockAt = 0;
    std::size_t blockSize = 0;
    const auto byteAt = [&](std::uint64_t at) -> const std::uint8_t* {
        if (at < blockAt || at >= blockAt + blockSize) {
            blockAt = at;
            blockSize = source.ReadAt(at, block.data(),
                                      static_cast<std::size_t>(std::min<std::uint64_t>(
                                          block.size(), end > at ? end - at : 0)));
            if (blockSize == 0) {
                return nullptr;
            }
        }
        return block.data() + (at - blockAt);
    };
    const auto feed = [&](TInflateCount& stream, std::uint64_t from, std::uint64_t to) {
        while (from < to && !stream.Ended() && stream.Out() <= limit) {
            const std::uint8_t* p = byteAt(from);
            const std::size_t n = p == nullptr ? 0
                                               : static_cast<std::size_t>(std::min<std::uint64_t>(
                                                     to - from, blockAt + blockSize - from));
            if (n == 0 || !stream.Feed(p, n, limit)) {
                sound = false; // cut short or damaged: the decoder judges it
                return;
            }
            from += n;
        }
    };
    for (std::uint64_t at = 8; at + 12 <= end && sound;) {
        std::uint8_t c[8];
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t* p = byteAt(at + i);
            if (p == nullptr) {
                return TPngData::Unknown;
            }
            c[i] = *p;
        }
        const std::uint64_t length = Be32(c);
        if (length > 0x7FFFFFFF || at + 12 + length > end || std::memcmp(c + 4, "IEND", 4) == 0) {
            ended = std::memcmp(c + 4, "IEND", 4) == 0 && length <= 0x7FFFFFFF &&
                    at + 12 + length <= end;
            break; // the decoder judges a damaged chunk
        }
        const bool image = std::memcmp(c + 4, "IDAT", 4) == 0;
        const bool header = at == 8; // IHDR, as PngInflatedBytes found
        if (rows != nullptr && !image && !header && !TPngRows::Harmless(c + 4, length, seenIdat)) {
            rows->Refuse();
        }
        seenIdat = seenIdat || image;
        const bool frameData = animated && (image || std::memcmp(c + 4, "fdAT", 4) == 0);
        if (animated && std::memcmp(c + 4, "fcTL", 4) == 0 && ++frameControls == 1) {
            frame = std::make_unique<TInflateCount>();
        }
        if (frameControls >= 2) {
            break; // the first frame is over
        }
        if (frameControls == 1 && frameData) {
            const std::uint64_t skip = image ? 0 : 4; // an fdAT's sequence number
            feed(*frame, at + 8 + std::min(skip, length), at + 8 + length);
        } else if (image) {
            if (store && firstIdat == 0) {
                // The stored stream follows what comes before, in a chunk of its own.
                firstIdat = at;
                stored->resize(static_cast<std::size_t>(at) + 10);
                if (!source.ReadAll(0, stored->data(), static_cast<std::size_t>(at))) {
                    return TPngData::Unknown;
                }
                std::memcpy(stored->data() + at + 4, "IDAT\x78\x01", 6);
            }
            feed(*idat, at + 8, at + 8 + length);
        }
        if (idat->Out() > limit || (frame && frame->Out() > limit)) {
            if (stored != nullptr) {
                stored->clear();
            }
            return TPngData::TooMuch;
        }
        at += 12 + length;
    }
    if (rows != nullptr) {
        if (!sound || !ended) {
            rows->Refuse();
        } else if (idat->Ended()) {
            rows->Check(idat->Checksum());
        }
    }
    if (!store) {
        return sound ? TPngData::Fits : TPngData::Unknown;
    }
    if (!sound || firstIdat == 0 || !idat->Ended()) {
        stored->clear(); // the decoder is to see the file as it is
        return sound ? TPngData::Fits : TPngData::Unknown;
    }
    idat->FinishStore();
    const std::uint64_t length = stored->size() - (firstIdat + 8);
    PutBe32(stored->data() + firstIdat, static_cast<std::uint32_t>(length));
    // The decoder checks no chunk's CRC unless asked to.
    static const std::uint8_t iend[] = {0,   0,   0,   0,   0,    0,    0,    0,
                                        'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    stored->insert(stored->end(), iend, iend + sizeof iend);
    return TPngData::Fits;
}
