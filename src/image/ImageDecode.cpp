#include "image/ImageDecode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/HeifImage.h"
#include "image/ImageOrientation.h"
#include "image/ImageSource.h"
#include "image/SourceInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace {

// Enough for every signature, and for a JPEG's probe to get past a large EXIF block.
constexpr std::size_t ProbeBytes = 64 << 10;

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// libavformat's image demuxers: one per image kind ("png_pipe", ...), and the two that read
// the first frame of an animation. Anything else it recognises (audio, video, text) is not an
// image.
bool IsImageDemuxer(const std::string& name) {
    return EndsWith(name, "_pipe") || name == "gif" || name == "apng";
}

std::string KindOf(const std::string& demuxer) {
    return EndsWith(demuxer, "_pipe") ? demuxer.substr(0, demuxer.size() - 5) : demuxer;
}

// TGA has no signature, so libavformat finds it only by name. Its 18-byte header leaves little
// room, though: a colour-map flag of 0 or 1, one of six image types, sane depths and a size.
// Text never passes (its second and third bytes would be control codes).
bool LooksLikeTga(const std::uint8_t* p, std::size_t size) {
    if (size < 18 || size < 18u + p[0]) {
        return false;
    }
    const int mapType = p[1];
    const int type = p[2];
    const int mapDepth = p[7];
    const int width = static_cast<int>(Le16(p + 12));
    const int height = static_cast<int>(Le16(p + 14));
    const int depth = p[16];
    const bool mapped = type == 1 || type == 9;
    const bool typeOk =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    if (mapType > 1 || !typeOk || width == 0 || height == 0 || (p[17] & 0xC0) != 0) {
        return false;
    }
    if (mapped != (mapType == 1)) {
        return false;
    }
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32) {
        return false;
    }
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// libavformat's PAM probe wants a digit after "P7\n", where PAM files have "WIDTH".
bool LooksLikePam(const std::uint8_t* p, std::size_t size) {
    static const char magic[] = "P7\nWIDTH ";
    return size > sizeof magic && std::memcmp(p, magic, sizeof magic - 1) == 0;
}

// The kinds libavformat finds by name only, tried when its probe finds nothing: their decoder
// is given the whole file.
struct TUnsignedKind {
    const char* Kind;
    AVCodecID Codec;
    bool (*Looks)(const std::uint8_t* p, std::size_t size);
};
constexpr TUnsignedKind UnsignedKinds[] = {
    {"pam", AV_CODEC_ID_PAM, LooksLikePam},
    {"tga", AV_CODEC_ID_TARGA, LooksLikeTga},
};

// A PNG still found by its chunks alone, sparing the probe of every demuxer for the commonest
// frame: the signature, then chunks up to the first image data with no animation control
// before it. Null when the chunks say otherwise or run out first: the probe decides then.
const AVInputFormat* PngStillDemuxer(const std::uint8_t* p, std::size_t size) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof signature || std::memcmp(p, signature, sizeof signature) != 0) {
        return nullptr;
    }
    for (std::uint64_t at = sizeof signature; at + 8 <= size;) {
        const std::uint32_t bytes = Be32(p + at);
        const std::uint8_t* type = p + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            static const AVInputFormat* const png = av_find_input_format("png_pipe");
            return png;
        }
        if (std::memcmp(type, "acTL", 4) == 0 || bytes > 0x7FFFFFFF) {
            return nullptr;
        }
        at += 12 + std::uint64_t{bytes}; // length, type, data, CRC
    }
    return nullptr;
}

// A JPEG found as libavformat's JPEG probe finds one with the end of its first scan or of the
// image in sight (the scores no other demuxer reaches on such bytes): the start of image, then
// segments in the order a JPEG has them. Null for anything else, a JPEG-LS file among them:
// the probe of every demuxer decides then.
const AVInputFormat* JpegStillDemuxer(const std::uint8_t* p, std::size_t size) {
    if (size < 4 || Be16(p) != 0xFFD8 || Be32(p) == 0xFFD8FFF7) {
        return nullptr;
    }
    enum { Start, Frame, Scan, End } state = Start;
    // The probe's walk, from the third byte, over its buffer and the zeros padding it.
    const std::size_t n = std::min(size, ProbeBytes);
    const auto at = [&](std::size_t i) -> unsigned { return i + 2 < n ? p[i + 2] : 0; };
    const auto skip = [&](std::size_t& i) { i += (at(i + 2) << 8 | at(i + 3)) + 1; };
    for (std::size_t i = 0; i + 3 < n; ++i) {
        if (at(i) != 0xFF) {
            continue;
        }
        const unsigned c = at(i + 1);
        if (c == 0xD8) {
            return nullptr;
        }
        if ((c >= 0xC0 && c <= 0xC3) || (c >= 0xC5 && c <= 0xC7)) {
            skip(i);
            if (state != Start) {
                return nullptr;
            }
            state = Frame;
        } else if (c == 0xDA) {
            skip(i);
            if (state != Frame && state != Scan) {
                return nullptr;
            }
            state = Scan;
        } else if (c == 0xD9) {
            if (state != Scan) {
                return nullptr;
            }
            state = End;
        } else if (c == 0xDB || (c >= 0xE0 && c <= 0xEF) || c == 0xFE) {
            skip(i);
        } else if ((c > 0x01 && c < 0xC0) || c == 0xC8) {
            return nullptr;
        }
    }
    if (state != Scan && state != End) {
        return nullptr;
    }
    static const AVInputFormat* const jpeg = av_find_input_format("jpeg_pipe");
    return jpeg;
}

