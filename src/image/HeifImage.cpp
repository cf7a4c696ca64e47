#include "image/HeifImage.h"
#include "common/ByteOrder.h"

#include <algorithm>
#include <cstring>

#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "image/ImageSource.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <libheif/heif.h>

namespace {

bool IsBrand(const std::uint8_t* p, const char* const* brands) {
    for (; *brands != nullptr; ++brands) {
        if (std::memcmp(p, *brands, 4) == 0) {
            return true;
        }
    }
    return false;
}

// The first bytes of the source as libheif's reader, which takes them for the whole file: as
// the other kinds' decoders, it is given no more than a picture of the declared size needs.
// libheif asks whether the bytes are there before it reads them, and ends the process when a
// read fails after that: a read that fails is reported after libheif returns, its bytes given as
// zeros meanwhile, since no exception may pass through it either.
struct THeifInput {
    TImageSource& Source;
    std::uint64_t Size;
    std::uint64_t Pos = 0;
    bool ReadFailed = false;
    bool Short = false; // asked for bytes it had not made sure of

    THeifInput(TImageSource& source, std::uint64_t bytes)
        : Source(source), Size(std::min(source.Size(), bytes)) {}

    static THeifInput& Of(void* userdata) { return *static_cast<THeifInput*>(userdata); }
    static std::int64_t GetPosition(void* userdata) {
        return static_cast<std::int64_t>(Of(userdata).Pos);
    }
    static int Read(void* data, std::size_t size, void* userdata) {
        THeifInput& in = Of(userdata);
        if (size == 0) {
            return 0; // into an empty block, which may be null
        }
        auto* into = static_cast<std::uint8_t*>(data);
        const std::size_t there = static_cast<std::size_t>(
            std::min<std::uint64_t>(size, in.Pos < in.Size ? in.Size - in.Pos : 0));
        std::size_t got = 0;
        try {
            got = there == 0 ? 0 : in.Source.ReadAt(in.Pos, into, there);
        } catch (const EReadError&) {
            in.ReadFailed = true;
        }
        in.Short = in.Short || got < size;
        std::memset(into + got, 0, size - got);
        in.Pos += size;
        return 0;
    }
    static int Seek(std::int64_t position, void* userdata) {
        THeifInput& in = Of(userdata);
        if (position < 0 || static_cast<std::uint64_t>(position) > in.Size) {
            return 1;
        }
        in.Pos = static_cast<std::uint64_t>(position);
        return 0;
    }
    static heif_reader_grow_status WaitForFileSize(std::int64_t size, void* userdata) {
        return size >= 0 && static_cast<std::uint64_t>(size) <= Of(userdata).Size
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    }
    void ThrowIfReadFailed() const {
        if (ReadFailed) {
            throw EReadError();
        }
    }
};

const heif_reader SourceReader = {1, &THeifInput::GetPosition, &THeifInput::Read, &THeifInput::Seek,
                                  &THeifInput::WaitForFileSize};

// libheif's objects of one reading, freed in every case.
struct THeif {
    heif_context* Context = heif_context_alloc();
    heif_image_handle* Handle = nullptr;
    heif_image* Image = nullptr;
    heif_decoding_options* Options = nullptr;

    THeif() {
        if (Context == nullptr) {
            throw EOutOfResources("Out of memory");
        }
    }
    ~THeif() {
        heif_decoding_options_free(Options);
        heif_image_release(Image);
        heif_image_handle_release(Handle);
        heif_context_free(Context);
    }
    THeif(const THeif&) = delete;
    THeif& operator=(const THeif&) = delete;

    // The file's boxes and its primary image's handle.
    heif_error Open(THeifInput& input) {
        heif_error error = heif_context_read_from_reader(Context, &SourceReader, &input, nullptr);
        if (error.code == heif_error_Ok) {
            error = heif_context_get_primary_image_handle(Context, &Handle);
        }
        return error;
    }
};

std::uint64_t SampleBytes(int bits) {
    return bits > 0 && bits <= 8 ? 1 : 2;
}

} // namespace

std::string HeifKind(const std::uint8_t* data, std::size_t size) {
    static const char* const avif[] = {"avif", "avis", nullptr};
    static const char* const heic[] = {"heic", "heix", "hevc", "heim",
                                       "heis", "mif1", "msf1", nullptr};
    if (size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0) {
        return {};
    }
    const std::size_t end = std::min<std::size_t>(size, std::max<std::uint32_t>(Be32(data), 16));
    bool isHeic = false;
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) { // past the minor version
        if (IsBrand(data + at, avif)) {
            return "avif";
        }
        isHeic = isHeic || IsBrand(data + at, heic);
    }
    return isHeic ? "heic" : std::string();
}

