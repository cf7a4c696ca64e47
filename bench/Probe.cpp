// fw-bench-probe FILE...: reads every packet of each AVI with libavformat, as ffprobe would,
// and prints what it found; exits with 1 if any file gives an error.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

// Opens each file in turn and carries one result code, r, from opening through stream analysis to
// the last packet read. A failure at one step skips the later ones, and a failing file does not
// stop the files after it. Packets are only read and counted, not decoded here.
int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        AVFormatContext* ctx = nullptr;
        AVDictionary* opts = nullptr;
        // Asks the demuxer to report damage as an error where it would otherwise carry on.
        av_dict_set(&opts, "err_detect", "explode", 0);
        int r = avformat_open_input(&ctx, argv[i], nullptr, &opts);
        av_dict_free(&opts);
        if (r >= 0) {
            r = avformat_find_stream_info(ctx, nullptr);
        }
        long packets = 0;
        long long bytes = 0;
        int64_t lastPts = -1;
        AVPacket* pkt = av_packet_alloc();
        while (r >= 0 && (r = av_read_frame(ctx, pkt)) >= 0) {
            ++packets;
            bytes += pkt->size;
            // Ends as the timestamp of the last packet in reading order, or -1 without packets.
            lastPts = pkt->pts;
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        // Reading to the end also leaves a negative code, so only this one means success.
        if (r != AVERROR_EOF) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(r, text, sizeof text);
            std::printf("%s: error: %s\n", argv[i], text);
            failed = 1;
        } else {
            const AVStream* st = ctx->streams[0];
            std::printf("%s: ok, %s %dx%d, %ld packets, %lld bytes, last pts %lld, %lld frames at "
                        "%d/%d s\n",
                        argv[i], avcodec_get_name(st->codecpar->codec_id), st->codecpar->width,
                        st->codecpar->height, packets, bytes, static_cast<long long>(lastPts),
                        static_cast<long long>(st->nb_frames), st->time_base.num,
                        st->time_base.den);
        }
        avformat_close_input(&ctx);
    }
    return failed;
}
