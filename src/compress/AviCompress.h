// The compression operations of the AVI library layer: the options block, the compressed stream
// and the four-character codes. The compressors behind them are libavcodec's encoders (see
// Compressors.h); the options dialog is reached through a seam (SaveOptions.h).
#pragma once

#include <cstdint>

#include "avi/Avi.h"

// Status codes of the compression operations (the platform's values).
constexpr HRESULT AVIERR_COMPRESSOR = MakeAviErr(112);   // the encoder failed on a frame
constexpr HRESULT AVIERR_NOCOMPRESSOR = MakeAviErr(113); // no compressor with that code
constexpr HRESULT AVIERR_CANTCOMPRESS = MakeAviErr(117); // the compressor cannot take the frames

// AVICOMPRESSOPTIONS.dwFlags.
constexpr uint32_t AVICOMPRESSF_INTERLEAVE = 0x01;
constexpr uint32_t AVICOMPRESSF_DATARATE = 0x02;
constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x04;
constexpr uint32_t AVICOMPRESSF_VALID = 0x08;

// Quality runs from 0 to ICQUALITY_HIGH; ICQUALITY_DEFAULT (or anything above the scale) leaves
// the compressor's own default.
constexpr uint32_t ICQUALITY_HIGH = 10000;
constexpr uint32_t ICQUALITY_DEFAULT = 0xFFFFFFFFu;

// mmioStringToFOURCC flags.
constexpr unsigned MMIO_TOUPPER = 0x0010;

struct AVICOMPRESSOPTIONS {
    FOURCC fccType = 0;            // streamtypeVIDEO (0 is taken as video too)
    FOURCC fccHandler = 0;         // the compressor's code; "DIB " stores frames as they are
    uint32_t dwKeyFrameEvery = 0;  // a key frame at least every so many frames; 0: the default
    uint32_t dwQuality = 0;        // 0..10000
    uint32_t dwBytesPerSecond = 0; // data rate for compressors with a rate control; 0: none
    // The values above are in force whenever set; the dialog also sets AVICOMPRESSF_KEYFRAMES
    // and AVICOMPRESSF_DATARATE with them, and opens on the block's values with AVICOMPRESSF_VALID.
    uint32_t dwFlags = 0;
    void* lpFormat = nullptr; // blocks attached with malloc, freed by AVISaveOptionsFree
    uint32_t cbFormat = 0;
    void* lpParms = nullptr;
    uint32_t cbParms = 0;
    uint32_t dwInterleaveEvery = 0;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

// The code of the first four characters of sz, padded with blanks, case unchanged unless
// MMIO_TOUPPER is given. A null sz gives 0.
FOURCC mmioStringToFOURCC(const char* sz, unsigned uFlags);

// Makes *ppsCompressed, a stream that compresses what is written to it as *lpOptions say and
// stores it in psSource. The compressor is opened here for the source's frame size (rcFrame of
// its information) or, when it cannot take that size, for the next size it takes (PaddedSize):
// AVIERR_NOCOMPRESSOR for an unknown code, AVIERR_CANTCOMPRESS when no such size opens.
// pclsidHandler must be null. *ppsCompressed is null on failure.
//
// On the compressed stream, AVIStreamSetFormat takes the frames' DIB format (info header and
// colour table; AVIERR_BADFORMAT unless the DIB decoder takes it and its size is the source's
// rcFrame as it was made) and sets the compressor's own output format on the source, and for
// padded frames their rectangle (AVIStreamSetFrame); each AVIStreamWrite takes one DIB pixel
// block in that format, compresses it (padded with black on the right and at the bottom) and
// writes the result at the frame's position. Encoders that hold frames back are drained on the
// last release.
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                const AVICOMPRESSOPTIONS* lpOptions, void* pclsidHandler);

// Frees what the options dialog attached to nStreams blocks (lpFormat and lpParms), not the
// blocks themselves. Returns 0.
int32_t AVISaveOptionsFree(int nStreams, LPAVICOMPRESSOPTIONS* plpOptions);
