#include "catalog/tables/db_temp_tables.h"

#include <cinttypes>
#include <cstdio>

#include "catalog/engine/db_codes.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

void CDBTempLVITable::DescribeFields(xbase::Field4info& f) const {
    f.add("FLD_SET_ID", 'B', 8);
    f.add("LLITEM_ID", 'B', 8);
}

void CDBTempLVITable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("FSF_ID_TAG", "FLD_SET_ID");
    t.add("LLI_ID_TAG", "LLITEM_ID");
    t.add("FSFLLVITAG", "STRZERO(FLD_SET_ID,17)+STRZERO(LLITEM_ID,17)");
}

std::string CDBTempLVITable::PairKey(std::int64_t fieldId, std::int64_t itemId) {
    char key[48];
    std::snprintf(key, sizeof key, "%017" PRId64 "%017" PRId64, fieldId, itemId);
    return key;
}

int CDBTempLVITable::AddPair(std::int64_t fieldId, std::int64_t itemId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("FSFLLVITAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(PairKey(fieldId, itemId));
    if (kit == 0) return DB_OK;  // each pair once
    if (kit != xbase::r4after && kit != xbase::r4eof) return kit == xbase::r4noTag ? DB_NO_TAG : MapKitResult(kit);
    return AppendFilledRow([&] {
        SetIDField("FLD_SET_ID", fieldId);
        SetIDField("LLITEM_ID", itemId);
    });
}

int CDBTempLVITableMap::AddNext(std::unique_ptr<CDBTempLVITable> table) {
    return Add(static_cast<std::int64_t>(Count()) + 1, std::move(table)) == DB_OK ? 1 : 0;
}

void CDBTempLVITableMap::ResetMatches() {
    for (std::size_t i = 0; i < Count(); ++i) At(i)->matchCount = 0;
}

void CDBTempLVITableMap::CountMatches() {
    for (std::size_t i = 0; i < Count(); ++i) {
        CDBTempLVITable* t = At(i);
        if (!t->IsOpen()) continue;
        xbase::Data4* d = t->GetData4();
        // Off every row (end of file or before the first) names no item.
        if (d->eof() || d->bof() || d->recNo() < 1 || d->recNo() > d->recCount()) continue;
        if (t->GetIDField("LLITEM_ID") > 0) ++t->matchCount;
    }
}

int CDBTempLVITableMap::AllMatched() {
    for (std::size_t i = 0; i < Count(); ++i) {
        CDBTempLVITable* t = At(i);
        if (t->matchMode & CDBTempLVITable::MATCH_ALL) {
            // The table has no id tag to count by: its rows are all live.
            if (!t->IsOpen() || t->matchCount < t->GetData4()->recCount()) return 0;
        } else if (t->matchCount <= 0) {
            return 0;
        }
    }
    return 1;
}

void CDBTempPathAssetIDTable::DescribeFields(xbase::Field4info& f) const {
    f.add("ASSET_ID", 'B', 8);
    f.add("PATH", 'C', kPathWidth);
}

void CDBTempPathAssetIDTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("PATH_TAG", "PATH"); }

int CDBTempPathAssetIDTable::AddPath(std::int64_t assetId, const std::string& path) {
    return AppendFilledRow([&] {
        SetIDField("ASSET_ID", assetId);
        SetFieldText("PATH", path);
    });
}

int CDBTempPathAssetIDTable::FindAssetIDByPath(const std::string& path, std::int64_t& assetId) {
    assetId = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("PATH_TAG");
    if (rc != DB_OK) return rc;
    // The whole key, blank-padded: a stored longer path sharing the start is
    // not taken for this one.
    std::string key = path.substr(0, kPathWidth);
    key.resize(kPathWidth, ' ');
    const int kit = Seek(key);
    if (kit != 0) return kit == xbase::r4after || kit == xbase::r4eof ? DB_NOT_FOUND : MapKitResult(kit);
    std::string stored = GetFieldText("PATH");
    stored.erase(stored.find_last_not_of(' ') + 1);
    if (stored != path) return DB_NOT_FOUND;
    assetId = GetIDField("ASSET_ID");
    return DB_OK;
}

}  // namespace cat
