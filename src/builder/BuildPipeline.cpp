#include "builder/BuildPipeline.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include "builder/BuildFrame.h"
#include "builder/Dib.h"
#include "builder/FrameFit.h"
#include "builder/FrameReader.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace {

// Frames of encoders whose frames stand alone go in groups of this many: enough to spare
// opening an encoder per frame, few enough to keep every worker busy on short lists. Frames
// without an encoder go one by one, so that without workers each is read when the build comes
// to it.
constexpr int StandAloneGroup = 4;

// The bytes a picture holds.
size_t PictureBytes(const AVFrame* picture) {
    size_t bytes = 0;
    for (const AVBufferRef* buf : picture->buf) {
        bytes += buf != nullptr ? buf->size : 0;
    }
    return bytes;
}

// The bytes a frame made ahead holds.
size_t HeldBy(const TPipelineFrame& frame) {
    return frame.Data.size() + (frame.Picture ? PictureBytes(frame.Picture.get()) : 0);
}

TPipelineWork PacketWork(const TEncoding& encoding) {
    TPipelineWork work;
    work.Makes = TPipelineWork::TMakes::Packets;
    work.Encoding = encoding;
    return work;
}

} // namespace

void TPictureFree::operator()(AVFrame* picture) const {
    av_frame_free(&picture);
}

// What a worker keeps from group to group: its readers, whose memory serves frame after frame,
// and an encoder that may go on (see MakeFrames).
struct TBuildPipeline::TWorker {
    TWorker(const TPipelineWork& work, TScaling scaling)
        : fitter(work.Encoding.Format.data(), work.Encoding.Format.size(), work.Encoding.Alpha,
                 scaling) {
        dib.MapPixels = work.MapPixels;
        if (work.Makes == TPipelineWork::TMakes::Pictures) {
            maker.SetFormat(work.Pictures.Dib.data(), work.Pictures.Dib.size());
        }
    }
    TMessageCapture capture;
    TDIB dib{capture};
    TFrameReader reader{capture, dib};
    TFrameFitter fitter;
    std::unique_ptr<TFrameEncoder> encoder;
    TFramePicture maker; // for pictures
};

struct TBuildPipeline::TGroup {
    uint64_t Generation = 0;
    int Start = 0;
    int End = -1;      // one past its last frame, once done
    int Published = 0; // one past the last frame handed to the build
    bool Started = false;
    bool Done = false;
    std::deque<TPipelineFrame> Ready; // its frames in order, as they are made
};

TBuildPipeline::TBuildPipeline(const TEncoding& encoding, const std::vector<std::string>& names,
                               int first, int workers, size_t heldBytes, TScaling scaling)
    : TBuildPipeline(PacketWork(encoding), names, first, workers, heldBytes, scaling) {}

