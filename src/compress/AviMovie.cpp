// The AVI kind: our own AVI writer through the AVIFile calls, with the messages and the order
// of calls the program has always had. Uncompressed, each frame's pixel block is one sample as
// it is; compressed, a compressing stream picked in the options dialog sits between the builder
// and the file. A hold is the gap to the next sample's position, so a frame is stored once; the
// last frame's hold is empty samples up to the stream's end, like every other.
// Frames of a size the compressor cannot take are stored padded with black to one it takes;
// the user hears of it once. A disk that has no room left ends the build with one message
// naming the output and the reason; the earlier file of that name then stays.
// A soundtrack goes in a second stream as 16-bit PCM, interleaved with the frames: before each
// frame the sound of its period, and through a long hold a chunk of at most a second before an
// empty sample of the hold, as AVI players expect.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "avi/WaveFormat.h"
#include "common/ByteOrder.h"
#include "common/Replacement.h"
#include "compress/AviCompress.h"
#include "compress/CompressedStream.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "compress/SaveOptions.h"

namespace {

class TAviMovie : public TMovieWriter {
public:
    // The AVI library runs while an AVI is written, and only then.
    TAviMovie(TMessageSink& messages, bool compressed)
        : TMovieWriter(messages), compressed_(compressed) {
        AVIFileInit();
    }

    ~TAviMovie() override {
        // A build that ended by an error still completes the file.
        (void)Close(0);
        AVIFileExit();
    }

    void Open(const std::string& path) override {
        path_ = path;
        // An output that cannot be created shows up in the calls that follow.
        AVIFileOpen(&file_, path.c_str(), OF_WRITE | OF_CREATE, nullptr);
    }

    void CreateStream(const TMovieStream& stream) override {
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.fccHandler = 0;
        info.dwFlags = 10000;
        info.dwScale = 1;
        info.dwRate = static_cast<uint32_t>(stream.FPS);
        info.dwSuggestedBufferSize = 0;
        info.rcFrame = {0, 0, stream.Width, stream.Height};
        width_ = stream.Width;
        height_ = stream.Height;
        fps_ = std::max(stream.FPS, 1);
        alpha_ = stream.Alpha;
        if (AVIFileCreateStream(file_, &stream_, &info) != AVIERR_OK) {
            ShowMessage("AVIFileCreateStream");
        }
    }

    void ChooseCompression(const TSaveOptionsDialog& dialog, void* owner) override {
        if (!compressed_) {
            return;
        }
        // The block comes from malloc, like the blocks the dialog may attach to it.
        options_ = static_cast<AVICOMPRESSOPTIONS*>(std::malloc(sizeof(AVICOMPRESSOPTIONS)));
        if (options_ == nullptr) {
            throw std::bad_alloc();
        }
        *options_ = AVICOMPRESSOPTIONS{};
        options_->fccType = streamtypeVIDEO;
        options_->fccHandler = mmioStringToFOURCC("MSVC", 0);
        options_->dwKeyFrameEvery = 7;
        options_->dwQuality = 6500;
        options_->dwFlags = AVICOMPRESSF_VALID;

        PAVISTREAM streams[1] = {stream_};
        LPAVICOMPRESSOPTIONS blocks[1] = {options_};
        if (AVISaveOptions(dialog, owner, 0, 1, streams, blocks) == 0) {
            ShowMessage("Unable to Set Compression Type.");
        }
        if (AVIMakeCompressedStream(&compressedStream_, stream_, options_, nullptr) != AVIERR_OK) {
            ShowMessage("AVIMakeCompressedStream");
        } else if (auto* compressed = dynamic_cast<TCompressedStream*>(compressedStream_);
                   compressed != nullptr && alpha_) {
            compressed->ComposeAlpha(); // no compressor of AVI's holds alpha
        }
    }

