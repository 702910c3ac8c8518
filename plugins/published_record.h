// PublishedRecord: a plug-in's information record as the host hands it to
// other threads. The manager's lookups (the decoder or encoder of a file, the
// archiver of an extension, the camera of a model, the plug-in list) read it
// without the plug-in's lock while another thread loads the plug-in on first
// use, reloads it after its settings dialog or fails to load it; so a record,
// once published, is never changed or freed under them.
//
// A record replaced or dropped is retired, and freed only with the object.
// Loads that read the same description again keep the record in place (or
// bring back the one retired last), so a plug-in loaded and unloaded for
// every use keeps one record. Readers take the record once (Get) and read
// what they need from that one pointer.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

template <class T>
class PublishedRecord {
public:
    // Frees a record with everything it owns.
    using FreeFn = void (*)(T*);
    // Whether two records describe the plug-in alike.
    using SameFn = bool (*)(const T&, const T&);

    PublishedRecord(FreeFn free, SameFn same) : m_free(free), m_same(same) {}
    ~PublishedRecord() {
        m_free(m_current.exchange(nullptr));
        for (T* old : m_retired) m_free(old);
    }
    PublishedRecord(const PublishedRecord&) = delete;
    PublishedRecord& operator=(const PublishedRecord&) = delete;

    T* Get() const { return m_current.load(std::memory_order_acquire); }

    // Makes `fresh` (complete, owned from now on; null: none) the record
    // readers see. A fresh record alike to the one held (or, with none held,
    // to the one retired last) is freed and that one stays or comes back.
    void Publish(T* fresh) {
        std::lock_guard<std::mutex> lk(m_mutex);
        T* held = m_current.load(std::memory_order_relaxed);
        if (fresh && held && m_same(*held, *fresh)) {
            m_free(fresh);  // nobody saw it
            return;
        }
        if (fresh && !held && !m_retired.empty() && m_same(*m_retired.back(), *fresh)) {
            m_free(fresh);
            fresh = m_retired.back();
            m_retired.pop_back();
        }
        if (held) m_retired.push_back(held);
        m_current.store(fresh, std::memory_order_release);
    }

    // Readers see no record from now on; the one they may still hold stays.
    void Retire() { Publish(nullptr); }

    // How many records wait for the object's end (tests).
    std::size_t RetiredCount() const {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_retired.size();
    }

private:
    FreeFn m_free;
    SameFn m_same;
    mutable std::mutex m_mutex;
    std::atomic<T*> m_current{nullptr};
    std::vector<T*> m_retired;  // under m_mutex
};
