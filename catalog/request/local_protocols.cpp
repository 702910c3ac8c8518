// The frame of the local protocol and its catalog-level requests: creating
// and deleting catalogs, handing out and taking back dedicated connections,
// notification delivery and the pool diagnostics.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "catalog/request/local_protocols_impl.h"
#include "platform/system/eventlog.h"

namespace cat {

CLocalProtocols::CLocalProtocols(CConnectionManager* pool) : pool_(pool ? pool : &CConnectionManager::Instance()) {}

CLocalProtocols::~CLocalProtocols() = default;

unsigned ToStatusArray(const CDBItemStatusMap& map, StatusListEntry** out, std::int64_t* count) {
    *count = static_cast<std::int64_t>(map.size());
    if (map.empty()) return REQUEST_SUCCESS;
    *out = nullptr;
    auto* array = new (std::nothrow) StatusListEntry[map.size()];
    if (!array) return REQUEST_NO_ARRAY;
    std::size_t i = 0;
    for (const auto& [id, status] : map) array[i++] = StatusListEntry{id, status};
    *out = array;
    return REQUEST_SUCCESS;
}

std::shared_ptr<CDBFieldValueRecMap> CopyFieldValues(const CDBFieldValueRecMap* values) {
    auto copy = std::make_shared<CDBFieldValueRecMap>();
    if (!values) return copy;
    std::vector<unsigned char> flat(values->GetBufferSize());
    if (values->ToBuffer(flat.data(), flat.size()) != 0) (void)copy->FromBuffer(flat.data(), flat.size());
    return copy;
}

namespace {

// Whether the folder holds a file of a catalog table (".dbf", ".cdx" or
// ".fpt"): a catalog that only lost its configuration table.
bool holdsTableFiles(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".dbf" || ext == ".cdx" || ext == ".fpt" || ext == ".DBF" || ext == ".CDX" || ext == ".FPT")
            return true;
    }
    return false;
}

}  // namespace

unsigned CLocalProtocols::ReleaseIdleConnections(const std::string& path) { return pool_->FreeIdleConnections(path); }

unsigned CLocalProtocols::CreateCatalog(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    const std::string path = db->GetPath();
    CDBConnection* borrowed = nullptr;
    unsigned code = pool_->ObtainConnection(path, &borrowed, db->DedicatedConnection());
    if (!borrowed) return code;
    if (code == static_cast<unsigned>(DB_NO_CATALOG)) {
        // Without its configuration table a folder that still holds table
        // files is a damaged catalog: it is refused, never written over.
        if (holdsTableFiles(path)) code = static_cast<unsigned>(DB_TABLE_MISSING);
        else code = MapEngineCode(borrowed->CreateCatalog(path, false, true));
    } else if (code == REQUEST_SUCCESS || code == static_cast<unsigned>(DB_OK)) {
        code = REQUEST_CATALOG_EXISTS;
    }
    (void)borrowed->Disconnect();
    pool_->ReturnConnection(borrowed);
    return code;
}

unsigned CLocalProtocols::OpenExclusiveConnection(CAssetDatabase* db, CDBConnection** connection) {
    NotificationDelivery delivery(handler_);
    return pool_->ObtainExclusiveConnection(db->GetPath(), connection, DB_MODE_EXCLUSIVE);
}

unsigned CLocalProtocols::StartOptimization(CAssetDatabase* db, int flags, CDBConnection** connection) {
    NotificationDelivery delivery(handler_);
    return pool_->ObtainOptimizationConnection(db->GetPath(), flags, connection);
}

unsigned CLocalProtocols::CloseExclusiveConnection(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    return pool_->ReleaseExclusiveConnection(db->GetPath(), db->DedicatedConnection());
}

unsigned CLocalProtocols::EndOptimization(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    return pool_->ReleaseOptimizationConnection(db->GetPath(), db->DedicatedConnection());
}

unsigned CLocalProtocols::DeleteCatalog(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    const std::string path = db->GetPath();
    CDBConnection* borrowed = nullptr;
    unsigned code = pool_->ObtainConnection(path, &borrowed, db->DedicatedConnection());
    if (!borrowed) return code;
    if (code == REQUEST_SUCCESS || code == static_cast<unsigned>(DB_OK)) code = MapEngineCode(borrowed->DeleteCatalog(&path));
    if (code == static_cast<unsigned>(DB_KIT_ERROR)) (void)borrowed->Disconnect();
    pool_->ReturnConnection(borrowed);
    return code;
}

unsigned CLocalProtocols::DeliverNotifications(CAssetDatabase*) {
    NotificationDelivery delivery(handler_);
    return REQUEST_SUCCESS;
}

unsigned CLocalProtocols::DeliverNotifications(CAssetDatabase*, void*) {
    NotificationDelivery delivery(handler_);
    return REQUEST_SUCCESS;
}

unsigned CLocalProtocols::DeliverNotifications(CAssetDatabase*, std::intptr_t) {
    NotificationDelivery delivery(handler_);
    return REQUEST_SUCCESS;
}

unsigned CLocalProtocols::HoldPooledConnection(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    CDBConnection* borrowed = nullptr;
    const unsigned code = pool_->ObtainConnection(db->GetPath(), &borrowed, db->DedicatedConnection());
    if (borrowed) {
        if (code == REQUEST_SUCCESS) std::this_thread::sleep_for(std::chrono::milliseconds(10000));
        pool_->ReturnConnection(borrowed);
    }
    return code;
}

unsigned CLocalProtocols::PrimePooledConnection(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    CDBConnection* borrowed = nullptr;
    const unsigned code = pool_->ObtainConnection(db->GetPath(), &borrowed, db->DedicatedConnection());
    if (borrowed) pool_->ReturnConnection(borrowed);
    return code;
}

unsigned CLocalProtocols::CreatePooledConnection(CAssetDatabase* db) {
    NotificationDelivery delivery(handler_);
    CDBConnection* borrowed = nullptr;
    const unsigned code = pool_->ObtainConnection(db->GetPath(), &borrowed, db->DedicatedConnection());
    if (code != REQUEST_SUCCESS) {
        char buf[260] = {};
        std::snprintf(buf, sizeof buf,
                      "CLocalProtocols::CreatePooledConnection ObtainConnection failed, returned %d\r\n",
                      static_cast<int>(code));
        sys::DebugOutString(buf);
        if (borrowed) pool_->ReturnConnection(borrowed);
        return code;
    }
    if (!borrowed) {
        sys::DebugOutString("CLocalProtocols::CreatePooledConnection 1 ****************************\r\n");
        pool_->DumpState();
        return REQUEST_SUCCESS;
    }
    pool_->DumpState();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string mine = db->GetPath();
    if (!mine.empty() && mine.back() != '/') mine += '/';
    if (mine != borrowed->GetDBPath()) sys::DebugOutString("bad connection given!!!\r\n");
    pool_->ReturnConnection(borrowed);
    pool_->DumpState();
    return REQUEST_SUCCESS;
}

}  // namespace cat
