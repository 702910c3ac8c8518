#include "common/layerengine/view/view_services.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_editModeActive{0};
}  // namespace

int IsEditModeActive() { return g_editModeActive.load(); }
void SetEditModeActive(int active) { g_editModeActive = active ? 1 : 0; }

void CSubject::RemoveObserver(const CObserver* observer) {
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [&](const std::weak_ptr<CObserver>& w) {
                                         auto o = w.lock();
                                         return !o || o.get() == observer;
                                     }),
                      m_observers.end());
}

void CSubject::Notify(int code, EMUpdateType* update) {
    // A copy: an observer may attach or detach while it is told.
    const std::vector<std::weak_ptr<CObserver>> observers = m_observers;
    for (const auto& w : observers)
        if (auto o = w.lock()) o->Update(code, update);
}
