// Whole-table operations of the table base: copies, refills, imports and
// upkeep.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "catalog/engine/db_context.h"
#include "catalog/engine/db_progress_texts.h"
#include "catalog/engine/db_table_base.h"
#include "catalog/engine/query_result_queue.h"
#include "platform/system/eventlog.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace fs = std::filesystem;


std::int64_t CDBTableBase::MappedID(std::int64_t sourceId) const { return MapMergedID(ImportIDMap, sourceId); }

std::int64_t CDBTableBase::MapMergedID(const std::map<std::int64_t, std::int64_t>& map, std::int64_t id) {
    auto it = map.find(id);
    return it == map.end() ? 0 : it->second;
}

void CDBTableBase::NoteMerged(std::int64_t sourceId, std::int64_t ownId) {
    std::int64_t& entry = ImportIDMap[sourceId];
    if (entry <= 0) entry = ownId;
}

std::string CDBTableBase::IDQuery(const char* field, std::int64_t id) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s = %lld .AND. .NOT. DELETED()", field, static_cast<long long>(id));
    return buf;
}

std::string CDBTableBase::PairKey10(std::int64_t a, std::int64_t b) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%010lld%010lld", static_cast<long long>(a), static_cast<long long>(b));
    return buf;
}

double CDBTableBase::NumberOfKey(const std::string& key) {
    // The inverse of the numeric key: big-endian bits, the sign bit set on
    // positive numbers and every bit flipped on negative ones.
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8 && i < key.size(); ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    bits = (bits & 0x8000000000000000ULL) ? bits & ~0x8000000000000000ULL : ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::string CDBTableBase::PairExpr10(const char* a, const char* b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "STRZERO(%s, 10) + STRZERO(%s, 10)", a, b);
    return buf;
}

bool CDBTableBase::CountsIDs() {
    if (!IsOpen() || explicitIds_) return false;
    const int n = data_->fieldNumber(IDFieldName());
    return n > 0 && data_->fieldDesc(n - 1).attribute == xbase::r4autoIncrement;
}

int CDBTableBase::CopyRecordTo(CDBTableBase& target, const std::function<void()>& fix) {
    if (!IsOpen() || !target.IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Data4& t = *target.data_;
    int rc = target.MapKitResult(t.appendStart());
    if (rc != DB_OK) return rc;
    t.blank();
    for (auto& [name, field] : fields_)
        if (xbase::Field4* to = target.GetField(name)) to->assignField(*field);
    for (auto& [name, memo] : memos_) {
        xbase::Field4memo* to = target.GetMemoField(name);
        if (!to) continue;
        if (to->type() == 'M') {
            std::string text = memo->str();
            text.erase(text.find_last_not_of(' ') + 1);
            to->assign(text.data(), text.size());
        } else if (to->type() == 'X') {
            const std::string bytes = memo->str();
            to->assign(bytes.data(), bytes.size());
        }
    }
    if (fix) fix();
    rc = target.MapKitResult(t.append());
    if (rc == DB_OK) rc = target.WriteRecord();
    return target.UnlockRecord(rc);
}

int CDBTableBase::DisableAutoIncrement() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    data_->autoIncrementDisable();
    explicitIds_ = true;
    return DB_OK;
}

int CDBTableBase::CopyStructure(const std::string& path, bool closeAfter) { return copyStructure(path, closeAfter, false); }

int CDBTableBase::CopyStructureKeepingIds(const std::string& path, bool closeAfter) {
    return copyStructure(path, closeAfter, true);
}

int CDBTableBase::copyStructure(const std::string& path, bool closeAfter, bool keepAuto) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (path.empty()) return DB_BAD_ARGUMENT;
    xbase::Field4info fields = data_->fieldInfo();
    if (!keepAuto)
        for (auto& f : fields.items)
            if (f.nulls == xbase::r4autoIncrement || f.nulls == xbase::r4autoTimestamp) f.nulls = 0;
    const xbase::Tag4info tags = data_->tagInfo();
    xbase::Code4& code = GetCode4();
    const int savedSafety = code.safety, savedTemp = code.createTemp;
    code.safety = 0;
    code.createTemp = 0;
    code.memSizeBlock = 64;
    code.memoCompress = 1;
    xbase::Data4 copy;
    const int kit = copy.create(code, (path + ".dbf").c_str(), fields, tags.numTags() ? &tags : nullptr);
    code.safety = savedSafety;
    code.createTemp = savedTemp;
    if (kit != 0 || code.errorCode < 0) return core_->CheckKitResult(kit != 0 ? kit : code.errorCode);
    // The copy is not kept open by this object: closed in either case.
    (void)closeAfter;
    return copy.close() == 0 ? DB_OK : core_->CheckKitResult(code.errorCode);
}

