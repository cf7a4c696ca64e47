#include "builder/BuildHost.h"

TCompressHost::TCompressHost() {
    previous_ = SetSaveOptionsDialog([this](const TSaveOptionsRequest& r, AVICOMPRESSOPTIONS& o) {
        events.push_back("dialog");
        requests.push_back(r);
        offered.push_back(o);
        if (!confirm_) {
            o.fccHandler = mmioFOURCC('J', 'U', 'N', 'K');
            o.dwQuality = 1;
            return false;
        }
        o = answer_;
        if (attach) {
            attach(o);
        }
        return true;
    });
    Confirm(mmioFOURCC('M', 'S', 'V', 'C'));
}

TCompressHost::~TCompressHost() {
    SetSaveOptionsDialog(previous_);
}

void TCompressHost::ShowProgress(const std::string& Text, int Frame, int Count) {
    (void)Count;
    (void)Text;
    events.push_back("progress " + std::to_string(Frame));
    if (onProgress) {
        onProgress(Frame);
    }
}

void TCompressHost::ShowMessage(const std::string& Text) {
    messages.push_back(Text);
    events.push_back("message " + Text);
}

void TCompressHost::ShowNote(const std::string& Text) {
    notes.push_back(Text);
    events.push_back("note " + Text);
}

int32_t TCompressHost::FlipDuration(int Index) {
    return static_cast<size_t>(Index) < durations.size() ? durations[static_cast<size_t>(Index)]
                                                         : 1;
}

void TCompressHost::Confirm(FOURCC handler, uint32_t quality, uint32_t keyFrameEvery,
                            uint32_t bytesPerSecond) {
    confirm_ = true;
    answer_ = AVICOMPRESSOPTIONS{};
    answer_.fccType = streamtypeVIDEO;
    answer_.fccHandler = handler;
    answer_.dwQuality = quality;
    answer_.dwKeyFrameEvery = keyFrameEvery;
    answer_.dwBytesPerSecond = bytesPerSecond;
    answer_.dwFlags =
        AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | (bytesPerSecond ? AVICOMPRESSF_DATARATE : 0);
}

void TCompressHost::Cancel() {
    confirm_ = false;
}
