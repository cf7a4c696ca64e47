/*
 * Opens a file with libavformat, copies what the first stream's parameters say into plain fields,
 * then reads packets to the end without decoding any. A failed open returns at once; later
 * failures are noted in the error text while the rest is still filled in, so a caller can look at
 * both. Nothing of libavformat outlives the call.
 */
#include "support/Demux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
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
    av_dict_set(&opts, "use_odml", useOdml ? "1" : "0", 0);
    av_dict_set(&opts, "err_detect", "explode", 0); // index problems become errors
    const AVInputFormat* kind = container ? av_find_input_format(container) : nullptr;
    int r = avformat_open_input(&ctx, path.c_str(), kind, &opts);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike. A failed open frees the context itself.
    av_dict_free(&opts);
    if (r < 0) {
        out.error = "open: " + ErrorText(r);
        return out;
    }
    r = avformat_find_stream_info(ctx, nullptr);
    if (r < 0) {
        out.error = "stream info: " + ErrorText(r);
    }
    out.streams = static_cast<int>(ctx->nb_streams);
    if (ctx->nb_streams > 0) {
        const AVStream* st = ctx->streams[0];
        out.width = st->codecpar->width;
        out.height = st->codecpar->height;
        out.timeBaseNum = st->time_base.num;
        out.timeBaseDen = st->time_base.den;
        out.frames = st->nb_frames;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
        out.intraOnly = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
        const AVCodecParameters* par = st->codecpar;
        // The libav name functions return null for values they do not know, and a std::string must
        // not be built from null.
        const auto named = [](const char* name) { return std::string(name ? name : "unknown"); };
        out.pixelFormat = named(av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)));
        out.profile = named(avcodec_profile_name(par->codec_id, par->profile));
        out.colorSpace = named(av_color_space_name(par->color_space));
        out.colorPrimaries = named(av_color_primaries_name(par->color_primaries));
        out.colorTransfer = named(av_color_transfer_name(par->color_trc));
        out.colorRange = named(av_color_range_name(par->color_range));
    }
    AVPacket* pkt = av_packet_alloc();
    // r outlives the loop: its last value tells the end of the file from a read error. Packets of
    // every stream go into the one list, in the order read.
    while ((r = av_read_frame(ctx, pkt)) >= 0) {
        TDemuxPacket p;
        p.pts = pkt->pts;
        p.duration = pkt->duration;
        p.data.assign(pkt->data, pkt->data + pkt->size);
        p.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        out.packets.push_back(std::move(p));
        av_packet_unref(pkt);
    }
    if (r != AVERROR_EOF && out.error.empty()) {
        out.error = "read: " + ErrorText(r);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return out;
}
