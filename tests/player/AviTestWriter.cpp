/*
 * Writes AVI movies of one video stream through libavformat, with raw frames of 8, 24 or 32 bits
 * or JPEG frames encoded by libavcodec. The constructor describes the stream and writes the
 * header; WriteFrame turns pixels into a sample's bytes, and WritePacket, shared with the empty
 * and broken samples, passes them to the muxer. Finish writes the trailer and closes the file, and
 * the destructor calls it for callers that did not. The first failure's message is kept, and later
 * writes return false without reaching the muxer.
 */
#include "AviTestWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/ByteOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// The largest difference in any of the three colour bytes, not their sum; the top byte is ignored.
// 0x330000 against 0x300510 differs by 3, 5 and 16, which gives 16.
int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                       static_cast<int>((b >> shift) & 0xff)));
    }
    return most;
}

// The default stands for 24-bit raw frames; both callers deal with MJPEG before they ask.
int BitCount(TTestCodec codec) {
    switch (codec) {
    case TTestCodec::Raw8:
        return 8;
    case TTestCodec::Raw32:
        return 32;
    default:
        return 24;
    }
}

} // namespace

// Turns 32-bit pixels into full-range 4:2:0 and encodes them, one packet for each picture.
// Construction reports failure only through Ok, which must be checked before the context or Encode
// is used.
class TAviTestWriter::TJpegEncoder {
public:
    TJpegEncoder(int width, int height, int fps) : width_(width), height_(height) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        context_ = avcodec_alloc_context3(codec);
        context_->width = width;
        context_->height = height;
        context_->pix_fmt = AV_PIX_FMT_YUVJ420P;
        context_->time_base = {1, fps};
        // Asks for a fixed quantiser instead of a bit rate. The quality is given in lambda units,
        // hence the factor on the quantiser of 2.
        context_->flags |= AV_CODEC_FLAG_QSCALE;
        context_->global_quality = FF_QP2LAMBDA * 2;
        ok_ = avcodec_open2(context_, codec, nullptr) >= 0;
        frame_ = av_frame_alloc();
        frame_->format = AV_PIX_FMT_YUVJ420P;
        frame_->width = width;
        frame_->height = height;
        ok_ = ok_ && av_frame_get_buffer(frame_, 0) >= 0;
        // YUVJ420P is YUV420P at full range.
        scaler_ = sws_getContext(width, height, AV_PIX_FMT_0RGB32, width, height,
                                 AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (scaler_ != nullptr) {
            // The two 1s mark source and destination as full range. Without them the scaler would
            // squeeze luma into 16 to 235, while the decoder of a JPEG takes it as 0 to 255.
            sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        packet_ = av_packet_alloc();
    }
    ~TJpegEncoder() {
        sws_freeContext(scaler_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }
    bool Ok() const { return ok_ && scaler_ != nullptr && packet_ != nullptr; }
    AVCodecContext* Context() const { return context_; }

    // The packet belongs to the encoder until the next call; nullptr on an error.
    AVPacket* Encode(const std::vector<uint32_t>& pixels) {
        const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
        const int sourceStride[1] = {width_ * 4};
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        if (av_frame_make_writable(frame_) < 0) {
            return nullptr;
        }
        sws_scale(scaler_, source, sourceStride, 0, height_, frame_->data, frame_->linesize);
        frame_->quality = context_->global_quality;
        frame_->pts = pts_++;
        av_packet_unref(packet_);
        // MJPEG pictures depend on no others, so the packet is expected right after its frame; an
        // encoder asking for more input counts as an error here.
        if (avcodec_send_frame(context_, frame_) < 0 ||
            avcodec_receive_packet(context_, packet_) < 0) {
            return nullptr;
        }
        return packet_;
    }

private:
    int width_;
    int height_;
    int64_t pts_ = 0;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool ok_ = false;
};

// A 6 x 6 x 6 colour cube in steps of 51, with entry 36r + 6g + b, then 40 greys from 0 to 234 in
// steps of 6.
const std::vector<uint32_t>& TAviTestWriter::Palette() {
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> entries;
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    entries.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
                }
            }
        }
        while (entries.size() < 256) {
            const uint32_t grey = (entries.size() - 216) * 6;
            entries.push_back(grey << 16 | grey << 8 | grey);
        }
        return entries;
    }();
    return palette;
}

