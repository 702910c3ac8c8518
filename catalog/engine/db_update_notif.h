// Catalog update notifications: the change flags a connection reports after
// its writes, and the process-wide queue the request layer drains.
#pragma once

#include <string>
#include <vector>

namespace cat {

// Change flags of catalog update notifications.
inline constexpr unsigned DB_CHANGE_ALL = 4095;
inline constexpr unsigned DB_CHANGE_FOLDER_CONTENTS = 15;

struct CDBUpdateNotif {
    static constexpr int kKind = 1;  // an update notification (0: maintenance)
    int kind = kKind;
    std::string path;     // catalog folder of the connection that made the change
    unsigned flags = 0;   // change flags
    int delivery = 1;     // non-zero: receivers are told asynchronously
    // Absorbs another notification of the same kind: ORs its flags into this
    // one (path and delivery of this one stay). False for another kind.
    bool Merge(const CDBUpdateNotif& other) {
        if (other.kind != kind) return false;
        flags |= other.flags;
        return true;
    }
    // The payload form: the change flags as one 32-bit little-endian integer.
    std::string Pack() const {
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
        return out;
    }
    // Restores the change flags from a payload of exactly four bytes.
    bool Unpack(const std::string& payload) {
        if (payload.size() != 4) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<unsigned>(static_cast<unsigned char>(payload[i])) << (8 * i);
        flags = v;
        return true;
    }
};

// The process-wide queue of update notifications; the request layer drains it
// after each request. Two notifications queued before a drain arrive as one.
void PostUpdateNotification(const CDBUpdateNotif& n);
std::vector<CDBUpdateNotif> DrainUpdateNotifications();

}  // namespace cat
