// The bodies of the fuzz targets, one per reader of outside data. The libFuzzer programs and
// the regression test (tests/fuzz) call the same functions, so a kept input goes through
// exactly the code that found it.
//
// A body takes one input, never crashes or over-reads on it if the reader is sound, and
// returns an empty string, or a description of a broken promise of the reader (a block larger
// than the file, a picture of the wrong size, a stream that does not read back the same).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TFuzzBody = std::string (*)(const std::uint8_t* data, std::size_t size);

struct TFuzzTarget {
    const char* Name; // the program is fuzz_<Name>; its kept inputs are in cases/<Name>/
    TFuzzBody Body;
};

// Every target, in a fixed order.
const std::vector<TFuzzTarget>& FuzzTargets();
// The target of that name, or nullptr.
const TFuzzTarget* FindFuzzTarget(const std::string& name);

// Silences what the readers would show or log: FFmpeg's own messages and the program's message
// boxes (which go nowhere). Idempotent; every body calls it.
void FuzzSetUp();

// The bitmap test, the preview reader and the preview's drawing, on a bitmap file.
std::string FuzzPreview(const std::uint8_t* data, std::size_t size);
// The DIB decoder and its conversions, on a bitmap file split into its format and pixel blocks
// at its pixel offset.
std::string FuzzDibDecoder(const std::uint8_t* data, std::size_t size);
// The integer list read from a component property stream, and written back.
std::string FuzzIntListStream(const std::uint8_t* data, std::size_t size);
// The builders' bitmap reader, loading one file after another, and the conversion of what it
// reads for a compressor.
std::string FuzzDib(const std::uint8_t* data, std::size_t size);
// The file-list reader.
std::string FuzzFileList(const std::uint8_t* data, std::size_t size);
// The player opening a movie file and playing it to its end, twice.
std::string FuzzPlayer(const std::uint8_t* data, std::size_t size);
// The image reader, any kind of image, with the frame limit.
std::string FuzzImage(const std::uint8_t* data, std::size_t size);
// The project reader, and a project it reads written out and read again.
std::string FuzzProject(const std::uint8_t* data, std::size_t size);
// The concat script reader, and the frames it reads written out and read again.
std::string FuzzConcatScript(const std::uint8_t* data, std::size_t size);
// The animation frames reader (GIF, APNG, WebP, movies), picture by picture.
std::string FuzzAnimation(const std::uint8_t* data, std::size_t size);
// The batch builder's command line, its options and the readers of its FILEs, without building.
std::string FuzzCommandLine(const std::uint8_t* data, std::size_t size);
// The sound reader, converting and reading to the end, and the soundtrack the movies read.
std::string FuzzSound(const std::uint8_t* data, std::size_t size);
