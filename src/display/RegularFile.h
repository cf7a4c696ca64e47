// File reading for the readers of outside files: only regular files are opened (a directory,
// FIFO, device or socket could hang the reader or never end), and never more is read or
// allocated than the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Reads at most maxBytes from the start of a regular file (fewer when the file is shorter).
// Raises EFOpenError "Cannot open file <name>" when the name is missing, is not a regular file
// or cannot be opened, and EReadError when reading fails.
std::vector<std::uint8_t>
ReadRegularFile(const std::string& fileName,
                std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
