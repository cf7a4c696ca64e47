/*
 * Tells by content whether a file is a GIF, APNG, WebP or movie with more to show than a still,
 * then hands out its pictures one at a time as RGBA with start and end times in microseconds.
 * FindAnimationKind walks blocks and chunks without decoding a picture; the kind it returns
 * selects the back end behind TAnimationFrames, which forwards Count and Next to it. The libav
 * back end decodes one picture ahead, because a picture's end depends on where the next one
 * starts. The libwebp back end works on the whole file in memory and takes each start from the
 * previous end.
 */
#include "image/AnimationFrames.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "common/InputFile.h"
#include "image/ImageDecode.h"
#include "image/ImageReader.h"
#include "image/ImageSource.h"
#include "image/SourceInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <webp/demux.h>

namespace {

constexpr std::int64_t Microseconds = 1000000;
// A tenth of a second, 100000 microseconds.
constexpr std::int64_t UnknownLength = Microseconds / 10; // a picture whose length nothing says
// The latest time a picture may start or end (about 17 years): times count at any frame rate
// (up to 10000 periods a second) without overflow, and adding a length to one stays far inside.
constexpr std::int64_t MaxTime = std::int64_t{1} << 49;

// Two values within the range add up to at most 2^50, so callers may add a length first and clamp
// the sum afterwards.
std::int64_t Held(std::int64_t t) {
    return std::clamp<std::int64_t>(t, 0, MaxTime);
}
// The movie containers a file may be taken for: never a playlist or a script that names other
// files, nor a raw stream any bytes pass for.
constexpr const char* MovieFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,flv,mpeg,mpegts,"
                                     "ogg,asf,nut,ivf,yuv4mpegpipe,gif,apng";

[[noreturn]] void NoMemory() {
    throw EOutOfResources("Out of memory");
}

// GIF: the image descriptors, counted up to two, skipping each block by its sizes.
bool GifHasTwoPictures(const TInputFile& file) {
    std::uint8_t b[16];
    if (file.ReadAt(0, b, 13) < 13) {
        return false;
    }
    // The signature takes 6 bytes and the screen descriptor 7. Byte 10 holds the flags: the top
    // bit announces a colour table of 3 << (n + 1) bytes, n being the low three bits, so n = 7
    // means 768 bytes to skip.
    std::uint64_t at = 13;
    if (b[10] & 0x80) {
        at += 3u << ((b[10] & 7) + 1);
    }
    // Skips the data sub-blocks from at; false when the file ends first.
    const auto skipSubBlocks = [&]() {
        for (;;) {
            std::uint8_t n = 0;
            if (file.ReadAt(at, &n, 1) < 1) {
                return false;
            }
            // Moves past the length byte and its data, at least one byte each round, so the walk
            // reaches a zero length or the end of the file.
            at += 1 + n;
            if (n == 0) {
                return true;
            }
        }
    };
    int pictures = 0;
    for (;;) {
        std::uint8_t kind = 0;
        if (file.ReadAt(at, &kind, 1) < 1) {
            return false;
        }
        // An extension: its introducer and label take two bytes, and sub-blocks follow.
        if (kind == 0x21) {
            at += 2;
        } else if (kind == 0x2C) {
            // The second descriptor settles the answer before its contents are read, so a long
            // animation costs no more than its first picture.
            if (++pictures == 2) {
                return true;
            }
            if (file.ReadAt(at, b, 10) < 10) {
                return false;
            }
            // The 10 bytes include the 0x2C itself. The last one holds the flags, which announce a
            // local colour table sized as the global one is.
            at += 10;
            if (b[9] & 0x80) {
                at += 3u << ((b[9] & 7) + 1);
            }
            at += 1; // the LZW code size
        } else {
            return false; // the trailer, or damage
        }
        if (!skipSubBlocks()) {
            return false;
        }
    }
}

// PNG: an acTL chunk before the image data that counts more than one frame.
bool PngIsAnimated(const TInputFile& file) {
    std::uint8_t c[16];
    // Starts after the 8-byte signature. A chunk is length, type, data and checksum, so an empty
    // one such as IEND may leave just 12 bytes to read at the end of the file.
    for (std::uint64_t at = 8; file.ReadAt(at, c, 16) >= 12;) {
        const std::uint64_t length = Be32(c);
        if (std::memcmp(c + 4, "acTL", 4) == 0) {
            return length >= 8 && Be32(c + 8) > 1;
        }
        if (std::memcmp(c + 4, "IDAT", 4) == 0 || std::memcmp(c + 4, "IEND", 4) == 0) {
            return false;
        }
        // The length is held in 64 bits, so adding 12 to a value near 2^32 does not wrap back to
        // an earlier place.
        at += 12 + length;
    }
    return false;
}

// WebP: the animation flag and at least two ANMF chunks.
bool WebpIsAnimated(const TInputFile& file) {
    std::uint8_t c[8];
    // Byte 20 is the first of the VP8X data: 12 bytes of RIFF header and 8 of chunk header come
    // before it.
    if (file.ReadAt(20, c, 1) < 1 || (c[0] & 0x02) == 0) {
        return false;
    }
    int frames = 0;
    for (std::uint64_t at = 12; frames < 2 && file.ReadAt(at, c, 8) == 8;) {
        frames += std::memcmp(c, "ANMF", 4) == 0;
        const std::uint64_t length = Le32(c + 4);
        // Chunks are padded to an even length: one of 5 bytes moves at by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return frames >= 2;
}

// The libav objects of one opened file, freed in every case.
struct TDemux {
    TInputFile File;
    TFileSource Source;
    TSourceInput Input;
    AVIOContext* Io = nullptr;
    AVFormatContext* Format = nullptr;

    // Source refers to File, and Input points at Source, so the three must be declared in this
    // order.
    explicit TDemux(const std::string& fileName) : File(fileName), Source(File) {
        Input.Source = &Source;
        Input.Size = Source.Size();
    }
    // The demuxer goes first, since it still refers to Io. The buffer is freed through Io because
    // libavformat may have replaced the one allocated in Open.
    ~TDemux() {
        avformat_close_input(&Format);
        if (Io != nullptr) {
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
    }
    // Io and Input hold addresses inside this object, and a copy would free the same libav objects
    // twice.
    TDemux(const TDemux&) = delete;
    TDemux& operator=(const TDemux&) = delete;

    // Opens the demuxer (one by name, or any movie container); false when it does not take the
    // file.
    bool Open(const char* demuxer) {
        constexpr int IoBufferSize = 64 << 10;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(IoBufferSize));
        if (buffer == nullptr) {
            NoMemory();
        }
        Io = avio_alloc_context(buffer, IoBufferSize, 0, &Input, &TSourceInput::Read, nullptr,
                                &TSourceInput::Seek);
        if (Io == nullptr) {
            // Until avio_alloc_context succeeds nothing else owns the buffer; afterwards the
            // destructor frees it with Io.
            av_free(buffer);
            NoMemory();
        }
        Format = avformat_alloc_context();
        if (Format == nullptr) {
            NoMemory();
        }
        // With pb set before opening, libavformat reads through Input and needs no file name, so
        // the one passed below is empty.
        Format->pb = Io;
        Format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The context frees this string itself, so it must come from libav's allocator.
        Format->format_whitelist = av_strdup(MovieFormats);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "max_fps", "0", 0); // APNG: every delay as stored
        const AVInputFormat* format = demuxer ? av_find_input_format(demuxer) : nullptr;
        // On failure this frees the context and sets Format to null, which the destructor accepts.
        const int opened = avformat_open_input(&Format, "", format, &options);
        av_dict_free(&options);
        // Comes before the result is looked at, so that a failed read is not taken for a format
        // the demuxer refuses.
        ThrowIfReadFailed();
        return opened >= 0;
    }
    void ThrowIfReadFailed() const {
        if (Input.ReadFailed) {
            throw EReadError();
        }
    }
};

// A null name leaves the choice to probing, within MovieFormats. Webp and Still get null too, but
// the TAnimationFrames constructor does not send them to TLavfFrames.
const char* DemuxerOf(TAnimationKind kind) {
    return kind == TAnimationKind::Gif ? "gif" : kind == TAnimationKind::Apng ? "apng" : nullptr;
}

// The video stream of an opened file, or -1.
int VideoStream(AVFormatContext* format) {
    return av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
}

// A decoder's picture is refused before its pixels are allocated when it is larger than a frame
// may be, or takes more than a picture may.
int GuardedGetBuffer(AVCodecContext* c, AVFrame* frame, int flags) {
    // The context's size and the frame's can differ; the larger of each is what counts. A format
    // or size libav cannot compute gives a negative byte count and is refused as well.
    const int width = std::max(c->width, frame->width);
    const int height = std::max(c->height, frame->height);
    const int bytes =
        av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), width, height, 1);
    if (!FrameSizeAllowed(width, height) || bytes <= 0 ||
        static_cast<std::uint64_t>(bytes) > MaxPictureBytes) {
        *static_cast<bool*>(c->opaque) = true;
        // The decoder passes back just an error code. The flag behind opaque, tooLarge_ in
        // TLavfFrames, lets CheckSize tell this refusal from damaged data.
        return AVERROR(EINVAL);
    }
    return avcodec_default_get_buffer2(c, frame, flags);
}

} // namespace

