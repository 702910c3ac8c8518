// The progressive requests of the local protocol: asset lists and full-text
// search streamed in batches, and the long maintenance operations (orphan
// check, optimisation, export, import, backup, restore, conversion). The
// engine work runs as a job of the query job manager; the calling thread
// polls the job's reports one at a time and hands each to the caller's
// call-back until the job has ended, failed or been cancelled.
#include "catalog/request/async_query_manager.h"
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

// One report of a job as the driving loop hands it on.
struct Report {
    unsigned code = REQUEST_SUCCESS;  // 513 while running and at a good end
    int percent = 0;
    bool finished = false;
};

// How a request's first pass starts its job: 513 with the job handle, or
// the failing code.
using StartJob = std::function<unsigned(CQueryHandle** job)>;

// The driving loop. convert turns a report's payload into what the call-back
// gets (a failure report's too, told by its flag) and answers 513 or a code
// of this layer; deliver hands it to the call-back (or frees it without one)
// and answers 1 for cancel.
template <class Convert, class Deliver>
void drive(const StartJob& start, bool assetReports, Convert&& convert, Deliver&& deliver) {
    CAsyncQueryManager& jobs = CAsyncQueryManager::Instance();
    CQueryHandle* job = nullptr;
    for (bool first = true;; first = false) {
        Report r;
        void* payload = nullptr;
        if (first) r.code = start(&job);
        if (r.code == REQUEST_SUCCESS) {
            int code = 0, percent = 0;
            if (!jobs.Poll(job, &code, &percent, &payload)) {
                r.code = REQUEST_BAD_DEDICATED;
            } else {
                r.percent = percent;
                if (code == REQUEST_SUCCESS) r.finished = true;
                else if (code != 0 && !(assetReports && code == DB_OK)) r.code = static_cast<unsigned>(code);
                const unsigned converted = convert(payload, r.code != REQUEST_SUCCESS);
                if (r.code == REQUEST_SUCCESS) r.code = converted;
            }
        }
        if (r.code != REQUEST_SUCCESS) r.finished = true;
        CDBRequestProgress progress;
        progress.Result = r.code;
        progress.Percent = static_cast<std::uint32_t>(r.percent);
        if (deliver(progress, r.finished) == 1) {
            if (job) jobs.Cancel(job);
            return;
        }
        if (r.finished) return;
    }
}

// Starts the job of a request on the handle's catalog: the connection is
// borrowed (the handle's dedicated one when it holds one) and owned by the
// job from then on. exclusive: the maintenance form, which obtains the
// catalog's exclusive connection into the handle when it holds none and
// requires open mode 2.
unsigned startJob(CConnectionManager& pool, CAssetDatabase* db, int kind, bool exclusive,
                  CAsyncQueryManager::WorkFunction work, CQueryHandle** job) {
    const std::string path = db->GetPath();
    bool obtained = false;
    CDBConnection* own = nullptr;
    CDBConnection** field = db->DedicatedConnectionField();
    if (!field) field = &own;
    if (exclusive && !db->DedicatedConnection()) {
        const unsigned rc = pool.ObtainExclusiveConnection(path, field, DB_MODE_EXCLUSIVE);
        if (rc != REQUEST_SUCCESS) return rc;
        obtained = true;
    }
    CDBConnection* dedicated = obtained ? *field : db->DedicatedConnection();
    CDBConnection* borrowed = nullptr;
    unsigned code = pool.ObtainConnection(path, &borrowed, dedicated);
    auto undo = [&] {
        if (borrowed) pool.ReturnConnection(borrowed);
        if (obtained) (void)pool.ReleaseExclusiveConnection(path, dedicated);
    };
    if (!borrowed || (code != REQUEST_SUCCESS && code != static_cast<unsigned>(DB_OK))) {
        undo();
        return code;
    }
    if (exclusive && borrowed->GetOpenMode() != DB_MODE_EXCLUSIVE) {
        undo();
        return static_cast<unsigned>(DB_NEEDS_EXCLUSIVE);
    }
    code = CAsyncQueryManager::Instance().StartJob(job, borrowed, dedicated, kind, std::move(work), obtained ? 1 : 0);
    if (code != REQUEST_SUCCESS) undo();
    return code;
}

