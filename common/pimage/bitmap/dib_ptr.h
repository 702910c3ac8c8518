// CDIBPtr: the counted handle through which every bitmap travels. All handle
// traffic of all bitmaps runs under the bitmap factory's one re-entrant lock.
#pragma once

#include <atomic>
#include <cstdint>

class CDIB;

// The shared block behind a handle: the bitmap and the number of handles
// sharing it (the factory registry's own handle included).
struct CDIBRep {
    CDIB* dib;
    std::atomic<std::int32_t> count;
};

class CDIBPtr {
public:
    CDIBPtr() = default;
    // Takes a new bitmap; null gives an empty handle.
    explicit CDIBPtr(CDIB* dib);
    CDIBPtr(const CDIBPtr& other);
    CDIBPtr(CDIBPtr&& other) noexcept;
    CDIBPtr& operator=(const CDIBPtr& other);
    CDIBPtr& operator=(CDIBPtr&& other) noexcept;
    ~CDIBPtr();

    // Releases the current bitmap, then holds `dib` (if not null) in a new rep.
    void Reset(CDIB* dib = nullptr);
    void AddRef();
    // Drops this handle's share; the handle is empty afterwards. When only the
    // registry still holds the bitmap it is unregistered, which destroys it.
    void Release();

    CDIB* Get() const { return m_rep ? m_rep->dib : nullptr; }
    CDIB* operator->() const { return Get(); }
    CDIB& operator*() const { return *Get(); }
    bool IsEmpty() const { return m_rep == nullptr; }
    explicit operator bool() const { return m_rep != nullptr; }
    // Number of handles sharing the bitmap (0 for an empty handle).
    std::int32_t GetRefCount() const { return m_rep ? m_rep->count.load() : 0; }

    friend bool operator==(const CDIBPtr& a, const CDIBPtr& b) { return a.Get() == b.Get(); }

private:
    CDIBRep* m_rep = nullptr;
};
