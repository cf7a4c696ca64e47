/*
 * Holds the frame names, their durations, the rate, output file, compression and switches, and
 * changes them in undoable steps. A command checks its input, builds a step and passes it to Run,
 * which carries it out through Redo and then records it in the open group or in the history. The
 * primitives (PutNames to PutSwitch) change the data and tell the observers, but record nothing.
 * Names and durations are separate lists that may differ in length. Load, ClearSwitches and
 * ForgetHistory work without steps.
 */
#include "framelist/FrameDocument.h"

#include <algorithm>
#include <numeric>

#include "common/Exceptions.h"
#include "framelist/DocumentCommands.h"
#include "framelist/NameOrder.h"

namespace {

// Folds A to Z only; other bytes, those of accented letters among them, stay as they are whatever
// the locale.
unsigned char FoldCase(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The rows of Rows within 0..count-1, ascending, each once.
std::vector<int> CleanRows(std::vector<int> rows, int count) {
    // Sorting comes first because unique drops only neighbouring repeats. With a count of 5, the
    // rows 4, 1, 1, -2, 9 become 1, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= count; }),
               rows.end());
    return rows;
}

bool IsIdentity(const std::vector<int>& order) {
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Compares byte by byte with letter case folded, so a.bmp comes before B.bmp. Names that differ
// only in case count as equal, which leaves their order to the stable sort.
bool NameSortsBefore(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
        return FoldCase(static_cast<unsigned char>(a)) < FoldCase(static_cast<unsigned char>(b));
    });
}

void TFrameDocument::AddObserver(TDocumentObserver* Observer) {
    // The pointer is kept and used at each event, so an observer must be removed before it is
    // destroyed.
    observers_.push_back(Observer);
}

void TFrameDocument::RemoveObserver(TDocumentObserver* Observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), Observer), observers_.end());
}

void TFrameDocument::Tell(const TDocumentEvent& Event) {
    // The loop runs over observers_ itself, so a DocumentChanged must not add or remove observers.
    for (TDocumentObserver* o : observers_) {
        o->DocumentChanged(Event);
    }
}

const std::string& TFrameDocument::Name(int Row) const {
    if (Row < 0 || Row >= Count()) {
        throw EListError();
    }
    return names_[static_cast<size_t>(Row)];
}

bool TFrameDocument::Switch(const std::string& Name) const {
    // Looked up with find, so that asking about an unknown switch, which counts as off, adds no
    // entry for it.
    const auto it = switches_.find(Name);
    return it != switches_.end() && it->second;
}

// Primitives.

void TFrameDocument::PutNames(int Position, std::vector<std::string> Names) {
    if (Names.empty()) {
        return;
    }
    // Last is inclusive: two names put at 3 are reported as rows 3 to 4.
    const int last = Position + static_cast<int>(Names.size()) - 1;
    // Observers hear of the insertion while the list is still the old one, and again once the rows
    // exist. Position is not checked here; it must lie within 0 and the count.
    Tell({TDocumentEvent::NamesInserting, Position, last});
    names_.insert(names_.begin() + Position, std::make_move_iterator(Names.begin()),
                  std::make_move_iterator(Names.end()));
    Tell({TDocumentEvent::NamesInserted, Position, last});
}

std::vector<std::string> TFrameDocument::TakeNames(int First, int Last) {
    if (Last < First) {
        return {};
    }
    Tell({TDocumentEvent::NamesRemoving, First, Last});
    const auto from = names_.begin() + First;
    const auto to = names_.begin() + Last + 1;
    // The strings are moved out before the erase and now belong to the caller.
    std::vector<std::string> taken(std::make_move_iterator(from), std::make_move_iterator(to));
    names_.erase(from, to);
    Tell({TDocumentEvent::NamesRemoved, First, Last});
    return taken;
}

