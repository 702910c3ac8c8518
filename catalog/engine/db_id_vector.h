// CDBIDVector: an ordered list of 64-bit catalog ids, the form in which sets
// and lists of row ids travel between callers and the catalog. It is a
// std::vector of the ids with the catalog's own walk (a cursor kept in the
// vector, GetFirst then GetNext until 0) and its set operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cat {

class CDBIDVector : public std::vector<std::int64_t> {
public:
    using Base = std::vector<std::int64_t>;
    using Base::Base;
    CDBIDVector() = default;
    CDBIDVector(const Base& ids) : Base(ids) {}
    CDBIDVector(Base&& ids) noexcept : Base(std::move(ids)) {}
    CDBIDVector(const CDBIDVector&) = default;
    CDBIDVector(CDBIDVector&&) noexcept = default;
    CDBIDVector& operator=(const CDBIDVector&) = default;
    CDBIDVector& operator=(CDBIDVector&&) noexcept = default;
    virtual ~CDBIDVector() = default;

    void Add(std::int64_t id) { push_back(id); }
    void Add(const std::int64_t* ids, std::size_t count) {
        if (ids) insert(end(), ids, ids + count);
    }
    void Append(const CDBIDVector& other) { insert(end(), other.begin(), other.end()); }
    void Clear() { clear(); }
    std::size_t GetCount() const { return size(); }
    // The id at the index; 0 past the end.
    std::int64_t GetAt(std::size_t index) const { return index < size() ? (*this)[index] : 0; }

    // Puts the cursor on the first id: 0 when empty, else 1 with the id.
    int GetFirst(std::int64_t& id) {
        cursor_ = 0;
        if (empty()) return 0;
        id = front();
        return 1;
    }
    // Moves the cursor one on: 0 when it was at or reaches the end, else 1
    // with that id. The cursor never moves past the end.
    int GetNext(std::int64_t& id) {
        if (cursor_ >= size()) return 0;
        if (++cursor_ >= size()) {
            cursor_ = size();
            return 0;
        }
        id = (*this)[cursor_];
        return 1;
    }
    // 1 at the first equal id (the cursor then just behind it), else 0.
    int Contains(std::int64_t id) {
        for (cursor_ = 0; cursor_ < size(); ++cursor_)
            if ((*this)[cursor_] == id) {
                ++cursor_;
                return 1;
            }
        return 0;
    }
    // Keeps, in this order, each id that the other vector holds too (each
    // occurrence on its own, so duplicates of a common id stay).
    void Intersect(CDBIDVector& other) {
        Base kept;
        for (std::int64_t id : *this)
            if (other.Contains(id)) kept.push_back(id);
        Base::operator=(std::move(kept));
        cursor_ = 0;
    }
    // For each id of the other vector, in its order, removes the first
    // equal id of this one.
    void RemoveAllOf(const CDBIDVector& other) {
        for (std::int64_t id : other)
            for (auto it = begin(); it != end(); ++it)
                if (*it == id) {
                    erase(it);
                    break;
                }
        cursor_ = 0;
    }
    // Appends each id of the other vector, in its order, that this one does
    // not hold yet.
    void UnionWith(const CDBIDVector& other) {
        for (std::int64_t id : other)
            if (!Contains(id)) push_back(id);
    }

private:
    std::size_t cursor_ = 0;
};

}  // namespace cat
