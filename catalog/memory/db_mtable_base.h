// The in-memory catalog's tables: the common base with the id counter, the
// writer-preferring reader/writer lock that guards each table's rows, and
// the table template over one record class. Records go in and out as
// copies, so no caller ever holds a stored record outside the lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "catalog/engine/db_codes.h"
#include "platform/system/eventlog.h"

namespace cat {

class CDBMTableBase {
public:
    CDBMTableBase() = default;
    virtual ~CDBMTableBase() = default;
    CDBMTableBase(const CDBMTableBase&) = delete;
    CDBMTableBase& operator=(const CDBMTableBase&) = delete;

    // A value guarded by a reader/writer lock that lets a writer in before
    // readers that come after it: once a writer has claimed the lock, new
    // readers and writers wait at the gate while the readers inside drain.
    // Meets the standard Lockable and SharedLockable requirements.
    template <class T>
    struct synchronized {
        void lock() {
            std::unique_lock<std::mutex> l(mutex_);
            while (writerEntered_) gate_.wait(l);
            writerEntered_ = true;
            while (readers_ != 0) drained_.wait(l);
        }
        void unlock() {
            {
                std::lock_guard<std::mutex> l(mutex_);
                writerEntered_ = false;
            }
            gate_.notify_all();
        }
        void lock_shared() {
            std::unique_lock<std::mutex> l(mutex_);
            while (writerEntered_ || readers_ == kMaxReaders) gate_.wait(l);
            ++readers_;
        }
        void unlock_shared() {
            std::uint32_t left;
            bool writer;
            {
                std::lock_guard<std::mutex> l(mutex_);
                left = --readers_;
                writer = writerEntered_;
            }
            if (writer && left == 0) drained_.notify_one();
            else if (!writer && left == kMaxReaders - 1) gate_.notify_all();
        }
        // Whether a writer has claimed the lock (it may still wait for readers).
        bool WriterEntered() const {
            std::lock_guard<std::mutex> l(mutex_);
            return writerEntered_;
        }

        T value{};

    private:
        static constexpr std::uint32_t kMaxReaders = std::numeric_limits<std::uint32_t>::max();
        mutable std::mutex mutex_;
        std::condition_variable drained_;
        std::condition_variable gate_;
        std::uint32_t readers_ = 0;
        bool writerEntered_ = false;
    };

protected:
    // The id of the next record; never reused.
    std::int64_t nextId_ = 1;
};

// Writes one line of a table dump to the debugger output.
inline void DumpLine(const std::string& text) { sys::DebugOutString(text + "\r\n"); }

// A table of the in-memory catalog: records of one class keyed by their id
// (the member IdMember), in ascending id order. Records are added and
// edited, never removed; each added record takes the next id.
template <class Key, class Rec, class Coll, Key Rec::*IdMember>
class CDBMMappedTable : public CDBMTableBase,
                        public CDBMTableBase::synchronized<std::map<Key, std::shared_ptr<Rec>>> {
public:
    using Record = Rec;
    using Collection = Coll;
    // Reads the stored record (never keeps it) and may set the stop flag;
    // answers whether the record is taken.
    using Predicate = std::function<bool(const Rec*, std::atomic<bool>&)>;

    explicit CDBMMappedTable(std::string name) : name_(std::move(name)) {}

    const std::string& TableName() const { return name_; }

    // Stores a copy under the next id and gives the caller's record that id.
    virtual int AddRecord(Rec& rec) {
        auto stored = std::make_shared<Rec>(rec);
        Key id;
        {
            std::unique_lock<CDBMMappedTable> l(*this);
            id = static_cast<Key>(nextId_++);
            (*stored).*IdMember = id;
            this->value.emplace(id, std::move(stored));
        }
        rec.*IdMember = id;
        return DB_OK;
    }
    // Adds a copy of every record the predicate takes (all without one) to
    // the collection, in id order; what the collection held stays.
    virtual int GetRecordList(Coll& list, const Predicate& take) {
        std::shared_lock<CDBMMappedTable> l(*this);
        std::atomic<bool> stop{false};
        for (const auto& [id, rec] : this->value) {
            if (stop.load()) break;
            if (take && !take(rec.get(), stop)) continue;
            (void)list.Add(id, std::make_unique<Rec>(*rec));
        }
        return DB_OK;
    }
    // A copy of the record of the id; 1017 (out untouched) when none.
    virtual int GetRecord(Key id, Rec& out) {
        std::shared_lock<CDBMMappedTable> l(*this);
        auto it = this->value.find(id);
        if (it == this->value.end()) return DB_NOT_FOUND;
        out = *it->second;
        return DB_OK;
    }
    // Overwrites the stored record of the caller's id; 1017 when none.
    virtual int EditRecord(const Rec& rec) {
        std::unique_lock<CDBMMappedTable> l(*this);
        auto it = this->value.find(rec.*IdMember);
        if (it == this->value.end()) return DB_NOT_FOUND;
        *it->second = rec;
        return DB_OK;
    }
    // "<name>" and one line per record to the debugger output.
    virtual void DumpRecords() {
        DumpLine("<" + name_ + ">");
        Coll list;
        GetRecordList(list, {});
        for (Rec* rec = list.First(); rec; rec = list.Next()) DumpLine(DebugLine(*rec));
    }

protected:
    virtual std::string DebugLine(const Rec& rec) const = 0;

    // Stores a record built under the exclusive lock: make gets the new id
    // and answers the record to store. The caller's record is not touched.
    template <class Make>
    Key insertLocked(Make&& make) {
        const Key id = static_cast<Key>(nextId_++);
        std::shared_ptr<Rec> stored = make(id);
        (*stored).*IdMember = id;
        this->value.emplace(id, std::move(stored));
        return id;
    }

private:
    std::string name_;
};

}  // namespace cat
