// The file and stream objects that AVIFileOpen and AVIFileCreateStream hand out: a file owns
// its writer; its streams (the video stream, then at most one sound stream) hold a reference on
// the file and write through the writer.
#pragma once

#include "avi/AviStream.h"
#include "avi/AviWriter.h"

class TAviFile : public IAVIFile {
public:
    explicit TAviFile(const TAviTuning& tuning) : writer_(tuning) {}
    bool Open(const char* path) { return writer_.Open(path); }
    TAviWriter& Writer() { return writer_; }

    HRESULT CreateStream(PAVISTREAM* ppavi, const AVISTREAMINFO& info) override;
    HRESULT Close() override { return writer_.Finish(); }
    int WriteError() const override { return writer_.WriteError(); }

private:
    TAviWriter writer_;
};

class TAviFileStream : public IAVIStream {
public:
    explicit TAviFileStream(TAviFile* file) : file_(file) {}

    HRESULT SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) override;
    HRESULT Write(int32_t lStart, int32_t lSamples, const void* lpBuffer, int32_t cbBuffer,
                  uint32_t dwFlags, int32_t* plSampWritten, int32_t* plBytesWritten) override;
    HRESULT Info(AVISTREAMINFO& info) override;
    HRESULT Repeat(int32_t lStart, int32_t lEarlier) override {
        return file_->Writer().Repeat(lStart, lEarlier);
    }
    HRESULT SetHandler(FOURCC fccHandler) override;
    HRESULT SetFrame(const RECT& rcFrame) override;
    HRESULT Close() override;

private:
    TAviFile* file_; // referenced until Close
};

class TAviSoundStream : public IAVIStream {
public:
    explicit TAviSoundStream(TAviFile* file) : file_(file) {}

    HRESULT SetFormat(int32_t lPos, const void* lpFormat, int32_t cbFormat) override;
    // lSamples samples of cbBuffer bytes in all, at lStart: the stream's end.
    HRESULT Write(int32_t lStart, int32_t lSamples, const void* lpBuffer, int32_t cbBuffer,
                  uint32_t dwFlags, int32_t* plSampWritten, int32_t* plBytesWritten) override;
    HRESULT Info(AVISTREAMINFO& info) override;
    HRESULT Close() override;

private:
    TAviFile* file_; // referenced until Close
};
