// The AVI writer's sound stream: a second strl (auds, WAVEFORMATEX), '01wb' chunks among the
// frames in idx1 and in ix01 standard indexes under the sound's own super index, read back by
// the RIFF walker and by libavformat (through idx1 and through the OpenDML indexes), also past
// many RIFF segments and when the disk fills.
#include <gtest/gtest.h>

#include <cstring>

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "avi/WaveFormat.h"
#include "support/Fixtures.h"
#include "support/RiffWalker.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

std::vector<uint8_t> VideoFormat() {
    std::vector<uint8_t> f(40, 0);
    BITMAPINFOHEADER bi;
    bi.biSize = 40;
    bi.biWidth = 4;
    bi.biHeight = 2;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    WriteBitmapInfoHeader(bi, f.data());
    return f;
}

// What libavformat reads of the two streams.
struct TRead {
    std::string error;
    int streams = 0;
    std::vector<int64_t> videoPts; // of packets that hold a frame
    std::vector<uint8_t> sound;    // every sound packet's bytes, in order
    int rate = 0;
    int channels = 0;
};

TRead Read(const std::string& path, bool useOdml) {
    TRead r;
    AVFormatContext* in = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "use_odml", useOdml ? "1" : "0", 0);
    if (avformat_open_input(&in, path.c_str(), av_find_input_format("avi"), &options) < 0) {
        av_dict_free(&options);
        r.error = "open";
        return r;
    }
    av_dict_free(&options);
    avformat_find_stream_info(in, nullptr);
    r.streams = static_cast<int>(in->nb_streams);
    if (r.streams == 2) {
        r.rate = in->streams[1]->codecpar->sample_rate;
        r.channels = in->streams[1]->codecpar->ch_layout.nb_channels;
    }
    AVPacket* p = av_packet_alloc();
    int e = 0;
    while ((e = av_read_frame(in, p)) >= 0) {
        if (p->stream_index == 0 && p->size > 0) {
            r.videoPts.push_back(p->pts);
        } else if (p->stream_index == 1) {
            r.sound.insert(r.sound.end(), p->data, p->data + p->size);
        }
        av_packet_unref(p);
    }
    if (e != AVERROR_EOF) {
        r.error = "read";
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return r;
}

class AviSound : public ::testing::Test {
protected:
    void SetUp() override {
        AVIFileInit();
        saved_ = AviTuning();
    }
    void TearDown() override {
        AviTuning() = saved_;
        AVIFileExit();
    }

    // Opens path with the video stream and an 8 kHz mono 16-bit sound stream.
    void Open(const std::string& path) {
        ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 8;
        info.rcFrame = {0, 0, 4, 2};
        ASSERT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
        const std::vector<uint8_t> f = VideoFormat();
        ASSERT_EQ(AVIStreamSetFormat(video, 0, f.data(), static_cast<int32_t>(f.size())),
                  AVIERR_OK);
        const WAVEFORMATEX w = PcmWaveFormat(8000, 1);
        AVISTREAMINFO s;
        s.fccType = streamtypeAUDIO;
        s.dwScale = w.nBlockAlign;
        s.dwRate = w.nAvgBytesPerSec;
        s.dwSampleSize = w.nBlockAlign;
        ASSERT_EQ(AVIFileCreateStream(file, &sound, &s), AVIERR_OK);
        uint8_t block[WaveFormatExBytes];
        WriteWaveFormatEx(w, block);
        ASSERT_EQ(AVIStreamSetFormat(sound, 0, block, sizeof block), AVIERR_OK);
    }
    // samples of sound (2 bytes each) from the last written on, with bytes that tell them apart.
    HRESULT PutSound(int32_t samples) {
        std::vector<uint8_t> b(static_cast<size_t>(samples) * 2);
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = static_cast<uint8_t>((soundBytes.size() + i) * 7);
        }
        const HRESULT r = AVIStreamWrite(sound, soundSamples, samples, b.data(),
                                         static_cast<int32_t>(b.size()), 0, nullptr, nullptr);
        if (r == AVIERR_OK) {
            soundSamples += samples;
            soundBytes.insert(soundBytes.end(), b.begin(), b.end());
        }
        return r;
    }
    HRESULT PutFrame(int32_t position) {
        const std::vector<uint8_t> pixels(24, static_cast<uint8_t>(position));
        const HRESULT r =
            AVIStreamWrite(video, position, 1, pixels.data(), 24, AVIIF_KEYFRAME, nullptr, nullptr);
        if (r == AVIERR_OK) {
            frames.push_back(position);
        }
        return r;
    }
    HRESULT Release() {
        const HRESULT a = AVIStreamRelease(sound);
        const HRESULT b = AVIStreamRelease(video);
        const HRESULT c = AVIFileRelease(file);
        return a ? a : (b ? b : c);
    }

    TTempDir dir;
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    PAVISTREAM sound = nullptr;
    int32_t soundSamples = 0;
    std::vector<uint8_t> soundBytes;
    std::vector<int64_t> frames;