// What the decoder's buffer requests saw: a picture beyond the frame limit, or beyond what its
// pictures may take together, is refused there, before its pixels are allocated. Asked for the
// size only, it refuses every picture.
struct TSizeGuard {
    bool SizeOnly = false;
    bool Seen = false;
    bool TooLarge = false;
    int Width = 0;
    int Height = 0;
    std::uint64_t Bytes = 0; // asked for so far
    bool Swapped = false;    // the picture is shown with its sides swapped
};

// The frame limit's refusal, the sides given as the picture is shown.
[[noreturn]] void RefuseTooLarge(const std::string& fileName, std::int64_t width,
                                 std::int64_t height, bool swapped) {
    throw EInvalidGraphic(swapped ? FrameTooLargeText(fileName, height, width)
                                  : FrameTooLargeText(fileName, width, height));
}

int GuardedGetBuffer(AVCodecContext* c, AVFrame* frame, int flags) {
    auto* guard = static_cast<TSizeGuard*>(c->opaque);
    const int width = std::max(c->width, frame->width);
    const int height = std::max(c->height, frame->height);
    guard->Seen = true;
    guard->Width = width;
    guard->Height = height;
    const int bytes =
        av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), width, height, 1);
    guard->Bytes += bytes > 0 ? static_cast<std::uint64_t>(bytes) : MaxPictureBytes + 1;
    if (!FrameSizeAllowed(width, height) || guard->Bytes > MaxPictureBytes) {
        guard->TooLarge = true;
        c->log_level_offset = AV_LOG_MAX_OFFSET; // its complaint about the refusal is ours to say
        return AVERROR(EINVAL);
    }
    if (guard->SizeOnly) {
        return AVERROR(EINVAL);
    }
    return avcodec_default_get_buffer2(c, frame, flags);
}

// The libav objects of one decoding, freed in every case.
struct TDecodeState {
    TSourceInput Input;
    AVIOContext* Io = nullptr;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = nullptr;

    ~TDecodeState() {
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format); // frees a context that was never opened too
        if (Io != nullptr) {
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
    }
    void ThrowIfReadFailed() const {
        if (Input.ReadFailed) {
            throw EReadError();
        }
    }
};

[[noreturn]] void NoMemory() {
    throw EOutOfResources("Out of memory");
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return s;
}

// Opens the demuxer on the source and reads the image's first packet into state.Packet; gives
// the stream's parameters.
const AVCodecParameters* DemuxFirstPacket(TDecodeState& state, const AVInputFormat* demuxer,
                                          const std::string& fileName, bool swapped) {
    constexpr int IoBufferSize = 64 << 10;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(IoBufferSize));
    if (buffer == nullptr) {
        NoMemory();
    }
    state.Io = avio_alloc_context(buffer, IoBufferSize, 0, &state.Input, &TSourceInput::Read,
                                  nullptr, &TSourceInput::Seek);
    if (state.Io == nullptr) {
        av_free(buffer);
        NoMemory();
    }
    state.Format = avformat_alloc_context();
    if (state.Format == nullptr) {
        NoMemory();
    }
    state.Format->pb = state.Io;
    state.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const std::string kind = Upper(KindOf(demuxer->name));
    // avformat_open_input frees the context when it fails.
    if (avformat_open_input(&state.Format, "", demuxer, nullptr) < 0) {
        state.ThrowIfReadFailed();
        throw EInvalidGraphic(fileName + " is a damaged " + kind + " image");
    }
    if (state.Format->nb_streams < 1 ||
        state.Format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        throw EInvalidGraphic(fileName + " holds no picture");
    }
    const AVCodecParameters* par = state.Format->streams[0]->codecpar;
    // Demuxers that read the image's size from its header: refused before anything is decoded.
    if ((par->width > 0 || par->height > 0) && !FrameSizeAllowed(par->width, par->height)) {
        RefuseTooLarge(fileName, par->width, par->height, swapped);
    }
    for (;;) {
        const int ret = av_read_frame(state.Format, state.Packet);
        state.ThrowIfReadFailed();
        if (ret == AVERROR_EOF) {
            throw EInvalidGraphic(fileName + " holds no picture");
        }
        if (ret == AVERROR(ENOMEM)) {
            NoMemory();
        }
        if (ret < 0) {
            throw EInvalidGraphic(fileName + " is a damaged " + kind + " image");
        }
        if (state.Packet->stream_index == 0 && state.Packet->size > 0) {
            return par;
        }
        av_packet_unref(state.Packet);
    }
}

