// A libavfilter graph with picture inputs and one picture output: frames go in through
// Send, come out through Receive. The GIF writer builds its palettes with it, one graph per
// worker thread (TFrameFilter).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

struct TFilterInput {
    int Width = 0;
    int Height = 0;
    AVPixelFormat Format = AV_PIX_FMT_NONE;
    AVRational TimeBase{1, 1};
};

class TFilterGraph {
public:
    TFilterGraph() = default;
    ~TFilterGraph();
    TFilterGraph(const TFilterGraph&) = delete;
    TFilterGraph& operator=(const TFilterGraph&) = delete;

    // Builds the graph: its inputs are labelled in0, in1, ... and its output out, as in
    // "[in0]palettegen[out]". Returns 0 or a libavfilter error.
    int Open(const std::string& description, const std::vector<TFilterInput>& inputs);
    // Gives the graph a frame (it takes a reference of its own); a null frame ends that input.
    int Send(int input, AVFrame* frame);
    // The next frame out, or AVERROR(EAGAIN) until more input comes, AVERROR_EOF at the end.
    int Receive(AVFrame* frame);
    // Frees the graph and what its filters hold.
    void Close();

private:
    AVFilterGraph* graph_ = nullptr;
    std::vector<AVFilterContext*> inputs_;
    AVFilterContext* output_ = nullptr;
};

// One worker's filtering for TFrameWorkers: each frame through a graph of the worker's own,
// which open builds (and gives any fixed input, such as a palette) before the first frame. A
// graph that keeps a frame back, waiting for more, is ended at once to give it up and is built
// anew for the next frame, so that every frame's pictures come out with it.
class TFrameFilter {
public:
    using TOpen = std::function<int(TFilterGraph& graph)>;
    explicit TFrameFilter(TOpen open);

    // The pictures the graph gives for frame (the caller frees them), or a libav error.
    int operator()(AVFrame* frame, std::vector<AVFrame*>& out);

private:
    int Drain(std::vector<AVFrame*>& out);

    struct TState {
        TFilterGraph graph;
        bool opened = false;
    };
    TOpen open_;
    std::shared_ptr<TState> state_; // shared: a TFrameWorkers work may be copied
};
