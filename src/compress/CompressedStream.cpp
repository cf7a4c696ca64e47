#include "compress/CompressedStream.h"

#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

HRESULT StatusOf(TEncodeStatus status) {
    switch (status) {
    case TEncodeStatus::Ok:
        return AVIERR_OK;
    case TEncodeStatus::ShortPixels:
        return AVIERR_BADSIZE;
    case TEncodeStatus::NoMemory:
        return AVIERR_MEMORY;
    case TEncodeStatus::BadPicture:
        return AVIERR_BADFORMAT;
    default:
        return AVIERR_COMPRESSOR;
    }
}

} // namespace

TCompressSettings CompressSettings(const AVICOMPRESSOPTIONS& options) {
    TCompressSettings s;
    s.Quality = options.dwQuality <= ICQUALITY_HIGH ? static_cast<int>(options.dwQuality) : -1;
    s.KeyFrameEvery = static_cast<int>(std::min<uint32_t>(options.dwKeyFrameEvery, INT_MAX));
    s.BitRate = int64_t{options.dwBytesPerSecond} * 8;
    return s;
}

HRESULT TCompressedStream::Make(PAVISTREAM source, const AVICOMPRESSOPTIONS& options,
                                TCompressedStream** out) {
    *out = nullptr;
    if (options.fccType != 0 && options.fccType != streamtypeVIDEO) {
        return AVIERR_UNSUPPORTED;
    }
    const TCompressor* compressor = FindCompressor(options.fccHandler);
    if (compressor == nullptr || !compressor->Avi) {
        return AVIERR_NOCOMPRESSOR;
    }
    AVISTREAMINFO info;
    const HRESULT r = AVIStreamInfo(source, &info, sizeof info);
    if (r != AVIERR_OK) {
        return r;
    }
    // Encoders want small time bases (MPEG-4 keeps 16 bits); a close one does for timing.
    AVRational timeBase{1, 1};
    if (info.dwRate != 0 && info.dwScale != 0) {
        av_reduce(&timeBase.num, &timeBase.den, info.dwScale, info.dwRate, 65535);
        if (timeBase.num <= 0 || timeBase.den <= 0) {
            timeBase = {1, 1};
        }
    }
    TEncoding encoding;
    encoding.Compressor = compressor;
    encoding.Settings = CompressSettings(options);
    encoding.TimeBase = timeBase;
    auto* stream = new TCompressedStream(source, encoding, info.rcFrame);
    if (!stream->encoder_.HasBuffers()) {
        AVIStreamRelease(stream);
        return AVIERR_MEMORY;
    }
    if (!compressor->Uncompressed()) {
        const int64_t width = int64_t{info.rcFrame.right} - info.rcFrame.left;
        const int64_t height = int64_t{info.rcFrame.bottom} - info.rcFrame.top;
        // A size the encoder refuses is padded to the next it takes (found quietly: the
        // encoder's complaints about the sizes tried are no news for the user).
        const TFrameSize size =
            width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX
                ? PaddedSize(*compressor, static_cast<int>(width), static_cast<int>(height))
                : TFrameSize{};
        stream->encoding_.Width = size.Width;
        stream->encoding_.Height = size.Height;
        const TEncoderCores cores =
            EncodesByGroups(encoding) ? TEncoderCores::CallersOnly : TEncoderCores::Own;
        if (size.Width == 0 || stream->encoder_.Open(stream->encoding_, cores) < 0) {
            AVIStreamRelease(stream);
            return AVIERR_CANTCOMPRESS;
        }
    }
    *out = stream;
    return AVIERR_OK;
}

TCompressedStream::TCompressedStream(PAVISTREAM source, const TEncoding& encoding,
                                     const RECT& frame)
    : source_(source), encoding_(encoding), frameRect_(frame) {
    AVIStreamAddRef(source_);
}

