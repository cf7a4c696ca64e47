// TIntegerList: an ordered list of 32-bit signed integers with an optional inclusive range,
// an ascending sort, a binary search for lists declared sorted, and storage through the filer.
#pragma once

#include <cstdint>
#include <vector>

#include "framelist/Filer.h"

enum TDuplicates { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TIntegerList : public TPersistent {
public:
    // The most values the list can hold: its storage grows by 4, 8 and then 16 references and
    // may not pass 16380 of them.
    static constexpr int MaxValues = 16368;

    TIntegerList() = default;
    ~TIntegerList() override;
    TIntegerList(const TIntegerList&) = delete;
    TIntegerList& operator=(const TIntegerList&) = delete;

    const char* ClassName() const override { return "TIntegerList"; }

    int16_t GetCount() const { return static_cast<int16_t>(items_.size()); }
    int16_t Count() const { return GetCount(); }
    int32_t GetItem(int Index) const;
    int32_t operator[](int Index) const { return GetItem(Index); }
    // Capacity of the storage, in references (grows 4/8/16 at a time, drops to 0 on Clear).
    int Capacity() const { return capacity_; }

    virtual void Put(int Index, int32_t Value);
    virtual bool Find(int32_t Value, int& Index) const;
    virtual void Sort();
    virtual void Add(int32_t Value);
    virtual void AddIntegers(const TIntegerList& Source);
    virtual void Clear();
    virtual void Delete(int Index);
    virtual void Exchange(int Index1, int Index2);
    virtual int16_t IndexOf(int32_t Value) const;
    virtual void Insert(int Index, int32_t Value);
    virtual void Move(int CurIndex, int NewIndex);

    void Assign(const TPersistent* Source) override;
    void DefineProperties(TFiler& Filer) override;

    TDuplicates Duplicates = dupIgnore;
    int32_t Min = 0;
    int32_t Max = 0;
    bool Sorted = false;

private:
    void CheckRange(int32_t Value) const;
    void CheckIndex(int Index, int Limit) const;
    void Grow();
    void QuickSort(int L, int R);
    void ReadIntegers(TReader& Reader);
    void WriteIntegers(TWriter& Writer) const;

    std::vector<int32_t> items_;
    int capacity_ = 0;
};
