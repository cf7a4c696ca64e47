// The bitmap test that decides whether a file may become a frame of the list.
#pragma once

#include <string>

// True for an empty file, for a file of 18 bytes or more that begins with "BM" and whose info
// header size (32 bits at offset 14) is 12 or 40 (nothing else of it is checked; only the first
// 18 bytes are read), and for any other file that the image reader decodes (PNG, JPEG, BMP of
// any header, ...; IsReadableImageFile). False for everything else, files of 1 to 17 bytes
// among them. Raises EFOpenError "Cannot open file <name>" for a name that is missing, not a
// regular file or not readable.
bool IsLoadableBitmap(const std::string& fileName);
