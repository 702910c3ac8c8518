#include "catalog/engine/db_update_notif.h"

#include <mutex>

namespace cat {

namespace {
std::mutex gNotifyLock;
std::vector<CDBUpdateNotif> gNotifications;
}  // namespace

void PostUpdateNotification(const CDBUpdateNotif& n) {
    std::lock_guard<std::mutex> lock(gNotifyLock);
    for (CDBUpdateNotif& queued : gNotifications)
        if (queued.Merge(n)) return;
    gNotifications.push_back(n);
}

std::vector<CDBUpdateNotif> DrainUpdateNotifications() {
    std::lock_guard<std::mutex> lock(gNotifyLock);
    std::vector<CDBUpdateNotif> out;
    out.swap(gNotifications);
    return out;
}

}  // namespace cat
