// What the request families of the local protocol share: the common request
// pattern and its exclusive-use forms, the delivery of notifications when a
// request ends, and the conversion of result lists into the plain arrays the
// callers own (allocated with new[], released with delete[]).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "catalog/connection/db_connection.h"
#include "catalog/request/catalog_notifications.h"
#include "catalog/request/connection_manager.h"
#include "catalog/request/local_protocols.h"

namespace cat {

// Delivers the queued notifications to the handler when the request ends,
// by any path.
class NotificationDelivery {
public:
    explicit NotificationDelivery(CNotificationHandlers* handler) : handler_(handler) {}
    ~NotificationDelivery() { DeliverCatalogNotifications(handler_); }
    NotificationDelivery(const NotificationDelivery&) = delete;
    NotificationDelivery& operator=(const NotificationDelivery&) = delete;

private:
    CNotificationHandlers* handler_;
};

template <class Call>
unsigned CLocalProtocols::runOn(CAssetDatabase* db, Call&& call, bool deliver) {
    NotificationDelivery delivery(deliver ? handler_ : nullptr);
    CDBConnection* borrowed = nullptr;
    CDBConnection* dedicated = db->DedicatedConnection();
    unsigned code = pool_->ObtainConnection(db->GetPath(), &borrowed, dedicated);
    if (!borrowed) return MapEngineCode(static_cast<int>(code));
    if (code == REQUEST_SUCCESS || code == static_cast<unsigned>(DB_OK)) code = static_cast<unsigned>(call(*borrowed));
    if (code == static_cast<unsigned>(DB_KIT_ERROR)) (void)borrowed->Disconnect();
    pool_->ReturnConnection(borrowed);
    return MapEngineCode(static_cast<int>(code));
}

template <class Interface, class Call>
unsigned CLocalProtocols::run(CAssetDatabase* db, Interface* (CDBConnection::*getter)() const, Call&& call,
                              bool deliver) {
    return runOn(
        db,
        [&](CDBConnection& c) {
            Interface* iface = (c.*getter)();
            return iface ? static_cast<int>(call(*iface)) : static_cast<int>(REQUEST_UNSUPPORTED);
        },
        deliver);
}

template <class Interface, class Call>
unsigned CLocalProtocols::runExclusive(CAssetDatabase* db, Exclusive form, int requiredMode,
                                       Interface* (CDBConnection::*getter)() const, Call&& call) {
    NotificationDelivery delivery(handler_);
    const std::string path = db->GetPath();
    CDBConnection* own = nullptr;
    CDBConnection** field = db->DedicatedConnectionField();
    if (!field) field = &own;
    bool obtained = false;
    if (form == Exclusive::Takes || (form == Exclusive::ReusesOrTakes && !db->DedicatedConnection())) {
        const unsigned rc = pool_->ObtainExclusiveConnection(path, field, DB_MODE_EXCLUSIVE);
        if (rc != REQUEST_SUCCESS) return rc;
        obtained = true;
    } else if (form == Exclusive::Needs && !db->DedicatedConnection()) {
        return REQUEST_NOT_DEDICATED;
    }
    CDBConnection* dedicated = obtained ? *field : db->DedicatedConnection();
    CDBConnection* borrowed = nullptr;
    unsigned code = pool_->ObtainConnection(path, &borrowed, dedicated);
    if (borrowed) {
        if (code == REQUEST_SUCCESS || code == static_cast<unsigned>(DB_OK)) {
            if (requiredMode >= 0 && borrowed->GetOpenMode() != requiredMode) {
                code = static_cast<unsigned>(DB_NEEDS_EXCLUSIVE);
            } else {
                Interface* iface = (borrowed->*getter)();
                code = iface ? static_cast<unsigned>(call(*iface)) : REQUEST_UNSUPPORTED;
            }
        }
        if (code == static_cast<unsigned>(DB_KIT_ERROR)) (void)borrowed->Disconnect();
        pool_->ReturnConnection(borrowed);
    }
    if (form == Exclusive::Takes || obtained) {
        // Released here, so the handle keeps no pointer to it: later
        // requests on the handle take pooled connections again.
        if (pool_->ReleaseExclusiveConnection(path, dedicated) == REQUEST_SUCCESS && *field == dedicated)
            *field = nullptr;
    }
    return MapEngineCode(static_cast<int>(code));
}

// Copies the list's records, in its order, into a new array of
// default-constructed records: count set to the number of records, the
// array stored only when there is at least one (615 and count 0 when it
// cannot be allocated). A null entry ends the copy.
template <class Rec, class List, class CountT, class Fill>
unsigned ToPlainArray(const List& list, Rec** out, CountT* count, Fill&& fill) {
    const std::size_t n = list.Count();
    *count = static_cast<CountT>(n);
    if (n == 0) return REQUEST_SUCCESS;
    Rec* array = new (std::nothrow) Rec[n];
    if (!array) {
        *count = 0;
        return REQUEST_NO_ARRAY;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto* rec = list.At(i);
        if (!rec) break;
        fill(array[i], *rec);
    }
    *out = array;
    return REQUEST_SUCCESS;
}

// The same over a vector of records.
template <class Rec, class Source, class CountT, class Fill>
unsigned ToPlainArray(const std::vector<Source>& list, Rec** out, CountT* count, Fill&& fill) {
    struct View {
        const std::vector<Source>& v;
        std::size_t Count() const { return v.size(); }
        const Source* At(std::size_t i) const { return &v[i]; }
    };
    return ToPlainArray(View{list}, out, count, std::forward<Fill>(fill));
}

inline auto CopyRecord = [](auto& to, const auto& from) { to = from; };

// A status map as its array of entries in ascending id order. The count is
// always the number of entries; the array pointer is set only when there is
// at least one (615, no entry written, when it cannot be allocated).
unsigned ToStatusArray(const CDBItemStatusMap& map, StatusListEntry** out, std::int64_t* count);

// A deep copy of the record's field values (through their flat form).
std::shared_ptr<CDBFieldValueRecMap> CopyFieldValues(const CDBFieldValueRecMap* values);

// The asset list of the criteria, searched on the connection's catalog.
int RunAssetListQuery(CDBConnection& connection, const CDBSearchCriteria& criteria, CDBAssetList* out,
                      CQueryResultQueue* queue);

inline std::string TextOf(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string TextOf(const std::string* s) { return s ? *s : std::string(); }

}  // namespace cat
