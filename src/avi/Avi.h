// The AVI library layer: the AVIFile operations the builders call, on top of our own RIFF/AVI
// writer. Every operation returns a status, 0 (AVIERR_OK) for success; an operation on a handle
// that was never created, or that has been released, returns AVIERR_BADHANDLE and does nothing.
//
// What the writer produces (one video stream per file, and at most one sound stream after it):
//   RIFF 'AVI ' { LIST 'hdrl' { avih, LIST 'strl' { strh, strf, indx }, [LIST 'strl' (sound)],
//                               LIST 'odml' { dmlh } },
//                 LIST 'movi' { 00db|00dc chunks... [01wb chunks among them], ix00, [ix01] },
//                 idx1 }
//   RIFF 'AVIX' { LIST 'movi' { chunks..., ix00, [ix01] } } ...   once a segment passes 1 GiB
// strh is the AVISTREAMINFO given to AVIFileCreateStream, except that dwLength becomes the
// stream's length and dwSuggestedBufferSize the largest sample when that is larger. strf is the
// format block exactly as given, and each sample holds exactly the bytes given. Positions that a
// write skips hold zero-length chunks with index entries (not key frames), so players keep the
// image before them. Sizes, counts and indexes are written when the last reference is released.
//
// Handles are reference counted: a stream holds a reference on its file, so the file is
// completed by whichever release comes last. Other layers (a compressor in front of a file
// stream) derive from IAVIStream in AviStream.h and are used through the same operations.
#pragma once

#include <cstdint>

#include "common/WinTypes.h"

using HRESULT = int32_t;

// Status codes (the platform's values).
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT MakeAviErr(int code) {
    return static_cast<HRESULT>(0x80044000u + static_cast<uint32_t>(code));
}
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviErr(101); // not something this layer does
constexpr HRESULT AVIERR_BADFORMAT = MakeAviErr(102);
constexpr HRESULT AVIERR_MEMORY = MakeAviErr(103);
constexpr HRESULT AVIERR_BADFLAGS = MakeAviErr(105);
constexpr HRESULT AVIERR_BADPARAM = MakeAviErr(106); // e.g. a write before the stream's end
constexpr HRESULT AVIERR_BADSIZE = MakeAviErr(107);  // more than the file can index
constexpr HRESULT AVIERR_BADHANDLE = MakeAviErr(108);
constexpr HRESULT AVIERR_FILEWRITE = MakeAviErr(110); // the file system refused a write
constexpr HRESULT AVIERR_FILEOPEN = MakeAviErr(111);
constexpr HRESULT AVIERR_ERROR = MakeAviErr(199); // the library has not been started

// AVIFileOpen modes.
constexpr unsigned OF_WRITE = 0x0001;
constexpr unsigned OF_CREATE = 0x1000;

// AVIStreamWrite flags and index flags.
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

struct AVISTREAMINFO {
    FOURCC fccType = 0;
    FOURCC fccHandler = 0;
    uint32_t dwFlags = 0;
    uint32_t dwCaps = 0;
    uint16_t wPriority = 0;
    uint16_t wLanguage = 0;
    uint32_t dwScale = 0; // a sample lasts dwScale / dwRate seconds
    uint32_t dwRate = 0;
    uint32_t dwStart = 0;
    uint32_t dwLength = 0; // in samples; filled in by the layer
    uint32_t dwInitialFrames = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwQuality = 0;
    uint32_t dwSampleSize = 0; // 0: every sample is one chunk (video)
    RECT rcFrame;              // stored in the file as four 16-bit values
    uint32_t dwEditCount = 0;
    uint32_t dwFormatChangeCount = 0;
    char szName[64] = {};
};

class IAVIFile;
class IAVIStream;
using PAVIFILE = IAVIFile*;
using PAVISTREAM = IAVIStream*;

// Start and shut down the library. Calls nest; AVIFileOpen works only while it is started.
// Shutting down leaves open files alone: their releases still complete them.
void AVIFileInit();
void AVIFileExit();

// Creates the file at szFile. It is written beside an existing file of that name, which it
// replaces on the last release once complete; a file that could not be completed, or that the
// disk had no room for, leaves the earlier one as it was and nothing beside it (TReplacement;
// with no earlier file, what fitted goes in place, complete). uMode
// must hold OF_WRITE and OF_CREATE (AVIERR_UNSUPPORTED otherwise); lpHandler must be null. On
// failure *ppfile is null and the status is AVIERR_FILEOPEN.
HRESULT AVIFileOpen(PAVIFILE* ppfile, const char* szFile, unsigned uMode, void* lpHandler);

