// Inside the image reader: walks over the structures image files are made of (JPEG marker
// segments, PNG chunks, RIFF chunks, a TIFF directory), reading only their headers. Each walk
// ends at the end of the source, at a header that points past it, or after a fixed number of
// steps, so a hostile file costs no more than a few thousand small reads.
#pragma once

#include <cstdint>
#include <functional>

#include "image/ImageSource.h"

// The JPEG's marker segments from the start of image up to its scan: visit(marker, at, length)
// gets each one's marker byte, the offset of its 0xFF and the length its header gives (which
// counts the two length bytes), and says whether to go on. Markers without a length are passed
// over unvisited. Ends at the scan or the end of the image.
void WalkJpegSegments(
    TImageSource& source,
    const std::function<bool(std::uint8_t marker, std::uint64_t at, std::uint32_t length)>& visit);

// The chunks of a PNG or APNG after its signature: visit(type, data, length) gets each one's
// four type bytes, the offset of its data and the data's length, and says whether to go on.
// Ends at IEND (visited), or before a chunk whose data would pass the end of the source.
void WalkPngChunks(TImageSource& source,
                   const std::function<bool(const std::uint8_t* type, std::uint64_t data,
                                            std::uint32_t length)>& visit);

// The chunks of a RIFF file (a WebP) after its 12-byte header, within the size the header
// gives: visit(fourcc, data, length) as for PNG.
void WalkRiffChunks(TImageSource& source,
                    const std::function<bool(const std::uint8_t* fourcc, std::uint64_t data,
                                             std::uint32_t length)>& visit);

// The entries of the first directory of a TIFF structure at the start of the source (a TIFF
// file, or the EXIF block of a photo), its offsets counted from there: visit(tag, value) for each
// entry, value being its first SHORT or LONG (0 for other types). False when the source holds
// no TIFF header (BigTIFF included) or the directory is cut short.
bool WalkTiffDirectory(TImageSource& source,
                       const std::function<void(std::uint32_t tag, std::uint32_t value)>& visit);
