#include "catalog/tables/db_fts_word_table.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "platform/system/text.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace {
constexpr std::string_view kSeparators = " +|";
constexpr std::string_view kTrimSet = "~`!@#^&*()+={}[]|-_\\:;'\",<.>/?";
}  // namespace

void CreateFTSWordList(const std::string& text, std::vector<std::string>& words) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(kSeparators, pos);
        if (start == std::string::npos) break;
        std::size_t end = text.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = text.size();
        std::string w = FTSTrimWord(std::string_view(text.data() + start, end - start));
        if (!w.empty()) words.push_back(std::move(w));
        pos = end;
    }
}

std::string FTSTrimWord(std::string_view token) {
    const std::size_t b = token.find_first_not_of(kTrimSet);
    if (b == std::string_view::npos) return {};
    return std::string(token.substr(b, token.find_last_not_of(kTrimSet) - b + 1));
}

std::string FTSWordKey(const std::string& word) {
    std::string key = sys::LowerCase(word);
    key.resize(FTS_WORD_KEY_LEN, ' ');
    return key;
}

// ---------------------------------------------------------------- words

void CDBFTSSearchWordTable::DescribeFields(xbase::Field4info& f) const { f.add("FTSWORD", 'C', FTS_WORD_KEY_LEN); }

void CDBFTSSearchWordTable::DescribeIndexTags(xbase::Tag4info& t) const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "LEFT(%s, %d)", "FTSWORD", FTS_WORD_KEY_LEN);
    t.add("FTSWORDTAG", buf, ".NOT. DELETED()");
}