private:
    TAviTuning saved_;
};

TEST_F(AviSound, SecondStreamHeadersAndIndexes) {
    const std::string path = dir.File("s.avi");
    Open(path);
    for (int32_t i = 0; i < 10; ++i) {
        ASSERT_EQ(PutSound(1000), AVIERR_OK);
        ASSERT_EQ(PutFrame(i * 3), AVIERR_OK); // holds of 3 periods: gaps of empty samples
    }
    ASSERT_EQ(Release(), AVIERR_OK);

    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(w.MainHeader().at(6), 2u); // dwStreams
    const TRiffChunk* hdrl = w.Find({"RIFF:AVI ", "LIST:hdrl"});
    ASSERT_NE(hdrl, nullptr);
    const std::vector<const TRiffChunk*> lists = w.Children(*hdrl, "LIST");
    ASSERT_GE(lists.size(), 2u);
    ASSERT_EQ(lists[1]->type, "strl");
    const std::vector<const TRiffChunk*> strh = w.Children(*lists[1], "strh");
    ASSERT_EQ(strh.size(), 1u);
    const uint64_t h = strh[0]->DataOffset();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w.bytes[h]), 4), "auds");
    EXPECT_EQ(w.U32(h + 20), 2u);     // dwScale: a sample's bytes
    EXPECT_EQ(w.U32(h + 24), 16000u); // dwRate: bytes a second
    EXPECT_EQ(w.U32(h + 32), 10000u); // dwLength: samples
    EXPECT_EQ(w.U32(h + 44), 2u);     // dwSampleSize
    const std::vector<const TRiffChunk*> strf = w.Children(*lists[1], "strf");
    ASSERT_EQ(strf.size(), 1u);
    uint8_t wave[WaveFormatExBytes];
    WriteWaveFormatEx(PcmWaveFormat(8000, 1), wave);
    ASSERT_EQ(strf[0]->size, WaveFormatExBytes);
    EXPECT_EQ(std::memcmp(&w.bytes[strf[0]->DataOffset()], wave, sizeof wave), 0);

    // idx1 lists every chunk of both streams in file order; the sound's ten come before the
    // frames they play under.
    const std::vector<TIndexEntry> idx1 = w.Idx1();
    ASSERT_EQ(idx1.size(), 10u + 28u); // 28 video positions, 10 sound chunks
    for (size_t i = 1; i < idx1.size(); ++i) {
        EXPECT_LT(idx1[i - 1].chunk, idx1[i].chunk) << i;
    }
    int sounds = 0;
    for (const TIndexEntry& e : idx1) {
        sounds += std::memcmp(&w.bytes[e.chunk], "01wb", 4) == 0 ? 1 : 0;
    }
    EXPECT_EQ(sounds, 10);
    EXPECT_EQ(std::memcmp(&w.bytes[idx1[0].chunk], "01wb", 4), 0);

    for (const bool odml : {false, true}) {
        const TRead r = Read(path, odml);
        EXPECT_EQ(r.error, "") << odml;
        EXPECT_EQ(r.streams, 2);
        EXPECT_EQ(r.rate, 8000);
        EXPECT_EQ(r.channels, 1);
        EXPECT_EQ(r.videoPts, frames) << odml;
        EXPECT_TRUE(r.sound == soundBytes) << odml;
    }
}

