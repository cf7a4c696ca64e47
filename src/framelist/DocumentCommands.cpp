/*
 * Builds the steps that edit a frame document and can be taken back. Callers get them from the
 * functions at the end; Redo applies a step and Undo reverses it, both through the document's own
 * primitives. The two must alternate, starting with Redo, because names are moved rather than
 * copied: an insertion holds them while undone, a removal or a clearing while done. Row numbers in
 * a step hold only for the document state it was made for, so steps are undone in the reverse of
 * the order they were done in.
 */
#include "framelist/DocumentCommands.h"

#include <algorithm>

namespace {

// An estimate from capacities, not lengths, as that is what the memory costs. A capacity of 30
// gives (30 + 1 + 8 + 15) / 16 * 16 = 48 bytes on top of the string object.
size_t NamesBytes(const std::vector<std::string>& names) {
    size_t bytes = names.capacity() * sizeof(std::string);
    for (const std::string& name : names) {
        // A short name lives inside its string; a longer one in a heap block of its own,
        // rounded up to 16 bytes with 8 of the allocator's.
        bytes += name.capacity() > 15 ? (name.capacity() + 1 + 8 + 15) / 16 * 16 : 0;
    }
    return bytes;
}

template <class T> size_t VectorBytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// Names added: the durations follow the rule, and the step remembers how long the duration
// list was and what the names' own durations overwrote, to put both back.
class TInsertStep : public TDocumentCommand {
public:
    TInsertStep(const TFrameDocument& document, int position, std::vector<std::string> names,
                TDurationRule rule, std::vector<int32_t> given)
        : position_(position), count_(static_cast<int>(names.size())), names_(std::move(names)),
          rule_(rule), given_(std::move(given)), oldCount_(document.Durations().Count()) {
        // Read before Redo changes anything, so the step must be made while the document is still
        // without the new names. With 4 durations, position 2 and three names, the durations of
        // rows 2 and 3 are kept here; row 4 has none yet.
        if (rule_ == TDurationRule::Given) {
            for (int i = position_; i < position_ + count_ && i < oldCount_; ++i) {
                overwritten_.push_back(document.Durations()[i]);
            }
        }
    }

    void Redo(TFrameDocument& d) override {
        d.PutNames(position_, std::move(names_));
        // A moved-from vector has no specified contents; this makes it empty, so Bytes does not
        // count names the document now holds.
        names_ = {};
        const int have = d.Durations().Count();
        std::vector<int32_t> added;
        switch (rule_) {
        // Count already includes the new names, so this tops the durations up to one for each
        // name: 5 names and 3 durations add two 1s, and a list that is long enough gets none.
        case TDurationRule::Fill:
            added.assign(static_cast<size_t>(std::max(0, d.Count() - have)), 1);
            break;
        case TDurationRule::OnePerName:
            // A full list is all leftovers past the last name: a 1 there would stand where no
            // frame can reach, and the list would refuse it.
            added.assign(static_cast<size_t>(std::min(count_, TIntegerList::MaxValues - have)), 1);
            break;
        // The given values first replace the durations already standing at the new rows, and the
        // rest go on the end. In the case of 4 durations, position 2 and three names, puts is 2:
        // given_[0] and given_[1] replace rows 2 and 3, given_[2] is added. given_ must hold at
        // least count_ values.
        case TDurationRule::Given: {
            const int puts = static_cast<int>(overwritten_.size());
            d.PutDurations(position_, std::vector<int32_t>(given_.begin(), given_.begin() + puts));
            added.assign(given_.begin() + puts, given_.begin() + count_);
            break;
        }
        }
        d.AddDurations(added);
    }

    // Cutting to the old length drops what Redo added, then the overwritten values go back in
    // place. The names return to the step for the next Redo.
    void Undo(TFrameDocument& d) override {
        d.CutDurations(oldCount_);
        d.PutDurations(position_, overwritten_);
        names_ = d.TakeNames(position_, position_ + count_ - 1);
    }

