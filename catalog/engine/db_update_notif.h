// Catalog notifications: the change flags a connection reports after its
// writes (update notifications), the maintenance notifications, and the
// process-wide queue of update notifications that the request layer drains.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cat {

// Change flags of catalog update notifications.
inline constexpr unsigned DB_CHANGE_ALL = 4095;
inline constexpr unsigned DB_CHANGE_FOLDER_CONTENTS = 15;

// Kinds of notifications.
inline constexpr int NOTIFY_MAINTENANCE = 0;
inline constexpr int NOTIFY_UPDATE = 1;

// The base of the catalog notifications: a kind, the catalog folder of the
// connection that changed the catalog, and the packed form of the
// subclass's values (32-bit little-endian integers).
struct CNotification {
    explicit CNotification(int k, std::string p = {}) : kind(k), path(std::move(p)) {}
    CNotification(const CNotification&) = default;
    CNotification& operator=(const CNotification&) = default;
    virtual ~CNotification() = default;

    int kind;
    std::string path;

    // The subclass's values in packed form.
    virtual std::string Pack() const { return {}; }
    // Restores the values from their packed form; false when it does not fit.
    virtual bool Unpack(const std::string& payload) { return payload.empty(); }
    // Absorbs another notification: true when it did (the other can go).
    virtual bool Merge(const CNotification&) { return false; }
    // The first of the subclass's values (0 when it has none): the
    // request layer's throttle compares it between deliveries.
    virtual unsigned FirstValue() const { return 0; }
    virtual std::unique_ptr<CNotification> Clone() const { return std::make_unique<CNotification>(*this); }

protected:
    static std::string PackInts(const std::vector<unsigned>& values);
    static bool UnpackInts(const std::string& payload, std::vector<unsigned>& values, std::size_t count);
};

struct CDBUpdateNotif : CNotification {
    static constexpr int kKind = NOTIFY_UPDATE;
    explicit CDBUpdateNotif(std::string p = {}) : CNotification(kKind, std::move(p)) {}

    unsigned flags = 0;   // change flags
    int delivery = 1;     // non-zero: receivers are told asynchronously

    // Absorbs another notification of the same kind: ORs its flags into this
    // one (path and delivery of this one stay). False for another kind.
    bool Merge(const CNotification& other) override {
        if (other.kind != kind) return false;
        if (const auto* u = dynamic_cast<const CDBUpdateNotif*>(&other)) flags |= u->flags;
        return true;
    }
    // The payload form: the change flags as one 32-bit little-endian integer.
    std::string Pack() const override { return PackInts({flags}); }
    // Restores the change flags from a payload of exactly four bytes.
    bool Unpack(const std::string& payload) override {
        std::vector<unsigned> v;
        if (!UnpackInts(payload, v, 1)) return false;
        flags = v[0];
        return true;
    }
    unsigned FirstValue() const override { return flags; }
    std::unique_ptr<CNotification> Clone() const override { return std::make_unique<CDBUpdateNotif>(*this); }
};

// A maintenance notification: two values; it never absorbs another.
struct CDBMaintenanceNotif : CNotification {
    explicit CDBMaintenanceNotif(std::string p = {}) : CNotification(NOTIFY_MAINTENANCE, std::move(p)) {}

    unsigned value1 = 0, value2 = 0;

    std::string Pack() const override { return PackInts({value1, value2}); }
    bool Unpack(const std::string& payload) override {
        std::vector<unsigned> v;
        if (!UnpackInts(payload, v, 2)) return false;
        value1 = v[0];
        value2 = v[1];
        return true;
    }
    unsigned FirstValue() const override { return value1; }
    std::unique_ptr<CNotification> Clone() const override { return std::make_unique<CDBMaintenanceNotif>(*this); }
};

// The process-wide queue of update notifications; the request layer drains
// it after each request. Two notifications queued before a drain arrive as one.
void PostUpdateNotification(const CDBUpdateNotif& n);
std::vector<CDBUpdateNotif> DrainUpdateNotifications();

}  // namespace cat