std::optional<TDeclaredSize> HeifSize(TImageSource& source) {
    // libheif reads the boxes that describe the images and passes over the others unread.
    THeifInput input(source, source.Size());
    THeif heif;
    const heif_error error = heif.Open(input);
    input.ThrowIfReadFailed();
    if (error.code != heif_error_Ok || input.Short) {
        return std::nullopt;
    }
    const int width = heif_image_handle_get_width(heif.Handle);
    const int height = heif_image_handle_get_height(heif.Handle);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return TDeclaredSize{width, height};
}

void DecodeHeif(TImageSource& source, const TImagePlan& plan, const std::string& fileName,
                AVFrame* picture) {
    const std::string kind = plan.Kind.Kind == "avif" ? "AVIF" : "HEIC";
    const auto refuse = [&](const THeifInput& input, const heif_error& error) {
        input.ThrowIfReadFailed();
        if (input.Size < source.Size()) {
            // The picture did not end within what its size needs: the rest is not read.
            throw EInvalidGraphic(TooLargeFileText(fileName, plan.Size));
        }
        // libheif reports a structure beyond its own limits as an allocation it would not make.
        if (error.code == heif_error_Memory_allocation_error &&
            error.subcode != heif_suberror_Security_limit_exceeded) {
            throw EOutOfResources("Out of memory");
        }
        if (error.code == heif_error_Unsupported_feature &&
            error.subcode == heif_suberror_Unsupported_codec) {
            throw EInvalidGraphic(fileName + " is a " + kind +
                                  " image, which this system has no decoder for");
        }
        throw EInvalidGraphic(fileName + " is a damaged or incomplete " + kind + " image");
    };

    THeifInput input(source, plan.Bytes);
    THeif heif;
    heif_error error = heif.Open(input);
    if (error.code != heif_error_Ok || input.Short) {
        refuse(input, error);
    }
    const int width = heif_image_handle_get_width(heif.Handle);
    const int height = heif_image_handle_get_height(heif.Handle);
    if (!FrameSizeAllowed(width, height)) {
        throw EInvalidGraphic(FrameTooLargeText(fileName, width, height));
    }
    // What libheif holds at its peak: the decoded planes (taken as unsubsampled, which the handle
    // does not tell) and alpha, and the interleaved picture it converts them into.
    const bool alpha = heif_image_handle_has_alpha_channel(heif.Handle) != 0;
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t luma = SampleBytes(heif_image_handle_get_luma_bits_per_pixel(heif.Handle));
    const std::uint64_t chroma =
        SampleBytes(heif_image_handle_get_chroma_bits_per_pixel(heif.Handle));
    const std::uint64_t bytes = pixels * (luma + 2 * chroma + (alpha ? luma : 0) + (alpha ? 4 : 3));
    if (width <= 0 || height <= 0 || bytes > MaxPictureBytes) {
        throw EInvalidGraphic(FrameTooLargeText(fileName, width, height));
    }

    heif.Options = heif_decoding_options_alloc();
    if (heif.Options == nullptr) {
        throw EOutOfResources("Out of memory");
    }
    heif.Options->ignore_transformations = 0; // its rotation and mirroring are the picture's
    heif.Options->convert_hdr_to_8bit = 1;
    // One picture among the frames other threads decode; its tiles share one reader.
    heif_context_set_max_decoding_threads(heif.Context, 0);
    const heif_chroma layout = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    error = heif_decode_image(heif.Handle, &heif.Image, heif_colorspace_RGB, layout, heif.Options);
    if (error.code != heif_error_Ok) {
        refuse(input, error);
    }
    input.ThrowIfReadFailed();
    if (input.Short) {
        throw EInvalidGraphic(fileName + " is a damaged or incomplete " + kind + " image");
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(heif.Image, heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(heif.Image, heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(heif.Image, heif_channel_interleaved);
    const int pixelBytes = alpha ? 4 : 3;
    if (plane == nullptr || heif_image_get_chroma_format(heif.Image) != layout ||
        heif_image_get_bits_per_pixel(heif.Image, heif_channel_interleaved) != 8 * pixelBytes ||
        decodedWidth <= 0 || decodedHeight <= 0 || stride < decodedWidth * pixelBytes) {
        throw EInvalidGraphic(fileName + " is a damaged or incomplete " + kind + " image");
    }
    if (!FrameSizeAllowed(decodedWidth, decodedHeight)) {
        throw EInvalidGraphic(FrameTooLargeText(fileName, decodedWidth, decodedHeight));
    }
    av_frame_unref(picture);
    picture->format = alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    picture->width = decodedWidth;
    picture->height = decodedHeight;
    if (av_frame_get_buffer(picture, 0) < 0) {
        throw EOutOfResources("Out of memory");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(decodedWidth) * pixelBytes;
    for (int y = 0; y < decodedHeight; ++y) {
        std::memcpy(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                    plane + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
    }
}