HRESULT TCompressedStream::SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) {
    if (lPos != 0) {
        return AVIERR_UNSUPPORTED; // no format changes within the stream
    }
    if (lpFormat == nullptr || cbFormat <= 0) {
        return AVIERR_BADPARAM;
    }
    const auto* p = static_cast<const uint8_t*>(lpFormat);
    if (lastPosition_ >= 0) {
        // Frames are on their way under the format there is; only it can be confirmed.
        const std::vector<uint8_t>& format = encoding_.Format;
        const bool same = formatSet_ && static_cast<size_t>(cbFormat) == format.size() &&
                          std::memcmp(p, format.data(), format.size()) == 0;
        return same ? AVIERR_OK : AVIERR_UNSUPPORTED;
    }
    if (Compressor().Uncompressed()) {
        // Full frames: the samples are stored as they come, under their own format.
        const HRESULT r = AVIStreamSetFormat(source_, 0, lpFormat, cbFormat);
        if (r != AVIERR_OK) {
            return r;
        }
    } else {
        TDibLayout layout;
        if (CheckDibFormat(lpFormat, static_cast<size_t>(cbFormat), &layout) != TDibStatus::Ok) {
            return AVIERR_BADFORMAT;
        }
        if (int64_t{layout.Width} != int64_t{frameRect_.right} - frameRect_.left ||
            int64_t{layout.Height} != int64_t{frameRect_.bottom} - frameRect_.top) {
            // Frames of another size than the stream was made for (and its header says) are
            // refused: a header can declare far more pixels than the reader took it for, and
            // each frame would then be decoded at that size.
            return AVIERR_BADFORMAT;
        }
        const TVideoEncoder& encoder = encoder_.Encoder();
        const std::vector<uint8_t> output = encoder.OutputFormat();
        const HRESULT r =
            AVIStreamSetFormat(source_, 0, output.data(), static_cast<int32_t>(output.size()));
        if (r != AVIERR_OK) {
            return r;
        }
        if (encoder_.SetFormat(p, static_cast<size_t>(cbFormat)) != TDibStatus::Ok) {
            return AVIERR_BADFORMAT;
        }
        // Padded frames: the header describes the frames stored, as the format does.
        const RECT padded{frameRect_.left, frameRect_.top, frameRect_.left + encoder.Width(),
                          frameRect_.top + encoder.Height()};
        if (padded.right != frameRect_.right || padded.bottom != frameRect_.bottom) {
            const HRESULT f = AVIStreamSetFrame(source_, &padded);
            if (f != AVIERR_OK && f != AVIERR_UNSUPPORTED) {
                return f;
            }
        }
    }
    // A source that is not a file stream keeps its own header.
    const HRESULT h = AVIStreamSetHandler(source_, Compressor().Handler);
    if (h != AVIERR_OK && h != AVIERR_UNSUPPORTED) {
        return h;
    }
    encoding_.Format.assign(p, p + cbFormat);
    formatSet_ = true;
    return AVIERR_OK;
}

HRESULT TCompressedStream::Write(int32_t lStart, int32_t lSamples, const void* lpBuffer,
                                 int32_t cbBuffer, uint32_t dwFlags, int32_t* plSampWritten,
                                 int32_t* plBytesWritten) {
    if (plSampWritten) {
        *plSampWritten = 0;
    }
    if (plBytesWritten) {
        *plBytesWritten = 0;
    }
    if (lSamples != 1 || lStart < 0 || cbBuffer < 0 || (lpBuffer == nullptr && cbBuffer > 0)) {
        return AVIERR_BADPARAM;
    }
    if (lStart <= lastPosition_) {
        return AVIERR_BADPARAM; // at or before a sample already taken
    }
    if (!formatSet_) {
        return AVIERR_BADFORMAT;
    }
    int32_t written = 0;
    HRESULT r = AVIERR_OK;
    if (Compressor().Uncompressed()) {
        r = Store(lStart, lpBuffer, cbBuffer, (dwFlags & AVIIF_KEYFRAME) != 0);
        written = cbBuffer;
        if (r == AVIERR_OK) {
            lastPosition_ = lStart;
        }
    } else if (cbBuffer == 0) {
        // An empty sample keeps the previous image; it waits behind frames still encoding.
        if (pending_.empty()) {
            r = Store(lStart, nullptr, 0, false);
            if (r == AVIERR_OK) {
                lastPosition_ = lStart;
            }
        } else {
            pending_.push_back({-1, lStart});
            lastPosition_ = lStart;
        }
    } else {
        r = NextGroup();
        if (r == AVIERR_OK) {
            r = Sent(lStart, encoder_.Send(lpBuffer, static_cast<size_t>(cbBuffer)), written);
        }
    }
    if (r == AVIERR_OK) {
        if (plSampWritten) {
            *plSampWritten = 1;
        }
        if (plBytesWritten) {
            *plBytesWritten = written;
        }
    }
    return r;
}

