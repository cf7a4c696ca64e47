// TFrameDocument: what a project holds, without widgets: the frames' names in order, the
// durations by position, the frame rate, the output file, the compression settings and the
// switches, with the history of its edits.
//
// Durations belong to positions: removing, inserting or sorting names moves no duration, so a
// frame takes whatever duration stands at its position. The duration list always has at least
// as many entries as there are names; those past the last name are leftovers, which frames
// arriving at their positions take over. Only Clear shortens it, and only a move by dragging
// carries durations with the names.
//
// Every edit is a command that can take itself back (Undo) and replay itself (Redo); each tells
// the observers exactly the rows or the field it changes. A command that would change nothing
// is not recorded. Selection, focus and the cut buffer belong to whoever shows the document.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framelist/DocumentHistory.h"
#include "framelist/IntList.h"
#include "framelist/Project.h"

// What changed; rows are First..Last, both included.
struct TDocumentEvent {
    enum TKind {
        NamesInserting,   // about to insert names at First..Last (rows from First move down)
        NamesInserted,    // ... inserted
        NamesRemoving,    // about to remove the names at First..Last
        NamesRemoved,     // ... removed (rows after Last moved up)
        NamesChanged,     // other names stand at First..Last (a sort, a move)
        DurationsAdded,   // entries First..Last appended to the duration list
        DurationsRemoved, // entries First..Last removed from its end
        DurationsChanged, // entries First..Last hold other values
        RateChanged,
        OutputChanged,
        CompressionChanged,
        SwitchChanged, // Switch names it
        Reset,         // everything: a project was read in
        HistoryChanged // the Undo and Redo steps or the saved state
    };
    TDocumentEvent(TKind Kind, int First = 0, int Last = -1, std::string Switch = {})
        : Kind(Kind), First(First), Last(Last), Switch(std::move(Switch)) {}
    TKind Kind;
    int First = 0;
    int Last = -1;
    std::string Switch;
    bool operator==(const TDocumentEvent&) const = default;
};

class TDocumentObserver {
public:
    virtual ~TDocumentObserver() = default;
    virtual void DocumentChanged(const TDocumentEvent& Event) = 0;
};

// How the durations follow names added by TFrameDocument::Insert.
enum class TDurationRule {
    Fill,       // while there are fewer durations than names, append 1 (pasting, file lists)
    OnePerName, // append a 1 for each name, unless the duration list is full (a drop)
    Given       // each name brings its duration, put at its position (concat scripts)
};

inline constexpr int32_t MinFrameRate = 1;
inline constexpr int32_t MaxFrameRate = 10000;
inline constexpr char InsertLineError[] = "Unable to insert a line";

class TFrameDocument {
public:
    // The most names the document holds, the duration list's own capacity; one more is refused
    // with EOutOfResources InsertLineError.
    static constexpr int MaxNames = TIntegerList::MaxValues;

    TFrameDocument() = default;
    TFrameDocument(const TFrameDocument&) = delete;
    TFrameDocument& operator=(const TFrameDocument&) = delete;

    // Observers are told of every change; they are not owned and must be removed before they go.
    void AddObserver(TDocumentObserver* Observer);
    void RemoveObserver(TDocumentObserver* Observer);

    int Count() const { return static_cast<int>(names_.size()); }
    // EListError outside 0..Count-1.
    const std::string& Name(int Row) const;
    const std::vector<std::string>& Names() const { return names_; }
    // Leftovers included.
    const TIntegerList& Durations() const { return durations_; }
    // The duration of frame Row: the one at its position.
    int32_t Duration(int Row) const { return durations_[Row]; }
    int32_t Rate() const { return rate_; }
    const std::string& OutputFile() const { return output_; }
    const TProjectCompression& Compression() const { return compression_; }
    const std::map<std::string, bool>& Switches() const { return switches_; }
    // false for a switch never set.
    bool Switch(const std::string& Name) const;

