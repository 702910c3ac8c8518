#include "core/observer/observer.h"

#include <memory>

#include "core/observer/update_kinds.h"
#include "core/threads/thread_lib.h"

Observable::Observable() {
    lock_.CreateSingle();
    lock_.Release();
}

Observable::~Observable() {
    lock_.Close();
    observers_.Clear();
}

bool Observable::Enter() {
    const std::uint32_t self = ThreadLib_GetCurrentThreadId();
    if (holder_.load(std::memory_order_acquire) == self) return false;  // re-entered from Update
    lock_.Wait();
    holder_.store(self, std::memory_order_release);
    return true;
}

void Observable::Leave(bool locked) {
    if (!locked) return;
    holder_.store(0, std::memory_order_release);
    lock_.Release();
}

void Observable::Compact() {
    if (walkDepth_ > 0 || !needsCompact_) return;
    PtrList::Node* n = observers_.Head();
    while (n) {
        PtrList::Node* next = n->next;
        if (!n->item) observers_.Unlink(n);
        n = next;
    }
    needsCompact_ = false;
}

bool Observable::Attach(Observer* observer) {
    const bool locked = Enter();
    const bool ok = observers_.Append(observer);
    Leave(locked);
    return ok;
}

bool Observable::Detach(Observer* observer) {
    if (!observer) return false;
    const bool locked = Enter();
    bool removed = false;
    for (PtrList::Node* n = observers_.Head(); n; n = n->next) {
        if (n->item == observer) {
            if (walkDepth_ > 0) {
                n->item = nullptr;  // unlinked once the delivery is over
                needsCompact_ = true;
            } else {
                observers_.Unlink(n);
            }
            removed = true;
            break;
        }
    }
    Leave(locked);
    return removed;
}

std::int32_t Observable::DetachAll() {
    const bool locked = Enter();
    if (walkDepth_ > 0) {
        for (PtrList::Node* n = observers_.Head(); n; n = n->next) n->item = nullptr;
        needsCompact_ = true;
    } else {
        observers_.Clear();
    }
    Leave(locked);
    return 1;
}

std::int32_t Observable::Notify(UpdateType* hint) {
    const bool locked = Enter();
    ++walkDepth_;
    PtrList::Node* last = observers_.Tail();
    for (PtrList::Node* n = observers_.Head(); n; n = n->next) {
        if (auto* o = static_cast<Observer*>(n->item)) o->Update(this, hint);
        if (n == last) break;
    }
    --walkDepth_;
    Compact();
    Leave(locked);
    return 1;
}

std::uint32_t Observable::GetObserverCount() {
    const bool locked = Enter();
    std::uint32_t count = 0;
    for (PtrList::Node* n = observers_.Head(); n; n = n->next)
        if (n->item) ++count;
    Leave(locked);
    return count;
}

std::int32_t CrossModeNotificationFilter::Update(Observable* source, UpdateType* hint) {
    (void)source;
    if (!other_ || !hint || !IsCrossModeKind(hint->kind)) return 0;
    auto* cross = dynamic_cast<CrossModeUpdate*>(hint);
    if (!cross || cross->forwarded != 0) return 0;
    std::unique_ptr<CrossModeUpdate> copy(cross->Clone());
    if (!copy) return 0;
    copy->forwarded = 1;
    return other_->Notify(copy.get());
}