// A decoder packet is counted in an int.
constexpr std::uint64_t MaxPacketBytes = INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE;

// Decodes the first picture from the first bytes of the source, the guard watching the
// decoder's buffer requests; lowres as in TImagePlan.
void RunDecoder(TImageSource& source, const TImageKind& kind, std::uint64_t bytes,
                const std::string& fileName, AVFrame* picture, TSizeGuard& guard, int lowres = 0) {
    const std::string kindName = Upper(kind.Kind);
    TDecodeState state;
    state.Input.Source = &source;
    state.Input.Size = bytes;
    state.Packet = av_packet_alloc();
    if (state.Packet == nullptr) {
        NoMemory();
    }

    const AVCodecParameters* par = nullptr;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    for (const TUnsignedKind& k : UnsignedKinds) {
        codecId = kind.Kind == k.Kind ? k.Codec : codecId;
    }
    if (kind.Demuxer != nullptr) {
        par = DemuxFirstPacket(state, static_cast<const AVInputFormat*>(kind.Demuxer), fileName,
                               guard.Swapped);
        codecId = par->codec_id;
    } else {
        // The decoder of a kind without a demuxer takes the whole file as its packet.
        if (bytes > MaxPacketBytes) {
            throw EInvalidGraphic(fileName + " is too large a file to be an image");
        }
        if (av_new_packet(state.Packet, static_cast<int>(bytes)) < 0) {
            NoMemory();
        }
        state.Packet->size = static_cast<int>(source.ReadAt(0, state.Packet->data, bytes));
    }

    const AVCodec* codec = avcodec_find_decoder(codecId);
    if (codec == nullptr) {
        throw EInvalidGraphic(fileName + " is a " + kindName +
                              " image, which this system has no decoder for");
    }
    state.Codec = avcodec_alloc_context3(codec);
    if (state.Codec == nullptr || (par && avcodec_parameters_to_context(state.Codec, par) < 0)) {
        NoMemory();
    }
    state.Codec->opaque = &guard;
    state.Codec->get_buffer2 = GuardedGetBuffer;
    // The size probe's refusals are no error of the file's. The context's own offset quiets
    // what the decoder logs about them without touching the process-wide level, which other
    // threads' readers and encoders share.
    if (guard.SizeOnly) {
        state.Codec->log_level_offset = AV_LOG_MAX_OFFSET;
    }
    // One picture: frame threads have nothing to do, and would hold the picture back.
    state.Codec->thread_count = 1;
    state.Codec->thread_type = FF_THREAD_SLICE;
    // The JPEG decoder hides a broken scan behind grey blocks unless told that damage is an
    // error; the other decoders report it, and would refuse harmless oddities if told so.
    if (codecId == AV_CODEC_ID_MJPEG) {
        state.Codec->err_recognition |= AV_EF_EXPLODE;
        state.Codec->lowres = std::clamp(lowres, 0, int{codec->max_lowres});
    }
    if (avcodec_open2(state.Codec, codec, nullptr) < 0) {
        throw EInvalidGraphic(fileName + " is a " + kindName +
                              " image, which this system has no decoder for");
    }

    int ret = avcodec_send_packet(state.Codec, state.Packet);
    if (ret >= 0) {
        ret = avcodec_receive_frame(state.Codec, picture);
        if (ret == AVERROR(EAGAIN)) {
            avcodec_send_packet(state.Codec, nullptr); // a decoder that waits for the end
            ret = avcodec_receive_frame(state.Codec, picture);
        }
    }
    if (guard.TooLarge) {
        av_frame_unref(picture);
        RefuseTooLarge(fileName, guard.Width, guard.Height, guard.Swapped);
    }
    if (ret == AVERROR(ENOMEM) && !guard.SizeOnly) {
        NoMemory();
    }
    if (ret < 0 || picture->decode_error_flags != 0 || (picture->flags & AV_FRAME_FLAG_CORRUPT)) {
        av_frame_unref(picture);
        throw EInvalidGraphic(fileName + " is a damaged or incomplete " + kindName + " image");
    }
}

