// The common base of the in-memory copies of catalog tables: a polymorphic
// base with one 64-bit member (1 from construction) and the guarded, ordered
// id-to-record map the copies keep their rows in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace cat {

class CDBMTableBase {
public:
    CDBMTableBase() = default;
    virtual ~CDBMTableBase() = default;

    std::int64_t Generation() const { return generation_; }

    // An ordered map from id to a shared record; every access holds the lock.
    template <class Rec>
    class synchronized {
    public:
        using Ptr = std::shared_ptr<Rec>;

        // Adds or replaces the record of the id.
        void Set(std::int64_t id, Ptr rec) {
            std::lock_guard<std::mutex> g(lock_);
            map_[id] = std::move(rec);
        }
        // The record of the id, or null.
        Ptr Get(std::int64_t id) const {
            std::lock_guard<std::mutex> g(lock_);
            auto it = map_.find(id);
            return it == map_.end() ? nullptr : it->second;
        }
        bool Remove(std::int64_t id) {
            std::lock_guard<std::mutex> g(lock_);
            return map_.erase(id) != 0;
        }
        void Clear() {
            std::lock_guard<std::mutex> g(lock_);
            map_.clear();
        }
        std::size_t Size() const {
            std::lock_guard<std::mutex> g(lock_);
            return map_.size();
        }
        // Calls f(id, record) for every entry in id order, under the lock.
        template <class F>
        void ForEach(F&& f) const {
            std::lock_guard<std::mutex> g(lock_);
            for (const auto& [id, rec] : map_) f(id, rec);
        }

    private:
        mutable std::mutex lock_;
        std::map<std::int64_t, Ptr> map_;
    };

protected:
    std::int64_t generation_ = 1;
};

}  // namespace cat