// The message of the maintenance reports: a report with a text replaces it;
// one without empties it when emptyWithout is set, else keeps it.
struct Message {
    std::string text;
    bool emptyWithout;
    unsigned take(void* payload, bool failure) {
        auto* t = static_cast<std::string*>(payload);
        if (failure) {
            // A failure report leaves the message as it was.
        } else if (t) {
            text = *t;
        } else if (emptyWithout) {
            text.clear();
        }
        delete t;
        return REQUEST_SUCCESS;
    }
};

// A list of records as a new array (nothing for an empty list).
template <class Rec, class List>
unsigned recordsOf(const List& list, Rec*& array, std::int64_t& count) {
    array = nullptr;
    count = 0;
    return ToPlainArray(list, &array, &count, CopyRecord);
}

void deliverText(CNotificationHandlers* handler, const StartJob& start, bool emptyWithout, MaintenanceTextProc proc,
                 std::uint64_t user) {
    NotificationDelivery delivery(handler);
    Message message{{}, emptyWithout};
    drive(
        start, false, [&](void* payload, bool failure) { return message.take(payload, failure); },
        [&](const CDBRequestProgress& p, bool finished) {
            return proc ? proc(user, &p, &message.text, finished ? 1 : 0) : 0;
        });
}

// A maintenance pass that only generates its records in the catalog: the
// engine reports nothing itself, its answer ends the job.
template <class Rec>
void generateRecords(CConnectionManager& pool, CNotificationHandlers* handler, CAssetDatabase* db, int kind,
                     int (CDBMaintenanceInterface::*generate)(), MaintenanceRecordsProc<Rec> proc, std::uint64_t user) {
    NotificationDelivery delivery(handler);
    const StartJob start = [&](CQueryHandle** job) -> unsigned {
        return startJob(pool, db, kind, true,
                        [generate](CDBConnection* c, CQueryResultQueue* queue) {
                            if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface()) {
                                const int rc = (m->*generate)();
                                (void)queue->Push(nullptr, rc == DB_OK ? static_cast<int>(REQUEST_SUCCESS) : rc, 100);
                            }
                        },
                        job);
    };
    drive(
        start, false,
        [&](void* payload, bool) {
            delete static_cast<CQueryPayload*>(payload);
            return REQUEST_SUCCESS;
        },
        [&](const CDBRequestProgress& p, bool finished) {
            return proc ? proc(user, &p, nullptr, 0, finished ? 1 : 0) : 0;
        });
}

// Each batch of found assets goes to the call-back, which owns it.
void deliverAssetBatches(const StartJob& start, AssetListProc proc, std::uint64_t user) {
    CDBAssetList* batch = nullptr;
    drive(
        start, true,
        [&](void* payload, bool) {
            auto* p = static_cast<CDBAssetListPayload*>(payload);
            batch = p ? new CDBAssetList(std::move(p->Assets)) : nullptr;
            delete p;
            return REQUEST_SUCCESS;
        },
        [&](const CDBRequestProgress& p, bool finished) {
            CDBAssetList* handed = batch;
            batch = nullptr;
            if (!proc) {
                delete handed;
                return 0;
            }
            return proc(user, &p, handed, finished ? 1 : 0);
        });
    delete batch;
}

}  // namespace

void CLocalProtocols::AsyncGetAssetList(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                                        std::unique_ptr<CDBSearchCriteria> query) {
    NotificationDelivery delivery(handler_);
    std::shared_ptr<CDBSearchCriteria> owned(std::move(query));
    const StartJob start = [&](CQueryHandle** job) -> unsigned {
        if (!owned) return REQUEST_NO_ENTRY;
        return startJob(*pool_, db, JOB_ASSET_LIST, false,
                        [owned](CDBConnection* c, CQueryResultQueue* queue) {
                            (void)RunAssetListQuery(*c, *owned, nullptr, queue);
                        },
                        job);
    };
    deliverAssetBatches(start, proc, user);
}

