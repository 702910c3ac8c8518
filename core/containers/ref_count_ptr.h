// Counted handle: one pointer to a shared representation holding the object
// and its reference count. The object is deleted (through its virtual
// destructor) on the thread that drops the last reference.
#pragma once

#include <atomic>
#include <cstdint>

template <class T>
struct CRefCountRep {
    T* object;
    std::atomic<std::int32_t> count;

    explicit CRefCountRep(T* obj) : object(obj), count(0) {}
};

template <class T, class Rep = CRefCountRep<T>>
class RefCountPtr {
public:
    RefCountPtr() = default;
    explicit RefCountPtr(T* object) { Attach(object); }
    RefCountPtr(const RefCountPtr& other) : rep_(other.rep_) { AddRef(); }
    RefCountPtr(RefCountPtr&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    ~RefCountPtr() { Release(); }

    RefCountPtr& operator=(const RefCountPtr& other) {
        if (rep_ != other.rep_) {
            Rep* incoming = other.rep_;
            if (incoming) incoming->count.fetch_add(1, std::memory_order_relaxed);
            Release();
            rep_ = incoming;
        }
        return *this;
    }
    RefCountPtr& operator=(RefCountPtr&& other) noexcept {
        if (this != &other) {
            Release();
            rep_ = other.rep_;
            other.rep_ = nullptr;
        }
        return *this;
    }

    // Releases the current representation and takes a new one for `object`
    // with count 1; a null object leaves the handle empty.
    void Attach(T* object) {
        Release();
        if (object) {
            rep_ = new Rep(object);
            rep_->count.fetch_add(1, std::memory_order_relaxed);
        }
    }

    // Drops this handle's reference; the last one deletes the object.
    void Release() {
        Rep* rep = rep_;
        rep_ = nullptr;
        if (rep && rep->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete rep->object;
            delete rep;
        }
    }

    T* get() const { return rep_ ? rep_->object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool IsNull() const { return get() == nullptr; }
    std::int32_t UseCount() const { return rep_ ? rep_->count.load(std::memory_order_relaxed) : 0; }
    bool SharesWith(const RefCountPtr& other) const { return rep_ == other.rep_; }

private:
    void AddRef() {
        if (rep_) rep_->count.fetch_add(1, std::memory_order_relaxed);
    }

    Rep* rep_ = nullptr;
};