// The signatures decide first: a file that starts as a GIF, PNG or VP8X WebP is answered by its
// own walk and does not reach the movie probe, even when it proves to be Still.
TAnimationKind FindAnimationKind(const std::string& fileName, bool movies) {
    TInputFile file(fileName);
    std::uint8_t head[64] = {};
    const std::size_t got = file.ReadAt(0, head, sizeof head);
    if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
        return GifHasTwoPictures(file) ? TAnimationKind::Gif : TAnimationKind::Still;
    }
    if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0) {
        return PngIsAnimated(file) ? TAnimationKind::Apng : TAnimationKind::Still;
    }
    if (got >= 16 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WEBPVP8X", 8) == 0) {
        return WebpIsAnimated(file) ? TAnimationKind::Webp : TAnimationKind::Still;
    }
    // A WebP without a VP8X chunk also comes this far. Kinds the image reader knows are ruled out
    // before libavformat is asked.
    if (!movies || !ProbeImageKind(head, got).empty()) {
        return TAnimationKind::Still;
    }
    TDemux demux(fileName);
    // Being taken by a demuxer is not enough: a file with sound alone has no video stream and
    // counts as Still.
    if (!demux.Open(nullptr) || VideoStream(demux.Format) < 0) {
        return TAnimationKind::Still;
    }
    return TAnimationKind::Movie;
}

