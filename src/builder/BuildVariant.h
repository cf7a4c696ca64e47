// The steps in which one kind of build differs from another. As it stands it is the
// uncompressed build; the compressed build overrides it to put a compressing stream between
// the builder and the file.
#pragma once

#include <string>

#include "avi/Avi.h"

class TAviBuilder;

class TBuildVariant {
public:
    virtual ~TBuildVariant() = default;

    // Runs once the stream has been asked for (stream is null when that failed).
    virtual void StreamCreated(TAviBuilder& build, PAVISTREAM stream) {
        (void)build;
        (void)stream;
    }
    // The stream that takes the format and the frames.
    virtual PAVISTREAM FrameStream(PAVISTREAM stream) { return stream; }
    // Whether the frames' pixel blocks may be views of their files (TDIB::MapPixels): true
    // when they only pass to the file, as here; a variant that reads them returns false.
    virtual bool MapFramePixels() const { return true; }
    // The message for a failed write of frame index (-1: completing the file failed).
    virtual std::string WriteErrorText(const TAviBuilder& build, int index) const {
        (void)build;
        (void)index;
        return "Error writing Image.";
    }
    // Runs after the stream's release and before the file's: releases what StreamCreated made.
    virtual HRESULT ReleaseStreams() { return AVIERR_OK; }
    // Runs after the file's release.
    virtual void Finished() {}
};