// Past many segments each one has an ix01 for its sound, under the sound's super index, whose
// durations add up to the sound's samples; libavformat follows them.
TEST_F(AviSound, SoundIndexesFollowEverySegment) {
    AviTuning().SegmentSize = 16 << 10;
    AviTuning().SuperIndexEntries = 64;
    const std::string path = dir.File("odml.avi");
    Open(path);
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(PutSound(400 + i), AVIERR_OK) << i;
        ASSERT_EQ(PutFrame(i * 2), AVIERR_OK) << i;
    }
    ASSERT_EQ(Release(), AVIERR_OK);
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    ASSERT_GT(w.top.size(), 4u);
    size_t ix01 = 0;
    for (const TRiffChunk& riff : w.top) {
        for (const TRiffChunk& list : riff.children) {
            if (list.type == "movi") {
                uint64_t at = list.offset + 12;
                while (at + 8 <= list.offset + 8 + list.size) {
                    ix01 += std::memcmp(&w.bytes[at], "ix01", 4) == 0 ? 1 : 0;
                    at += 8 + w.U32(at + 4) + (w.U32(at + 4) & 1);
                }
            }
        }
    }
    EXPECT_EQ(ix01, w.top.size());
    const TRiffChunk* hdrl = w.Find({"RIFF:AVI ", "LIST:hdrl"});
    const TRiffChunk* indx = w.Children(*w.Children(*hdrl, "LIST")[1], "indx").at(0);
    const uint64_t d = indx->DataOffset();
    EXPECT_EQ(w.U32(d + 4), w.top.size()); // entries in use
    EXPECT_EQ(std::memcmp(&w.bytes[d + 8], "01wb", 4), 0);
    uint64_t samples = 0;
    for (uint32_t i = 0; i < w.U32(d + 4); ++i) {
        const uint64_t e = d + 24 + 16 * uint64_t{i};
        EXPECT_EQ(std::memcmp(&w.bytes[w.U32(e)], "ix01", 4), 0) << i;
        samples += w.U32(e + 12);
    }
    EXPECT_EQ(samples, static_cast<uint64_t>(soundSamples));
    const TRead r = Read(path, true);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.videoPts, frames);
    EXPECT_TRUE(r.sound == soundBytes);
}

// A disk that fills keeps a file both readers take, with what fitted of both streams.
TEST_F(AviSound, AFullDiskKeepsBothStreamsReadable) {
    AviTuning().WriteLimit = 40000;
    const std::string path = dir.File("full.avi");
    Open(path);
    HRESULT r = AVIERR_OK;
    for (int32_t i = 0; i < 100 && r == AVIERR_OK; ++i) {
        r = PutSound(800);
        if (r == AVIERR_OK) {
            r = PutFrame(i);
        }
    }
    EXPECT_EQ(r, AVIERR_FILEWRITE);
    Release();
    const TRiffWalker w(path);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const TRead read = Read(path, true);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.videoPts, frames);
    EXPECT_TRUE(read.sound == soundBytes);
}

TEST_F(AviSound, RefusedCalls) {
    const std::string path = dir.File("r.avi");
    Open(path);
    AVISTREAMINFO s;
    s.fccType = streamtypeAUDIO;
    s.dwSampleSize = 2;
    PAVISTREAM second = nullptr;
    EXPECT_EQ(AVIFileCreateStream(file, &second, &s), AVIERR_UNSUPPORTED); // one sound stream
    std::vector<uint8_t> b(10);
    EXPECT_EQ(AVIStreamWrite(sound, 3, 5, b.data(), 10, 0, nullptr, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamWrite(sound, 0, 4, b.data(), 10, 0, nullptr, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamWrite(sound, 0, 5, b.data(), 10, 0, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamWrite(sound, 0, 5, b.data(), 10, 0, nullptr, nullptr), AVIERR_BADPARAM);
    AVISTREAMINFO info;
    EXPECT_EQ(AVIStreamInfo(sound, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, 5u);
    EXPECT_EQ(info.fccType, streamtypeAUDIO);
    EXPECT_EQ(Release(), AVIERR_OK);
    // Not before the video stream.
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpen(&f, dir.File("b.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIFileCreateStream(f, &second, &s), AVIERR_UNSUPPORTED);
    AVIFileRelease(f);
}

} // namespace