int CDBTableBase::CopyTo(const std::string& folder, const char* fileName, IProgress* progress, bool empty) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::string name = fileName ? fileName : TableName();
    if (progress && !progress->Step(TableProgressText(IDS_DB_PROGRESS_COPY, name), 1)) return DB_CANCELLED;
    std::string target = folder;
    if (!target.empty() && target.back() != '/') target += '/';
    target += name;
    if (data_->recCount() == 0 || empty) return CopyStructure(target, true);
    xbase::Code4& code = GetCode4();
    const int savedSafety = code.safety;
    code.safety = 0;
    int kit = data_->select(nullptr);
    if (kit == 0) kit = data_->copyTable((target + ".dbf").c_str(), 0);
    code.safety = savedSafety;
    return kit == 0 ? DB_OK : core_->CheckKitResult(kit);
}

int CDBTableBase::CopyRecordsFrom(CDBTableBase& source, int step, CQueryResultQueue* queue) {
    if (!IsOpen() || !source.IsOpen()) return DB_TABLE_NOT_OPEN;
    // Emptying the source itself would lose every record.
    if (&source == this || source.data_.get() == data_.get()) return DB_BAD_ARGUMENT;
    if (queue) {
        auto* text = new std::string(TableProgressText(IDS_DB_PROGRESS_REFILL, TableName()));
        if (!queue->Push(text, QUERY_IN_PROGRESS, step)) delete text;
    }
    int rc = LockTable();
    if (rc != DB_OK) return rc;
    rc = MapKitResult(data_->zap(1, 1000000000L));
    if (rc == DB_OK) rc = MapKitResult(data_->pack());
    if (rc == DB_OK) rc = MapKitResult(data_->memoCompress());
    if (rc != DB_OK) return UnlockRecord(rc);
    data_->autoIncrementDisable();
    xbase::Data4& s = *source.data_;
    int kit = s.select("ID_TAG");
    if (kit != 0) return UnlockRecord(source.MapKitResult(kit));
    std::int64_t last = 0;
    for (kit = s.top(); kit == 0 && !s.eof(); kit = s.skip(1)) {
        if (s.deleted()) continue;
        std::int64_t id = 0;
        if ((rc = AppendCopyOf(source, id)) != DB_OK) return UnlockRecord(rc);
        last = id;
    }
    if (kit != 0 && kit != xbase::r4eof) return UnlockRecord(source.MapKitResult(kit));
    return UnlockRecord(MapKitResult(data_->autoIncrementSet(static_cast<double>(last + 1))));
}

int CDBTableBase::ReportImportProgress(IProgress* progress) {
    if (!progress) return DB_OK;
    const std::string name = TableName();
    const bool big = name == "Asset" || name == "Folder" || name == "LookupValueItem" || name == "Face" || name == "Import" ||
                     (name.rfind("Thumb", 0) == 0 && name.size() > 5 && name.find_first_not_of("0123456789", 5) == std::string::npos);
    return progress->Step(TableProgressText(big ? IDS_DB_PROGRESS_IMPORT_RECORDS : IDS_DB_PROGRESS_IMPORT, name), 1) ? DB_OK : DB_CANCELLED;
}

int CDBTableBase::ImportFrom(CDBTableBase& source, unsigned short mode, IProgress* progress) {
    if (!IsOpen() || !source.IsOpen()) return DB_TABLE_NOT_OPEN;
    // A table merged into itself would walk the rows it adds without end.
    if (&source == this) return DB_BAD_ARGUMENT;
    const int reported = ReportImportProgress(progress);
    ImportIDMap.clear();
    xbase::Data4& s = *source.data_;
    int kit = s.select("ID_ND_TAG");
    if (kit == 0) kit = s.top();
    if (reported != DB_OK) return reported;
    if (kit != 0 && kit != xbase::r4eof) return source.MapKitResult(kit);
    for (; kit == 0 && !s.eof(); kit = s.skip(1)) {
        if (s.deleted()) continue;
        int ok = 1;
        int rc = CanImport(source, ok);
        if (rc == DB_OK && !ok) continue;
        const bool accepted = rc == DB_OK;
        int found = 0;
        std::int64_t sourceId = 0, targetId = 0;
        if (rc == DB_OK) rc = FindImportMatch(source, found, sourceId, targetId);
        if (rc == DB_OK) {
            if (!found) rc = AddFromImport(source, targetId, mode);
            else if (!(mode & DB_IMPORT_KEEP_MATCHES)) rc = UpdateFromImport(source, targetId, mode);
        }
        if (accepted) AfterImportRecord(source);
        if (rc == DB_OK) {
            NoteMerged(sourceId, targetId);
        } else if (rc == DB_IMPORT_REFUSED) {
            std::int64_t& entry = ImportIDMap[sourceId];
            if (entry <= 0) entry = -1;
        } else if (rc != DB_NOT_IMPLEMENTED && rc != DB_NO_REFERENCED_ID) {
            return rc;
        }
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : source.MapKitResult(kit);
}

namespace {

// The ids of the rows flagged as deleted, which a pack removes for good.
std::vector<std::int64_t> deletedIds(CDBTableBase& t) {
    std::vector<std::int64_t> ids;
    xbase::Data4& d = *t.GetData4();
    d.select(nullptr);
    for (int kit = d.top(); kit == 0 && !d.eof(); kit = d.skip(1))
        if (d.deleted()) ids.push_back(t.GetIDField(t.IDFieldName()));
    return ids;
}

}  // namespace

int CDBTableBase::Pack(int step, IProgress* progress) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (progress) progress->Step(TableStepText(step, IDS_DB_PROGRESS_PACK, TableName()), 1);
    const std::vector<CDBTableBase*> companions = CompanionTables();
    std::vector<std::int64_t> removed;
    if (!companions.empty()) removed = deletedIds(*this);
    int rc = MapKitResult(data_->lockAll());
    if (rc != DB_OK) return rc;
    if (const int kit = data_->pack(); kit != 0) core_->CheckKitResult(kit);
    rc = MapKitResult(data_->unlock());
    for (CDBTableBase* c : companions) {
        if (rc != DB_OK) break;
        if (!c || !c->IsOpen()) continue;
        // Rows of records that are gone for good cannot be recalled with them.
        for (std::int64_t id : removed) {
            int del = DB_OK;
            while ((del = c->DeleteRecordByID(id)) == DB_OK) {}
            if (del != DB_NOT_FOUND) { rc = del; break; }
        }
        if (rc == DB_OK) rc = c->Pack(step, nullptr);
    }
    return rc;
}

