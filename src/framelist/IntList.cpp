/*
 * Keeps 32-bit integers in a vector but counts capacity itself, so the growth steps and the size
 * limit do not depend on the standard library. New values pass the range check in Put or Insert;
 * Add, AddIntegers, Assign and reading from a filer go through Insert. Sorted is set by the owner,
 * not maintained here: it makes IndexOf search by halves and Sort do nothing.
 */
#include "framelist/IntList.h"

#include <utility>

#include "common/Exceptions.h"

namespace {
constexpr int MaxListSize = 16380; // references the storage may hold
}

TIntegerList::~TIntegerList() {
    Clear();
}

void TIntegerList::CheckRange(int32_t Value) const {
    // Equal bounds, as in a new list where both are 0, mean no limit.
    if (Min != Max && (Value < Min || Value > Max)) {
        throw EOutOfRange(Min, Max);
    }
}

void TIntegerList::CheckIndex(int Index, int Limit) const {
    // Limit is the highest index allowed: count - 1 for existing items, count for insertion. An
    // empty list gives -1 for the former, refusing every index.
    if (Index < 0 || Index > Limit) {
        throw EListError();
    }
}

void TIntegerList::Grow() {
    // Capacity runs 0, 4, 8, 16, 32 and on by 16. At 16368 the next step would reach 16384, past
    // MaxListSize, so it throws before anything changes.
    const int delta = capacity_ > 8 ? 16 : (capacity_ > 4 ? 8 : 4);
    if (capacity_ + delta > MaxListSize) {
        throw EListError();
    }
    capacity_ += delta;
    items_.reserve(static_cast<size_t>(capacity_));
}

int32_t TIntegerList::GetItem(int Index) const {
    CheckIndex(Index, GetCount() - 1);
    return items_[static_cast<size_t>(Index)];
}

void TIntegerList::Put(int Index, int32_t Value) {
    CheckRange(Value);
    CheckIndex(Index, GetCount() - 1);
    items_[static_cast<size_t>(Index)] = Value;
}

void TIntegerList::Add(int32_t Value) {
    Insert(GetCount(), Value);
}

void TIntegerList::Insert(int Index, int32_t Value) {
    CheckRange(Value);
    CheckIndex(Index, GetCount());
    if (static_cast<int>(items_.size()) == capacity_) {
        Grow();
    }
    items_.insert(items_.begin() + Index, Value);
}

void TIntegerList::Delete(int Index) {
    CheckIndex(Index, GetCount() - 1);
    items_.erase(items_.begin() + Index);
}

void TIntegerList::Clear() {
    items_.clear();
    items_.shrink_to_fit();
    capacity_ = 0;
}

void TIntegerList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1, GetCount() - 1);
    CheckIndex(Index2, GetCount() - 1);
    std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
}

void TIntegerList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) {
        return;
    }
    CheckIndex(NewIndex, GetCount() - 1);
    CheckIndex(CurIndex, GetCount() - 1);
    const int32_t value = items_[static_cast<size_t>(CurIndex)];
    // NewIndex is the final position, counted with the value taken out: Move(0, 2) turns 10, 20,
    // 30 into 20, 30, 10.
    items_.erase(items_.begin() + CurIndex);
    items_.insert(items_.begin() + NewIndex, value);
}

int16_t TIntegerList::IndexOf(int32_t Value) const {
    if (Sorted) {
        int i = 0;
        return Find(Value, i) ? static_cast<int16_t>(i) : int16_t{-1};
    }
    int16_t result = -1;
    for (int i = 0; i < GetCount(); ++i) {
        if (items_[static_cast<size_t>(i)] == Value) {
            result = static_cast<int16_t>(i); // keeps the last match
        }
    }
    return result;
}

// With dupAccept the search continues left after a match and yields the first of equal values: 3
// in 1, 3, 3, 5 gives Index 1. Otherwise it stops at the match it hit. For a missing value Index
// is the place to insert it: 4 gives 3.
bool TIntegerList::Find(int32_t Value, int& Index) const {
    bool result = false;
    int l = 0;
    int h = GetCount() - 1;
    while (l <= h) {
        const int i = (l + h) / 2;
        const int32_t v = items_[static_cast<size_t>(i)];
        if (v < Value) {
            l = i + 1;
        } else {
            h = i - 1;
            if (v == Value) {
                result = true;
                if (Duplicates != dupAccept) {
                    l = i;
                }
            }
        }
    }
    Index = l;
    return result;
}

void TIntegerList::Sort() {
    // QuickSort reads its pivot unconditionally, so an empty list must not reach it.
    if (!Sorted && GetCount() > 1) {
        QuickSort(0, GetCount() - 1);
    }
}

void TIntegerList::QuickSort(int L, int R) {
    int i = L;
    int j = R;
    // The pivot is copied because swaps may move it. Both scans stop at values equal to it, which
    // keeps them inside L..R without bounds checks.
    const int32_t p = items_[static_cast<size_t>((L + R) / 2)];
    do {
        while (items_[static_cast<size_t>(i)] < p) {
            ++i;
        }
        while (items_[static_cast<size_t>(j)] > p) {
            --j;
        }
        if (i <= j) {
            std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (L < j) {
        QuickSort(L, j);
    }
    if (i < R) {
        QuickSort(i, R);
    }
}

void TIntegerList::AddIntegers(const TIntegerList& Source) {
    // Count taken once, so a list adding itself doubles rather than running forever.
    const int n = Source.GetCount();
    for (int i = 0; i < n; ++i) {
        Add(Source.items_[static_cast<size_t>(i)]);
    }
}

void TIntegerList::Assign(const TPersistent* Source) {
    if (const auto* list = dynamic_cast<const TIntegerList*>(Source)) {
        if (list == this) {
            return; // clearing first would lose the values being copied
        }
        // Only the values are taken over; Min, Max, Sorted and Duplicates stay this list's own,
        // and its range applies to what is added.
        Clear();
        AddIntegers(*list);
        return;
    }
    TPersistent::Assign(Source);
}

void TIntegerList::DefineProperties(TFiler& Filer) {
    // The bounds are defined ahead of the values because ReadIntegers checks each value against
    // the Min and Max in force at that moment.
    Filer.DefineProperty(
        "Min", [this](TReader& r) { Min = r.ReadInteger(); },
        [this](TWriter& w) { w.WriteInteger(Min); }, Min != 0);
    Filer.DefineProperty(
        "Max", [this](TReader& r) { Max = r.ReadInteger(); },
        [this](TWriter& w) { w.WriteInteger(Max); }, Max != 0);
    Filer.DefineProperty(
        "Integers", [this](TReader& r) { ReadIntegers(r); },
        [this](TWriter& w) { WriteIntegers(w); }, GetCount() > 0);
}

void TIntegerList::ReadIntegers(TReader& Reader) {
    Reader.ReadListBegin();
    Clear();
    while (!Reader.EndOfList()) {
        Add(Reader.ReadInteger());
    }
    Reader.ReadListEnd();
}

void TIntegerList::WriteIntegers(TWriter& Writer) const {
    Writer.WriteListBegin();
    for (const int32_t v : items_) {
        Writer.WriteInteger(v);
    }
    Writer.WriteListEnd();
}