    void AddSound(std::unique_ptr<TMovieSound> sound) override {
        // 16-bit PCM at the sound's rate within what players take, mono or stereo.
        const int rate = std::clamp(sound->Rate(), 8000, 192000);
        const int channels = sound->Channels() == 1 ? 1 : 2;
        const WAVEFORMATEX wave =
            PcmWaveFormat(static_cast<uint32_t>(rate), static_cast<uint16_t>(channels));
        AVISTREAMINFO info;
        info.fccType = streamtypeAUDIO;
        info.dwScale = wave.nBlockAlign;
        info.dwRate = wave.nAvgBytesPerSec;
        info.dwSampleSize = wave.nBlockAlign;
        info.dwQuality = 0xFFFFFFFFu; // the default quality
        uint8_t format[WaveFormatExBytes];
        WriteWaveFormatEx(wave, format);
        if (AVIFileCreateStream(file_, &soundStream_, &info) != AVIERR_OK ||
            AVIStreamSetFormat(soundStream_, 0, format, sizeof format) != AVIERR_OK) {
            ShowMessage("Unable to add the sound " + ShownName(sound->FileName()) + " to " +
                        ShownName(path_));
            return;
        }
        sound->Convert(rate, channels);
        sound_ = std::move(sound);
    }

    void SetFormat(const uint8_t* format, size_t bytes) override {
        formatSet_ =
            AVIStreamSetFormat(Target(), 0, format, static_cast<int32_t>(bytes)) == AVIERR_OK;
        if (!formatSet_) {
            ShowMessage("AVIFileSetFormat");
        } else if (compressed_) {
            NotePadding();
            NoteComposing();
        }
    }

    TFrameWrite Write(const TMovieFrame& frame) override {
        using TCarries = TMovieFrame::TCarries;
        auto* compressed = dynamic_cast<TCompressedStream*>(compressedStream_);
        // A position outside what AVI can address is refused like any failed write.
        const int64_t position = frame.Position;
        const bool addressable = position >= 0 && position <= std::numeric_limits<int32_t>::max();
        if (frame.Carries == TCarries::Packet) {
            packets_ = true;
        }
        if (addressable) {
            SoundTo(position + 1, position);
        }
        const auto at = static_cast<int32_t>(position);
        HRESULT r = AVIERR_UNSUPPORTED;
        // A picture shown again is stored once where the stream allows: the index lists its
        // chunk again. Where it does not, the frame's own bytes are written as for any frame.
        if (frame.Repeats >= 0 && frame.Repeats < position && addressable) {
            r = AVIStreamRepeat(Target(), at, static_cast<int32_t>(frame.Repeats));
        }
        if (r != AVIERR_OK && r != AVIERR_FILEWRITE) {
            r = addressable ? WriteCarried(frame, at, compressed) : AVIERR_BADPARAM;
        }
        if (r == AVIERR_OK) {
            Reached(position);
            return TFrameWrite::Written;
        }
        EndWhenFull();
        ShowMessage(WriteErrorText(frame.FileName));
        // The compressed stream refuses a packet's position before it takes the frame.
        const bool refused =
            frame.Carries == TCarries::Packet && !frame.Failed && r == AVIERR_BADPARAM;
        return refused ? TFrameWrite::Refused : TFrameWrite::Failed;
    }

    bool TakesPictures(TPictureFormat& format) const override {
        const auto* compressed = dynamic_cast<const TCompressedStream*>(compressedStream_);
        return compressed_ && formatSet_ && compressed != nullptr &&
               compressed->PictureFormat(format);
    }

    bool Encoding(TEncoding& encoding) const override {
        const auto* compressed = dynamic_cast<const TCompressedStream*>(compressedStream_);
        return compressed_ && formatSet_ && compressed != nullptr && compressed->Encoding(encoding);
    }

    std::string Close(int64_t end) override {
        std::string failure;
        if (!noRoom_) {
            // The sound is cut where the movie ends.
            const int64_t last = std::min<int64_t>(end, std::numeric_limits<int32_t>::max());
            try {
                SoundTo(last, last - 1);
            } catch (const EMovieWriteError& e) {
                failure = e.Message(); // the file is still completed first
            }
            HoldLastFrame(end);
        }
        if (soundStream_) {
            (void)AVIStreamRelease(soundStream_);
            soundStream_ = nullptr;
        }
        const PAVIFILE file = file_;
        HRESULT status = AVIERR_OK;
        if (stream_) {
            status = AVIStreamRelease(stream_);
            stream_ = nullptr;
        }
        if (compressedStream_) {
            const HRESULT r = AVIStreamRelease(compressedStream_);
            status = status ? status : r;
            compressedStream_ = nullptr;
        }
        if (file_) {
            const HRESULT r = AVIFileRelease(file_);
            status = status ? status : r;
            file_ = nullptr;
        }
        FreeOptions();
        if (!failure.empty()) {
            return failure;
        }
        if (status == AVIERR_OK || noRoom_) {
            return {}; // a full disk was told already
        }
        if (const int error = AVIFileWriteError(file); TReplacement::NoRoom(error)) {
            noRoom_ = true;
            return EMovieWriteError(path_, std::strerror(error)).Message();
        }
        // Completing the file is a write like the others; the user hears of its failure too.
        // The compressed build names the file, since what the compressor still held goes there.
        return WriteErrorText(path_);
    }

