// The state of the compression-options dialog, apart from its widgets: the compressors it
// lists, the one chosen, and the quality, key-frame and data-rate settings, read from an options
// block when it opens and written back when the user confirms.
#pragma once

#include <string>
#include <vector>

#include "compress/SaveOptions.h"

class TCompressOptionsModel {
public:
    // Lists compressors (see AcceptingCompressors). Opens on the block's compressor and values
    // when its flags hold AVICOMPRESSF_VALID and the compressor is listed; otherwise on the
    // first compressor listed and the defaults below.
    TCompressOptionsModel(std::vector<const TCompressor*> compressors,
                          const AVICOMPRESSOPTIONS& options);

    static constexpr int DefaultQuality = 7500;
    static constexpr int DefaultKeyFrameEvery = 15;
    static constexpr int DefaultDataRate = 300; // KB per second
    static constexpr int MaxDataRate = 4194303; // the most bytes per second a block holds, in KB

    const std::vector<const TCompressor*>& Compressors() const { return compressors_; }
    int Selected() const { return selected_; } // -1 when nothing is listed
    void Select(int index);
    const TCompressor* Current() const;

    // Whether the chosen compressor has each control (the dialog greys the others).
    bool QualityEnabled() const;
    bool KeyFramesEnabled() const;
    bool DataRateEnabled() const;

    int Quality = DefaultQuality; // 0..10000
    bool KeyFrames = true;
    int KeyFrameEvery = DefaultKeyFrameEvery;
    bool UseDataRate = false;
    int DataRate = DefaultDataRate; // KB per second

    // The choice as an options block: the compressor, the values and AVICOMPRESSF_VALID with
    // the flags of the boxes that are ticked; the block's other fields stay.
    void Store(AVICOMPRESSOPTIONS& options) const;

private:
    std::vector<const TCompressor*> compressors_;
    int selected_ = -1;
};

// Sets Options to compress with Code (a compressor's code or name; see FindCompressor) and, for
// each value of 0 or more, that setting (the data rate in KB per second); the others stay as
// the block has them. The block becomes valid, with the flags of the settings in force. False,
// the block unchanged, when no compressor has that code or name.
bool SetCompression(AVICOMPRESSOPTIONS& Options, const std::string& Code, int Quality,
                    int KeyFrameEvery, int DataRate);