void CLocalProtocols::AsyncFullTextSearch(CAssetDatabase* db, AssetListProc proc, std::uint64_t user,
                                          std::unique_ptr<std::string> text, int options,
                                          std::unique_ptr<std::int64_t[]> fieldIds, std::int64_t fieldCount,
                                          std::uint64_t further) {
    NotificationDelivery delivery(handler_);
    auto search = std::make_shared<std::string>(text ? *text : std::string());
    auto fields = std::make_shared<CDBIDVector>();
    if (fieldIds && fieldCount > 0) fields->Add(fieldIds.get(), static_cast<std::size_t>(fieldCount));
    // The further value is the mask the found assets are read with (0: the
    // default mask).
    const std::uint64_t mask = further ? further : AssetMask::DEFAULT_READ;
    const StartJob start = [&](CQueryHandle** job) -> unsigned {
        return startJob(*pool_, db, JOB_FULL_TEXT, false,
                        [search, fields, options, mask](CDBConnection* c, CQueryResultQueue* queue) {
                            if (CDBQueryInterface* q = c->GetQueryInterface())
                                (void)q->FullTextSearch(*search, options, *fields, mask, nullptr, queue);
                        },
                        job);
    };
    deliverAssetBatches(start, proc, user);
}

void CLocalProtocols::GetOrphanAssetCheckRecMap(CAssetDatabase* db, MaintenanceRecordsProc<CDBOrphanAssetCheckRec> proc,
                                                std::uint64_t user, const std::int64_t* ids, int count) {
    NotificationDelivery delivery(handler_);
    auto copied = std::make_shared<CDBIDVector>();
    if (ids && count > 0) copied->Add(ids, static_cast<std::size_t>(count));
    const StartJob start = [&](CQueryHandle** job) -> unsigned {
        return startJob(*pool_, db, JOB_ORPHAN_CHECK, true,
                        [copied](CDBConnection* c, CQueryResultQueue* queue) {
                            if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                (void)m->GetOrphanAssetCheckRecMap(copied->empty() ? nullptr : copied->data(),
                                                                   static_cast<int>(copied->size()), nullptr, queue);
                        },
                        job);
    };
    CDBOrphanAssetCheckRec* records = nullptr;
    std::int64_t n = 0;
    drive(
        start, false,
        [&](void* payload, bool) {
            auto* p = static_cast<CDBOrphanChunkPayload*>(payload);
            const unsigned rc = p ? recordsOf(p->Records, records, n) : REQUEST_SUCCESS;
            delete p;
            return rc;
        },
        [&](const CDBRequestProgress& p, bool finished) {
            CDBOrphanAssetCheckRec* handed = records;
            const std::int64_t handedCount = n;
            records = nullptr;
            n = 0;
            if (!proc) {
                delete[] handed;
                return 0;
            }
            return proc(user, &p, handed, handedCount, finished ? 1 : 0);
        });
    delete[] records;
}

void CLocalProtocols::RestoreGenerateRestoreRecs(CAssetDatabase* db, MaintenanceRecordsProc<CDBRestoreAssetRec> proc,
                                                 std::uint64_t user, const std::string*, int) {
    generateRecords(*pool_, handler_, db, JOB_RESTORE_RECORDS, &CDBMaintenanceInterface::RestoreGenerateRestoreRecs, proc,
                    user);
}

void CLocalProtocols::OptimizeDB(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int flags) {
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_OPTIMIZE, true,
                            [flags](CDBConnection* c, CQueryResultQueue* queue) {
                                if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                    (void)m->OptimizeDB(static_cast<unsigned>(flags), queue);
                            },
                            job);
        },
        false, proc, user);
}