    // Uncompressed frames only pass to the file; the compressor reads every pixel itself.
    bool ReadsPixels() const override { return compressed_; }

private:
    PAVISTREAM Target() const { return compressed_ ? compressedStream_ : stream_; }

    // Stores what the frame carries at position at.
    HRESULT WriteCarried(const TMovieFrame& frame, int32_t at, TCompressedStream* compressed) {
        const auto bytes = static_cast<int32_t>(frame.Bytes);
        switch (frame.Carries) {
        case TMovieFrame::TCarries::Pixels:
            return AVIStreamWrite(Target(), at, 1, frame.Data, bytes, AVIIF_KEYFRAME, nullptr,
                                  nullptr);
        case TMovieFrame::TCarries::Picture:
            return compressed != nullptr ? compressed->WritePicture(at, frame.Picture)
                                         : AVIERR_BADPARAM;
        case TMovieFrame::TCarries::Packet:
            return !frame.Failed && compressed != nullptr
                       ? compressed->WriteEncoded(at, frame.Data, bytes, frame.Key)
                       : AVIERR_BADPARAM;
        }
        return AVIERR_BADPARAM;
    }

    // A write refused for want of room ends the build: every frame after it would fail too.
    void EndWhenFull() {
        const int error = AVIFileWriteError(file_);
        if (!noRoom_ && TReplacement::NoRoom(error)) {
            noRoom_ = true;
            throw EMovieWriteError(path_, std::strerror(error));
        }
    }

    void Reached(int64_t position) { lastPosition_ = std::max(lastPosition_, position); }

    // The sound up to the start of position end, in chunks of at most a second. A chunk that
    // starts after the next period of the frames already written fills the hold up to that
    // period with empty samples first (before limit, the position about to be written), so the
    // sound never runs far ahead of the frames.
    void SoundTo(int64_t end, int64_t limit) {
        if (!sound_ || noRoom_) {
            return;
        }
        const int rate = sound_->ConvertedRate();
        const int channels = sound_->ConvertedChannels();
        const int64_t target = sound_->SampleAt(end);
        while (!sound_->Ended() && sound_->Given() < target) {
            const int64_t at = sound_->Given();
            // The periods that start before the chunk come before it in the file.
            const int64_t period =
                static_cast<int64_t>((static_cast<__int128>(at) * fps_ + rate - 1) / rate);
            if (lastPosition_ >= 0 && period - 1 > lastPosition_ && period - 1 < limit) {
                WriteEmpty(static_cast<int32_t>(period - 1));
            }
            const int want = static_cast<int>(std::min<int64_t>(target - at, rate));
            floats_.resize(static_cast<size_t>(want) * channels);
            int n = 0;
            try {
                n = sound_->Read(floats_.data(), want);
            } catch (const ESoundError& e) {
                ShowMessage(e.Message()); // the frames go on without the rest of it
                sound_.reset();
                return;
            }
            if (n == 0) {
                break;
            }
            pcm_.resize(static_cast<size_t>(n) * channels * 2);
            for (size_t i = 0; i < static_cast<size_t>(n) * channels; ++i) {
                const float v = std::clamp(floats_[i], -1.0f, 1.0f) * 32767.0f;
                const auto sample = static_cast<int16_t>(std::lrint(v));
                PutLe16(pcm_.data() + 2 * i, static_cast<uint16_t>(sample));
            }
            const HRESULT r =
                AVIStreamWrite(soundStream_, static_cast<int32_t>(soundWritten_), n, pcm_.data(),
                               static_cast<int32_t>(pcm_.size()), 0, nullptr, nullptr);
            if (r != AVIERR_OK) {
                EndWhenFull();
                ShowMessage("Unable to write the sound " + ShownName(sound_->FileName()) +
                            " into " + ShownName(path_));
                sound_.reset(); // the frames go on without it
                return;
            }
            soundWritten_ += n;
        }
    }

