// Runs an encoder that has no threads of its own (MS Video 1, Cinepak) on a thread of its own,
// one frame ahead of the caller, so that reading and converting the next frame overlaps with
// encoding this one. The same send/receive pair as libavcodec's; at most two frames are in
// flight, so memory does not depend on the number of frames.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class TEncoderThread {
public:
    // The context is the thread's until the object is destroyed.
    explicit TEncoderThread(AVCodecContext* ctx);
    ~TEncoderThread(); // stops the thread, dropping what it has not encoded
    TEncoderThread(const TEncoderThread&) = delete;
    TEncoderThread& operator=(const TEncoderThread&) = delete;

    // Takes the frame's reference (frame is left empty) and queues it, waiting while the one
    // before it is still queued; a null frame starts draining. The encoder's error, if any.
    int Send(AVFrame* frame);
    // A packet when one is ready, else AVERROR(EAGAIN); once draining, it waits for the next
    // packet, and gives AVERROR_EOF after the last.
    int Receive(AVPacket* packet);

private:
    void Run();

    AVCodecContext* ctx_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<AVFrame*> in_;
    std::deque<AVPacket*> out_;
    bool draining_ = false;     // the caller sent the null frame
    bool drainStarted_ = false; // the thread passed it on
    bool ended_ = false;        // the encoder gave AVERROR_EOF
    bool stop_ = false;
    int error_ = 0;
    std::thread thread_;
};