// What both readers offer: Count is ready after construction, and Next goes forward only. Being
// defined here, it keeps libav and libwebp types out of the header.
class TAnimationFrames::TBackEnd {
public:
    virtual ~TBackEnd() = default;
    virtual std::int64_t Count() const = 0;
    virtual bool Next(TAnimationPicture& picture) = 0;
};

namespace {

// Sets the flag afresh, as the caller may pass in a picture used before, and stops at the first
// alpha byte (every fourth, from index 3) below 255.
void MarkOpaque(TAnimationPicture& p) {
    p.Opaque = true;
    for (std::size_t i = 3; i < p.Rgba.size(); i += 4) {
        if (p.Rgba[i] != 0xFF) {
            p.Opaque = false;
            return;
        }
    }
}

// GIF, APNG and movies: libavformat's demuxer and libavcodec's decoder, which composes each
// picture onto the canvas.
class TLavfFrames : public TAnimationFrames::TBackEnd {
public:
    // The tests run in order and each needs the one before it; the last also sets stream_, which
    // is a valid index from here on. Stream probing is done for movies alone.
    TLavfFrames(const std::string& fileName, TAnimationKind kind)
        : fileName_(fileName), demux_(fileName) {
        if (!demux_.Open(DemuxerOf(kind)) ||
            (kind == TAnimationKind::Movie &&
             avformat_find_stream_info(demux_.Format, nullptr) < 0) ||
            (stream_ = VideoStream(demux_.Format)) < 0) {
            // A read error during the probing comes out as EReadError, not as a file of the wrong
            // kind.
            demux_.ThrowIfReadFailed();
            throw EInvalidGraphic(fileName + " is no animation or movie this program can read");
        }
        const AVStream* s = demux_.Format->streams[stream_];
        timeBase_ = s->time_base;
        const AVCodecParameters* par = s->codecpar;
        // A container that gives no size passes here; GuardedGetBuffer then checks the size the
        // decoder finds.
        if ((par->width > 0 || par->height > 0) && !FrameSizeAllowed(par->width, par->height)) {
            throw EInvalidGraphic(FrameTooLargeText(fileName, par->width, par->height));
        }
        // One period of the average rate, for pictures without a duration: 25 pictures a second
        // give 40000 microseconds. Without a rate UnknownLength stays.
        if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) {
            fallbackLength_ = av_rescale_q(1, av_inv_q(s->avg_frame_rate), {1, Microseconds});
        }
        count_ = CountPackets();
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        d_.Codec = avcodec_alloc_context3(codec);
        d_.Packet = av_packet_alloc();
        d_.Frame = av_frame_alloc();
        if (d_.Codec == nullptr || d_.Packet == nullptr || d_.Frame == nullptr) {
            NoMemory();
        }
        d_.Codec->opaque = &tooLarge_;
        d_.Codec->get_buffer2 = GuardedGetBuffer;
        d_.Codec->thread_count = 1; // one picture in memory at a time
        // The codec may be null up to this point, as the context can be allocated without one. The
        // guard and its flag are set before avcodec_open2, so they hold from the first picture.
        if (codec == nullptr || avcodec_parameters_to_context(d_.Codec, par) < 0 ||
            avcodec_open2(d_.Codec, codec, nullptr) < 0) {
            throw EInvalidGraphic(fileName + " holds pictures this program cannot decode");
        }
    }