TBuildPipeline::TBuildPipeline(const TPipelineWork& work, const std::vector<std::string>& names,
                               int first, int workers, size_t heldBytes, TScaling scaling)
    : work_(work), encoding_(work_.Encoding), scaling_(scaling), names_(names), first_(first),
      workers_(std::max(workers, 0)), heldBudget_(heldBytes),
      split_(work.Makes == TPipelineWork::TMakes::Packets ? SplittableFrames(work.Encoding) : 1),
      groupFrames_(work.Makes != TPipelineWork::TMakes::Packets ? 1
                   : split_ > 1                                 ? split_
                                                                : StandAloneGroup),
      countEncoded_(split_ > 1) {
    if (split_ <= 0) {
        throw std::logic_error("frames of this encoder cannot be split");
    }
    std::lock_guard<std::mutex> hold(lock_);
    Plan();
    for (int i = 0; i < workers_; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

TBuildPipeline::~TBuildPipeline() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void TBuildPipeline::Plan() {
    const int count = static_cast<int>(names_.size());
    while (static_cast<int>(groups_.size()) < MostGroups() && planned_ < count) {
        auto group = std::make_shared<TGroup>();
        group->Generation = generation_;
        group->Start = planned_;
        group->Published = planned_;
        groups_.push_back(group);
        queue_.push_back(group);
        planned_ += groupFrames_; // a guess while frames may miss the encoder
    }
}

void TBuildPipeline::Replan(int from) {
    ++generation_;
    for (const std::shared_ptr<TGroup>& group : groups_) {
        for (const TPipelineFrame& frame : group->Ready) {
            heldBytes_ -= HeldBy(frame);
        }
    }
    groups_.clear();
    queue_.clear();
    planned_ = from;
    Plan();
}

bool TBuildPipeline::Stale(const TGroup& group) {
    return stop_ || group.Generation != generation_;
}

TPipelineFrame TBuildPipeline::Next(const std::function<void()>& idle) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // A group wholly taken gives way to the next, which must start where it ended.
        while (!groups_.empty() && groups_.front()->Done && next_ >= groups_.front()->End) {
            const int end = groups_.front()->End;
            groups_.pop_front();
            if (!groups_.empty() && groups_.front()->Start != end) {
                Replan(end);
            } else {
                Plan();
            }
            changed_.notify_all();
        }
        if (groups_.empty()) {
            throw std::logic_error("no frame past the last");
        }
        TGroup& group = *groups_.front();
        // A group made again from an earlier frame repeats frames already given.
        while (!group.Ready.empty() && group.Ready.front().Index < next_) {
            heldBytes_ -= HeldBy(group.Ready.front());
            group.Ready.pop_front();
        }
        if (!group.Ready.empty()) {
            TPipelineFrame frame = std::move(group.Ready.front());
            group.Ready.pop_front();
            const bool over = heldBytes_ > heldBudget_;
            heldBytes_ -= HeldBy(frame);
            next_ = frame.Index + 1;
            if (over && heldBytes_ <= heldBudget_) {
                changed_.notify_all();
            }
            return frame;
        }
        if (workers_ == 0 && !group.Started) {
            group.Started = true;
            queue_.pop_front(); // it is the first planned
            const std::shared_ptr<TGroup> held = groups_.front();
            hold.unlock();
            if (!own_) {
                own_ = std::make_unique<TWorker>(work_, scaling_);
            }
            MakeGroup(*held, *own_);
            hold.lock();
            continue;
        }
        if (changed_.wait_for(hold, std::chrono::milliseconds(15)) == std::cv_status::timeout &&
            idle) {
            hold.unlock();
            idle();
            hold.lock();
        }
    }
}

void TBuildPipeline::NotTaken() {
    if (!countEncoded_) {
        return; // frames that stand alone are not moved by one missing
    }
    std::lock_guard<std::mutex> hold(lock_);
    notTaken_.insert(next_ - 1);
    // The group it was in is made again without it, from its first frame (a key frame).
    Replan(groups_.empty() ? next_ : groups_.front()->Start);
    changed_.notify_all();
}

void TBuildPipeline::Recycle(std::vector<uint8_t>&& pixels) {
    std::lock_guard<std::mutex> hold(lock_);
    // As many as can be in flight at once; more would only hold memory.
    if (pixels.capacity() > 0 && static_cast<int>(spare_.size()) < MostGroups()) {
        spare_.push_back(std::move(pixels));
    }
}

void TBuildPipeline::Work() {
    TWorker worker(work_, scaling_);
    for (;;) {
        std::shared_ptr<TGroup> group;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return stop_ || !queue_.empty(); });
            if (stop_) {
                return;
            }
            group = queue_.front();
            queue_.pop_front();
            group->Started = true;
        }
        MakeGroup(*group, worker);
    }
}