// Order gives for each new row the old row its name comes from, and must list each row exactly
// once, since the names are moved out. Order 0, 2, 1, 3 turns a, b, c, d into a, c, b, d, and only
// rows 1 to 2 are reported as changed.
void TFrameDocument::ReorderNames(const std::vector<int>& Order, bool WithDurations) {
    int first = -1;
    int last = -1;
    for (int i = 0; i < static_cast<int>(Order.size()); ++i) {
        if (Order[static_cast<size_t>(i)] != i) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    if (first < 0) {
        return;
    }
    // Gathered in a second list, because writing in place would overwrite names still waiting to
    // be moved.
    std::vector<std::string> names(Order.size());
    for (size_t i = 0; i < Order.size(); ++i) {
        names[i] = std::move(names_[static_cast<size_t>(Order[i])]);
    }
    std::move(names.begin(), names.end(), names_.begin());
    Tell({TDocumentEvent::NamesChanged, first, last});
    if (WithDurations) {
        // All the values are read before PutDurations writes the first, or a later read would find
        // one already replaced.
        std::vector<int32_t> values;
        for (int i = first; i <= last; ++i) {
            values.push_back(durations_[Order[static_cast<size_t>(i)]]);
        }
        PutDurations(first, values);
    }
}

void TFrameDocument::AddDurations(const std::vector<int32_t>& Values) {
    if (Values.empty()) {
        return;
    }
    // Taken before the loop, since the count grows with each Add.
    const int first = durations_.Count();
    for (const int32_t v : Values) {
        durations_.Add(v);
    }
    Tell({TDocumentEvent::DurationsAdded, first, durations_.Count() - 1});
}

void TFrameDocument::CutDurations(int Count) {
    const int last = durations_.Count() - 1;
    // Count is how many durations stay, so this also covers an empty list and one that is already
    // short enough. With 5 durations and a Count of 3, last is 4, and rows 4 and 3 go.
    if (Count > last) {
        return;
    }
    if (Count == 0) {
        durations_.Clear(); // as Clear File List leaves it: no storage kept
    } else {
        // Runs from the end, so each deletion leaves the rows still to be deleted at their places.
        for (int i = last; i >= Count; --i) {
            durations_.Delete(i);
        }
    }
    Tell({TDocumentEvent::DurationsRemoved, Count, last});
}

void TFrameDocument::PutDurations(int First, const std::vector<int32_t>& Values) {
    if (Values.empty()) {
        return;
    }
    for (size_t i = 0; i < Values.size(); ++i) {
        durations_.Put(First + static_cast<int>(i), Values[i]);
    }
    Tell({TDocumentEvent::DurationsChanged, First, First + static_cast<int>(Values.size()) - 1});
}

void TFrameDocument::PutRate(int32_t Rate) {
    rate_ = Rate;
    Tell({TDocumentEvent::RateChanged});
}

void TFrameDocument::PutOutputFile(const std::string& File) {
    output_ = File;
    Tell({TDocumentEvent::OutputChanged});
}

void TFrameDocument::PutCompression(const TProjectCompression& Compression) {
    compression_ = Compression;
    Tell({TDocumentEvent::CompressionChanged});
}

void TFrameDocument::PutSwitch(const std::string& Name, bool On) {
    switches_[Name] = On;
    // Rows 0 to -1 are an empty range; the event is about the switch it names.
    Tell({TDocumentEvent::SwitchChanged, 0, -1, Name});
}

// Commands.

void TFrameDocument::Record(std::unique_ptr<TDocumentCommand> Step) {
    // Inside a group the step is only gathered, and HistoryChanged waits until the finished group
    // is recorded.
    if (group_) {
        AddToGroup(*group_, std::move(Step));
        return;
    }
    history_.Push(std::move(Step));
    Tell({TDocumentEvent::HistoryChanged});
}

void TFrameDocument::Run(std::unique_ptr<TDocumentCommand> Step) {
    // Carried out before it is recorded, so a step that raises never reaches the history.
    Step->Redo(*this);
    Record(std::move(Step));
}

void TFrameDocument::RunField(std::unique_ptr<TDocumentCommand> Step) {
    Step->Redo(*this);
    // With RecordFields off the field still changes, but no step is kept to undo it.
    if (RecordFields) {
        Record(std::move(Step));
    }
}

void TFrameDocument::BeginGroup(const std::string& Caption) {
    // Only one group is held at a time, so a group must be ended before the next one begins.
    group_ = GroupStep();
    group_->Caption = Caption;
}

void TFrameDocument::EndGroup() {
    // Moving the group out leaves group_ empty, so Record puts the group into the history instead
    // of trying to add it to itself. A group that gathered nothing leaves no step.
    std::unique_ptr<TDocumentCommand> group = std::move(group_);
    if (group && !GroupIsEmpty(*group)) {
        Record(std::move(group));
    }
}

void TFrameDocument::Append(const std::vector<std::string>& Names, const std::string& Caption,
                            TDurationRule Rule, const std::vector<int32_t>& Given) {
    const size_t room = static_cast<size_t>(MaxNames - Count());
    const size_t taken = std::min(Names.size(), room);
    // Even without names a step is made under the fill rule when durations are missing, so that an
    // empty append still fills them.
    if (taken > 0 || (Rule == TDurationRule::Fill && ShortOfDurations())) {
        std::vector<int32_t> given;
        if (Rule == TDurationRule::Given) {
            // Given needs at least as many values as the names taken; values past that are
            // ignored.
            given.assign(Given.begin(), Given.begin() + static_cast<std::ptrdiff_t>(taken));
        }
        auto step = InsertStep(*this, Count(),
                               std::vector<std::string>(Names.begin(), Names.begin() + taken), Rule,
                               std::move(given));
        step->Caption = Caption;
        Run(std::move(step));
    }
    // Raised only after the names that fit are in and recorded. With room for 2 and five names,
    // the first two stay and can be undone.
    if (taken < Names.size()) {
        throw EOutOfResources(InsertLineError);
    }
}

void TFrameDocument::Insert(int Position, const std::vector<std::string>& Names,
                            const std::string& Caption) {
    if (Position < 0 || Position > Count()) {
        throw EListError();
    }
    const size_t room = static_cast<size_t>(MaxNames - Count());
    const size_t taken = std::min(Names.size(), room);
    if (taken > 0 || ShortOfDurations()) {
        // A full list keeps the end of Names, where Append keeps the start: with room for 2,
        // inserting a, b, c, d puts in c and d.
        auto step =
            InsertStep(*this, Position, std::vector<std::string>(Names.end() - taken, Names.end()),
                       TDurationRule::Fill, {});
        step->Caption = Caption;
        Run(std::move(step));
    }
    if (taken < Names.size()) {
        throw EOutOfResources(InsertLineError);
    }
}

void TFrameDocument::Remove(const std::vector<int>& Rows, const std::string& Caption) {
    // Repeated rows and rows outside the list are dropped silently; if none is left, no step is
    // recorded.
    std::vector<int> rows = CleanRows(Rows, Count());
    if (rows.empty()) {
        return;
    }
    auto step = RemoveStep(std::move(rows));
    step->Caption = Caption;
    Run(std::move(step));
}

void TFrameDocument::SortNames(const std::string& Caption) {
    SortBy(NameSortsBefore, Caption);
}

void TFrameDocument::SortNamesNaturally(const std::string& Caption) {
    SortBy(NaturalLess, Caption);
}

void TFrameDocument::SortBy(bool (*Less)(const std::string&, const std::string&),
                            const std::string& Caption) {
    std::vector<int> order(names_.size());
    std::iota(order.begin(), order.end(), 0);
    // Only row numbers are sorted, and the step moves the names later. Names c, a, b give the
    // order 1, 2, 0. The sort is stable, so equal names keep their order.
    std::stable_sort(order.begin(), order.end(), [this, Less](int a, int b) {
        return Less(names_[static_cast<size_t>(a)], names_[static_cast<size_t>(b)]);
    });
    if (IsIdentity(order)) {
        return;
    }
    // False leaves the durations where they are: they belong to the positions, not to the names.
    auto step = ReorderStep(std::move(order), false);
    step->Caption = Caption;
    Run(std::move(step));
}

int TFrameDocument::Move(const std::vector<int>& Rows, int Before, const std::string& Caption) {
    std::vector<int> rows = CleanRows(Rows, Count());
    if (rows.empty()) {
        return -1;
    }
    // A Before equal to the count means behind the last row.
    Before = std::clamp(Before, 0, Count());
    // Worked out here because rows is moved into the step below. It is returned even when nothing
    // changes, while -1 means that no valid row was given.
    const int target = MoveTarget(rows, Before);
    // A block moved onto itself, or among entries just like it, changes nothing.
    const std::vector<int> order = MoveOrder(Count(), rows, Before);
    bool same = true;
    for (size_t i = 0; same && i < order.size(); ++i) {
        const auto from = static_cast<size_t>(order[i]);
        // Compares what the rows hold and not their numbers, so swapping two entries with the same
        // name and duration records no step.
        same = names_[from] == names_[i] &&
               durations_[static_cast<int>(from)] == durations_[static_cast<int>(i)];
    }
    if (!same) {
        auto step = MoveStep(std::move(rows), Before);
        step->Caption = Caption;
        Run(std::move(step));
    }
    return target;
}

void TFrameDocument::Clear(const std::string& Caption) {
    // Durations can remain after the names are removed, so a list without names may still have
    // something to clear.
    if (names_.empty() && durations_.Count() == 0) {
        return;
    }
    auto step = ClearStep();
    step->Caption = Caption;
    Run(std::move(step));
}

void TFrameDocument::SetDuration(int Row, int32_t Value, const std::string& Caption) {
    // The old value is also what the step needs for undoing the change.
    const int32_t old = durations_[Row]; // EListError outside the list
    if (old == Value) {
        return;
    }
    // A value the list refuses fails in the step's first Redo, before anything is recorded.
    auto step = DurationStep(Row, old, Value);
    step->Caption = Caption;
    Run(std::move(step));
}

void TFrameDocument::SetRate(int32_t Rate) {
    // Limited before the comparison, so a request beyond the range records nothing when the rate
    // already stands at that limit.
    Rate = std::clamp(Rate, MinFrameRate, MaxFrameRate);
    if (Rate != rate_) {
        auto step = RateStep(rate_, Rate);
        step->Caption = "Frame Rate";
        RunField(std::move(step));
    }
}

void TFrameDocument::SetOutputFile(const std::string& File) {
    if (File != output_) {
        auto step = OutputStep(output_, File);
        step->Caption = "Output File";
        RunField(std::move(step));
    }
}

void TFrameDocument::SetCompression(const TProjectCompression& Compression) {
    if (!(Compression == compression_)) {
        auto step = CompressionStep(compression_, Compression);
        step->Caption = "Compression";
        RunField(std::move(step));
    }
}

void TFrameDocument::SetSwitch(const std::string& Name, bool On) {
    const auto it = switches_.find(Name);
    // Setting an unknown switch to off still makes a step, because it adds an entry that ToProject
    // then passes on. The step gets off as the old value.
    if (it == switches_.end() || it->second != On) {
        auto step = SwitchStep(Name, Switch(Name), On);
        step->Caption = Name;
        RunField(std::move(step));
    }
}

// History.

void TFrameDocument::Undo() {
    if (history_.CanUndo()) {
        // The step works on the document directly, and observers hear of the history only after
        // the data has changed. They are told even when there was nothing to undo.
        history_.StepBack().Undo(*this);
    }
    Tell({TDocumentEvent::HistoryChanged});
}

void TFrameDocument::Redo() {
    if (history_.CanRedo()) {
        history_.StepForward().Redo(*this);
    }
    Tell({TDocumentEvent::HistoryChanged});
}

void TFrameDocument::MarkClean() {
    history_.MarkClean();
    Tell({TDocumentEvent::HistoryChanged});
}

void TFrameDocument::ClearSwitches() {
    // No step is recorded, and the event carries no name because it concerns all the switches.
    switches_.clear();
    Tell({TDocumentEvent::SwitchChanged});
}

void TFrameDocument::ForgetHistory() {
    history_.Clear();
    history_.MarkClean();
    Tell({TDocumentEvent::HistoryChanged});
}

// Projects.

void TFrameDocument::Load(const TProject& Project, const std::map<std::string, bool>& Unnamed) {
    // Fills the fields directly instead of through the primitives, so observers get one Reset at
    // the end and never see a half-loaded document.
    names_.clear();
    durations_.Clear();
    for (const TProjectFrame& f : Project.Frames) {
        names_.push_back(f.File);
        durations_.Add(f.Duration);
    }
    rate_ = std::clamp(Project.FrameRate, MinFrameRate, MaxFrameRate);
    // A project without an output file leaves the present one standing.
    if (!Project.OutputFile.empty()) {
        output_ = Project.OutputFile;
    }
    compression_ = Project.Compression;
    // Entered before the project's own options, which therefore win for a name found in both.
    // Switches in neither map keep their state.
    for (const auto& [name, on] : Unnamed) {
        switches_[name] = on;
    }
    for (const auto& [name, on] : Project.Options) {
        switches_[name] = on;
    }
    history_.Clear();
    // A group still open would hold steps made for the old contents, so it is dropped without
    // being recorded.
    group_.reset();
    Tell({TDocumentEvent::Reset});
    Tell({TDocumentEvent::HistoryChanged});
}

TProject TFrameDocument::ToProject() const {
    TProject p;
    p.Frames.reserve(names_.size());
    // Runs over the names, so durations beyond the last name are not saved. Each duration is
    // limited in the copy only: a 0 is saved as 1, while the document keeps its 0.
    for (int i = 0; i < Count(); ++i) {
        p.Frames.push_back({names_[static_cast<size_t>(i)],
                            std::clamp(durations_[i], int32_t{1}, MaxProjectDuration)});
    }
    p.FrameRate = rate_;
    p.OutputFile = output_;
    p.Compression = compression_;
    p.Options = switches_;
    return p;
}
