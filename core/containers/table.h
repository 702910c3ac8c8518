// The program's own pointer tables: `Table` (a growable array of element
// slots with an optional ownership flag and an element deleter), `STable`
// (kept in the order of a comparison function) and `Stack` (last in, first
// out, the last element is the top).
//
// The second template argument is the type through which elements are held
// and handed out: a plain pointer for most tables, a counted handle for the
// directory-entry tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace table_detail {

template <class R>
bool IsNullRef(const R& r) {
    if constexpr (std::is_pointer_v<R>) {
        return r == nullptr;
    } else {
        return r.get() == nullptr;
    }
}

template <class T, class R>
void DefaultDelete(R r) {
    if constexpr (std::is_pointer_v<R>) {
        delete r;
    } else {
        (void)r;  // a handle releases its reference when its slot is cleared
    }
}

}  // namespace table_detail

template <class T, class TRef = T*>
class Table {
public:
    using Deleter = void (*)(TRef);

    static constexpr std::int32_t kInlineSlots = 32;
    static constexpr std::int32_t kGrowStep = 64;

    // Inline-made table: 32 slots, the owner's choice of ownership and deleter.
    explicit Table(bool owns = false, Deleter deleter = &table_detail::DefaultDelete<T, TRef>)
        : owns_(owns ? 1 : 0), deleter_(deleter) {
        Allocate(kInlineSlots);
    }

    // Table of n slots, not owning.
    explicit Table(std::int32_t n, Deleter deleter = &table_detail::DefaultDelete<T, TRef>)
        : owns_(0), deleter_(deleter) {
        Allocate(n > 0 ? n : 1);
    }

    // Copies are shallow and never own their elements.
    Table(const Table& other) : owns_(0), deleter_(other.deleter_) {
        Allocate(other.lastIndex_ + 1);
        CopySlots(other);
    }

    Table& operator=(const Table& other) {
        if (this == &other) return *this;
        DropAll();
        delete[] items_;
        items_ = nullptr;
        owns_ = 0;
        growStep_ = kGrowStep;
        Allocate(other.lastIndex_ + 1);
        CopySlots(other);
        return *this;
    }

    virtual ~Table() {
        DropAll();
        delete[] items_;
    }

    // A null element is ignored.
    void Add(TRef element) {
        if (table_detail::IsNullRef(element)) return;
        if (count_ == lastIndex_ + 1) Grow();
        items_[count_++] = std::move(element);
    }

    // The element at `index`, or a null (empty) element outside 0..count-1.
    TRef GetAt(std::int32_t index) const {
        if (index < 0 || index >= count_) return TRef{};
        return items_[index];
    }

    // Inserts at 0..count; any other index does nothing.
    void InsertAt(std::int32_t index, TRef element) {
        if (index < 0 || index > count_ || table_detail::IsNullRef(element)) return;
        if (count_ == lastIndex_ + 1) Grow();
        for (std::int32_t i = count_; i > index; --i) items_[i] = std::move(items_[i - 1]);
        items_[index] = std::move(element);
        ++count_;
    }

    void RemoveAt(std::int32_t index) {
        if (index < 0 || index >= count_) return;
        TRef dropped = std::move(items_[index]);
        for (std::int32_t i = index; i + 1 < count_; ++i) items_[i] = std::move(items_[i + 1]);
        items_[--count_] = TRef{};
        if (owns_) deleter_(std::move(dropped));
    }

    // Drops every element (through the deleter when owning) and starts again
    // with 32 empty slots.
    void RemoveAll() {
        DropAll();
        delete[] items_;
        items_ = nullptr;
        growStep_ = kGrowStep;
        Allocate(kInlineSlots);
    }

    // Takes the element out of the table without passing it to the deleter.
    TRef Detach(std::int32_t index) {
        if (index < 0 || index >= count_) return TRef{};
        TRef out = std::move(items_[index]);
        for (std::int32_t i = index; i + 1 < count_; ++i) items_[i] = std::move(items_[i + 1]);
        items_[--count_] = TRef{};
        return out;
    }

    std::int32_t GetCount() const { return count_; }
    std::int32_t GetCapacity() const { return lastIndex_ + 1; }
    std::int32_t GetGrowStep() const { return growStep_; }
    // Slots added when the table is full; a step below 1 means 64.
    void SetGrowStep(std::int32_t step) { growStep_ = step < 1 ? kGrowStep : step; }
    bool IsEmpty() const { return count_ == 0; }
    bool OwnsElements() const { return owns_ != 0; }
    void SetOwnsElements(bool owns) { owns_ = owns ? 1 : 0; }
    void SetDeleter(Deleter deleter) { deleter_ = deleter; }

