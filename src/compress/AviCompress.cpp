/*
 * Checks the arguments of the compression calls, leaves the compressing itself to
 * TCompressedStream, and frees what was attached to options blocks.
 */
#include "compress/AviCompress.h"

#include <cctype>
#include <cstdlib>

#include "compress/CompressedStream.h"

FOURCC mmioStringToFOURCC(const char* sz, unsigned uFlags) {
    if (sz == nullptr) {
        return 0;
    }
    // Short strings keep these blanks: "dib" with MMIO_TOUPPER becomes "DIB ".
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && sz[i] != '\0'; ++i) {
        c[i] = sz[i];
        if (uFlags & MMIO_TOUPPER) {
            // The cast to unsigned char matters because toupper is undefined for negative values
            // other than EOF.
            c[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c[i])));
        }
    }
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                const AVICOMPRESSOPTIONS* lpOptions, void* pclsidHandler) {
    if (ppsCompressed == nullptr) {
        return AVIERR_BADPARAM;
    }
    *ppsCompressed = nullptr;
    if (!IAVIStream::IsAlive(psSource)) {
        return AVIERR_BADHANDLE;
    }
    if (lpOptions == nullptr || pclsidHandler != nullptr) {
        return AVIERR_BADPARAM;
    }
    TCompressedStream* stream = nullptr;
    // Make sets stream only on success, so a failure hands the caller null.
    const HRESULT r = TCompressedStream::Make(psSource, *lpOptions, &stream);
    *ppsCompressed = stream;
    return r;
}

int32_t AVISaveOptionsFree(int nStreams, LPAVICOMPRESSOPTIONS* plpOptions) {
    if (plpOptions == nullptr) {
        return 0;
    }
    for (int i = 0; i < nStreams; ++i) {
        AVICOMPRESSOPTIONS* o = plpOptions[i];
        if (o == nullptr) {
            continue;
        }
        // Clearing each pointer after its free lets the same block be passed again without a
        // double free.
        std::free(o->lpFormat);
        std::free(o->lpParms);
        o->lpFormat = nullptr;
        o->cbFormat = 0;
        o->lpParms = nullptr;
        o->cbParms = 0;
    }
    return 0;
}