void TCompressedStream::ComposeAlpha() {
    encoding_.Alpha = true;
    encoder_.ComposeAlpha(true);
}

bool TCompressedStream::PictureFormat(TPictureFormat& format) const {
    if (Compressor().Uncompressed() || !formatSet_ || !encoder_.IsOpen()) {
        return false;
    }
    format = encoder_.PictureFormat();
    return true;
}

HRESULT TCompressedStream::WritePicture(int32_t lStart, AVFrame* picture) {
    if (lStart < 0 || lStart <= lastPosition_) {
        return AVIERR_BADPARAM;
    }
    if (!formatSet_) {
        return AVIERR_BADFORMAT;
    }
    if (Compressor().Uncompressed()) {
        return AVIERR_UNSUPPORTED;
    }
    const HRESULT r = NextGroup();
    if (r != AVIERR_OK) {
        return r;
    }
    int32_t written = 0;
    return Sent(lStart, picture ? encoder_.SendPicture(picture) : TEncodeStatus::BadPicture,
                written);
}

HRESULT TCompressedStream::NextGroup() {
    // As the build's workers encode it: the group's frames come out, a fresh encoder takes the
    // next. Frame numbers run on, so the positions waiting for packets keep theirs.
    if (!EncodesByGroups(encoding_) ||
        encoder_.Taken() - groupStart_ < encoding_.Settings.KeyFrameEvery) {
        return AVIERR_OK;
    }
    HRESULT status = encoder_.Flush() ? AVIERR_OK : AVIERR_COMPRESSOR;
    int32_t written = 0;
    const HRESULT d = Drain(written);
    status = status != AVIERR_OK ? status : d;
    groupStart_ = encoder_.Taken();
    if (encoder_.Open(encoding_, TEncoderCores::CallersOnly) < 0) {
        return status != AVIERR_OK ? status : AVIERR_CANTCOMPRESS;
    }
    return status;
}

HRESULT TCompressedStream::Sent(int32_t position, TEncodeStatus sent, int32_t& written) {
    if (sent != TEncodeStatus::Ok) {
        return StatusOf(sent);
    }
    // Taken: whatever happens to its packet, later samples go after this position.
    pending_.push_back({encoder_.Taken() - 1, position});
    lastPosition_ = position;
    return Drain(written);
}

HRESULT TCompressedStream::Drain(int32_t& written) {
    HRESULT status = AVIERR_OK;
    const bool drained = encoder_.Drain([&](const AVPacket& packet) {
        const HRESULT s = StorePacket(packet, written);
        status = status != AVIERR_OK ? status : s;
    });
    return drained || status != AVIERR_OK ? status : AVIERR_COMPRESSOR;
}

