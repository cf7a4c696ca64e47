/*
 * Copies what libavformat reports about a file into a TDemuxed that outlives the demuxer's
 * context. Failures come back as text in error, where the first one stays. A failed open returns
 * at once; after failed stream info the packets are still read.
 */
#include "support/Demux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace {
std::string ErrorText(int e) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}
} // namespace

TDemuxed Demux(const std::string& path, bool useOdml, const char* container) {
    TDemuxed out;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* ctx = nullptr;
    AVDictionary* opts = nullptr;
    // Demuxer options take effect while the file is being opened, so they are set before that
    // call.
    av_dict_set(&opts, "use_odml", useOdml ? "1" : "0", 0);
    av_dict_set(&opts, "err_detect", "explode", 0); // index problems become errors
    const AVInputFormat* kind = container ? av_find_input_format(container) : nullptr;
    int r = avformat_open_input(&ctx, path.c_str(), kind, &opts);
    av_dict_free(&opts);
    // avformat_open_input has already freed the context when it fails, so there is nothing to
    // close.
    if (r < 0) {
        out.error = "open: " + ErrorText(r);
        return out;
    }
    r = avformat_find_stream_info(ctx, nullptr);
    if (r < 0) {
        out.error = "stream info: " + ErrorText(r);
    }
    out.streams = static_cast<int>(ctx->nb_streams);
    // Only the first stream is described, but the loop below collects packets of all streams.
    if (ctx->nb_streams > 0) {
        const AVStream* st = ctx->streams[0];
        out.width = st->codecpar->width;
        out.height = st->codecpar->height;
        out.timeBaseNum = st->time_base.num;
        out.timeBaseDen = st->time_base.den;
        out.frames = st->nb_frames;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
        out.intraOnly = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
    }
    AVPacket* pkt = av_packet_alloc();
    while ((r = av_read_frame(ctx, pkt)) >= 0) {
        TDemuxPacket p;
        p.pts = pkt->pts;
        p.duration = pkt->duration;
        // The bytes are copied because av_packet_unref gives up the packet's buffer.
        p.data.assign(pkt->data, pkt->data + pkt->size);
        p.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        out.packets.push_back(std::move(p));
        av_packet_unref(pkt);
    }
    // End of file is the normal way out of the loop; other codes are errors.
    if (r != AVERROR_EOF && out.error.empty()) {
        out.error = "read: " + ErrorText(r);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return out;
}