    size_t Bytes() const override {
        return sizeof(*this) + NamesBytes(names_) + VectorBytes(given_) + VectorBytes(overwritten_);
    }

private:
    int position_;
    int count_;
    std::vector<std::string> names_; // while taken back
    TDurationRule rule_;
    std::vector<int32_t> given_;
    int oldCount_;
    std::vector<int32_t> overwritten_;
};

// Calls Run(first, last) for each run of consecutive rows, from the highest run down, or from
// the lowest up.
template <class F> void ForEachRun(const std::vector<int>& rows, bool downwards, F run) {
    std::vector<std::pair<int, int>> runs;
    // The pairs are indices into rows, not row numbers: rows 2, 3, 7 give (0, 1) and (2, 2). The
    // rows must be ascending for neighbours to be joined and for the direction to mean anything.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        runs.emplace_back(static_cast<int>(i), static_cast<int>(j));
        i = j + 1;
    }
    if (downwards) {
        std::reverse(runs.begin(), runs.end());
    }
    for (const auto& [from, to] : runs) {
        run(from, to);
    }
}

class TRemoveStep : public TDocumentCommand {
public:
    explicit TRemoveStep(std::vector<int> rows) : rows_(std::move(rows)) {}

    // Taking a run out shifts the rows after it, so the highest run goes first and the lower row
    // numbers stay valid. For rows 2, 3, 7 row 7 is taken, then 2 to 3. names_ has its full size
    // beforehand because the runs fill it from the back. The step itself changes no durations.
    void Redo(TFrameDocument& d) override {
        names_.assign(rows_.size(), std::string());
        ForEachRun(rows_, true, [&](int from, int to) {
            std::vector<std::string> taken = d.TakeNames(rows_[from], rows_[to]);
            std::move(taken.begin(), taken.end(), names_.begin() + from);
        });
    }

    // The lowest run goes back first, so that each later run finds the rows before it restored and
    // its own row number right again.
    void Undo(TFrameDocument& d) override {
        ForEachRun(rows_, false, [&](int from, int to) {
            d.PutNames(rows_[from],
                       std::vector<std::string>(std::make_move_iterator(names_.begin() + from),
                                                std::make_move_iterator(names_.begin() + to + 1)));
        });
        names_ = {};
    }

    size_t Bytes() const override {
        return sizeof(*this) + VectorBytes(rows_) + NamesBytes(names_);
    }

private:
    std::vector<int> rows_;
    std::vector<std::string> names_; // while removed, aligned with rows_
};