// Adds the file's video stream (one per file: a second gives AVIERR_UNSUPPORTED). The stream
// takes its header from *psi. *ppavi is null on failure. After it, and before its first
// sample, one sound stream (fccType streamtypeAUDIO, dwSampleSize the bytes of a sample of
// every channel, dwRate / dwScale samples a second): its format is a WAVEFORMATEX
// (WaveFormat.h), and AVIStreamWrite stores lSamples samples in one '01wb' chunk at lStart,
// which must be the stream's end.
HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFO* psi);

// Sets the stream's format block (for video a BITMAPINFOHEADER and its colour table) at
// position 0. Before the first sample the format may be replaced; after it only the same bytes
// are accepted (AVIERR_UNSUPPORTED otherwise). A null block or a size below 1 is AVIERR_BADPARAM.
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, int32_t lPos, const void* lpFormat, int32_t cbFormat);

// Stores one sample of cbBuffer bytes (0 stores an empty sample) at lStart. lSamples must be 1.
// lStart must not lie before the stream's end (AVIERR_BADPARAM, nothing written); positions
// between the end and lStart are filled with empty chunks. A write the file system refuses
// returns AVIERR_FILEWRITE and leaves the file as it was before the call. The counters, when
// given, receive the samples and bytes stored.
HRESULT AVIStreamWrite(PAVISTREAM pavi, int32_t lStart, int32_t lSamples, const void* lpBuffer,
                       int32_t cbBuffer, uint32_t dwFlags, int32_t* plSampWritten,
                       int32_t* plBytesWritten);

// Stores at lStart the sample at lEarlier once more without writing its bytes again: the
// indexes list the chunk that holds it, and the file's header tells readers to follow the
// index (AVIF_MUSTUSEINDEX). Positions between the end and lStart are filled as by
// AVIStreamWrite. Only for a video stream whose every sample stands alone (uncompressed, or a
// compressor that makes nothing but key frames, each of its own picture), and a sample at
// lEarlier that holds a key frame in the RIFF segment being written; otherwise
// AVIERR_UNSUPPORTED and nothing is written (the caller writes the bytes with
// AVIStreamWrite). lStart before the stream's end, or lEarlier not before it, is
// AVIERR_BADPARAM; a write the file system refuses is AVIERR_FILEWRITE, as AVIStreamWrite.
HRESULT AVIStreamRepeat(PAVISTREAM pavi, int32_t lStart, int32_t lEarlier);

// Sets the stream's handler code (strh fccHandler), for a compressor that stores its output in
// the stream. Only before the first sample (AVIERR_UNSUPPORTED after).
HRESULT AVIStreamSetHandler(PAVISTREAM pavi, FOURCC fccHandler);

// Sets the stream's frame rectangle (strh rcFrame), for a compressor that stores frames padded
// to a size it takes. Only before the first sample (AVIERR_UNSUPPORTED after); a null rectangle
// is AVIERR_BADPARAM.
HRESULT AVIStreamSetFrame(PAVISTREAM pavi, const RECT* prcFrame);

// The stream's information as it stands (dwLength = samples so far). lSize is the size of the
// caller's structure; at most that much is copied.
HRESULT AVIStreamInfo(PAVISTREAM pavi, AVISTREAMINFO* psi, int32_t lSize);

// The system's error number (errno) of the latest write to the file that was refused, ENOSPC
// when the file system had no room for a sample and the index it needs; 0 when none was. A file
// that the calling thread's latest release completed still answers through its old handle;
// any other handle that is not a file's gives 0.
int AVIFileWriteError(PAVIFILE pfile);

// Reference counting. A release that drops the last reference of a file completes it on disk;
// its status is AVIERR_FILEWRITE when any write to the file failed during its life, the file
// then holding the best it could (every complete sample for which an index could be written).
HRESULT AVIFileAddRef(PAVIFILE pfile);
HRESULT AVIFileRelease(PAVIFILE pfile);
HRESULT AVIStreamAddRef(PAVISTREAM pavi);
HRESULT AVIStreamRelease(PAVISTREAM pavi);