    std::int64_t Count() const override { return count_; }

    // Keeps one decoded picture in pending_ until the next is known, so the first call decodes two
    // and later ones one. With starts 0 and 40000 the first picture ends at 40000, whatever its
    // own length. If both start at 0 and the first lasts 100000, it ends at 100000 and the second
    // is moved to start there.
    bool Next(TAnimationPicture& picture) override {
        for (;;) {
            const bool got = Decode();
            if (!got && !havePending_) {
                return false;
            }
            // The last picture has no successor, so its own length sets its end. The call after
            // this one finds nothing pending and returns false.
            if (!got) {
                pending_.End = Held(pending_.Start + pendingLength_);
                picture = std::move(pending_);
                havePending_ = false;
                return true;
            }
            if (!havePending_) {
                Take(pending_);
                // Saved at once, because the next Take overwrites lastLength_.
                pendingLength_ = lastLength_;
                havePending_ = true;
                continue;
            }
            TAnimationPicture next;
            Take(next);
            // A picture ends where the next starts; one that does not start later keeps its own
            // length.
            pending_.End =
                next.Start > pending_.Start ? next.Start : Held(pending_.Start + pendingLength_);
            // Keeps the pictures in order without overlap. The End set here is provisional: it is
            // worked out again before this picture is handed out.
            if (next.Start < pending_.End) {
                next.Start = pending_.End;
                next.End = std::max(next.End, next.Start);
            }
            picture = std::move(pending_);
            pending_ = std::move(next);
            pendingLength_ = lastLength_;
            return true;
        }
    }

private:
    // The video stream's packets, on a second opening, so that the pictures are not decoded
    // twice and no seek is needed.
    std::int64_t CountPackets() {
        // stream_ is an index from the first opening and means the same stream only under the same
        // demuxer; if another one takes the file, the count is 0.
        TDemux count(fileName_);
        if (!count.Open(demux_.Format->iformat->name) ||
            (demux_.Format->iformat != count.Format->iformat)) {
            return 0;
        }
        AVPacket* p = av_packet_alloc();
        if (p == nullptr) {
            NoMemory();
        }
        std::int64_t n = 0;
        // The loop ends alike at the end of the file and on an error, so the read flag is checked
        // afterwards, once the packet has been freed.
        while (av_read_frame(count.Format, p) >= 0) {
            n += p->stream_index == stream_;
            av_packet_unref(p);
        }
        av_packet_free(&p);
        count.ThrowIfReadFailed();
        return n;
    }

