/*
 * Plays the user and the window for a build under test. Confirm and Cancel set confirm_ and
 * answer_ beforehand, and the Compression callback installed by the constructor answers from them.
 * The callback, progress, messages and notes all append to the shared events list, so its order
 * shows how they interleaved. StreamBuild writes an AVI straight through the AVIFile calls, and
 * ExpectSamePackets compares two demuxed files packet by packet.
 */
#include "builder/BuildHost.h"

#include <gtest/gtest.h>

#include "avi/Avi.h"
#include "builder/Dib.h"
#include "compress/AviCompress.h"

TCompressHost::TCompressHost() {
    // The lambda holds this object's address, so the host must stay in place while a build can
    // still call it.
    Compression = [this](const TSaveOptionsRequest& r, AVICOMPRESSOPTIONS& o) {
        events.push_back("dialog");
        requests.push_back(r);
        // Copied before o is overwritten below, so offered keeps what the build proposed, not the
        // answer.
        offered.push_back(o);
        if (!confirm_) {
            // A refusal also spoils the options, so a build that used them in spite of the false
            // would show it.
            o.fccHandler = mmioFOURCC('J', 'U', 'N', 'K');
            o.dwQuality = 1;
            return false;
        }
        o = answer_;
        if (attach) {
            attach(o);
        }
        return true;
    };
    Confirm(mmioFOURCC('M', 'S', 'V', 'C'));
}

void TCompressHost::OnOwnThread() {
    // A call from a wrong thread is logged, not asserted, and lands in events just ahead of the
    // call's own entry.
    if (std::this_thread::get_id() != thread_) {
        events.push_back("called on another thread");
    }
}

void TCompressHost::ShowProgress(const std::string& Text, int Frame, int Count) {
    (void)Count;
    (void)Text;
    OnOwnThread();
    events.push_back("progress " + std::to_string(Frame));
    if (onProgress) {
        onProgress(Frame);
    }
}

void TCompressHost::ShowMessage(const std::string& Text) {
    OnOwnThread();
    messages.push_back(Text);
    events.push_back("message " + Text);
}

void TCompressHost::ShowNote(const std::string& Text) {
    OnOwnThread();
    notes.push_back(Text);
    events.push_back("note " + Text);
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
    // The data rate flag depends on a nonzero bytesPerSecond, while the key frame flag is set even
    // when keyFrameEvery is 0.
    answer_.dwFlags =
        AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | (bytesPerSecond ? AVICOMPRESSF_DATARATE : 0);
}

void TCompressHost::Cancel() {
    confirm_ = false;
}

namespace {

class TQuiet : public TMessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

} // namespace

void StreamBuild(const std::string& out, FOURCC handler, const std::vector<std::string>& names,
                 const std::vector<int32_t>& durations) {
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, out.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    TQuiet quiet;
    TDIB dib(quiet);
    // Loaded here for the size and format the headers need; the loop loads it again as the first
    // frame.
    dib.LoadFromFile(names[0]);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwFlags = 10000;
    info.dwScale = 1;
    info.dwRate = 8;
    info.rcFrame = {0, 0, dib.Width, dib.Height};
    PAVISTREAM stream = nullptr;
    PAVISTREAM compressed = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
    AVICOMPRESSOPTIONS options = Presets();
    options.fccHandler = handler;
    ASSERT_EQ(AVIMakeCompressedStream(&compressed, stream, &options, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIStreamSetFormat(compressed, 0, dib.BitmapInfo,
                                 static_cast<int32_t>(BitmapInfoHeaderBytes + dib.ColorTableSize)),
              AVIERR_OK);
    int32_t position = 0;
    int32_t last = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        dib.LoadFromFile(names[i]);
        AVIStreamWrite(compressed, position, 1, dib.Bits, dib.ImageSize, AVIIF_KEYFRAME, nullptr,
                       nullptr);
        // Durations 1, 3, 2 put frames at 0, 1 and 4 and leave position at 6, so the empty sample
        // goes to 5; a last hold of 1 needs none.
        last = position;
        position += durations[i];
    }
    // The last frame's hold, as the builder writes it: an empty sample at the stream's end.
    if (position - 1 > last) {
        AVIStreamWrite(compressed, position - 1, 1, nullptr, 0, 0, nullptr, nullptr);
    }
    AVIStreamRelease(stream);
    AVIStreamRelease(compressed);
    AVIFileRelease(file);
}

void ExpectSamePackets(const TDemuxed& got, const TDemuxed& want) {
    // A differing count ends the function here, which keeps the indexing of got below in range.
    ASSERT_EQ(got.packets.size(), want.packets.size());
    for (size_t i = 0; i < want.packets.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        EXPECT_EQ(got.packets[i].pts, want.packets[i].pts);
        EXPECT_EQ(got.packets[i].key, want.packets[i].key);
        EXPECT_TRUE(got.packets[i].data == want.packets[i].data);
    }
}
