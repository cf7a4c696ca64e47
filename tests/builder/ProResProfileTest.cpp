// ProRes compressors write the profile their names say, tagged with its code in every container
// that takes them: the tag libavformat reads back, the profile libavcodec and ffprobe name from
// it, and the frames' own luma weights (422 HQ and 4444 weigh the first row flat, 422 does not).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "builder/BuildHost.h"
#include "compress/Compressors.h"
#include "support/Fixtures.h"
#include "support/Movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

struct TProResCase {
    const char* code;
    const char* extension;
    const char* profile; // libavcodec's and ffprobe's name
    uint8_t firstRow[8]; // the first row of luma weights in each frame's header
};

void PrintTo(const TProResCase& c, std::ostream* os) {
    *os << c.code << " in ." << c.extension;
}

struct TProResStream {
    std::string error;
    std::string tag; // the stream's four characters
    std::string profile;
    std::vector<uint8_t> frame; // the first packet
};

TProResStream ReadProRes(const std::string& path) {
    TProResStream out;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) {
        out.error = "cannot open";
        return out;
    }
    if (avformat_find_stream_info(ctx, nullptr) < 0 || ctx->nb_streams != 1) {
        out.error = "no single stream";
    } else {
        const AVCodecParameters* par = ctx->streams[0]->codecpar;
        for (int i = 0; i < 4; ++i) {
            out.tag += static_cast<char>((par->codec_tag >> (8 * i)) & 0xFF);
        }
        const char* name = avcodec_profile_name(par->codec_id, par->profile);
        out.profile = name != nullptr ? name : "unknown";
        AVPacket* packet = av_packet_alloc();
        if (packet != nullptr && av_read_frame(ctx, packet) >= 0) {
            out.frame.assign(packet->data, packet->data + packet->size);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&ctx);
    return out;
}

// What ffprobe says of the first video stream: "profile,tag".
std::string Ffprobe(const std::string& path) {
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries "
                                "stream=profile,codec_tag_string -of csv=p=0 '" +
                                path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        text += buffer;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

class ProResProfile : public ::testing::TestWithParam<TProResCase> {};

TEST_P(ProResProfile, WritesAndTagsTheProfileItsNameSays) {
    const TProResCase& c = GetParam();
    const TCompressor* compressor = FindCompressor(mmioStringToFOURCC(c.code, 0));
    if (compressor == nullptr) {
        GTEST_SKIP() << c.code << ": its encoder is not in this libavcodec";
    }
    av_log_set_level(AV_LOG_ERROR);
    TTempDir dir;
    TCompressHost build;
    build.FPS = 8;
    for (int i = 0; i < 3; ++i) {
        build.FileNames.push_back(dir.File("f" + std::to_string(i) + ".bmp"));
        WriteBytes(build.FileNames.back(), BmpOf(MakePicture(64, 48, i)));
    }
    build.OutputFile = dir.File(std::string("out.") + c.extension);
    build.Confirm(compressor->Handler, 6500, 0);
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();

    const TProResStream stream = ReadProRes(build.OutputFile);
    ASSERT_EQ(stream.error, "");
    EXPECT_EQ(stream.tag, c.code);
    EXPECT_EQ(stream.profile, c.profile);
    // The frame: its size, "icpf", then the header; the luma matrix follows its flags at 27.
    ASSERT_GE(stream.frame.size(), 28u + 64u);
    EXPECT_EQ(std::string(stream.frame.begin() + 4, stream.frame.begin() + 8), "icpf");
    ASSERT_NE(stream.frame[27] & 2, 0) << "the frame carries its luma matrix";
    EXPECT_EQ(std::vector<uint8_t>(stream.frame.begin() + 28, stream.frame.begin() + 36),
              std::vector<uint8_t>(c.firstRow, c.firstRow + 8));

    if (std::system("ffprobe -version >/dev/null 2>&1") == 0) {
        EXPECT_EQ(Ffprobe(build.OutputFile), std::string(c.profile) + "," + c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProResProfile,
    ::testing::Values(TProResCase{"apcn", "mov", "Standard", {4, 4, 5, 5, 6, 7, 7, 9}},
                      TProResCase{"apcn", "mkv", "Standard", {4, 4, 5, 5, 6, 7, 7, 9}},
                      TProResCase{"ap4h", "mov", "4444", {4, 4, 4, 4, 4, 4, 4, 4}},
                      TProResCase{"ap4h", "mkv", "4444", {4, 4, 4, 4, 4, 4, 4, 4}}),
    [](const auto& info) { return std::string(info.param.code) + "_" + info.param.extension; });

} // namespace