// The size of a kind without a header reader here, as its own decoder finds it in the first
// bytes of the file.
std::optional<TDeclaredSize> DecoderSize(TImageSource& source, const TImageKind& kind,
                                         std::uint64_t bytes, const std::string& fileName) {
    TSizeGuard guard;
    guard.SizeOnly = true;
    AVFrame* picture = av_frame_alloc();
    if (picture == nullptr) {
        NoMemory();
    }
    try {
        RunDecoder(source, kind, bytes, fileName, picture, guard);
    } catch (const EInvalidGraphic&) {
        // the picture's size refused, or the bytes were not enough to learn it
    } catch (...) {
        av_frame_free(&picture);
        throw;
    }
    av_frame_free(&picture);
    if (!guard.Seen) {
        return std::nullopt;
    }
    return TDeclaredSize{guard.Width, guard.Height};
}

std::string SizeText(const TDeclaredSize& size) {
    const auto side = [](std::int64_t v) { return std::to_string(v < 0 ? -v : v); };
    return side(size.Width) + " x " + side(size.Height);
}

} // namespace

TImageKind FindImageKind(const std::uint8_t* data, std::size_t size) {
    // libavformat takes a HEIF file for a movie, with no picture it could decode.
    if (std::string heif = HeifKind(data, size); !heif.empty()) {
        return {std::move(heif), nullptr};
    }
    if (const AVInputFormat* png = PngStillDemuxer(data, size); png != nullptr) {
        return {KindOf(png->name), png};
    }
    if (const AVInputFormat* jpeg = JpegStillDemuxer(data, size); jpeg != nullptr) {
        return {KindOf(jpeg->name), jpeg};
    }
    const std::size_t n = std::min(size, ProbeBytes);
    std::vector<std::uint8_t> head(n + AVPROBE_PADDING_SIZE, 0);
    if (n > 0) {
        std::memcpy(head.data(), data, n);
    }
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(n);
    int score = 0;
    const AVInputFormat* found = n > 0 ? av_probe_input_format3(&probe, 1, &score) : nullptr;
    if (found != nullptr && IsImageDemuxer(found->name)) {
        return {KindOf(found->name), found};
    }
    for (const TUnsignedKind& k : UnsignedKinds) {
        if (k.Looks(data, size)) {
            return {k.Kind, nullptr};
        }
    }
    return {};
}

TImagePlan PlanImage(TImageSource& source, const std::string& fileName, int orientation) {
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), ProbeBytes)));
    head.resize(source.ReadAt(0, head.data(), head.size()));
    TImagePlan plan;
    plan.Kind = FindImageKind(head.data(), head.size());
    if (plan.Kind.Kind.empty()) {
        throw EInvalidGraphic(fileName + " is not an image file this program can read");
    }
    plan.Orientation = orientation != 0 ? orientation : ImageOrientation(plan.Kind.Kind, source);
    plan.Size = DeclaredSize(plan.Kind.Kind, source, plan.Orientation);
    if (plan.Size && !FrameSizeAllowed(plan.Size->Width, plan.Size->Height)) {
        throw EInvalidGraphic(FrameTooLargeText(fileName, plan.Size->Width, plan.Size->Height));
    }
    const std::uint64_t unsized = ImageDataBudget(std::nullopt);
    if (!plan.Size && source.Size() > unsized && !IsHeifKind(plan.Kind.Kind)) {
        plan.Size = DecoderSize(source, plan.Kind, unsized, fileName);
    }
    plan.Bytes = std::min({source.Size(), ImageDataBudget(plan.Size), MaxPacketBytes});
    plan.WorkingBytes = DecoderWorkingBytes(plan.Kind.Kind, source);
    return plan;
}

void DecodeImage(TImageSource& source, const TImagePlan& plan, const std::string& fileName,
                 AVFrame* picture) {
    TSizeGuard guard;
    guard.Swapped = SwapsSides(plan.Orientation);
    guard.Bytes = plan.WorkingBytes;
    try {
        RunDecoder(source, plan.Kind, plan.Bytes, fileName, picture, guard, plan.LowRes);
    } catch (const EInvalidGraphic&) {
        if (plan.Bytes == source.Size() || guard.TooLarge) {
            throw;
        }
        // The picture did not end within what its size needs: the rest is not read.
        throw EInvalidGraphic(TooLargeFileText(fileName, plan.Size));
    }
}

std::string TooLargeFileText(const std::string& fileName,
                             const std::optional<TDeclaredSize>& size) {
    if (!size) {
        return fileName + " is too large a file to be an image";
    }
    return fileName + " is too large a file for a picture of " + SizeText(*size);
}