HRESULT TCompressedStream::StorePacket(const AVPacket& packet, int32_t& written) {
    HRESULT s = WriteQueuedEmpties();
    // Without B-frames packets come in frame order; a frame the encoder dropped (none of
    // ours does) would leave its position empty.
    while (pending_.size() > 1 && packet.pts != AV_NOPTS_VALUE && pending_.front().pts >= 0 &&
           pending_.front().pts < packet.pts) {
        const HRESULT e = Store(pending_.front().position, nullptr, 0, false);
        s = s != AVIERR_OK ? s : e;
        pending_.pop_front();
        const HRESULT q = WriteQueuedEmpties();
        s = s != AVIERR_OK ? s : q;
    }
    if (!pending_.empty()) {
        const int32_t position = pending_.front().position;
        pending_.pop_front();
        const HRESULT w =
            Store(position, packet.data, packet.size, (packet.flags & AV_PKT_FLAG_KEY) != 0);
        s = s != AVIERR_OK ? s : w;
        if (w == AVIERR_OK) {
            written += packet.size;
        }
    }
    const HRESULT q = WriteQueuedEmpties();
    return s != AVIERR_OK ? s : q;
}

HRESULT TCompressedStream::WriteQueuedEmpties() {
    HRESULT status = AVIERR_OK;
    while (!pending_.empty() && pending_.front().pts < 0) {
        const HRESULT r = Store(pending_.front().position, nullptr, 0, false);
        status = status != AVIERR_OK ? status : r;
        pending_.pop_front();
    }
    return status;
}

bool TCompressedStream::Encoding(TEncoding& encoding) const {
    if (Compressor().Uncompressed() || !formatSet_ || !encoder_.IsOpen() || encoder_.Taken() > 0) {
        return false;
    }
    encoding = encoding_;
    return true;
}

HRESULT TCompressedStream::WriteEncoded(int32_t position, const void* data, int32_t size,
                                        bool key) {
    if (position < 0 || size < 0 || (data == nullptr && size > 0) || encoder_.Taken() > 0) {
        return AVIERR_BADPARAM;
    }
    if (position <= lastPosition_) {
        return AVIERR_BADPARAM; // at or before a sample already taken
    }
    if (!formatSet_) {
        return AVIERR_BADFORMAT;
    }
    lastPosition_ = position; // taken, whatever the disk says, as Write takes a frame
    return Store(position, data, size, key && size > 0);
}

HRESULT TCompressedStream::Repeat(int32_t lStart, int32_t lEarlier) {
    if (lStart < 0 || lStart <= lastPosition_) {
        return AVIERR_BADPARAM;
    }
    // A packet of an encoder that keeps state from frame to frame shows its picture only after
    // the frames it was encoded behind.
    const bool standAlone =
        Compressor().Uncompressed() || (encoder_.Taken() == 0 && SplittableFrames(encoding_) == 1);
    if (!formatSet_ || !standAlone) {
        return AVIERR_UNSUPPORTED;
    }
    const HRESULT r = AVIStreamRepeat(source_, lStart, lEarlier);
    if (r == AVIERR_OK) {
        lastPosition_ = lStart;
    }
    return r;
}

HRESULT TCompressedStream::Store(int32_t position, const void* data, int32_t size, bool key) {
    return AVIStreamWrite(source_, position, 1, data, size, key ? AVIIF_KEYFRAME : 0, nullptr,
                          nullptr);
}

HRESULT TCompressedStream::Info(AVISTREAMINFO& info) {
    const HRESULT r = AVIStreamInfo(source_, &info, sizeof info);
    if (r == AVIERR_OK) {
        info.fccHandler = Compressor().Handler;
    }
    return r;
}

HRESULT TCompressedStream::Close() {
    HRESULT status = AVIERR_OK;
    if (encoder_.Taken() > 0 && encoder_.IsOpen()) {
        // The frames the encoder still holds come out now, at their positions.
        int32_t written = 0;
        status = encoder_.Flush() ? AVIERR_OK : AVIERR_COMPRESSOR;
        const HRESULT d = Drain(written);
        status = status != AVIERR_OK ? status : d;
    }
    // Anything still queued never got a packet; its positions stay empty.
    while (!pending_.empty()) {
        const HRESULT r = Store(pending_.front().position, nullptr, 0, false);
        status = status != AVIERR_OK ? status : r;
        pending_.pop_front();
    }
    encoder_.Close();
    const HRESULT r = AVIStreamRelease(source_);
    return status != AVIERR_OK ? status : r;
}