void CLocalProtocols::ExportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind,
                                    int option, std::uint16_t flags, const char* destination,
                                    std::unique_ptr<std::int64_t[]> assetIds, int count, const char* text1,
                                    const char* text2) {
    auto ids = std::make_shared<CDBIDVector>();
    if (assetIds && count > 0) ids->Add(assetIds.get(), static_cast<std::size_t>(count));
    assetIds.reset();  // the caller's array goes whether the job runs or not
    const std::string target = TextOf(destination), first = TextOf(text1), second = TextOf(text2);
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_EXPORT, true,
                            [=](CDBConnection* c, CQueryResultQueue* queue) {
                                if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                    (void)m->ExportCatalog(kind, option, flags, target,
                                                           ids->empty() ? nullptr : ids->data(),
                                                           static_cast<int>(ids->size()), first, second, queue);
                            },
                            job);
        },
        true, proc, user);
}

void CLocalProtocols::ImportCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user, int kind,
                                    const char* source, std::uint16_t value, int value2, int value3,
                                    const char* text1, const char* text2, const CDBFolderRootMap* rootMap) {
    const std::string from = TextOf(source), first = TextOf(text1), second = TextOf(text2);
    auto map = std::make_shared<CDBFolderRootMap>(rootMap ? *rootMap : CDBFolderRootMap());
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_IMPORT, true,
                            [=](CDBConnection* c, CQueryResultQueue* queue) {
                                if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                    (void)m->ImportCatalog(kind, from, value, value2, value3, first, second, *map,
                                                           queue);
                            },
                            job);
        },
        true, proc, user);
}

void CLocalProtocols::BackupCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                    std::int64_t unitId, const std::string* destination, int flag) {
    const std::string target = TextOf(destination);
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_BACKUP, true,
                            [=](CDBConnection* c, CQueryResultQueue* queue) {
                                if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                    (void)m->BackupCatalog(unitId, target, flag, queue);
                            },
                            job);
        },
        false, proc, user);
}

void CLocalProtocols::RestoreCatalog(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                     const std::string*, int) {
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_RESTORE, true,
                            [](CDBConnection* c, CQueryResultQueue* queue) {
                                if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface()) {
                                    const int rc = m->RestoreCatalog();
                                    (void)queue->Push(nullptr, rc == DB_OK ? static_cast<int>(REQUEST_SUCCESS) : rc,
                                                      100);
                                }
                            },
                            job);
        },
        false, proc, user);
}

void CLocalProtocols::ConvertDatabase(CAssetDatabase* db, ConversionListProc proc, std::uint64_t user, int code,
                                      const std::string* folder, const std::string* second,
                                      const CDBConverterIDs* ids) {
    // No notification receiver kept: what a conversion queues waits for
    // another request to deliver it.
    if (!ids) {
        CDBRequestProgress p;
        p.Result = REQUEST_NO_CONVERTER_IDS;
        p.Percent = 100;
        if (proc) proc(user, &p, nullptr, 0, nullptr, 1);
        return;
    }
    const std::string from = TextOf(folder), other = TextOf(second);
    auto copiedIds = std::make_shared<CDBConverterIDs>(*ids);
    const StartJob start = [&](CQueryHandle** job) -> unsigned {
        return startJob(*pool_, db, JOB_CONVERSION, true,
                        [=](CDBConnection* c, CQueryResultQueue* queue) {
                            if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface()) {
                                std::vector<std::string> texts;
                                (void)m->ConvertDatabase(code, from, other, copiedIds.get(), &texts, queue, false);
                            }
                        },
                        job);
    };
    std::string message;
    std::string* texts = nullptr;
    std::int64_t n = 0;
    drive(
        start, false,
        [&](void* payload, bool) {
            auto* p = static_cast<CQueryStringListPayload*>(payload);
            unsigned rc = REQUEST_SUCCESS;
            if (p) {
                message = p->second;
                rc = ToPlainArray(p->first, &texts, &n, CopyRecord);
                if (rc == REQUEST_NO_ARRAY) rc = REQUEST_NO_ENTRY;
            }
            delete p;
            return rc;
        },
        [&](const CDBRequestProgress& p, bool finished) {
            std::string* handed = texts;
            const std::int64_t handedCount = n;
            texts = nullptr;
            n = 0;
            if (!proc) {
                delete[] handed;
                return 0;
            }
            return proc(user, &p, handed, handedCount, &message, finished ? 1 : 0);
        });
    delete[] texts;
}