// The order that undoes order: 2, 0, 1 gives 1, 2, 0. Each number from 0 to size - 1 must occur
// exactly once, as the values are used as indices unchecked.
std::vector<int> Inverse(const std::vector<int>& order) {
    std::vector<int> inverse(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        inverse[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    return inverse;
}

class TReorderStep : public TDocumentCommand {
public:
    TReorderStep(std::vector<int> order, bool withDurations)
        : order_(std::move(order)), withDurations_(withDurations) {}
    void Redo(TFrameDocument& d) override { d.ReorderNames(order_, withDurations_); }
    void Undo(TFrameDocument& d) override { d.ReorderNames(Inverse(order_), withDurations_); }
    size_t Bytes() const override { return sizeof(*this) + VectorBytes(order_); }

private:
    std::vector<int> order_;
    bool withDurations_;
};

// Keeps just the moved rows and works out the full order when needed, which costs less memory than
// storing it for a long list. Undo inverts the same order, so the document must have as many names
// then as it had at Redo.
class TMoveStep : public TDocumentCommand {
public:
    TMoveStep(std::vector<int> rows, int before) : rows_(std::move(rows)), before_(before) {}
    void Redo(TFrameDocument& d) override {
        d.ReorderNames(MoveOrder(d.Count(), rows_, before_), true);
    }
    void Undo(TFrameDocument& d) override {
        d.ReorderNames(Inverse(MoveOrder(d.Count(), rows_, before_)), true);
    }
    size_t Bytes() const override { return sizeof(*this) + VectorBytes(rows_); }

private:
    std::vector<int> rows_;
    int before_;
};

class TClearStep : public TDocumentCommand {
public:
    // Copies the durations before cutting them, as CutDurations hands nothing back. An empty list
    // is handled apart because it has no last row to give TakeNames.
    void Redo(TFrameDocument& d) override {
        durations_.clear();
        for (int i = 0; i < d.Durations().Count(); ++i) {
            durations_.push_back(d.Durations()[i]);
        }
        d.CutDurations(0);
        names_ = d.Count() > 0 ? d.TakeNames(0, d.Count() - 1) : std::vector<std::string>();
    }
    void Undo(TFrameDocument& d) override {
        d.PutNames(0, std::move(names_));
        names_ = {};
        d.AddDurations(durations_);
        durations_ = {};
    }
    size_t Bytes() const override {
        return sizeof(*this) + NamesBytes(names_) + VectorBytes(durations_);
    }

private:
    std::vector<std::string> names_;
    std::vector<int32_t> durations_;
};

class TDurationStep : public TDocumentCommand {
public:
    TDurationStep(int row, int32_t old, int32_t value) : row_(row), old_(old), new_(value) {}
    void Redo(TFrameDocument& d) override { d.PutDurations(row_, {new_}); }
    void Undo(TFrameDocument& d) override { d.PutDurations(row_, {old_}); }
    size_t Bytes() const override { return sizeof(*this); }
    // Takes in a later change of the same row by keeping the first old value and the last new one:
    // 5 to 6, then 6 to 8, becomes 5 to 8. A merge that ends at the first value leaves a step for
    // which ChangesNothing is true.
    bool Merge(const TDocumentCommand& next) override {
        const auto* same = dynamic_cast<const TDurationStep*>(&next);
        if (same == nullptr || same->row_ != row_) {
            return false;
        }
        new_ = same->new_;
        return true;
    }
    bool ChangesNothing() const override { return old_ == new_; }

private:
    int row_;
    int32_t old_;
    int32_t new_;
};

// A field's change; Put is the document's primitive for it, Key tells fields apart for merging.
template <class T> class TFieldStep : public TDocumentCommand {
public:
    using TPut = void (*)(TFrameDocument&, const std::string& key, const T&);
    TFieldStep(TPut put, std::string key, T old, T value)
        : put_(put), key_(std::move(key)), old_(std::move(old)), new_(std::move(value)) {}
    void Redo(TFrameDocument& d) override { put_(d, key_, new_); }
    void Undo(TFrameDocument& d) override { put_(d, key_, old_); }
    size_t Bytes() const override { return sizeof(*this); }
    // The cast lets through fields of the same value type, put_ tells those fields apart, and key_
    // separates the switches, which share one put function.
    bool Merge(const TDocumentCommand& next) override {
        const auto* same = dynamic_cast<const TFieldStep*>(&next);
        if (same == nullptr || same->put_ != put_ || same->key_ != key_) {
            return false;
        }
        new_ = same->new_;
        return true;
    }
    bool ChangesNothing() const override { return old_ == new_; }

private:
    TPut put_;
    std::string key_;
    T old_;
    T new_;
};

// Several steps done and undone as one. Undo runs backwards because a later step's rows refer to
// the document as the earlier ones left it.
class TGroupStep : public TDocumentCommand {
public:
    void Redo(TFrameDocument& d) override {
        for (auto& step : steps_) {
            step->Redo(d);
        }
    }
    void Undo(TFrameDocument& d) override {
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            (*it)->Undo(d);
        }
    }
    size_t Bytes() const override {
        size_t bytes = sizeof(*this);
        for (const auto& step : steps_) {
            bytes += step->Bytes();
        }
        return bytes;
    }

    std::vector<std::unique_ptr<TDocumentCommand>> steps_;
};

} // namespace

// Reads Document at once for the durations to be restored, so call it just before the step is
// first done.
std::unique_ptr<TDocumentCommand> InsertStep(const TFrameDocument& Document, int Position,
                                             std::vector<std::string> Names, TDurationRule Rule,
                                             std::vector<int32_t> Given) {
    return std::make_unique<TInsertStep>(Document, Position, std::move(Names), Rule,
                                         std::move(Given));
}

std::unique_ptr<TDocumentCommand> RemoveStep(std::vector<int> Rows) {
    return std::make_unique<TRemoveStep>(std::move(Rows));
}

