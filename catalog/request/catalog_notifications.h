// The request layer's end of catalog notifications: the receiver the
// application registers, and the process-wide queue in which the changes the
// engine reports wait for delivery. Notifications of one kind merge while
// queued; a delivery hands a notification out only when 500 ms have passed
// since the last one or its first value (for updates, the change flags)
// differs from the last one handed out, so a burst of identical changes
// reaches the receiver once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "catalog/engine/db_update_notif.h"

namespace cat {

class CNotificationHandlers {
public:
    virtual ~CNotificationHandlers() = default;
    // The base reads a maintenance notification's values back and does
    // nothing more; it answers 1 for every notification.
    virtual int Handle(CNotification* notification);
};

class CNotificationQueue {
public:
    static constexpr std::uint32_t kThrottleMs = 500;

    // The process's queue.
    static CNotificationQueue& Instance();

    // Takes the notification over: merged into the first queued one of its
    // kind, else appended. Answers 1.
    int Queue(std::unique_ptr<CNotification> notification);
    // The first queued notification when the throttle lets it out, else null
    // (it stays queued).
    std::unique_ptr<CNotification> TakeNext();
    // Brings in what the engine has reported, then hands every notification
    // the throttle lets out to the handler, outside the lock. Nothing at
    // all without a handler.
    void Deliver(CNotificationHandlers* handler);
    // Brings in the changes the engine has reported since the last time.
    void Gather();

    std::size_t Count() const;
    // Empties the queue and forgets the last hand-out (tests).
    void Reset();
    // The tick source (milliseconds); null restores the system's.
    void SetClockForTesting(std::function<std::uint32_t()> clock);

private:
    std::uint32_t now() const;

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<CNotification>> items_;
    std::uint32_t lastTick_ = 0;
    unsigned lastValue_ = 0;
    bool delivered_ = false;
    std::function<std::uint32_t()> clock_;
};

// The delivery step that ends every request of the local protocol.
inline void DeliverCatalogNotifications(CNotificationHandlers* handler) {
    CNotificationQueue::Instance().Deliver(handler);
}

}  // namespace cat
