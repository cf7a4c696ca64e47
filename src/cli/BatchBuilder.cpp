#include "cli/BatchBuilder.h"

#include "cli/ProgressLine.h"
#include "common/ShownName.h"

volatile int TBatchBuilder::StopSignal = 0;

TBatchBuilder::TBatchBuilder(FILE* err, bool terminal, bool quiet)
    : err_(err), terminal_(terminal), quiet_(quiet), start_(std::chrono::steady_clock::now()) {}

void TBatchBuilder::ShowProgress(const std::string& Text, int Frame, int Count) {
    lastFrame_ = Frame;
    if (StopSignal) {
        builder_.RequestStop();
    }
    if (quiet_) {
        return;
    }
    if (!terminal_) {
        std::fprintf(err_, "%s\n", ShownText(Text).c_str());
        return;
    }
    // Redraw a few times a second, and always for the last frame.
    const auto now = std::chrono::steady_clock::now();
    if (barShown_ && Frame != Count && now - drawn_ < std::chrono::milliseconds(100)) {
        return;
    }
    drawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    std::fprintf(err_, "\r\033[K%s", ProgressLine(Frame, Count, elapsed).c_str());
    std::fflush(err_);
    barShown_ = true;
}

void TBatchBuilder::EndProgress() {
    if (barShown_) {
        std::fputc('\n', err_);
        barShown_ = false;
    }
}

void TBatchBuilder::ShowMessage(const std::string& Text) {
    ++messages_;
    EndProgress();
    // Names in messages may hold any bytes; they are shown escaped.
    std::fprintf(err_, "%s\n", ShownText(Text).c_str());
    std::fflush(err_);
}

void TBatchBuilder::ShowNote(const std::string& Text) {
    if (quiet_) {
        return;
    }
    EndProgress();
    // Names in messages may hold any bytes; they are shown escaped.
    std::fprintf(err_, "%s\n", ShownText(Text).c_str());
    std::fflush(err_);
}