void TBuildPipeline::MakeGroup(TGroup& group, TWorker& worker) {
    // Nothing may leave a worker: what fails outside a frame's own reading (an encoder that
    // cannot be made, memory running out) ends the build at the first frame not yet handed on.
    try {
        MakeFrames(group, worker);
    } catch (...) {
        worker.encoder.reset();
        std::lock_guard<std::mutex> hold(lock_);
        if (Stale(group)) {
            return;
        }
        TPipelineFrame f;
        f.Index = group.Published;
        f.Error = std::current_exception();
        group.Ready.push_back(std::move(f));
        group.End = group.Published + 1;
        group.Done = true;
        changed_.notify_all();
    }
}

bool TBuildPipeline::Read(int e, TFrameReader& reader, const TFrameReader*& from) {
    from = &reader;
    if (e < first_) {
        return false;
    }
    if (e == first_ && work_.FirstFrame != nullptr) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!firstTaken_) {
            firstTaken_ = true; // a group made again reads it afresh
            from = work_.FirstFrame;
            return true;
        }
    }
    return reader.Load(names_[static_cast<size_t>(e)]);
}

void TBuildPipeline::MakeForMovie(const TBuildFrame& frame, TPipelineFrame& f, TWorker& worker,
                                  bool own) {
    if (work_.Makes == TPipelineWork::TMakes::Pixels) {
        if (frame.Bits != nullptr) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!spare_.empty()) {
                    f.Data = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            // The reader's own pixels are taken as they are, the spare left for its next frame.
            if (!own || frame.Bits != worker.reader.Bits() || !worker.reader.SwapBits(f.Data)) {
                f.Data.assign(frame.Bits, frame.Bits + frame.Bytes);
            }
        }
        return;
    }
    // Converted where the pixels lie when their rows allow (the slack past them).
    TPicturePtr picture(av_frame_alloc());
    if (picture != nullptr && worker.maker.Make(work_.Pictures, frame.Bits, frame.Bytes,
                                                picture.get(), frame.Slack) == TDibStatus::Ok) {
        f.Picture = std::move(picture);
    }
}