    // Decodes the next picture into d_.Frame; false after the last.
    bool Decode() {
        // Takes a waiting picture first and feeds one packet only when the decoder asks for input
        // (EAGAIN). One packet may yield no picture or several, so the two are not paired.
        for (;;) {
            const int ret = avcodec_receive_frame(d_.Codec, d_.Frame);
            if (ret >= 0) {
                return true;
            }
            // A refused picture comes back as an ordinary error code, so this must come before the
            // test that reports damage.
            CheckSize();
            if (ret == AVERROR_EOF) {
                return false;
            }
            if (ret != AVERROR(EAGAIN)) {
                throw EInvalidGraphic(fileName_ + " is damaged");
            }
            if (ended_) {
                return false;
            }
            const int read = av_read_frame(demux_.Format, d_.Packet);
            demux_.ThrowIfReadFailed();
            if (read < 0) {
                // A null packet tells the decoder that no input follows. It then gives out the
                // pictures it still holds, and AVERROR_EOF after them.
                ended_ = true;
                avcodec_send_packet(d_.Codec, nullptr);
                continue;
            }
            if (d_.Packet->stream_index == stream_) {
                if (static_cast<std::uint64_t>(d_.Packet->size) > MaxPictureBytes) {
                    av_packet_unref(d_.Packet);
                    throw EInvalidGraphic(fileName_ +
                                          " holds a picture larger than a frame may be");
                }
                const int sent = avcodec_send_packet(d_.Codec, d_.Packet);
                CheckSize();
                // Other errors from sending are passed over: the loop goes on with the next
                // packet, so fewer pictures may come out than Count gives.
                if (sent == AVERROR(ENOMEM)) {
                    av_packet_unref(d_.Packet);
                    NoMemory();
                }
            }
            // Reached for packets of other streams too, so that d_.Packet is empty before the next
            // read.
            av_packet_unref(d_.Packet);
        }
    }

    void CheckSize() const {
        if (tooLarge_) {
            throw EInvalidGraphic(FrameTooLargeText(fileName_,
                                                    std::max(d_.Codec->width, d_.Frame->width),
                                                    std::max(d_.Codec->height, d_.Frame->height)));
        }
    }

