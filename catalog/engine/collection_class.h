// CollectionClassBase / CollectionClass: records keyed by an id (or a text),
// kept in insertion order, owned by the collection unless told otherwise.
// A key given twice is refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/engine/db_codes.h"

namespace cat {

template <class Key, class T>
class CollectionClassBase {
public:
    // owns: clearing or destroying the collection destroys its items.
    explicit CollectionClassBase(bool owns = true) : owns_(owns) {}
    virtual ~CollectionClassBase() { RemoveAll(); }
    CollectionClassBase(const CollectionClassBase&) = delete;
    CollectionClassBase& operator=(const CollectionClassBase&) = delete;
    // Moving hands the items (and the flags) over; the source is left empty.
    CollectionClassBase(CollectionClassBase&& other) noexcept { take(other); }
    CollectionClassBase& operator=(CollectionClassBase&& other) noexcept {
        if (this != &other) {
            RemoveAll();
            take(other);
        }
        return *this;
    }

    // Adds the item under the key: true when added. A key that already holds
    // an item is refused (false, nothing changed, the caller keeps the item)
    // unless the replace flag is set; then the old item leaves the sequence
    // (destroyed when owned) and the new one is appended. Null is refused.
    virtual bool Add(const Key& key, T* item) {
        if (!item) return false;
        auto it = map_.find(key);
        if (it != map_.end()) {
            if (!replace_) return false;
            T* old = it->second;
            if (old == item) return true;
            const auto at = std::find(items_.begin(), items_.end(), old);
            if (at != items_.end()) {
                keys_.erase(keys_.begin() + (at - items_.begin()));
                items_.erase(at);
            }
            if (owns_) delete old;
            it->second = item;
        } else {
            map_.emplace(key, item);
        }
        keys_.push_back(key);
        items_.push_back(item);
        return true;
    }
    // The owning form: 1013; 1025 for a key already present and 1030 for a
    // null item or a collection that does not own its items (the item is
    // freed in each of those cases).
    int Add(const Key& key, std::unique_ptr<T> item) {
        if (!item || !owns_) return DB_BAD_ARGUMENT;
        if (!replace_ && map_.count(key)) return DB_DUPLICATE_KEY;
        if (!Add(key, item.get())) return DB_DUPLICATE_KEY;
        item.release();
        return DB_OK;
    }

    // The item of the key, or null.
    T* Find(const Key& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }
    T* Lookup(const Key& key) const { return Find(key); }
    // Takes the key's item out (destroyed when owned); false when absent.
    bool Remove(const Key& key) {
        auto it = map_.find(key);
        if (it == map_.end()) return false;
        T* item = it->second;
        map_.erase(it);
        const auto at = std::find(items_.begin(), items_.end(), item);
        if (at != items_.end()) {
            const auto pos = at - items_.begin();
            keys_.erase(keys_.begin() + pos);
            items_.erase(at);
            if (cursor_ > static_cast<std::size_t>(pos) && cursor_ > 0) --cursor_;
        }
        if (owns_) delete item;
        return true;
    }
    // Empties the collection, destroying the items when it owns them.
    void RemoveAll() {
        if (owns_)
            for (T* item : items_) delete item;
        items_.clear();
        keys_.clear();
        map_.clear();
        cursor_ = 0;
    }
    void Clear() { RemoveAll(); }

    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    // Keys in insertion order.
    const std::vector<Key>& Ids() const { return keys_; }
    T* At(std::size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    // Iteration in insertion order: First gives item 0 (null when empty),
    // Next the following one (null past the end).
    T* First() {
        cursor_ = 0;
        return At(0);
    }
    T* Next() {
        if (cursor_ < items_.size()) ++cursor_;
        return At(cursor_);
    }

    bool Owns() const { return owns_; }
    void SetOwns(bool owns) { owns_ = owns; }
    bool Replaces() const { return replace_; }
    void SetReplace(bool replace) { replace_ = replace; }

private:
    void take(CollectionClassBase& other) {
        map_ = std::move(other.map_);
        keys_ = std::move(other.keys_);
        items_ = std::move(other.items_);
        cursor_ = other.cursor_;
        owns_ = other.owns_;
        replace_ = other.replace_;
        other.map_.clear();
        other.keys_.clear();
        other.items_.clear();
        other.cursor_ = 0;
    }

    std::unordered_map<Key, T*> map_;
    std::vector<Key> keys_;
    std::vector<T*> items_;
    std::size_t cursor_ = 0;
    bool owns_ = true;
    bool replace_ = false;
};

// Records keyed by their 64-bit id, owned by the collection.
template <class T>
class CollectionClass : public CollectionClassBase<std::int64_t, T> {
public:
    CollectionClass() : CollectionClassBase<std::int64_t, T>(true) {}
};

}  // namespace cat