int CDBTableBase::CompressMemo(int step, IProgress* progress) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (progress) progress->Step(TableStepText(step, IDS_DB_PROGRESS_COMPRESS_MEMO, TableName()), 1);
    int rc = MapKitResult(data_->lockAll());
    if (rc != DB_OK) return rc;
    if (const int kit = data_->memoCompress(); kit != 0) core_->CheckKitResult(kit);
    rc = MapKitResult(data_->unlock());
    for (CDBTableBase* c : CompanionTables())
        if (rc == DB_OK && c && c->IsOpen()) rc = c->CompressMemo(step, nullptr);
    return rc;
}

int CDBTableBase::Reindex(int step, IProgress* progress) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (progress) progress->Step(TableStepText(step, IDS_DB_PROGRESS_REINDEX, TableName()), 1);
    int rc = MapKitResult(data_->reindex());
    for (CDBTableBase* c : CompanionTables())
        if (rc == DB_OK && c && c->IsOpen()) rc = c->Reindex(step, nullptr);
    return rc;
}

int CDBTableBase::PoundTable(const char* tagName) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (!tagName || data_->select(tagName) != 0) data_->select(nullptr);
    sys::DebugOut("CDBTableBase::PoundTable: Caching Table %s by file\n", TableName());
    int kit = data_->top();
    for (int loop = 0; kit == 0 && !data_->eof(); ++loop) {
        sys::DebugOut("CDBTableBase::PoundTable: loop count %d\n", loop);
        kit = data_->skip(1000);
    }
    sys::DebugOut("CDBTableBase::PoundTable: Finished Caching Table %s\n", TableName());
    return DB_OK;
}

int CDBTableBase::AppendCopyOfCurrent(CDBTableBase& source, std::int64_t& newId) {
    newId = 0;
    const int rc = source.CopyRecordTo(*this);
    if (rc == DB_OK) newId = GetIDField(IDFieldName());
    return rc;
}

int CDBTableBase::DeleteAll() {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // Row writes need a lock here: the table is taken whole for the walk.
    if (int rc = LockTable(); rc != DB_OK) return rc;
    int kit = data_->top();
    while (kit == 0 && !data_->eof()) {
        data_->deleteRec();
        kit = data_->skip(1);
    }
    if (kit == xbase::r4locked || kit == xbase::r4unique || kit == xbase::r4noTag) return UnlockRecord(MapKitResult(kit));
    if (kit < 0) return UnlockRecord(core_->CheckKitResult(kit));
    int rc = MapKitResult(data_->flush());
    if (rc == DB_OK) rc = MapKitResult(data_->pack());
    return UnlockRecord(rc);
}

int CDBTableBase::FindImportMatch(CDBTableBase&, int& found, std::int64_t&, std::int64_t&) {
    found = 0;
    return DB_NOT_IMPLEMENTED;
}
int CDBTableBase::UpdateFromImport(CDBTableBase&, std::int64_t, unsigned) { return DB_OK; }
int CDBTableBase::AddFromImport(CDBTableBase&, std::int64_t&, unsigned) { return DB_OK; }
int CDBTableBase::CanImport(CDBTableBase&, int& ok) {
    ok = 1;
    return DB_OK;
}
int CDBTableBase::AppendCopyOf(CDBTableBase&, std::int64_t& newId) {
    newId = 0;
    return DB_OK;
}

}  // namespace cat
