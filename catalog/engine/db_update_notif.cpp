#include "catalog/engine/db_update_notif.h"

#include <mutex>

namespace cat {

namespace {
std::mutex gNotifyLock;
std::vector<CDBUpdateNotif> gNotifications;
}  // namespace

std::string CNotification::PackInts(const std::vector<unsigned>& values) {
    std::string out(values.size() * 4, '\0');
    for (std::size_t k = 0; k < values.size(); ++k)
        for (int i = 0; i < 4; ++i) out[k * 4 + i] = static_cast<char>((values[k] >> (8 * i)) & 0xFF);
    return out;
}

bool CNotification::UnpackInts(const std::string& payload, std::vector<unsigned>& values, std::size_t count) {
    if (payload.size() != count * 4) return false;
    values.assign(count, 0);
    for (std::size_t k = 0; k < count; ++k)
        for (int i = 0; i < 4; ++i)
            values[k] |= static_cast<unsigned>(static_cast<unsigned char>(payload[k * 4 + i])) << (8 * i);
    return true;
}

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