void TBuildPipeline::MakeFrames(TGroup& group, TWorker& worker) {
    TMessageCapture& capture = worker.capture;
    TFrameReader& reader = worker.reader;
    TFrameFitter& fitter = worker.fitter;
    // An encoder that holds no frame back goes on from the group before when that one ended
    // where a fresh encoder would stand: after any number of frames for frames that stand
    // alone, after a whole group (its next frame a key frame) for key-frame groups. That spares
    // opening one, and the memory it clears, per group.
    const bool encodes = work_.Makes == TPipelineWork::TMakes::Packets;
    if (encodes && (!worker.encoder || worker.encoder->Delays())) {
        worker.encoder = std::make_unique<TFrameEncoder>(encoding_);
    }
    TFrameEncoder* encoder = worker.encoder.get();
    bool aligned = false; // the encoder may serve the next group
    struct TDrop {
        TWorker& worker;
        const bool& aligned;
        ~TDrop() {
            if (!aligned) {
                worker.encoder.reset();
            }
        }
    } drop{worker, aligned};
    const int64_t base = encoder != nullptr ? encoder->Taken() : 0;
    std::vector<TPipelineFrame> frames;
    std::vector<bool> resolved;    // the frame has its packet, or needs none
    std::vector<size_t> encodedAt; // the frame each of the encoder's numbers stands for
    std::vector<TEncodedPacket> packets;
    size_t published = 0;
    // Frames encoded since the last key frame, that one included. MS Video 1 makes a key frame
    // of any frame it can skip no block of, and counts its interval from there: one encoder
    // over the whole list puts its next key frame where the group's count says, not the plan.
    int sinceKey = 0;

    const auto assign = [&] {
        for (TEncodedPacket& p : packets) {
            const int64_t n = p.Frame - base;
            if (n >= 0 && static_cast<size_t>(n) < encodedAt.size()) {
                TPipelineFrame& f = frames[encodedAt[static_cast<size_t>(n)]];
                f.Data = std::move(p.Data);
                f.Key = p.Key;
                resolved[encodedAt[static_cast<size_t>(n)]] = true;
            }
            sinceKey = p.Key ? 1 : sinceKey + 1;
        }
        packets.clear();
    };
    // Hands the frames made so far to the build; with all, those still without a packet too
    // (a frame the encoder dropped keeps the image before it). False once the group is stale.
    const auto publish = [&](bool all, int end) {
        std::lock_guard<std::mutex> hold(lock_);
        if (Stale(group)) {
            return false;
        }
        for (; published < frames.size() && (all || resolved[published]); ++published) {
            TPipelineFrame& f = frames[published];
            f.Empty = f.Empty || (!resolved[published]);
            heldBytes_ += HeldBy(f);
            group.Published = f.Index + 1;
            group.Ready.push_back(std::move(f));
        }
        if (all) {
            group.End = end;
            group.Done = true;
        }
        changed_.notify_all();
        return true;
    };

    const int count = static_cast<int>(names_.size());
    int end = group.Start;
    // A group of key-frame groups ends where one encoder over the whole list would make a key
    // frame, once it holds groupFrames_ frames: where the interval has run out, or at a frame
    // that came out a key frame of its own (tried, then left for the next group, which starts
    // with it).
    int e = group.Start;
    // An encoder that holds frames back (x264) tells its key frames only later: its groups are
    // the interval's count of frames taken, each begun by a fresh encoder.
    const bool counted = encoder != nullptr && encoder->Delays();
    const auto full = [&] {
        return countEncoded_ ? static_cast<int>(encodedAt.size()) >= groupFrames_ &&
                                   (counted || sinceKey >= groupFrames_)
                             : e - group.Start == groupFrames_;
    };
    for (; e < count; ++e) {
        if (full()) {
            break;
        }
        bool skip = false;
        {
            // Past the bytes the build may hold, only the group the build waits for goes on.
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [&] {
                return Stale(group) || heldBytes_ <= heldBudget_ || groups_.front().get() == &group;
            });
            if (Stale(group)) {
                return;
            }
            skip = notTaken_.count(e) > 0;
        }
        end = e + 1;
        if (skip) {
            continue;
        }
        TPipelineFrame f;
        f.Index = e;
        capture.To = &f.Read;
        bool encoded = false;
        try {
            const TFrameReader* from = &reader;
            const bool read = Read(e, reader, from);
            capture.To = &f.Fitted;
            const TBuildFrame frame = TakeBuildFrame(read, *from, fitter, encoding_.Format,
                                                     names_[static_cast<size_t>(e)], capture);
            // As the compressed stream takes a sample: no bytes keep the previous image.
            if (frame.Bytes == 0) {
                f.Empty = true;
            } else if (!encodes) {
                MakeForMovie(frame, f, worker, from == &reader);
            } else if (frame.Bits == nullptr ||
                       !encoder->Encode(frame.Bits, frame.Bytes, packets, frame.Slack)) {
                f.Failed = true;
            } else {
                encoded = true;
            }
        } catch (...) {
            f.Error = std::current_exception();
        }
        capture.To = nullptr;
        const bool last = f.Error != nullptr;
        if (encoded) {
            encodedAt.push_back(frames.size());
        }
        frames.push_back(std::move(f));
        resolved.push_back(!encoded);
        assign();
        if (countEncoded_ && encoded && static_cast<int>(encodedAt.size()) > groupFrames_ &&
            frames.back().Key) {
            // The next group starts at this key frame with an encoder of its own.
            frames.pop_back();
            resolved.pop_back();
            encodedAt.pop_back();
            end = e;
            break;
        }
        if (last) {
            break;
        }
        if (!publish(false, end)) {
            return;
        }
    }
    if (encoder != nullptr && encoder->Delays()) {
        encoder->Finish(packets);
        assign();
    } else {
        // Left where a fresh encoder stands: its next frame a key frame.
        aligned = countEncoded_ ? full() : true;
    }
    aligned = publish(true, end) && aligned;
}
