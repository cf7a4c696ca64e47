/*
 * Joins the stream handles to the file's writer, which the video and the sound stream share.
 * CreateStream announces a stream to the writer and takes a reference on the file for it; the
 * stream's calls then go to that writer, and its Close gives the reference back. The video stream
 * must be created first, and the sound stream before the first sample.
 */
#include "avi/AviFile.h"

HRESULT TAviFile::CreateStream(PAVISTREAM* ppavi, const AVISTREAMINFO& info) {
    if (info.fccType == streamtypeAUDIO) {
        // After the video stream, before the first sample: the header is laid out then.
        if (!writer_.HasStream() || writer_.HasSound() || info.dwSampleSize == 0 ||
            writer_.Info().dwLength != 0) {
            return AVIERR_UNSUPPORTED;
        }
        writer_.AddSound(info);
        AVIFileAddRef(this);
        *ppavi = new TAviSoundStream(this);
        return AVIERR_OK;
    }
    if (writer_.HasStream()) {
        return AVIERR_UNSUPPORTED; // one video stream per file
    }
    if (info.fccType != streamtypeVIDEO || info.dwSampleSize != 0) {
        return AVIERR_UNSUPPORTED; // only video, one chunk per sample
    }
    writer_.AddStream(info);
    // Keeps the file alive for the stream: with a video and a sound stream it has two references
    // beside the caller's own, and the last of the three releases completes it.
    AVIFileAddRef(this);
    *ppavi = new TAviFileStream(this);
    return AVIERR_OK;
}

HRESULT TAviFileStream::SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) {
    if (lPos != 0) {
        return AVIERR_UNSUPPORTED; // no format changes within the stream
    }
    return file_->Writer().SetFormat(lpFormat, cbFormat);
}

HRESULT TAviFileStream::Write(int32_t lStart, int32_t lSamples, const void* lpBuffer,
                              int32_t cbBuffer, uint32_t dwFlags, int32_t* plSampWritten,
                              int32_t* plBytesWritten) {
    if (lSamples != 1) {
        return AVIERR_BADPARAM;
    }
    // Only the key frame bit (0x10) of the flags reaches the writer.
    const HRESULT r =
        file_->Writer().Write(lStart, lpBuffer, cbBuffer, (dwFlags & AVIIF_KEYFRAME) != 0);
    if (plSampWritten) {
        *plSampWritten = r == AVIERR_OK ? 1 : 0;
    }
    if (plBytesWritten) {
        *plBytesWritten = r == AVIERR_OK ? cbBuffer : 0;
    }
    return r;
}

HRESULT TAviFileStream::Info(AVISTREAMINFO& info) {
    info = file_->Writer().Info();
    return AVIERR_OK;
}

HRESULT TAviFileStream::SetHandler(FOURCC fccHandler) {
    return file_->Writer().SetHandler(fccHandler);
}

HRESULT TAviFileStream::SetFrame(const RECT& rcFrame) {
    return file_->Writer().SetFrame(rcFrame);
}

// May delete the file when this is its last reference, so file_ must not be used afterwards.
HRESULT TAviFileStream::Close() {
    return AVIFileRelease(file_);
}

HRESULT TAviSoundStream::SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) {
    if (lPos != 0) {
        return AVIERR_UNSUPPORTED;
    }
    return file_->Writer().SetSoundFormat(lpFormat, cbFormat);
}

HRESULT TAviSoundStream::Write(int32_t lStart, int32_t lSamples, const void* lpBuffer,
                               int32_t cbBuffer, uint32_t dwFlags, int32_t* plSampWritten,
                               int32_t* plBytesWritten) {
    (void)dwFlags; // every sound chunk starts a sample
    // Unlike video, one call may carry many samples: 1024 samples of 4 bytes make a cbBuffer of
    // 4096, and on success the counters get 1024 and 4096.
    const HRESULT r = file_->Writer().WriteSound(lStart, lSamples, lpBuffer, cbBuffer);
    if (plSampWritten) {
        *plSampWritten = r == AVIERR_OK ? lSamples : 0;
    }
    if (plBytesWritten) {
        *plBytesWritten = r == AVIERR_OK ? cbBuffer : 0;
    }
    return r;
}

HRESULT TAviSoundStream::Info(AVISTREAMINFO& info) {
    info = file_->Writer().SoundInfo();
    return AVIERR_OK;
}

HRESULT TAviSoundStream::Close() {
    return AVIFileRelease(file_);
}