// The strict comparison keeps the lowest index on a tie: black is entry 0, although the grey at
// 216 is black too.
int TAviTestWriter::NearestEntry(uint32_t Color) {
    const std::vector<uint32_t>& palette = Palette();
    int best = 0;
    for (size_t i = 1; i < palette.size(); ++i) {
        if (Distance(palette[i], Color) < Distance(palette[best], Color)) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

TAviTestWriter::TAviTestWriter(const std::filesystem::path& Path, TTestCodec Codec, int Width,
                               int Height, int Fps)
    : codec_(Codec), width_(Width), height_(Height), fps_(Fps) {
    if (avformat_alloc_output_context2(&output_, nullptr, "avi", Path.c_str()) < 0) {
        Fail("no AVI muxer");
        return;
    }
    stream_ = avformat_new_stream(output_, nullptr);
    stream_->time_base = {1, Fps};
    AVCodecParameters* par = stream_->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = Width;
    par->height = Height;
    if (Codec == TTestCodec::Mjpeg) {
        encoder_ = new TJpegEncoder(Width, Height, Fps);
        if (!encoder_->Ok()) {
            Fail("no MJPEG encoder");
            return;
        }
        avcodec_parameters_from_context(par, encoder_->Context());
    } else {
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->bits_per_coded_sample = BitCount(Codec);
        // The colour table goes into strf after the info header, as in a DIB; FFmpeg's own PAL8
        // path patches it in over the next chunk, so it is passed as extradata instead.
        std::string extra;
        if (Codec == TTestCodec::Raw8) {
            for (uint32_t entry : Palette()) {
                // On a little-endian machine the bytes of an entry come out as blue, green, red,
                // 0, the order of a DIB's colour table.
                extra.append(reinterpret_cast<const char*>(&entry), 4);
            }
        }
        // "BottomUp" keeps the height positive (rows bottom-up, as DIBs have them); the muxer
        // does not write these 9 bytes.
        extra.append("BottomUp", 9);
        // Must come from FFmpeg's allocator, since avformat_free_context frees it, and needs
        // zeroed padding behind the data.
        par->extradata =
            static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(par->extradata, extra.data(), extra.size());
        par->extradata_size = static_cast<int>(extra.size());
    }
    if (avio_open(&output_->pb, Path.c_str(), AVIO_FLAG_WRITE) < 0) {
        Fail("cannot create " + Path.string());
        return;
    }
    if (avformat_write_header(output_, nullptr) < 0) {
        Fail("cannot write the header");
    }
}

TAviTestWriter::~TAviTestWriter() {
    Finish();
    delete encoder_;
    if (output_ != nullptr) {
        avio_closep(&output_->pb);
        avformat_free_context(output_);
    }
}

void TAviTestWriter::Fail(const std::string& What) {
    if (error_.empty()) {
        error_ = What;
    }
}

// Data may be null when Size is 0; the packet then stays without data. Positions count frames and
// must rise from call to call, as the muxer takes packets in decoding order.
bool TAviTestWriter::WritePacket(int64_t Position, const uint8_t* Data, int Size) {
    if (!Ok()) {
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    if (Size > 0 && av_new_packet(packet, Size) >= 0) {
        std::memcpy(packet->data, Data, Size);
    }
    packet->stream_index = 0;
    packet->flags |= AV_PKT_FLAG_KEY;
    // The muxer may replace the stream's time base when it writes the header, so the position is
    // rescaled and not used as it is.
    packet->pts = packet->dts = av_rescale_q(Position, {1, fps_}, stream_->time_base);
    packet->duration = 1;
    if (av_write_frame(output_, packet) < 0) {
        Fail("cannot write the sample at " + std::to_string(Position));
    }
    // av_write_frame leaves the packet with the caller, whether it succeeds or not.
    av_packet_free(&packet);
    return Ok();
}

// Pixels holds width by height values, top row first, without padding.
bool TAviTestWriter::WriteFrame(int64_t Position, const std::vector<uint32_t>& Pixels) {
    if (!Ok()) {
        return false;
    }
    if (encoder_ != nullptr) {
        const AVPacket* encoded = encoder_->Encode(Pixels);
        if (encoded == nullptr) {
            Fail("cannot encode the frame at " + std::to_string(Position));
            return false;
        }
        return WritePacket(Position, encoded->data, encoded->size);
    }
    const int bits = BitCount(codec_);
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 16
    // bytes.
    const int stride = (width_ * bits + 31) / 32 * 4;
    std::vector<uint8_t> data(static_cast<size_t>(stride) * height_, 0);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = data.data() + static_cast<size_t>(height_ - 1 - y) * stride;
        const uint32_t* source = Pixels.data() + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            const uint32_t c = source[x];
            if (bits == 8) {
                row[x] = static_cast<uint8_t>(NearestEntry(c));
                continue;
            }
            uint8_t* p = row + x * (bits / 8);
            PutLe24(p, c); // the fourth byte of a 32-bit pixel stays 0, as in DIBs
        }
    }
    return WritePacket(Position, data.data(), static_cast<int>(data.size()));
}

bool TAviTestWriter::WriteEmpty(int64_t Position) {
    return WritePacket(Position, nullptr, 0);
}

// The junk does not begin with FF D8, as a JPEG must.
bool TAviTestWriter::WriteBroken(int64_t Position) {
    const uint8_t junk[7] = {0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a};
    return WritePacket(Position, junk, sizeof junk);
}

bool TAviTestWriter::Finish() {
    // Covers a second call and a file that was never opened.
    if (finished_ || output_ == nullptr || output_->pb == nullptr) {
        return Ok();
    }
    finished_ = true;
    // libavformat allows a trailer only after a header was written, so an earlier failure skips
    // it; the file is closed either way.
    if (Ok() && av_write_trailer(output_) < 0) {
        Fail("cannot write the index");
    }
    avio_closep(&output_->pb);
    return Ok();
}