    // An empty sample at position, by the road the frames took: packets encoded ahead, or
    // samples through the stream.
    void WriteEmpty(int32_t at) {
        auto* compressed = dynamic_cast<TCompressedStream*>(compressedStream_);
        if (compressed_ && packets_ && compressed != nullptr) {
            (void)compressed->WriteEncoded(at, nullptr, 0, false);
        } else {
            (void)AVIStreamWrite(Target(), at, 1, nullptr, 0, 0, nullptr, nullptr);
        }
        lastPosition_ = at;
    }

    // The positions the last frame covers are empty samples, so that the stream lasts the sum
    // of the holds (an empty sample at the end fills the gap before it).
    void HoldLastFrame(int64_t end) {
        const int64_t last = std::min<int64_t>(end - 1, std::numeric_limits<int32_t>::max());
        if (lastPosition_ < 0 || last <= lastPosition_ || Target() == nullptr) {
            return;
        }
        WriteEmpty(static_cast<int32_t>(last));
    }

    // The compressed stream stores padded frames under a frame rectangle of their size.
    void NotePadding() {
        AVISTREAMINFO info;
        if (AVIStreamInfo(compressedStream_, &info, sizeof info) != AVIERR_OK) {
            return;
        }
        const TCompressor* compressor = FindCompressor(info.fccHandler);
        if (compressor == nullptr) {
            return;
        }
        const TFrameSize size{info.rcFrame.right - info.rcFrame.left,
                              info.rcFrame.bottom - info.rcFrame.top};
        if (size.Width != width_ || size.Height != height_) {
            ShowNote(PaddingNote(*compressor, width_, height_, size));
        }
        if (const std::string level = LevelNote(*compressor, size.Width, size.Height);
            !level.empty()) {
            ShowNote(level);
        }
    }

    // Frames with alpha are composed on black for a compressor (uncompressed, they are kept).
    void NoteComposing() {
        AVISTREAMINFO info;
        if (!alpha_ || AVIStreamInfo(compressedStream_, &info, sizeof info) != AVIERR_OK) {
            return;
        }
        const TCompressor* compressor = FindCompressor(info.fccHandler);
        if (compressor != nullptr && !compressor->Uncompressed()) {
            ShowNote(ComposingNote("AVI", *compressor));
        }
    }

    std::string WriteErrorText(const std::string& name) const {
        return compressed_ ? "Unable to Write Image File " + name : "Error writing Image.";
    }

    void FreeOptions() {
        if (options_ != nullptr) {
            LPAVICOMPRESSOPTIONS blocks[1] = {options_};
            AVISaveOptionsFree(1, blocks);
            std::free(options_);
            options_ = nullptr;
        }
    }

    bool compressed_;
    int width_ = 0; // the frames' size
    int height_ = 0;
    bool alpha_ = false; // the frames' fourth byte is alpha
    std::string path_;
    PAVIFILE file_ = nullptr;
    PAVISTREAM stream_ = nullptr;
    PAVISTREAM compressedStream_ = nullptr;
    AVICOMPRESSOPTIONS* options_ = nullptr;
    bool formatSet_ = false;
    int64_t lastPosition_ = -1; // the latest position a frame was stored at
    bool packets_ = false;      // the frames came encoded (as packets)
    bool noRoom_ = false;       // the disk had no room left, and the user was told
    int32_t fps_ = 1;
    std::unique_ptr<TMovieSound> sound_; // the soundtrack, if any
    PAVISTREAM soundStream_ = nullptr;
    int64_t soundWritten_ = 0; // its samples in the file
    std::vector<float> floats_;
    std::vector<uint8_t> pcm_;
};

} // namespace

std::unique_ptr<TMovieWriter> MakeAviMovie(TMessageSink& messages, const TMovieFormat& format,
                                           bool compressed, const TMovieOptions& options) {
    (void)format;
    (void)options; // holds are gaps between samples; an AVI has no loop count
    return std::make_unique<TAviMovie>(messages, compressed);
}