    TRef* begin() { return items_; }
    TRef* end() { return items_ + count_; }
    const TRef* begin() const { return items_; }
    const TRef* end() const { return items_ + count_; }

protected:
    TRef* Slots() { return items_; }
    std::int32_t LastIndex() const { return lastIndex_; }
    // Moves the stored elements into a new storage of `slots` slots (never
    // fewer than the count).
    void Resize(std::int32_t slots) {
        if (slots < count_) slots = count_;
        if (slots < 1) slots = 1;
        TRef* grown = new TRef[slots]();
        for (std::int32_t i = 0; i < count_; ++i) grown[i] = std::move(items_[i]);
        delete[] items_;
        items_ = grown;
        lastIndex_ = slots - 1;
    }
    // Places `element` at the next slot; the caller made room.
    void PlaceNext(TRef element) { items_[count_++] = std::move(element); }

private:
    void Allocate(std::int32_t slots) {
        items_ = new TRef[slots]();
        lastIndex_ = slots - 1;
        count_ = 0;
    }

    void Grow() {
        const std::int32_t newSlots = lastIndex_ + growStep_ + 1;
        TRef* grown = new TRef[newSlots]();
        for (std::int32_t i = 0; i < count_; ++i) grown[i] = std::move(items_[i]);
        delete[] items_;
        items_ = grown;
        lastIndex_ += growStep_;
    }

    void CopySlots(const Table& other) {
        for (std::int32_t i = 0; i < other.count_; ++i) items_[i] = other.items_[i];
        count_ = other.count_;
    }

    void DropAll() {
        for (std::int32_t i = 0; i < count_; ++i) {
            TRef dropped = std::move(items_[i]);
            items_[i] = TRef{};
            if (owns_) deleter_(std::move(dropped));
        }
        count_ = 0;
    }

    TRef* items_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t lastIndex_ = -1;
    std::int32_t owns_ = 0;
    std::int32_t growStep_ = kGrowStep;
    Deleter deleter_;
};

// A Table kept in the order of `compare` (negative: first before second).
// The default orders by the elements' own operator<.
template <class T, class TRef = T*>
class STable : public Table<T, TRef> {
public:
    using Base = Table<T, TRef>;
    using Compare = int (*)(const TRef&, const TRef&);

    explicit STable(Compare compare = &DefaultCompare, bool owns = false,
                    typename Base::Deleter deleter = &table_detail::DefaultDelete<T, TRef>)
        : Base(owns, deleter), compare_(compare) {}
    STable(std::int32_t n, Compare compare, typename Base::Deleter deleter = &table_detail::DefaultDelete<T, TRef>)
        : Base(n, deleter), compare_(compare) {}
    ~STable() override = default;

    // Sorts the slots after a bulk load with Add.
    void Sort() {
        std::sort(this->begin(), this->end(),
                  [this](const TRef& a, const TRef& b) { return compare_(a, b) < 0; });
    }

    // Appends one element and moves it towards the front while it sorts
    // before its neighbour.
    void AddSorted(TRef element) {
        if (table_detail::IsNullRef(element)) return;
        this->Add(std::move(element));
        TRef* slots = this->Slots();
        for (std::int32_t i = this->GetCount() - 1; i > 0 && compare_(slots[i], slots[i - 1]) < 0; --i)
            std::swap(slots[i], slots[i - 1]);
    }

    // Bisection search: index of the first element that compares equal to
    // `key`, or -1.
    std::int32_t Find(const TRef& key) const {
        const TRef* first = this->begin();
        const TRef* last = this->end();
        const TRef* it = std::lower_bound(first, last, key,
                                          [this](const TRef& a, const TRef& b) { return compare_(a, b) < 0; });
        if (it == last || compare_(*it, key) != 0) return -1;
        return static_cast<std::int32_t>(it - first);
    }

    TRef Lookup(const TRef& key) const { return this->GetAt(Find(key)); }

private:
    static int DefaultCompare(const TRef& a, const TRef& b) {
        if (*a < *b) return -1;
        if (*b < *a) return 1;
        return 0;
    }

    Compare compare_;
};

// A Table used last in, first out; the last element is the top.
template <class T, class TRef = T*>
class Stack : public Table<T, TRef> {
public:
    using Table<T, TRef>::Table;
    ~Stack() override = default;

    void Push(TRef element) { this->Add(std::move(element)); }
    // Takes the top off the stack; the caller receives it (the deleter is not called).
    TRef Pop() { return this->Detach(this->GetCount() - 1); }
    TRef Top() const { return this->GetAt(this->GetCount() - 1); }
};
