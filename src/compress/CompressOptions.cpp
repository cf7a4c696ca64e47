/*
 * Moves compression settings between an options block and the dialog's model, and sets a block
 * directly from a code and numbers. The constructor reads a valid block into the model, the dialog
 * changes the selection and values, and Store writes them back. Blocks hold the data rate in bytes
 * per second, the model in units of 1024 bytes. In a block, a zero key-frame interval or data rate
 * means the setting is off.
 */
#include "compress/CompressOptions.h"

#include <algorithm>
#include <utility>

TCompressOptionsModel::TCompressOptionsModel(std::vector<const TCompressor*> compressors,
                                             const AVICOMPRESSOPTIONS& options)
    : compressors_(std::move(compressors)) {
    selected_ = compressors_.empty() ? -1 : 0;
    if (!(options.dwFlags & AVICOMPRESSF_VALID)) {
        return;
    }
    for (size_t i = 0; i < compressors_.size(); ++i) {
        if (compressors_[i]->Handler == options.fccHandler) {
            // When no entry matches, the first stays selected, yet the block's values are still
            // read below.
            selected_ = static_cast<int>(i);
        }
    }
    // A larger value, such as ICQUALITY_DEFAULT, leaves DefaultQuality in place.
    if (options.dwQuality <= ICQUALITY_HIGH) {
        Quality = static_cast<int>(options.dwQuality);
    }
    // With 0 the box is unticked and KeyFrameEvery keeps its default for when it is ticked.
    KeyFrames = options.dwKeyFrameEvery > 0;
    if (KeyFrames) {
        KeyFrameEvery = static_cast<int>(std::min<uint32_t>(options.dwKeyFrameEvery, 1000000));
    }
    UseDataRate = options.dwBytesPerSecond > 0;
    if (UseDataRate) {
        // 307200 bytes give 300; 500 bytes would divide to 0, so they are raised to 1.
        DataRate = static_cast<int>(std::max<uint32_t>(options.dwBytesPerSecond / 1024, 1));
    }
}

void TCompressOptionsModel::Select(int index) {
    if (index >= 0 && index < static_cast<int>(compressors_.size())) {
        selected_ = index;
    }
}

const TCompressor* TCompressOptionsModel::Current() const {
    return selected_ >= 0 ? compressors_[static_cast<size_t>(selected_)] : nullptr;
}

bool TCompressOptionsModel::QualityEnabled() const {
    const TCompressor* c = Current();
    return c != nullptr && c->Quality != TQualityControl::None;
}

bool TCompressOptionsModel::KeyFramesEnabled() const {
    const TCompressor* c = Current();
    return c != nullptr && c->KeyFrames != TKeyFrameControl::None;
}

bool TCompressOptionsModel::DataRateEnabled() const {
    const TCompressor* c = Current();
    return c != nullptr && c->DataRate;
}

void TCompressOptionsModel::Store(AVICOMPRESSOPTIONS& options) const {
    const TCompressor* c = Current();
    options.fccType = streamtypeVIDEO;
    options.fccHandler = c != nullptr ? c->Handler : HandlerDIB;
    options.dwQuality = static_cast<uint32_t>(std::clamp(Quality, 0, 10000));
    options.dwKeyFrameEvery = KeyFrames ? static_cast<uint32_t>(std::max(KeyFrameEvery, 1)) : 0;
    // The clamp keeps the product within 32 bits: 4194303 * 1024 is 4294966272.
    options.dwBytesPerSecond =
        UseDataRate ? static_cast<uint32_t>(std::clamp(DataRate, 1, MaxDataRate)) * 1024 : 0;
    // Only the interleave flag survives from the block; the others are rebuilt from the boxes.
    options.dwFlags = (options.dwFlags & AVICOMPRESSF_INTERLEAVE) | AVICOMPRESSF_VALID |
                      (KeyFrames ? AVICOMPRESSF_KEYFRAMES : 0) |
                      (UseDataRate ? AVICOMPRESSF_DATARATE : 0);
}

bool SetCompression(AVICOMPRESSOPTIONS& Options, const std::string& Code, int Quality,
                    int KeyFrameEvery, int DataRate) {
    const TCompressor* compressor = FindCompressor(Code);
    if (compressor == nullptr) {
        return false;
    }
    Options.fccType = streamtypeVIDEO;
    Options.fccHandler = compressor->Handler;
    if (Quality >= 0) {
        Options.dwQuality = static_cast<uint32_t>(Quality);
    }
    // Zero is stored too and turns key frames off; a negative value keeps the block's interval.
    if (KeyFrameEvery >= 0) {
        Options.dwKeyFrameEvery = static_cast<uint32_t>(KeyFrameEvery);
    }
    if (DataRate >= 0) {
        Options.dwBytesPerSecond = static_cast<uint32_t>(DataRate) * 1024;
    }
    // The flags follow the block's resulting values, so a setting left unchanged still gets its
    // flag.
    Options.dwFlags = (Options.dwFlags & AVICOMPRESSF_INTERLEAVE) | AVICOMPRESSF_VALID |
                      (Options.dwKeyFrameEvery ? AVICOMPRESSF_KEYFRAMES : 0) |
                      (Options.dwBytesPerSecond ? AVICOMPRESSF_DATARATE : 0);
    return true;
}