    // Adds Names at the end, keeping their order, the durations following Rule (Given: Given[i]
    // is the i-th name's). When the document cannot take them all, the first that fit are
    // added and EOutOfResources InsertLineError follows; the step is recorded either way. The
    // fill rule also fills a duration list left shorter than the names (by the primitives)
    // when no name is added.
    void Append(const std::vector<std::string>& Names, const std::string& Caption,
                TDurationRule Rule = TDurationRule::Fill, const std::vector<int32_t>& Given = {});
    // Inserts Names before row Position (0..Count, EListError otherwise), keeping their order,
    // then the fill rule (also with no names). They go in from the last, so when not all fit the
    // last ones that fit are inserted, before EOutOfResources InsertLineError.
    void Insert(int Position, const std::vector<std::string>& Names, const std::string& Caption);
    // Removes the names at Rows (any order; duplicates and rows outside the list are ignored).
    // The durations stay where they are.
    void Remove(const std::vector<int>& Rows, const std::string& Caption);
    // Puts the names in NameLess order, stably; the durations stay where they are.
    void SortNames(const std::string& Caption = "Sort List");
    // The same in the natural order (NaturalLess: numbers compared by their value).
    void SortNamesNaturally(const std::string& Caption = "Sort Naturally");
    // Moves the names at Rows (ascending, each once) together, in their order, before the row
    // that was at Before (Count: after the last), each taking its duration with it. Returns the
    // row where the first moved name now stands (-1 when nothing moved).
    int Move(const std::vector<int>& Rows, int Before, const std::string& Caption = "Move");
    // Empties the names and the durations.
    void Clear(const std::string& Caption = "Clear File List");
    // Sets the duration at Row (0..durations' count - 1), under the duration list's rules.
    // Settings of one row that follow each other are one step.
    void SetDuration(int Row, int32_t Value, const std::string& Caption = "Duration");

    // The edits between BeginGroup and EndGroup are one step named Caption (a file list opened
    // after removing the names); TDocumentGroup ends it however the edits end.
    void BeginGroup(const std::string& Caption);
    void EndGroup();

    // The fields. With RecordFields false (as the window has it) they change at once and stay
    // out of the history; with it true each is a step, settings of one field in a row one step.
    void SetRate(int32_t Rate); // brought into MinFrameRate..MaxFrameRate
    void SetOutputFile(const std::string& File);
    void SetCompression(const TProjectCompression& Compression);
    void SetSwitch(const std::string& Name, bool On);
    bool RecordFields = false;

    // Puts Project in place of everything and forgets the history. Switches the project does
    // not name take their value from Unnamed where it names them, and otherwise stay; an
    // empty output file leaves the output as it is.
    void Load(const TProject& Project, const std::map<std::string, bool>& Unnamed = {});
    // The project of the document: the frames with their durations (brought into
    // 1..MaxProjectDuration), leftovers not kept.
    TProject ToProject() const;

    const TDocumentHistory& History() const { return history_; }
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();
    void EndMerge() { history_.EndMerge(); }
    void MarkClean();
    // Forgets every step; the state now in force is the saved one (what a start opened).
    void ForgetHistory();
    bool IsClean() const { return history_.IsClean(); }

    // The primitive changes the commands are made of; each tells the observers.
    void PutNames(int Position, std::vector<std::string> Names);
    std::vector<std::string> TakeNames(int First, int Last);
    void ReorderNames(const std::vector<int>& Order, bool WithDurations);
    void AddDurations(const std::vector<int32_t>& Values);
    void CutDurations(int Count);
    void PutDurations(int First, const std::vector<int32_t>& Values);
    void PutRate(int32_t Rate);
    void PutOutputFile(const std::string& File);
    void PutCompression(const TProjectCompression& Compression);
    void PutSwitch(const std::string& Name, bool On);
    // Forgets every switch, outside the history (before a Load that must bring its own).
    void ClearSwitches();

private:
    void SortBy(bool (*Less)(const std::string&, const std::string&), const std::string& Caption);
    bool ShortOfDurations() const { return durations_.Count() < Count(); }
    void Tell(const TDocumentEvent& Event);
    void Record(std::unique_ptr<TDocumentCommand> Step);
    void Run(std::unique_ptr<TDocumentCommand> Step);
    void RunField(std::unique_ptr<TDocumentCommand> Step);

    std::vector<std::string> names_;
    TIntegerList durations_;
    int32_t rate_ = 8;
    std::string output_;
    TProjectCompression compression_;
    std::map<std::string, bool> switches_;
    TDocumentHistory history_;
    std::vector<TDocumentObserver*> observers_;
    std::unique_ptr<TDocumentCommand> group_; // the step being gathered, when one is
};

class TDocumentGroup {
public:
    TDocumentGroup(TFrameDocument& Document, const std::string& Caption) : document_(Document) {
        document_.BeginGroup(Caption);
    }
    ~TDocumentGroup() { document_.EndGroup(); }
    TDocumentGroup(const TDocumentGroup&) = delete;
    TDocumentGroup& operator=(const TDocumentGroup&) = delete;

private:
    TFrameDocument& document_;
};

// The order SortNames puts names in: byte by byte with the ASCII letters folded to lower case,
// so letters compare without regard to case and other bytes (punctuation, digits, the bytes of
// UTF-8 sequences) by value. True when A sorts before B.
bool NameSortsBefore(const std::string& A, const std::string& B);