    // d_.Frame as RGBA, with its start; its length is kept in lastLength_.
    void Take(TAnimationPicture& p) {
        const std::int64_t ts = d_.Frame->best_effort_timestamp;
        // The first timestamp met becomes time zero: a stream that begins at 5 seconds still
        // starts at 0.
        if (!originSet_ && ts != AV_NOPTS_VALUE) {
            origin_ = ts;
            originSet_ = true;
        }
        std::int64_t since = 0; // the stream's units since the first picture, without overflow
        // The subtraction is done inside the condition and fills since. A timestamp before the
        // origin skips it and leaves 0; one too far away to count becomes the largest value, which
        // Held then limits.
        if (ts != AV_NOPTS_VALUE && ts > origin_ && __builtin_sub_overflow(ts, origin_, &since)) {
            since = INT64_MAX;
        }
        // A picture without a timestamp follows on from the end of the one taken before it.
        p.Start = ts == AV_NOPTS_VALUE ? lastEnd_
                                       : Held(av_rescale_q(since, timeBase_, {1, Microseconds}));
        const std::int64_t length =
            d_.Frame->pkt_duration > 0
                ? av_rescale_q(d_.Frame->pkt_duration, timeBase_, {1, Microseconds})
                : fallbackLength_;
        // At least 1, so that no picture lasts zero time. A duration of 4 in a time base of 1/100
        // makes 40000 microseconds.
        lastLength_ = std::clamp<std::int64_t>(length, 1, MaxTime);
        p.End = Held(p.Start + lastLength_);
        lastEnd_ = p.End;
        p.Width = d_.Frame->width;
        p.Height = d_.Frame->height;
        try {
            // Widened before multiplying, so the product is not computed in int.
            p.Rgba.resize(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height) *
                          4);
        } catch (const std::bad_alloc&) {
            NoMemory();
        }
        // Reuses the converter while size and format stay the same, otherwise frees it and makes
        // another, so the result must replace d_.Sws. Both sizes are equal: only the pixel format
        // changes.
        d_.Sws = sws_getCachedContext(
            d_.Sws, p.Width, p.Height, static_cast<AVPixelFormat>(d_.Frame->format), p.Width,
            p.Height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        if (d_.Sws == nullptr) {
            throw EInvalidGraphic(fileName_ + " holds pictures this program cannot convert");
        }
        std::uint8_t* to[4] = {p.Rgba.data(), nullptr, nullptr, nullptr};
        // Rows lie next to each other without padding, as MarkOpaque and the users of Rgba expect.
        const int toStride[4] = {p.Width * 4, 0, 0, 0};
        sws_scale(d_.Sws, d_.Frame->data, d_.Frame->linesize, 0, p.Height, to, toStride);
        av_frame_unref(d_.Frame);
        MarkOpaque(p);
    }

    std::string fileName_;
    TDemux demux_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    std::int64_t count_ = 0;
    // The decoder's objects, freed also when the constructor throws.
    struct TDecoding {
        AVCodecContext* Codec = nullptr;
        AVPacket* Packet = nullptr;
        AVFrame* Frame = nullptr;
        SwsContext* Sws = nullptr;
        // When a constructor throws, its finished members are destroyed but its own destructor
        // does not run; a member struct therefore does the freeing. Each of these calls accepts
        // null.
        ~TDecoding() {
            av_frame_free(&Frame);
            av_packet_free(&Packet);
            avcodec_free_context(&Codec);
            sws_freeContext(Sws);
        }
    } d_;
    bool tooLarge_ = false;
    // The decoder has been told that no packets follow, and the file is not read again.
    bool ended_ = false;
    bool originSet_ = false;
    std::int64_t origin_ = 0;
    std::int64_t fallbackLength_ = UnknownLength;
    // The length of the picture Take converted last, at least 1.
    std::int64_t lastLength_ = UnknownLength;
    // The end by that picture's own length, before Next adjusts it to the following start.
    std::int64_t lastEnd_ = 0;
    TAnimationPicture pending_;
    bool havePending_ = false;
    // The own length of pending_, used when the next picture does not start later or there is
    // none.
    std::int64_t pendingLength_ = UnknownLength;
};

