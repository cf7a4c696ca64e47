// The image reader: any still image FFmpeg's image decoders read (BMP of every header size,
// PNG, JPEG, TIFF, WebP, GIF, TGA, PNM, QOI, ...), and HEIC and AVIF through libheif, becomes a
// frame in the form the builders and the preview take, a standard DIB. The kind of file is found
// from its content, never its name.
//
// The DIB is a 40-byte BITMAPINFOHEADER (biSize 40, positive height: rows bottom-up, each
// padded to 4 bytes) and one of three layouts:
//   - 8 bits with a 256-entry colour table, for a palette image without transparency and for
//     a grey image of 8 bits or fewer (its table is the grey ramp);
//   - 32 bits BI_RGB (B, G, R, A), when any pixel is not fully opaque;
//   - 24 bits BI_RGB otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TImageDib {
    std::vector<std::uint8_t> Info; // the info header, then the colour table (8 bits only)
    std::vector<std::uint8_t> Bits; // the rows, bottom row first
    int Width = 0;
    int Height = 0;
    int BitCount = 0; // 8, 24 or 32
};

// Whether the first bytes of a file (size of them, at least 34 when the file has them) are
// those of a plain Windows bitmap, which the program keeps exactly as stored: "BM", a 40-byte
// info header, BI_RGB, BI_RLE8 or BI_RLE4. An empty file counts as one too, as it always has,
// and so does "BM" cut short before the header's size; header bytes a short file lacks read as
// zero. Every other file is for the image reader.
constexpr std::size_t PlainBitmapHeadBytes = 34;
bool IsPlainBitmap(const std::uint8_t* head, std::size_t size);
// The same for a file's first bytes. Raises EFOpenError as IsImageFile does.
bool IsPlainBitmapFile(const std::string& fileName);

// The short name of the image kind the bytes hold ("png", "jpeg", "bmp", "gif", "tga", ...),
// or empty when they hold none the reader knows. Only the first few kilobytes are looked at.
std::string ProbeImageKind(const std::uint8_t* data, std::size_t size);

// Whether the file's content is an image kind the reader knows (a look at its first bytes, no
// decoding). Raises EFOpenError "Cannot open file <name>" when it is not a regular file that
// can be opened.
bool IsImageFile(const std::string& fileName);

// Whether the file is an image the reader decodes: IsImageFile, then its first picture decoded
// (not converted). False for anything ReadImageFile refuses with EInvalidGraphic; raises what
// it raises otherwise.
bool IsReadableImageFile(const std::string& fileName);

// Reads and decodes the file into a DIB (the first frame of an animation), turned as its EXIF
// orientation says it is shown (see ImageOrientation.h): its size is the shown size. Raises
// EFOpenError when it cannot be opened, EReadError when reading fails, EOutOfResources when
// memory runs out, and EInvalidGraphic with a message naming the file when it is no image the
// reader knows, is damaged or cut short, holds no frame, or is larger than a frame may be ("<file>
// is too large to be a frame (W x H)", refused before any pixels are allocated; so is a picture
// whose decoder would take more than MaxPictureBytes, see ImageDecode.h). The file is read as
// the decoder needs it, and no further than a picture of the size its header declares could
// need ("<file> is too large a file for a picture of W x H" when the picture had not ended
// there, or when a PNG's image data inflates past what the picture needs), so the memory and
// time it takes depend on that size, never on the file's.
TImageDib ReadImageFile(const std::string& fileName);

// The same into dib, with scratch for what of the file must be held whole (an animated WebP, a
// bitmap repacked): both keep their memory from one call to the next, so that frame after frame
// of one size costs no new pages. dib is unspecified after an error.
void ReadImageFile(const std::string& fileName, TImageDib& dib, std::vector<std::uint8_t>& scratch);

// The same for the bytes of a file in memory; fileName is used in messages only.
TImageDib ReadImage(const std::uint8_t* data, std::size_t size, const std::string& fileName);
