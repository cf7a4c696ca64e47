// A libavfilter graph with picture inputs and one picture output: frames go in through
// Send, come out through Receive. The GIF writer builds its palettes with it.
#pragma once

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

private:
    AVFilterGraph* graph_ = nullptr;
    std::vector<AVFilterContext*> inputs_;
    AVFilterContext* output_ = nullptr;
};