// Animated WebP through libwebp's animation decoder, which wants the whole file; each picture
// ends at the time libwebp gives it, in milliseconds.
class TWebpFrames : public TAnimationFrames::TBackEnd {
public:
    explicit TWebpFrames(const std::string& fileName) {
        TInputFile file(fileName);
        // Checked before the buffer is allocated, since the whole file goes into it.
        if (file.Size() > MaxPictureBytes) {
            throw EInvalidGraphic(fileName + " is too large a file to be an animation");
        }
        try {
            data_.resize(static_cast<std::size_t>(file.Size()));
        } catch (const std::bad_alloc&) {
            NoMemory();
        }
        // Shrinks to what was really read, so the length test below also covers a file that came
        // up short.
        data_.resize(file.ReadAt(0, data_.data(), data_.size()));
        // The canvas the decoder allocates at once, checked first.
        if (data_.size() < 30) {
            throw EInvalidGraphic(fileName + " is a damaged WebP animation");
        }
        // The header stores each side less one in 24 bits: 799 stands for 800. The two fields fill
        // bytes 24 to 29, hence the 30 bytes asked for above.
        const std::int64_t width = std::int64_t{Le24(data_.data() + 24)} + 1;
        const std::int64_t height = std::int64_t{Le24(data_.data() + 27)} + 1;
        if (!FrameSizeAllowed(width, height)) {
            throw EInvalidGraphic(FrameTooLargeText(fileName, width, height));
        }
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        const WebPData webp{data_.data(), data_.size()};
        decoder_.reset(WebPAnimDecoderNew(&webp, &options));
        WebPAnimInfo info;
        if (decoder_ == nullptr || !WebPAnimDecoderGetInfo(decoder_.get(), &info)) {
            throw EInvalidGraphic(fileName + " is a damaged WebP animation");
        }
        width_ = static_cast<int>(info.canvas_width);
        height_ = static_cast<int>(info.canvas_height);
        count_ = info.frame_count;
        fileName_ = fileName;
    }

    std::int64_t Count() const override { return count_; }

    bool Next(TAnimationPicture& p) override {
        if (!WebPAnimDecoderHasMoreFrames(decoder_.get())) {
            return false;
        }
        std::uint8_t* pixels = nullptr;
        int end = 0;
        // The pixels belong to the decoder and last only until its next call, so they are copied
        // into Rgba below.
        if (!WebPAnimDecoderGetNext(decoder_.get(), &pixels, &end)) {
            throw EInvalidGraphic(fileName_ + " is a damaged WebP animation");
        }
        p.Width = width_;
        p.Height = height_;
        p.Start = lastEnd_;
        // A picture runs from the previous end to its own: ends of 100 and 180 ms make the second
        // 100000 to 180000. An end that goes backwards gives an empty span, not a negative one.
        p.End = std::max<std::int64_t>(Held(std::int64_t{end} * 1000), p.Start);
        lastEnd_ = p.End;
        p.Rgba.assign(pixels, pixels + static_cast<std::size_t>(width_) * height_ * 4);
        MarkOpaque(p);
        return true;
    }

private:
    // The decoder reads from these bytes without copying them. They must stay unchanged while it
    // lives, and being declared before decoder_ they are destroyed after it.
    std::vector<std::uint8_t> data_;
    struct TDelete {
        void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
    };
    std::unique_ptr<WebPAnimDecoder, TDelete> decoder_; // freed also when the constructor throws
    std::string fileName_;
    int width_ = 0;
    int height_ = 0;
    std::int64_t count_ = 0;
    std::int64_t lastEnd_ = 0;
};

} // namespace

// Either sets backEnd_ or throws, so Count and Next can use it without a null check.
TAnimationFrames::TAnimationFrames(const std::string& fileName, TAnimationKind kind) {
    if (kind == TAnimationKind::Webp) {
        backEnd_ = std::make_unique<TWebpFrames>(fileName);
    } else if (kind != TAnimationKind::Still) {
        backEnd_ = std::make_unique<TLavfFrames>(fileName, kind);
    } else {
        throw EInvalidGraphic(fileName + " is no animation");
    }
}

// Defined here, where TBackEnd is complete, as the unique_ptr must be able to delete it.
TAnimationFrames::~TAnimationFrames() = default;

std::int64_t TAnimationFrames::Count() const {
    return backEnd_->Count();
}

bool TAnimationFrames::Next(TAnimationPicture& picture) {
    return backEnd_->Next(picture);
}
