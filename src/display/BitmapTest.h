// The bitmap test that decides whether a file may become a frame of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True for an empty file, for a file of 18 bytes or more that begins with "BM" and whose info
// header size (32 bits at offset 14) is 12 or 40 (nothing else of it is checked; only the first
// 18 bytes are read), and for any other file that the image reader decodes (PNG, JPEG, BMP of
// any header, ...; IsReadableImageFile). False for everything else, files of 1 to 17 bytes
// among them. Raises EFOpenError "Cannot open file <name>" for a name that is missing, not a
// regular file or not readable.
bool IsLoadableBitmap(const std::string& fileName);

// The part of the test the file's first bytes decide: true for an empty file and for "BM" with
// an info header size of 12 or 40 (size: the bytes there are, of the first 18 at least).
bool IsLoadableBitmapHead(const std::uint8_t* head, std::size_t size);
