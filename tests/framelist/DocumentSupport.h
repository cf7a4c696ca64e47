// What the frame document's tests share: a document set up with names and durations (leftovers
// included), its state as plain lists, and an observer that records what it is told.
#pragma once

#include <string>
#include <vector>

#include "framelist/FrameDocument.h"

struct TDocState {
    std::vector<std::string> Names;
    std::vector<int32_t> Durations;
    bool operator==(const TDocState&) const = default;
};

inline TDocState StateOf(const TFrameDocument& d) {
    TDocState s{d.Names(), {}};
    for (int i = 0; i < d.Durations().Count(); ++i) {
        s.Durations.push_back(d.Durations()[i]);
    }
    return s;
}

inline void PrintTo(const TDocState& s, std::ostream* os) {
    *os << "names [";
    for (const std::string& n : s.Names) {
        *os << n << " ";
    }
    *os << "] durations [";
    for (int32_t d : s.Durations) {
        *os << d << " ";
    }
    *os << "]";
}

// Puts State in place: the durations past the names are leftovers, made by removing the
// frames that held them, which stays as the history's one step ("seed").
inline void Seed(TFrameDocument& d, const TDocState& state) {
    TProject p;
    for (size_t i = 0; i < state.Durations.size(); ++i) {
        p.Frames.push_back(
            {i < state.Names.size() ? state.Names[i] : "leftover", state.Durations[i]});
    }
    d.Load(p);
    std::vector<int> extra;
    for (size_t i = state.Names.size(); i < state.Durations.size(); ++i) {
        extra.push_back(static_cast<int>(i));
    }
    d.Remove(extra, "seed");
}

inline std::string Describe(const TDocumentEvent& e) {
    static const char* const kinds[] = {
        "names+?",    "names+", "names-?", "names-",      "names~", "durations+", "durations-",
        "durations~", "rate",   "output",  "compression", "switch", "reset",      "history"};
    std::string s = kinds[e.Kind];
    if (e.Kind <= TDocumentEvent::DurationsChanged) {
        s += " " + std::to_string(e.First) + ".." + std::to_string(e.Last);
    }
    if (!e.Switch.empty()) {
        s += " " + e.Switch;
    }
    return s;
}

// Records every event but the history's, and checks what a list model relies on: rows about
// to be removed are still there, rows inserted are there already.
class TEventLog : public TDocumentObserver {
public:
    explicit TEventLog(TFrameDocument& d) : d_(d) { d_.AddObserver(this); }
    ~TEventLog() override { d_.RemoveObserver(this); }
    void DocumentChanged(const TDocumentEvent& e) override {
        if (e.Kind == TDocumentEvent::HistoryChanged) {
            ++historyEvents;
            return;
        }
        if (e.Kind == TDocumentEvent::NamesRemoving || e.Kind == TDocumentEvent::NamesInserted ||
            e.Kind == TDocumentEvent::NamesChanged) {
            rowsThere = rowsThere && e.First >= 0 && e.Last < d_.Count() && e.First <= e.Last;
        }
        if (e.Kind == TDocumentEvent::DurationsAdded ||
            e.Kind == TDocumentEvent::DurationsChanged) {
            rowsThere = rowsThere && e.Last < d_.Durations().Count();
        }
        events.push_back(Describe(e));
    }
    std::vector<std::string> Take() {
        std::vector<std::string> e = std::move(events);
        events.clear();
        return e;
    }

    std::vector<std::string> events;
    int historyEvents = 0;
    bool rowsThere = true;

private:
    TFrameDocument& d_;
};
