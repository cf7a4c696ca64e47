/*
 * Passes frames and packets between the caller and one worker thread through two queues under a
 * single mutex and condition variable. Send hands over a frame, Run feeds it to the encoder and
 * gathers the packets, and Receive takes them in order. A null frame starts the drain, after which
 * Receive blocks until a packet, an error or the end. An encoder error is kept and ends the
 * encoding.
 */
#include "compress/EncoderThread.h"

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

// thread_ is the last member of the class, so the queues, flags and lock exist before Run uses
// them.
TEncoderThread::TEncoderThread(AVCodecContext* ctx) : ctx_(ctx), thread_([this] { Run(); }) {}

TEncoderThread::~TEncoderThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    // Joined before the queues are emptied, since Run may still be adding packets.
    thread_.join();
    for (AVFrame* f : in_) {
        av_frame_free(&f);
    }
    for (AVPacket* p : out_) {
        av_packet_free(&p);
    }
}

void TEncoderThread::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] {
            return stop_ ||
                   (error_ == 0 && !ended_ && (!in_.empty() || (draining_ && !drainStarted_)));
        });
        if (stop_) {
            return;
        }
        AVFrame* frame = nullptr;
        // Queued frames go before the null one, so the drain begins only once in_ is empty;
        // drainStarted_ keeps it from being sent twice.
        if (!in_.empty()) {
            frame = in_.front();
            in_.pop_front();
        } else {
            drainStarted_ = true;
        }
        hold.unlock();
        changed_.notify_all(); // room for the next frame

        int r = avcodec_send_frame(ctx_, frame);
        av_frame_free(&frame);
        std::vector<AVPacket*> packets;
        while (r >= 0) {
            AVPacket* p = av_packet_alloc();
            r = p != nullptr ? avcodec_receive_packet(ctx_, p) : AVERROR(ENOMEM);
            if (r < 0) {
                av_packet_free(&p);
                break;
            }
            packets.push_back(p);
        }

        hold.lock();
        // Packets gathered before a failure are queued along with it, and Receive looks at out_
        // first, so they still reach the caller.
        out_.insert(out_.end(), packets.begin(), packets.end());
        if (r == AVERROR_EOF) {
            ended_ = true;
        } else if (r != AVERROR(EAGAIN)) {
            error_ = r;
        }
        changed_.notify_all();
    }
}

int TEncoderThread::Send(AVFrame* frame) {
    std::unique_lock<std::mutex> hold(lock_);
    if (error_ != 0) {
        return error_;
    }
    if (draining_) {
        return AVERROR_EOF;
    }
    if (frame == nullptr) {
        draining_ = true;
    } else {
        changed_.wait(hold, [this] { return in_.empty() || error_ != 0; });
        if (error_ != 0) {
            return error_;
        }
        AVFrame* queued = av_frame_alloc();
        if (queued == nullptr) {
            return AVERROR(ENOMEM);
        }
        av_frame_move_ref(queued, frame);
        in_.push_back(queued);
    }
    hold.unlock();
    changed_.notify_all();
    return 0;
}

int TEncoderThread::Receive(AVPacket* packet) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (!out_.empty()) {
            AVPacket* p = out_.front();
            out_.pop_front();
            av_packet_move_ref(packet, p);
            av_packet_free(&p);
            return 0;
        }
        if (error_ != 0) {
            return error_;
        }
        if (ended_) {
            return AVERROR_EOF;
        }
        if (!draining_) {
            return AVERROR(EAGAIN);
        }
        changed_.wait(hold);
    }
}
