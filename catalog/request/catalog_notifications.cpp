#include "catalog/request/catalog_notifications.h"

#include "platform/system/time.h"

namespace cat {

int CNotificationHandlers::Handle(CNotification* notification) {
    if (notification && notification->kind == NOTIFY_MAINTENANCE) {
        CDBMaintenanceNotif values;
        (void)values.Unpack(notification->Pack());
    }
    return 1;
}

CNotificationQueue& CNotificationQueue::Instance() {
    static CNotificationQueue queue;
    return queue;
}

int CNotificationQueue::Queue(std::unique_ptr<CNotification> notification) {
    if (!notification) return 1;
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& queued : items_)
        if (queued->kind == notification->kind) {
            if (queued->Merge(*notification)) return 1;
            break;
        }
    items_.push_back(std::move(notification));
    return 1;
}

std::unique_ptr<CNotification> CNotificationQueue::TakeNext() {
    std::lock_guard<std::mutex> lock(lock_);
    if (items_.empty()) return nullptr;
    const std::uint32_t tick = now();
    const unsigned value = items_.front()->FirstValue();
    if (delivered_ && static_cast<std::uint32_t>(tick - lastTick_) < kThrottleMs && value == lastValue_) return nullptr;
    lastTick_ = tick;
    lastValue_ = value;
    delivered_ = true;
    std::unique_ptr<CNotification> out = std::move(items_.front());
    items_.erase(items_.begin());
    return out;
}

void CNotificationQueue::Gather() {
    for (CDBUpdateNotif& n : DrainUpdateNotifications()) Queue(std::make_unique<CDBUpdateNotif>(n));
}

void CNotificationQueue::Deliver(CNotificationHandlers* handler) {
    if (!handler) return;
    Gather();
    while (std::unique_ptr<CNotification> n = TakeNext()) handler->Handle(n.get());
}

std::size_t CNotificationQueue::Count() const {
    std::lock_guard<std::mutex> lock(lock_);
    return items_.size();
}

void CNotificationQueue::Reset() {
    std::lock_guard<std::mutex> lock(lock_);
    items_.clear();
    lastTick_ = 0;
    lastValue_ = 0;
    delivered_ = false;
}

void CNotificationQueue::SetClockForTesting(std::function<std::uint32_t()> clock) {
    std::lock_guard<std::mutex> lock(lock_);
    clock_ = std::move(clock);
}

std::uint32_t CNotificationQueue::now() const { return clock_ ? clock_() : sys::GetTickCount(); }

}  // namespace cat
