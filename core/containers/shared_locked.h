// SharedLocked: a handle to a settings object shared between owners. The
// handles point at one holder {object, use count, re-entrant lock}; copying
// a handle raises the count, releasing the last handle frees the holder but
// never the object (its owner deletes it). Users take the holder's lock
// around each call on the object, most simply through SharedLocked::Lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

template <class T>
class SharedLocked {
    struct Holder {
        T* object;
        std::atomic<std::int32_t> uses;
        std::recursive_mutex lock;
        explicit Holder(T* o) : object(o), uses(1) {}
    };

public:
    SharedLocked() = default;
    // A fresh holder for `object` (none for null).
    explicit SharedLocked(T* object) { Reset(object); }
    SharedLocked(const SharedLocked& other) : holder_(other.holder_) {
        if (holder_) holder_->uses.fetch_add(1, std::memory_order_relaxed);
    }
    SharedLocked(SharedLocked&& other) noexcept : holder_(other.holder_) { other.holder_ = nullptr; }
    ~SharedLocked() { Release(); }

    SharedLocked& operator=(const SharedLocked& other) {
        if (holder_ != other.holder_) {
            Holder* incoming = other.holder_;
            if (incoming) incoming->uses.fetch_add(1, std::memory_order_relaxed);
            Release();
            holder_ = incoming;
        }
        return *this;
    }
    SharedLocked& operator=(SharedLocked&& other) noexcept {
        if (this != &other) {
            Release();
            holder_ = other.holder_;
            other.holder_ = nullptr;
        }
        return *this;
    }

    // Releases the current holder; a non-null object gets a new holder with
    // its own lock and a count of 1.
    void Reset(T* object = nullptr) {
        Release();
        if (object) holder_ = new Holder(object);
    }
    void Release() {
        Holder* h = holder_;
        holder_ = nullptr;
        if (h && h->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) delete h;
    }

    bool IsEmpty() const { return holder_ == nullptr || holder_->object == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }
    std::int32_t UseCount() const { return holder_ ? holder_->uses.load(std::memory_order_relaxed) : 0; }
    bool SharesWith(const SharedLocked& other) const { return holder_ == other.holder_; }
    // The object without taking the lock (for owners that know nobody else
    // uses it, and for the identity of the group).
    T* GetUnlocked() const { return holder_ ? holder_->object : nullptr; }

    // Scoped access: the first use enters the holder's lock, later uses
    // through the same accessor do not lock again, the destructor leaves it.
    // The lock is re-entrant, so a thread may nest accessors on one group.
    class Lock {
    public:
        explicit Lock(const SharedLocked& handle) : holder_(handle.holder_) {}
        ~Lock() {
            if (locked_) holder_->lock.unlock();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        T* operator->() { return Get(); }
        T& operator*() { return *Get(); }
        T* Get() {
            if (!holder_) return nullptr;
            if (!locked_) {
                holder_->lock.lock();
                locked_ = true;
            }
            return holder_->object;
        }

    private:
        Holder* holder_;
        bool locked_ = false;
    };

    // Runs fn(object) under the lock and returns its result; `otherwise` for
    // an empty handle.
    template <class R, class Fn>
    R With(Fn&& fn, R otherwise) const {
        if (IsEmpty()) return otherwise;
        Lock lock(*this);
        return fn(*lock.Get());
    }

private:
    Holder* holder_ = nullptr;
};