void CLocalProtocols::ImportCatalogFromConnection(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user,
                                                  std::uint16_t value, const std::string* sourcePath,
                                                  CDBConnection* sourceConnection, const CDBFolderRootMap* rootMap) {
    const std::string source = TextOf(sourcePath);
    auto map = std::make_shared<CDBFolderRootMap>(rootMap ? *rootMap : CDBFolderRootMap());
    CConnectionManager* pool = pool_;
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_IMPORT_FROM_CONNECTION, true,
                            [=](CDBConnection* c, CQueryResultQueue* queue) {
                                CDBMaintenanceInterface* m = c->GetMaintenanceInterface();
                                if (!m || !sourceConnection) return;
                                CDBConnection* from = nullptr;
                                const unsigned rc = pool->ObtainConnection(source, &from, sourceConnection);
                                if (!from) return;
                                int code = static_cast<int>(rc);
                                if (rc == REQUEST_SUCCESS) code = m->ImportCatalogFromConnection(from->Core(), value, map.get(), queue);
                                if (code == DB_KIT_ERROR) (void)from->Disconnect();
                                pool->ReturnConnection(from);
                            },
                            job);
        },
        false, proc, user);
}

void CLocalProtocols::BackupGenerateBackupRecs(CAssetDatabase* db, MaintenanceRecordsProc<CDBBackupAssetRec> proc,
                                               std::uint64_t user, const std::string*, int, std::int64_t) {
    generateRecords(*pool_, handler_, db, JOB_BACKUP_RECORDS, &CDBMaintenanceInterface::BackupGenerateBackupRecs, proc,
                    user);
}

void CLocalProtocols::ConvertPhotoDisc(CAssetDatabase* db, PhotoDiscMapProc proc, std::uint64_t user,
                                       const std::string* first, const std::string* second, const std::string* third,
                                       const CDBConverterIDs* ids) {
    NotificationDelivery delivery(handler_);
    if (!ids) {
        CDBRequestProgress p;
        p.Result = REQUEST_NO_CONVERTER_IDS;
        p.Percent = 100;
        if (proc) proc(user, &p, nullptr, 1);
        return;
    }
    const std::string a = TextOf(first), b = TextOf(second), c3 = TextOf(third);
    auto copiedIds = std::make_shared<CDBConverterIDs>(*ids);
    const StartJob start = [&](CQueryHandle** job) -> unsigned {
        return startJob(*pool_, db, 12, true,
                        [=](CDBConnection* c, CQueryResultQueue* queue) {
                            if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                (void)m->ConvertPhotoDisc(&a, &b, nullptr, &c3, copiedIds.get(), queue);
                        },
                        job);
    };
    CDBPhotoDiscMap* map = nullptr;
    drive(
        start, false,
        [&](void* payload, bool) {
            map = static_cast<CDBPhotoDiscMap*>(payload);
            return REQUEST_SUCCESS;
        },
        [&](const CDBRequestProgress& p, bool finished) {
            CDBPhotoDiscMap* handed = map;
            map = nullptr;
            if (!proc) {
                delete handed;
                return 0;
            }
            return proc(user, &p, handed, finished ? 1 : 0);
        });
    delete map;
}

void CLocalProtocols::OptimizeWordTable(CAssetDatabase* db, MaintenanceTextProc proc, std::uint64_t user) {
    deliverText(
        handler_,
        [&](CQueryHandle** job) {
            return startJob(*pool_, db, JOB_IMPORT, true,
                            [](CDBConnection* c, CQueryResultQueue* queue) {
                                if (CDBMaintenanceInterface* m = c->GetMaintenanceInterface())
                                    (void)m->RemoveUnusedSearchWords(queue);
                            },
                            job);
        },
        true, proc, user);
}

}  // namespace cat
