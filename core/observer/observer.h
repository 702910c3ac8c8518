// Change notifications between models and panes. A change is posted as an
// UpdateType to an Observable hub, which calls Update on every attached
// Observer synchronously, in attach order, on the posting thread and under
// the hub's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/threads/semaphore.h"

class Observable;

// A notification: an integer kind (see update_kinds.h) and the payload of
// its subclass. Built on the poster's stack, destroyed after Notify returns.
struct UpdateType {
    std::int32_t kind;

    explicit UpdateType(std::int32_t k = 0) : kind(k) {}
    virtual ~UpdateType() = default;
};

// A notification that concerns every open mode. `forwarded` is 0 on the
// original and 1 on the copy made for another mode's hub.
struct CrossModeUpdate : UpdateType {
    std::int32_t forwarded = 0;

    explicit CrossModeUpdate(std::int32_t k) : UpdateType(k) {}
    virtual CrossModeUpdate* Clone() const = 0;
};

class Observer {
public:
    virtual ~Observer() = default;
    // Kept for the receiver contract; the hub never calls it.
    virtual std::int32_t Reserved() { return 1; }
    // Receivers switch on hint->kind. The hub ignores the result.
    virtual std::int32_t Update(Observable* source, UpdateType* hint) {
        (void)source;
        (void)hint;
        return 1;
    }
};

// The hub. Never owns its observers.
//
// The thread that is delivering a notification may attach, detach or notify
// again on the same hub from inside Update: it already holds the lock. A
// detached observer is skipped for the rest of the delivery; an observer
// attached during a delivery first hears the next notification.
class Observable {
public:
    Observable();
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    // Attached observers are neither told nor deleted.
    ~Observable();

    // False when no node can be allocated. The same observer may be attached
    // twice and is then called twice.
    bool Attach(Observer* observer);
    // Removes the first node holding `observer`; false when none.
    bool Detach(Observer* observer);
    std::int32_t DetachAll();
    // Calls Update(this, hint) on every observer; returns 1.
    std::int32_t Notify(UpdateType* hint);

    std::uint32_t GetObserverCount();

private:
    bool Enter();
    void Leave(bool locked);
    void Compact();

    PtrList observers_;
    Semaphore lock_;
    std::atomic<std::uint32_t> holder_{0};
    std::int32_t walkDepth_ = 0;
    bool needsCompact_ = false;
};

// Attached to one mode frame's hub; forwards cross-mode notifications
// (kinds 37, 76, 77, 78) once to a second hub.
class CrossModeNotificationFilter : public Observer {
public:
    explicit CrossModeNotificationFilter(Observable* other = nullptr) : other_(other) {}
    void SetOtherHub(Observable* other) { other_ = other; }
    Observable* GetOtherHub() const { return other_; }

    std::int32_t Update(Observable* source, UpdateType* hint) override;

private:
    Observable* other_;
};
