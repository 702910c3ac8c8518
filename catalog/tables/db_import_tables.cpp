#include "catalog/tables/db_import_tables.h"

#include <memory>

#include "catalog/engine/db_progress_texts.h"
#include "core/util/delta_timer.h"
#include "platform/par/par.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

// The query of the live rows whose upper-cased text field equals the text
// (upper-cased here, given as a literal padded to twice the field width).
std::string UpperMatchQuery(const char* field, const std::string& text) {
    return std::string("UPPER(") + field + ") = PADR(" + CDBTableBase::QuoteExpressionText(xbase::upper4(text)) +
           ", 510) .AND. .NOT. DELETED()";
}

}  // namespace

// ---------------------------------------------------------------- sources

void CDBImportRootTable::DescribeFields(xbase::Field4info& f) const {
    f.add("IMR_NAME", 'C', 1040);
    f.add("IMR_UID", 'C', 255);
    f.add("IMR_TYPE", 'C', 32);
}

int CDBImportRootTable::AddRecord(CDBImportRootRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            SetFieldText("IMR_NAME", rec.NAME);
            SetFieldText("IMR_UID", rec.UID);
            SetFieldText("IMR_TYPE", rec.TYPE);
            if (!counts) SetIDField("IMR_ID", rec.IMR_ID);
        },
        [&] {
            rec.IMR_ID = GetIDField("IMR_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBImportRootTable::GetRootList(CDBImportRootList& list) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = LockTable();
    if (rc != DB_OK) return rc;
    rc = ReadAllRowsInto<CDBImportRootRec>(list, [&](CDBImportRootRec& rec) {
        rec.IMR_ID = GetIDField("IMR_ID");
        rec.UID = GetFieldText("IMR_UID");
        rec.NAME = GetFieldText("IMR_NAME");
        rec.TYPE = GetFieldText("IMR_TYPE");
        rec.TS = GetTimeStampField("TS");
        return rec.IMR_ID;
    });
    return UnlockRecord(rc);
}

int CDBImportRootTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                        std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("IMR_ID");
    return VisitQueryRows(UpperMatchQuery("IMR_UID", source.GetFieldText("IMR_UID")), [&] {
        found = 1;
        targetId = GetIDField("IMR_ID");
        return false;
    });
}

// ---------------------------------------------------------------- history

void CDBImportTable::DescribeFields(xbase::Field4info& f) const {
    f.add("IMR_ID", 'B', 8);
    f.add("IM_LM_TIME", '7', 8);
    f.add("IM_UID", 'C', 255);
    f.add("IM_F_NAME", 'C', 255);
}

void CDBImportTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("IMR_ID_TAG", "IMR_ID", ".NOT. DELETED()"); }

int CDBImportTable::AddRecord(CDBImportRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            SetIDField("IMR_ID", rec.IMR_ID);
            (void)SetTimeStampField("IM_LM_TIME", rec.LAST_MODIFIED);
            SetFieldText("IM_UID", rec.UID);
            SetFieldText("IM_F_NAME", rec.FILE_NAME);
            if (!counts) SetIDField("IM_ID", rec.IM_ID);
        },
        [&] {
            rec.IM_ID = GetIDField("IM_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

void CDBImportTable::ReadRecord(CDBImportRec& rec) {
    rec.IM_ID = GetIDField("IM_ID");
    rec.IMR_ID = GetIDField("IMR_ID");
    rec.UID = GetFieldText("IM_UID");
    rec.FILE_NAME = GetFieldText("IM_F_NAME");
    rec.LAST_MODIFIED = GetTimeStampField("IM_LM_TIME");
    rec.TS = GetTimeStampField("TS");
}

int CDBImportTable::GetRecordList(std::int64_t sourceId, CDBImportList& list) {
    int rc = DB_OK;
    const int walked = VisitLiveRowsOfID("IMR_ID_TAG", sourceId, [&] {
        auto rec = std::make_unique<CDBImportRec>();
        ReadRecord(*rec);
        const std::int64_t id = rec->IM_ID;
        rc = list.Add(id, std::move(rec));
        return rc == DB_OK;
    });
    return rc != DB_OK ? rc : walked;
}

int CDBImportTable::InitImportOnlyNewState(std::int64_t sourceId, std::vector<CDBImportCandidate>& candidates) {
    DeltaTimer whole("****************Import: InitImportOnlyNewState*****************\n");
    std::vector<CDBImportRec> history;
    int rc;
    {
        DeltaTimer reading("*****************Import: Filling Records From DB*******************\n");
        rc = VisitLiveRowsOfID("IMR_ID_TAG", sourceId, [&] {
            ReadRecord(history.emplace_back());
            return true;
        });
    }
    if (history.empty()) return rc;
    DeltaTimer checking("*****************Import: Checking for new state*******************\n");
    auto check = [&](CDBImportCandidate& c) {
        const std::uint64_t wanted = c.LastModified / 10000;
        for (const CDBImportRec& r : history)
            if (r.UID == c.UID && r.LAST_MODIFIED / 10000 >= wanted) {
                c.Imported = 1;
                return;
            }
    };
    // Each task reads the shared history and writes only its own candidates.
    if (candidates.size() == 1) check(candidates[0]);
    else
        par::ForRows(static_cast<long long>(candidates.size()),
                     [&](long long i, par::BlockContext&) { check(candidates[static_cast<std::size_t>(i)]); });
    return rc;
}

int CDBImportTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    // Matches are updated whatever the flags say.
    return ImportFrom(other, static_cast<unsigned short>(flags & ~DB_IMPORT_KEEP_MATCHES), progress);
}

int CDBImportTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("IM_ID");
    CDBImportRootTable* roots = TableManager() ? TableManager()->ImportRootTable() : nullptr;
    if (!roots) return DB_TABLE_NOT_OPEN;
    const std::int64_t root = std::max<std::int64_t>(0, roots->MappedID(source.GetIDField("IMR_ID")));
    const CDBTimestamp when = source.GetTimeStampField("IM_LM_TIME");
    return VisitQueryRows(UpperMatchQuery("IM_UID", source.GetFieldText("IM_UID")), [&] {
        if (GetIDField("IMR_ID") != root) return true;
        const CDBTimestamp mine = GetTimeStampField("IM_LM_TIME");
        if (mine / 10000 != when / 10000 && mine >= 10000) return true;
        found = 1;
        targetId = GetIDField("IM_ID");
        return false;
    });
}

int CDBImportTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) {
    const CDBTimestamp when = source.GetTimeStampField("IM_LM_TIME");
    if (when < 10000) return DB_OK;
    const int rc = LockRowByID(targetId);
    if (rc != DB_OK) return rc;
    (void)SetTimeStampField("IM_LM_TIME", when);
    return UnlockRecord(WriteRecord());
}

int CDBImportTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBImportRootTable* roots = TableManager() ? TableManager()->ImportRootTable() : nullptr;
    if (!roots) return DB_TABLE_NOT_OPEN;
    const std::int64_t root = std::max<std::int64_t>(0, roots->MappedID(source.GetIDField("IMR_ID")));
    const int rc = source.CopyRecordTo(*this, [&] { SetIDField("IMR_ID", root); });
    if (rc == DB_OK) targetId = GetIDField("IM_ID");
    return rc;
}

}  // namespace cat