std::unique_ptr<TDocumentCommand> ReorderStep(std::vector<int> Order, bool WithDurations) {
    return std::make_unique<TReorderStep>(std::move(Order), WithDurations);
}

std::unique_ptr<TDocumentCommand> MoveStep(std::vector<int> Rows, int Before) {
    return std::make_unique<TMoveStep>(std::move(Rows), Before);
}

// Lists the old rows in their new order; Rows must be ascending and without repeats. With 5 rows,
// Rows 1, 3 and Before 4, the rows 0, 2, 4 stay, two of them below 4, so at is 2 and the result is
// 0, 2, 1, 3, 4. A Before past the end puts the moved rows last.
std::vector<int> MoveOrder(int Count, const std::vector<int>& Rows, int Before) {
    // The rows that stay, with the moved ones standing together among them.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(Count));
    size_t next = 0;
    int at = 0;
    for (int i = 0; i < Count; ++i) {
        if (next < Rows.size() && Rows[next] == i) {
            ++next;
        } else {
            order.push_back(i);
            at += i < Before ? 1 : 0;
        }
    }
    order.insert(order.begin() + at, Rows.begin(), Rows.end());
    return order;
}

// The row where the first moved name lands, the same as at in MoveOrder while Before is not above
// the row count. Rows 1, 3 and Before 4 give 4 - 2 = 2; a negative Before gives 0.
int MoveTarget(const std::vector<int>& Rows, int Before) {
    // The rows that stay before Before, among all the rows before it.
    const auto moved = std::lower_bound(Rows.begin(), Rows.end(), Before) - Rows.begin();
    return std::max(0, Before) - static_cast<int>(moved);
}

std::unique_ptr<TDocumentCommand> ClearStep() {
    return std::make_unique<TClearStep>();
}

std::unique_ptr<TDocumentCommand> DurationStep(int Row, int32_t Old, int32_t New) {
    return std::make_unique<TDurationStep>(Row, Old, New);
}

// The lambda captures nothing, as TPut is a plain function pointer; the value reaches it as an
// argument. The key stays empty since there is one rate.
std::unique_ptr<TDocumentCommand> RateStep(int32_t Old, int32_t New) {
    return std::make_unique<TFieldStep<int32_t>>(
        [](TFrameDocument& d, const std::string&, const int32_t& v) { d.PutRate(v); }, "", Old,
        New);
}

std::unique_ptr<TDocumentCommand> OutputStep(std::string Old, std::string New) {
    return std::make_unique<TFieldStep<std::string>>(
        [](TFrameDocument& d, const std::string&, const std::string& v) { d.PutOutputFile(v); }, "",
        std::move(Old), std::move(New));
}

std::unique_ptr<TDocumentCommand> CompressionStep(TProjectCompression Old,
                                                  TProjectCompression New) {
    return std::make_unique<TFieldStep<TProjectCompression>>(
        [](TFrameDocument& d, const std::string&, const TProjectCompression& v) {
            d.PutCompression(v);
        },
        "", std::move(Old), std::move(New));
}

// The name serves as the key, so changes of two different switches never merge.
std::unique_ptr<TDocumentCommand> SwitchStep(std::string Name, bool Old, bool New) {
    return std::make_unique<TFieldStep<bool>>(
        [](TFrameDocument& d, const std::string& name, const bool& v) { d.PutSwitch(name, v); },
        std::move(Name), Old, New);
}

std::unique_ptr<TDocumentCommand> GroupStep() {
    return std::make_unique<TGroupStep>();
}

// Group must come from GroupStep, as the cast is unchecked. The group owns the step from here on
// and runs it after those added before; adding does not apply it to a document.
void AddToGroup(TDocumentCommand& Group, std::unique_ptr<TDocumentCommand> Step) {
    static_cast<TGroupStep&>(Group).steps_.push_back(std::move(Step));
}

// Lets a caller drop a group that gathered no steps; the argument must come from GroupStep here
// too.
bool GroupIsEmpty(const TDocumentCommand& Group) {
    return static_cast<const TGroupStep&>(Group).steps_.empty();
}