int CDBFTSSearchWordTable::AddRecord(CDBFTSSearchWordRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::string key = FTSWordKey(rec.FTSWORD);
    int rc = Select("FTSWORDTAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(key);
    if (kit == 0) return DB_ALREADY_EXISTS;
    if ((rc = MapKitResult(kit)) != DB_OK) return rc;
    return AppendFilledRow(
        [&] {
            // The key is stored as bytes: a cut inside a character stays as it is.
            if (xbase::Field4* f = GetField("FTSWORD")) f->assign(key.data(), key.size());
        },
        [&] {
            rec.FTSWORD_ID = GetIDField("FTSWORD_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBFTSSearchWordTable::GetSearchWordID(const std::string& word, std::int64_t& id) {
    id = 0;
    int rc = Select("FTSWORDTAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(FTSWordKey(word));
    if ((rc = MapKitResult(kit)) != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    id = GetIDField("FTSWORD_ID");
    return DB_OK;
}

int CDBFTSSearchWordTable::GetAllWordIDs(CDBIDVector& ids) {
    ids.clear();
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) ids.push_back(GetIDField("FTSWORD_ID"));
    return MapKitResult(kit);
}

int CDBFTSSearchWordTable::DeleteRecord(std::int64_t id, CDBJoinAssetFTSSearchWordTable& joins) {
    int used = 0;
    const int rc = joins.IsWordUsed(id, used);
    if (rc != DB_OK) return rc;
    if (used) return DB_IN_USE;
    return DeleteRecordByID(id);
}

// ---------------------------------------------------------------- joins

void CDBJoinAssetFTSSearchWordTable::DescribeFields(xbase::Field4info& f) const {
    f.add("FTSWORD_ID", 'B', 8);
    f.add("ASSET_ID", 'B', 8);
    f.add("FLD_SET_ID", 'B', 8);
}

void CDBJoinAssetFTSSearchWordTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("FTS_ID_TAG", "FTSWORD_ID", ".NOT. DELETED()");
    t.add("ASS_ID_TAG", "ASSET_ID", ".NOT. DELETED()");
    char buf[96];
    std::snprintf(buf, sizeof buf, "STRZERO(%s,17)+STRZERO(%s,17)+STRZERO(%s,17)", "ASSET_ID", "FTSWORD_ID", "FLD_SET_ID");
    t.add("JASWFSFTAG", buf, ".NOT. DELETED()");
}

std::string CDBJoinAssetFTSSearchWordTable::JoinKey(std::int64_t assetId, std::int64_t wordId, std::int64_t fieldId) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%017" PRId64 "%017" PRId64 "%017" PRId64, assetId, wordId, fieldId);
    return buf;
}

int CDBJoinAssetFTSSearchWordTable::DoesJoinExist(std::int64_t assetId, std::int64_t wordId, std::int64_t fieldId,
                                                  int& exists) {
    exists = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tag(*data_, "JASWFSFTAG");
    const int kit = tag.isValid() ? tag.seek(JoinKey(assetId, wordId, fieldId).c_str()) : xbase::r4noTag;
    const int rc = MapKitResult(kit);
    if (rc == DB_OK && kit == 0) exists = 1;
    return rc;
}

int CDBJoinAssetFTSSearchWordTable::AddRecord(CDBJoinAssetFTSSearchWordRec& rec) {
    int exists = 0;
    int rc = DoesJoinExist(rec.ASSET_ID, rec.FTSWORD_ID, rec.FLD_SET_ID, exists);
    if (rc != DB_OK) return rc;
    if (exists) return DB_ALREADY_EXISTS;
    return AppendFilledRow(
        [&] {
            SetIDField("ASSET_ID", rec.ASSET_ID);
            SetIDField("FTSWORD_ID", rec.FTSWORD_ID);
            SetIDField("FLD_SET_ID", rec.FLD_SET_ID);
        },
        [&] {
            rec.JAFTS_ID = GetIDField("JAFTS_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBJoinAssetFTSSearchWordTable::AddJoinRecsByAssetID(std::int64_t assetId, const std::vector<std::string>& words,
                                                         std::int64_t fieldId, CDBFTSSearchWordTable& wordTable) {
    for (const std::string& word : words) {
        std::int64_t wordId = 0;
        int rc = wordTable.GetSearchWordID(word, wordId);
        if (rc == DB_NOT_FOUND) {
            CDBFTSSearchWordRec w;
            w.FTSWORD = word;
            if ((rc = wordTable.AddRecord(w)) != DB_OK) return rc;
            wordId = w.FTSWORD_ID;
        } else if (rc != DB_OK) {
            return rc;
        }
        int exists = 0;
        if ((rc = DoesJoinExist(assetId, wordId, fieldId, exists)) != DB_OK) return rc;
        if (exists) continue;
        CDBJoinAssetFTSSearchWordRec j;
        j.ASSET_ID = assetId;
        j.FTSWORD_ID = wordId;
        j.FLD_SET_ID = fieldId;
        if ((rc = AddRecord(j)) != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBJoinAssetFTSSearchWordTable::RemoveJoinRecsByAssetID(std::int64_t assetId, const CDBIDVector& fieldIds) {
    int rc = Select("ASS_ID_TAG");
    if (rc != DB_OK) return rc;
    CDBIDVector doomed;
    int kit = SeekID(assetId);
    for (; kit == 0; kit = SeekNextID(assetId)) {
        const std::int64_t field = GetIDField("FLD_SET_ID");
        if (fieldIds.empty() || std::find(fieldIds.begin(), fieldIds.end(), field) != fieldIds.end())
            doomed.push_back(GetIDField("JAFTS_ID"));
    }
    if (kit != xbase::r4after && kit != xbase::r4eof && (rc = MapKitResult(kit)) != DB_OK) return rc;
    for (std::int64_t id : doomed)
        if ((rc = DeleteRecordByID(id)) != DB_OK) return rc;
    return DB_OK;
}

int CDBJoinAssetFTSSearchWordTable::FindAssetsByWord(const std::string& word, CDBIDVector& assetIds,
                                                     CDBFTSSearchWordTable& wordTable) {
    assetIds.clear();
    std::int64_t wordId = 0;
    int rc = wordTable.GetSearchWordID(word, wordId);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    if ((rc = Select("FTS_ID_TAG")) != DB_OK) return rc;
    std::unordered_set<std::int64_t> seen;
    int kit = SeekID(wordId);
    for (; kit == 0; kit = SeekNextID(wordId)) {
        const std::int64_t asset = GetIDField("ASSET_ID");
        if (seen.insert(asset).second) assetIds.push_back(asset);
    }
    return kit == xbase::r4after || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBJoinAssetFTSSearchWordTable::IsWordUsed(std::int64_t wordId, int& used) {
    used = 0;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tag(*data_, "FTS_ID_TAG");
    const int kit = tag.isValid() ? tag.seek(static_cast<double>(wordId)) : xbase::r4noTag;
    const int rc = MapKitResult(kit);
    if (rc == DB_OK && kit == 0) used = 1;
    return rc;
}

}  // namespace cat
