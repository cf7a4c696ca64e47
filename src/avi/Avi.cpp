/*
 * Puts plain functions in front of the file and stream objects. Those enter their addresses in one
 * registry when constructed and leave it when destroyed, and each call that takes a handle looks
 * it up there before following the pointer. AVIFileInit must come before AVIFileOpen; streams are
 * then made from the file, used and released. Releases count references down, and the last one
 * closes and deletes the object.
 */
#include "avi/Avi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "avi/AviFile.h"
#include "avi/AviStream.h"
#include "avi/AviTuning.h"

namespace {

// Every live handle, so that a stale or made-up one is refused instead of followed.
struct TRegistry {
    // Guards both sets and the count. It is not recursive, so nothing that constructs, destroys or
    // looks up a handle may run while it is held.
    std::mutex lock;
    std::unordered_set<const void*> files;
    std::unordered_set<const void*> streams;
    int started = 0;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// Compares the address only and never reads through it, so a pointer to a deleted object can be
// asked about.
bool Contains(std::unordered_set<const void*>& set, const void* p) {
    std::lock_guard<std::mutex> hold(Registry().lock);
    return p != nullptr && set.count(p) != 0;
}

} // namespace

TAviTuning& AviTuning() {
    static TAviTuning tuning;
    return tuning;
}

IAVIStream::IAVIStream() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    Registry().streams.insert(this);
}

IAVIStream::~IAVIStream() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    Registry().streams.erase(this);
}

bool IAVIStream::IsAlive(const IAVIStream* p) {
    return Contains(Registry().streams, p);
}

IAVIFile::IAVIFile() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    Registry().files.insert(this);
}

IAVIFile::~IAVIFile() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    Registry().files.erase(this);
}

bool IAVIFile::IsAlive(const IAVIFile* p) {
    return Contains(Registry().files, p);
}

void AVIFileInit() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    ++Registry().started;
}

void AVIFileExit() {
    std::lock_guard<std::mutex> hold(Registry().lock);
    // Stops at 0: if an extra call took the count to -1, the next AVIFileInit would bring it only
    // to 0 and AVIFileOpen would still refuse.
    Registry().started = std::max(0, Registry().started - 1);
}

HRESULT AVIFileOpen(PAVIFILE* ppfile, const char* szFile, unsigned uMode, void* lpHandler) {
    if (ppfile == nullptr) {
        return AVIERR_BADPARAM;
    }
    *ppfile = nullptr;
    {
        // Held for this test only, since the TAviFile made below takes the same lock in its base
        // constructor and would otherwise wait for ever.
        std::lock_guard<std::mutex> hold(Registry().lock);
        if (Registry().started == 0) {
            return AVIERR_ERROR;
        }
    }
    if (szFile == nullptr || lpHandler != nullptr) {
        return AVIERR_BADPARAM;
    }
    if ((uMode & (OF_WRITE | OF_CREATE)) != (OF_WRITE | OF_CREATE)) {
        return AVIERR_UNSUPPORTED; // this layer only writes new files
    }
    // Owned here until the open succeeds; on failure the object is deleted, which also takes it
    // out of the registry.
    auto file = std::unique_ptr<TAviFile>(new TAviFile(AviTuning()));
    if (!file->Open(szFile)) {
        return AVIERR_FILEOPEN;
    }
    *ppfile = file.release();
    return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFO* psi) {
    if (ppavi != nullptr) {
        *ppavi = nullptr;
    }
    if (!IAVIFile::IsAlive(pfile)) {
        return AVIERR_BADHANDLE;
    }
    if (ppavi == nullptr || psi == nullptr) {
        return AVIERR_BADPARAM;
    }
    return pfile->CreateStream(ppavi, *psi);
}

HRESULT AVIStreamSetFormat(PAVISTREAM pavi, int32_t lPos, const void* lpFormat, int32_t cbFormat) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    return pavi->SetFormat(lPos, lpFormat, cbFormat);
}

HRESULT AVIStreamWrite(PAVISTREAM pavi, int32_t lStart, int32_t lSamples, const void* lpBuffer,
                       int32_t cbBuffer, uint32_t dwFlags, int32_t* plSampWritten,
                       int32_t* plBytesWritten) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    return pavi->Write(lStart, lSamples, lpBuffer, cbBuffer, dwFlags, plSampWritten,
                       plBytesWritten);
}

HRESULT AVIStreamRepeat(PAVISTREAM pavi, int32_t lStart, int32_t lEarlier) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    return pavi->Repeat(lStart, lEarlier);
}

HRESULT AVIStreamSetHandler(PAVISTREAM pavi, FOURCC fccHandler) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    return pavi->SetHandler(fccHandler);
}

HRESULT AVIStreamSetFrame(PAVISTREAM pavi, const RECT* prcFrame) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    if (prcFrame == nullptr) {
        return AVIERR_BADPARAM;
    }
    return pavi->SetFrame(*prcFrame);
}

HRESULT AVIStreamInfo(PAVISTREAM pavi, AVISTREAMINFO* psi, int32_t lSize) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    if (psi == nullptr || lSize < 0) {
        return AVIERR_BADPARAM;
    }
    AVISTREAMINFO info;
    const HRESULT r = pavi->Info(info);
    if (r == AVIERR_OK) {
        // Copies the smaller of the two sizes: an lSize of 8 gives the caller only fccType and
        // fccHandler, and 0 gives nothing.
        std::memcpy(psi, &info, std::min<size_t>(sizeof info, static_cast<size_t>(lSize)));
    }
    return r;
}

namespace {
// The file this thread released last, with its error, for a caller that asks once the release
// has completed it.
struct TReleased {
    const void* File = nullptr;
    int Error = 0;
};
thread_local TReleased released;
} // namespace

int AVIFileWriteError(PAVIFILE pfile) {
    // A live file answers first, so one that was given the address of a released file reports its
    // own error and not the remembered one.
    if (IAVIFile::IsAlive(pfile)) {
        return pfile->WriteError();
    }
    return pfile != nullptr && pfile == released.File ? released.Error : 0;
}

HRESULT AVIFileAddRef(PAVIFILE pfile) {
    if (!IAVIFile::IsAlive(pfile)) {
        return AVIERR_BADHANDLE;
    }
    ++pfile->refs_;
    return AVIERR_OK;
}

HRESULT AVIFileRelease(PAVIFILE pfile) {
    if (!IAVIFile::IsAlive(pfile)) {
        return AVIERR_BADHANDLE;
    }
    if (--pfile->refs_ > 0) {
        return AVIERR_OK;
    }
    const HRESULT r = pfile->Close();
    // Read after Close, which can still fail in writing, and before the delete. The address is
    // kept only to be compared later.
    released = {pfile, pfile->WriteError()};
    delete pfile;
    return r;
}

HRESULT AVIStreamAddRef(PAVISTREAM pavi) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    ++pavi->refs_;
    return AVIERR_OK;
}

HRESULT AVIStreamRelease(PAVISTREAM pavi) {
    if (!IAVIStream::IsAlive(pavi)) {
        return AVIERR_BADHANDLE;
    }
    if (--pavi->refs_ > 0) {
        return AVIERR_OK;
    }
    // For a stream on a file this gives back the file's reference and may complete the file, so
    // its status is passed on. The stream is deleted even when closing fails.
    const HRESULT r = pavi->Close();
    delete pavi;
    return r;
}
