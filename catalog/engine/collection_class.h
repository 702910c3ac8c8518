// CollectionClass: records keyed by their 64-bit id, owned by the collection,
// kept in insertion order. An id given twice is refused (1025).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "catalog/engine/db_codes.h"

namespace cat {

template <class T>
class CollectionClass {
public:
    // Takes ownership; 1013, or 1025 when the id is already present (the item is freed).
    int Add(std::int64_t id, std::unique_ptr<T> item) {
        if (!item) return DB_BAD_ARGUMENT;
        auto [it, fresh] = map_.try_emplace(id, nullptr);
        if (!fresh) return DB_DUPLICATE_KEY;
        it->second = std::move(item);
        order_.push_back(id);
        return DB_OK;
    }
    T* Find(std::int64_t id) const {
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : it->second.get();
    }
    bool Remove(std::int64_t id) {
        if (map_.erase(id) == 0) return false;
        std::erase(order_, id);
        return true;
    }
    void Clear() { map_.clear(); order_.clear(); }
    std::size_t Count() const { return order_.size(); }
    bool Empty() const { return order_.empty(); }
    // Ids in insertion order.
    const std::vector<std::int64_t>& Ids() const { return order_; }
    T* At(std::size_t i) const { return Find(order_[i]); }

private:
    std::unordered_map<std::int64_t, std::unique_ptr<T>> map_;
    std::vector<std::int64_t> order_;
};

}  // namespace cat
