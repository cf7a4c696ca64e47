/*
 * Builds a libavfilter graph from a text description and passes frames through it, by hand or as a
 * function called once per frame. Open ties one buffer source per input and a single sink to the
 * labels in the description, and Send and Receive then work on those ends. TFrameFilter opens its
 * graph at the first frame, feeds input 0 and drains the sink before it returns.
 */
#include "compress/FilterGraph.h"

#include <utility>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

TFilterGraph::~TFilterGraph() {
    Close();
}

void TFilterGraph::Close() {
    // Freeing the graph frees its filters and nulls graph_; inputs_ and output_ only point into
    // it, so they are dropped too.
    avfilter_graph_free(&graph_);
    inputs_.clear();
    output_ = nullptr;
}

int TFilterGraph::Open(const std::string& description, const std::vector<TFilterInput>& inputs) {
    // An Open that fails leaves its partial graph behind, which goes here or in the destructor.
    Close();
    graph_ = avfilter_graph_alloc();
    if (graph_ == nullptr) {
        return AVERROR(ENOMEM);
    }
    graph_->nb_threads = 1;        // the filters run on the build's thread
    AVFilterInOut* outs = nullptr; // the graph's open inputs, as the parser names them
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TFilterInput& in = inputs[i];
        // A 64 x 48 input starts "video_size=64x48:pix_fmt=". Format must be a real one:
        // AV_PIX_FMT_NONE, the default, has no name to append.
        const std::string args = "video_size=" + std::to_string(in.Width) + "x" +
                                 std::to_string(in.Height) +
                                 ":pix_fmt=" + av_get_pix_fmt_name(in.Format) +
                                 ":time_base=" + std::to_string(in.TimeBase.num) + "/" +
                                 std::to_string(in.TimeBase.den) + ":pixel_aspect=1/1";
        AVFilterContext* source = nullptr;
        const std::string name = "in" + std::to_string(i);
        int r = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name.c_str(),
                                             args.c_str(), nullptr, graph_);
        if (r < 0) {
            avfilter_inout_free(&outs);
            return r;
        }
        inputs_.push_back(source);
        AVFilterInOut* link = avfilter_inout_alloc();
        if (link == nullptr) {
            avfilter_inout_free(&outs);
            return AVERROR(ENOMEM);
        }
        // Copied with av_strdup because avfilter_inout_free frees the name along with the link.
        link->name = av_strdup(name.c_str());
        link->filter_ctx = source;
        link->pad_idx = 0;
        link->next = outs;
        outs = link;
    }
    int r = avfilter_graph_create_filter(&output_, avfilter_get_by_name("buffersink"), "out",
                                         nullptr, nullptr, graph_);
    AVFilterInOut* ins = avfilter_inout_alloc();
    if (r < 0 || ins == nullptr) {
        avfilter_inout_free(&outs);
        avfilter_inout_free(&ins);
        return r < 0 ? r : AVERROR(ENOMEM);
    }
    ins->name = av_strdup("out");
    ins->filter_ctx = output_;
    ins->pad_idx = 0;
    ins->next = nullptr;
    // The parser takes the links it uses and updates both lists, so what is left is freed whether
    // it succeeded or not.
    r = avfilter_graph_parse_ptr(graph_, description.c_str(), &ins, &outs, nullptr);
    avfilter_inout_free(&ins);
    avfilter_inout_free(&outs);
    if (r >= 0) {
        // Checks the links and settles the formats, which must be done before a frame goes in.
        r = avfilter_graph_config(graph_, nullptr);
    }
    return r;
}

int TFilterGraph::Send(int input, AVFrame* frame) {
    if (input < 0 || static_cast<size_t>(input) >= inputs_.size()) {
        return AVERROR(EINVAL);
    }
    // Pushed through the graph at once: a frame only added waits in the graph until an output
    // is asked for, and a filter that gives its output at the end (palettegen) would have every
    // frame of the movie wait in memory.
    return av_buffersrc_add_frame_flags(inputs_[static_cast<size_t>(input)], frame,
                                        AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
}

int TFilterGraph::Receive(AVFrame* frame) {
    return output_ == nullptr ? AVERROR(EINVAL) : av_buffersink_get_frame(output_, frame);
}

// Copies share one graph through state_, so they must not run on different threads at once.
TFrameFilter::TFrameFilter(TOpen open)
    : open_(std::move(open)), state_(std::make_shared<TState>()) {}

int TFrameFilter::operator()(AVFrame* frame, std::vector<AVFrame*>& out) {
    TFilterGraph& graph = state_->graph;
    int r = 0;
    if (!state_->opened) {
        r = open_(graph);
        if (r < 0) {
            return r;
        }
        // Set only after success, so a failed open is tried again with the next frame.
        state_->opened = true;
    }
    // out may already hold pictures from earlier frames; only growth beyond this size shows that
    // this frame gave one.
    const size_t before = out.size();
    r = graph.Send(0, frame);
    r = r < 0 ? r : Drain(out);
    if (r >= 0 && out.size() == before) {
        // An ended input takes no more frames, so the graph is marked for rebuilding even if the
        // flush fails. palettegen goes this way: the first drain adds nothing, and the null frame
        // brings out the palette.
        state_->opened = false;
        r = graph.Send(0, nullptr);
        r = r < 0 ? r : Drain(out);
    }
    return r;
}

int TFrameFilter::Drain(std::vector<AVFrame*>& out) {
    for (;;) {
        // A new frame each round, since those received now belong to out. The last one, which got
        // nothing, is freed below; pictures appended before an error stay in out.
        AVFrame* picture = av_frame_alloc();
        const int r = picture != nullptr ? state_->graph.Receive(picture) : AVERROR(ENOMEM);
        if (r < 0) {
            av_frame_free(&picture);
            return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
        }
        out.push_back(picture);
    }
}
