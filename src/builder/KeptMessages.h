// Messages kept to be shown later, in their order: what a frame read ahead said, or what a write
// on the write thread said, shown when the build comes to it.
#pragma once

#include <string>
#include <vector>

#include "common/Exceptions.h"

struct TPipelineMessage {
    bool Note = false; // a note (ShowNote) rather than a message (ShowMessage)
    std::string Text;
};

// Collects what a reader made ahead tells the user about one frame, to be shown when the build
// comes to that frame.
class TMessageCapture : public TMessageSink {
public:
    std::vector<TPipelineMessage>* To = nullptr;
    void ShowMessage(const std::string& text) override { To->push_back({false, text}); }
    void ShowNote(const std::string& text) override { To->push_back({true, text}); }
};

// Shows kept messages through sink, in their order.
inline void ShowMessages(TMessageSink& sink, const std::vector<TPipelineMessage>& messages) {
    for (const TPipelineMessage& m : messages) {
        if (m.Note) {
            sink.ShowNote(m.Text);
        } else {
            sink.ShowMessage(m.Text);
        }
    }
}
