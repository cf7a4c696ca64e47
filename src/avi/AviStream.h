// The objects behind PAVIFILE and PAVISTREAM. The operations in Avi.h check that a handle is a
// live object of the right kind, then call it, so a layer in front of a file stream (a
// compressor, say) derives from IAVIStream and is used through AVIStreamSetFormat,
// AVIStreamWrite and AVIStreamRelease like any other stream.
#pragma once

#include "avi/Avi.h"

class IAVIStream {
public:
    IAVIStream(const IAVIStream&) = delete;
    IAVIStream& operator=(const IAVIStream&) = delete;

    virtual HRESULT SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) = 0;
    virtual HRESULT Write(int32_t lStart, int32_t lSamples, const void* lpBuffer, int32_t cbBuffer,
                          uint32_t dwFlags, int32_t* plSampWritten, int32_t* plBytesWritten) = 0;
    virtual HRESULT Info(AVISTREAMINFO& info) = 0;
    // Shows the sample at lEarlier again at lStart without storing its bytes (AVIStreamRepeat);
    // a stream that cannot says AVIERR_UNSUPPORTED.
    virtual HRESULT Repeat(int32_t lStart, int32_t lEarlier) {
        (void)lStart;
        (void)lEarlier;
        return AVIERR_UNSUPPORTED;
    }
    // Streams that store samples in a file take a handler code for their header.
    virtual HRESULT SetHandler(FOURCC fccHandler) {
        (void)fccHandler;
        return AVIERR_UNSUPPORTED;
    }
    // ... and a frame rectangle, when what they store is not the size they were created with.
    virtual HRESULT SetFrame(const RECT& rcFrame) {
        (void)rcFrame;
        return AVIERR_UNSUPPORTED;
    }
    // Runs once, when the last reference goes and before the object is deleted: finish what is
    // pending and release what the stream holds. Its status is the release's.
    virtual HRESULT Close() = 0;

    // True while p is a stream that has been created and not yet deleted.
    static bool IsAlive(const IAVIStream* p);

protected:
    IAVIStream();
    virtual ~IAVIStream();

private:
    friend HRESULT AVIStreamAddRef(PAVISTREAM);
    friend HRESULT AVIStreamRelease(PAVISTREAM);
    int refs_ = 1;
};

class IAVIFile {
public:
    IAVIFile(const IAVIFile&) = delete;
    IAVIFile& operator=(const IAVIFile&) = delete;

    virtual HRESULT CreateStream(PAVISTREAM* ppavi, const AVISTREAMINFO& info) = 0;
    // Runs once, when the last reference goes: completes the file on disk.
    virtual HRESULT Close() = 0;
    // The system's error number of the latest write the file system refused; 0: none.
    virtual int WriteError() const { return 0; }

    static bool IsAlive(const IAVIFile* p);

protected:
    IAVIFile();
    virtual ~IAVIFile();

private:
    friend HRESULT AVIFileAddRef(PAVIFILE);
    friend HRESULT AVIFileRelease(PAVIFILE);
    int refs_ = 1;
};
