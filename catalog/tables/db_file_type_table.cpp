#include "catalog/tables/db_file_type_table.h"

#include <memory>

#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_table_set.h"
#include "platform/system/text.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace {

std::string trimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool walkOk(int kit) { return kit == 0 || kit == xbase::r4eof; }

// One bracket set at p (just after '['): advances p past the closing ']'.
bool matchSet(const std::string& pat, std::size_t& p, char c) {
    bool negate = false;
    if (p < pat.size() && pat[p] == '!') {
        negate = true;
        ++p;
    }
    bool hit = false;
    bool first = true;
    while (p < pat.size() && (first || pat[p] != ']')) {
        first = false;
        char lo = pat[p];
        if (lo == '\\' && p + 1 < pat.size()) lo = pat[++p];
        ++p;
        char hi = lo;
        if (p + 1 < pat.size() && pat[p] == '-' && pat[p + 1] != ']') {
            hi = pat[p + 1];
            if (hi == '\\' && p + 2 < pat.size()) hi = pat[++p + 1];
            p += 2;
        }
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
            static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
            hit = true;
    }
    if (p < pat.size()) ++p;  // the closing ']'
    return hit != negate;
}

bool globAt(const std::string& pat, std::size_t p, const std::string& s, std::size_t i) {
    while (p < pat.size()) {
        const char c = pat[p];
        if (c == '*') {
            while (p < pat.size() && pat[p] == '*') ++p;
            if (p == pat.size()) return true;
            for (std::size_t k = i; k <= s.size(); ++k)
                if (globAt(pat, p, s, k)) return true;
            return false;
        }
        if (i >= s.size()) return false;
        if (c == '?') {
            ++p;
        } else if (c == '[') {
            ++p;
            if (!matchSet(pat, p, s[i])) return false;
        } else {
            char lit = c;
            if (c == '\\' && p + 1 < pat.size()) lit = pat[++p];
            if (lit != s[i]) return false;
            ++p;
        }
        ++i;
    }
    return i == s.size();
}

// The extensions of a list, upper-cased, without blanks and empty entries.
std::vector<std::string> splitExtensions(const std::string& list) {
    std::vector<std::string> out;
    const std::string up = sys::UpperCase(list);
    std::size_t start = 0;
    while (start <= up.size()) {
        std::size_t comma = up.find(',', start);
        if (comma == std::string::npos) comma = up.size();
        std::string ext = trimBlanks(up.substr(start, comma - start));
        if (!ext.empty()) out.push_back(std::move(ext));
        start = comma + 1;
    }
    return out;
}

}  // namespace

bool FileTypeGlobMatch(const std::string& pattern, const std::string& text) { return globAt(pattern, 0, text, 0); }

// ---------------------------------------------------------------- FileType

void CDBFileTypeTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 40);
    f.add("EXT_LIST", 'C', 200);
}

void CDBFileTypeTable::writeFields(const CDBFileTypeRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetFieldText("EXT_LIST", rec.EXT_LIST);
}

int CDBFileTypeTable::AddRecord(CDBFileTypeRec& rec) {
    const bool counts = CountsIDs();
    return AppendFilledRow([&] {
                               writeFields(rec);
                               if (!counts) SetIDField("FILE_TP_ID", rec.FILE_TP_ID);
                           },
                           [&] {
                               rec.FILE_TP_ID = GetIDField("FILE_TP_ID");
                               rec.TS = GetTimeStampField("TS");
                           });
}

int CDBFileTypeTable::EditRecord(CDBFileTypeRec& rec) {
    return EditFilledRow(rec.FILE_TP_ID, rec.TS, [&] { writeFields(rec); },
                         [&] { rec.TS = GetTimeStampField("TS"); });
}

void CDBFileTypeTable::ReadRecord(CDBFileTypeRec& rec) {
    rec.FILE_TP_ID = GetIDField("FILE_TP_ID");
    rec.NAME = GetFieldText("NAME");
    rec.EXT_LIST = GetFieldText("EXT_LIST");
    rec.TS = GetTimeStampField("TS");
}

int CDBFileTypeTable::GetRecord(CDBFileTypeRec& rec) {
    int found = 0;
    const int rc = FindID(rec.FILE_TP_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadRecord(rec);
    return DB_OK;
}

int CDBFileTypeTable::GetRecordByName(const std::string& name, CDBFileTypeRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    // A handful of rows: walked and compared whole, letter case ignored.
    int found = 0;
    const int rc = FindRowByTextIgnoringCase("NAME", name, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadRecord(rec);
    return DB_OK;
}

int CDBFileTypeTable::GetRecordList(const std::string* filter, CDBFileTypeList& list,
                                    const volatile unsigned char* cancel) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    std::string pattern;
    const bool usePattern = filter && !filter->empty();
    if (usePattern) {
        pattern = sys::UpperCase("*" + *filter + "*");
        if (pattern.rfind("**", 0) == 0) pattern.erase(0, 1);
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "**") == 0) pattern.pop_back();
        pattern = sys::LowerCase(pattern);
    }
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        if (cancel && *cancel) break;
        if (usePattern) {
            const std::string exts = GetFieldText("EXT_LIST");
            if (exts.empty() || !FileTypeGlobMatch(pattern, sys::LowerCase(exts))) continue;
        }
        auto rec = std::make_unique<CDBFileTypeRec>();
        ReadRecord(*rec);
        const std::int64_t id = rec->FILE_TP_ID;
        if (list.Add(id, std::move(rec)) != DB_OK) return DB_DUPLICATE_KEY;
    }
    return walkOk(kit) ? DB_OK : MapKitResult(kit);
}

int CDBFileTypeTable::BuildExtensionMap() {
    extMap_.clear();
    extMapBuilt_ = true;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        const std::int64_t id = GetIDField("FILE_TP_ID");
        for (std::string& ext : splitExtensions(GetFieldText("EXT_LIST"))) extMap_[std::move(ext)] = id;
    }
    return walkOk(kit) ? DB_OK : MapKitResult(kit);
}

int CDBFileTypeTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    int rc = DB_OK;
    if (!extMapBuilt_ && (rc = BuildExtensionMap()) != DB_OK) return rc;
    found = 0;
    sourceId = source.GetIDField("FILE_TP_ID");
    const std::vector<std::string> exts = splitExtensions(source.GetFieldText("EXT_LIST"));
    if (exts.empty()) {
        CDBFileTypeRec own;
        rc = GetRecordByName(source.GetFieldText("NAME"), own);
        if (rc == DB_NOT_FOUND) return DB_OK;
        if (rc != DB_OK) return rc;
        found = 1;
        targetId = own.FILE_TP_ID;
        return DB_OK;
    }
    for (const std::string& ext : exts) {
        auto it = extMap_.find(ext);
        if (it != extMap_.end() && it->second != 0) {
            found = 1;
            targetId = it->second;
            break;
        }
    }
    return DB_OK;
}

// ---------------------------------------------------------------- AssetType

void CDBAssetTypeTable::DescribeFields(xbase::Field4info& f) const {
    f.add("NAME", 'C', 20);
    f.add("DESCR", 'C', 80);
}

void CDBAssetTypeTable::DescribeIndexTags(xbase::Tag4info& t) const { t.add("NAME_TAG", "NAME"); }

void CDBAssetTypeTable::writeFields(const CDBAssetTypeRec& rec) {
    SetFieldText("NAME", rec.NAME);
    SetFieldText("DESCR", rec.DESCR);
}

int CDBAssetTypeTable::AddRecord(CDBAssetTypeRec& rec) {
    const bool counts = CountsIDs();
    return AppendFilledRow([&] {
                               writeFields(rec);
                               if (!counts) SetIDField("ASST_TP_ID", rec.ASST_TP_ID);
                           },
                           [&] {
                               rec.ASST_TP_ID = GetIDField("ASST_TP_ID");
                               rec.TS = GetTimeStampField("TS");
                           });
}

int CDBAssetTypeTable::EditRecord(CDBAssetTypeRec& rec) {
    return EditFilledRow(rec.ASST_TP_ID, rec.TS, [&] { writeFields(rec); },
                         [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBAssetTypeTable::GetRecordList(CDBAssetTypeList& list) {
    return ReadAllRowsInto<CDBAssetTypeRec>(list, [&](CDBAssetTypeRec& rec) {
        rec.ASST_TP_ID = GetIDField("ASST_TP_ID");
        rec.NAME = GetFieldText("NAME");
        rec.DESCR = GetFieldText("DESCR");
        rec.TS = GetTimeStampField("TS");
        return rec.ASST_TP_ID;
    });
}

int CDBAssetTypeTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    sourceId = source.GetIDField("ASST_TP_ID");
    const int rc = FindRowByTextIgnoringCase("NAME", source.GetFieldText("NAME"), found);
    if (rc == DB_OK && found) targetId = GetIDField("ASST_TP_ID");
    return rc;
}

int CDBAssetTypeTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) {
    const std::string descr = source.GetFieldText("DESCR");
    int rc = LockRowByID(targetId);
    if (rc != DB_OK) return rc;
    SetFieldText("DESCR", descr);
    return UnlockRecord(WriteRecord());
}

// ---------------------------------------------------------------- JoinAssetTypeFileType

void CDBJoinAssetTypeFileTypeTable::DescribeFields(xbase::Field4info& f) const {
    f.add("FILE_TP_ID", 'B', 8);
    f.add("ASST_TP_ID", 'B', 8);
}

void CDBJoinAssetTypeFileTypeTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("ATYPID_TAG", "ASST_TP_ID");
    t.add("FTYPID_TAG", "FILE_TP_ID");
}

int CDBJoinAssetTypeFileTypeTable::findPair(std::int64_t fileTypeId, std::int64_t assetTypeId, std::int64_t& joinId) {
    joinId = 0;
    bool found = false;
    const int rc = VisitLiveRowsOfID("FTYPID_TAG", fileTypeId, [&] {
        if (GetIDField("ASST_TP_ID") != assetTypeId) return true;
        joinId = GetIDField("ID");
        found = true;
        return false;
    });
    if (rc != DB_OK) return rc;
    return found ? DB_OK : DB_NOT_FOUND;
}

int CDBJoinAssetTypeFileTypeTable::AddRecord(std::int64_t fileTypeId, std::int64_t assetTypeId, std::int64_t& joinId) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    std::int64_t existing = 0;
    int rc = findPair(fileTypeId, assetTypeId, existing);
    if (rc == DB_OK) {
        joinId = existing;
        return DB_ALREADY_EXISTS;
    }
    if (rc != DB_NOT_FOUND) return rc;
    CDBFileTypeTable* fileTypes = fileTypes_ ? fileTypes_ : TableManager()->FileTypeTable();
    if (!assetTypes_ || !fileTypes) return DB_TABLE_NOT_OPEN;
    if ((rc = assetTypes_->CheckReferencedID(assetTypeId)) != DB_OK) return rc;
    if ((rc = fileTypes->CheckReferencedID(fileTypeId)) != DB_OK) return rc;
    return AppendFilledRow([&] { writePair(fileTypeId, assetTypeId); }, [&] { joinId = GetIDField("ID"); });
}

int CDBJoinAssetTypeFileTypeTable::AddRecordDirect(std::int64_t fileTypeId, std::int64_t assetTypeId) {
    return AppendFilledRow([&] { writePair(fileTypeId, assetTypeId); });
}

void CDBJoinAssetTypeFileTypeTable::writePair(std::int64_t fileTypeId, std::int64_t assetTypeId) {
    SetIDField("FILE_TP_ID", fileTypeId);
    SetIDField("ASST_TP_ID", assetTypeId);
}

int CDBJoinAssetTypeFileTypeTable::joinIDs(const char* tag, std::int64_t id, std::vector<std::int64_t>& ids) {
    return VisitLiveRowsOfID(tag, id, [&] {
        ids.push_back(GetIDField("ID"));
        return true;
    });
}

int CDBJoinAssetTypeFileTypeTable::GetJoinIDsOfAssetType(std::int64_t assetTypeId, std::vector<std::int64_t>& ids) {
    return joinIDs("ATYPID_TAG", assetTypeId, ids);
}

int CDBJoinAssetTypeFileTypeTable::GetJoinIDsOfFileType(std::int64_t fileTypeId, std::vector<std::int64_t>& ids) {
    return joinIDs("FTYPID_TAG", fileTypeId, ids);
}

int CDBJoinAssetTypeFileTypeTable::GetFileTypesOfAssetType(std::int64_t assetTypeId, CDBFileTypeList& list) {
    CDBFileTypeTable* fileTypes = fileTypes_ ? fileTypes_ : TableManager()->FileTypeTable();
    if (!fileTypes) return DB_TABLE_NOT_OPEN;
    std::vector<std::int64_t> typeIds;
    int rc = VisitLiveRowsOfID("ATYPID_TAG", assetTypeId, [&] {
        typeIds.push_back(GetIDField("FILE_TP_ID"));
        return true;
    });
    if (rc != DB_OK) return rc;
    for (std::int64_t id : typeIds) {
        auto rec = std::make_unique<CDBFileTypeRec>();
        rec->FILE_TP_ID = id;
        rc = fileTypes->GetRecord(*rec);
        if (rc == DB_NOT_FOUND) continue;  // a join to a deleted file type
        if (rc != DB_OK) return rc;
        list.Add(id, std::move(rec));  // a second join of one type is ignored
    }
    return DB_OK;
}

int CDBJoinAssetTypeFileTypeTable::IsFileTypeInAssetTypes(std::int64_t fileTypeId, const std::int64_t* assetTypeIds,
                                                          int count, int& inSet) {
    return VisitLiveRowsOfID("FTYPID_TAG", fileTypeId, [&] {
        const std::int64_t assetType = GetIDField("ASST_TP_ID");
        for (int i = 0; i < count && assetTypeIds; ++i) {
            if (assetTypeIds[i] == assetType) {
                inSet = 1;
                return false;
            }
        }
        return true;
    });
}

int CDBJoinAssetTypeFileTypeTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                                   std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("ID");
    CDBFileTypeTable* fileTypes = fileTypes_ ? fileTypes_ : TableManager()->FileTypeTable();
    const std::int64_t assetType = assetTypes_ ? assetTypes_->MappedID(source.GetIDField("ASST_TP_ID")) : 0;
    const std::int64_t fileType = fileTypes ? fileTypes->MappedID(source.GetIDField("FILE_TP_ID")) : 0;
    std::int64_t own = 0;
    const int rc = findPair(fileType, assetType, own);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc != DB_OK) return rc;
    found = 1;
    targetId = own;
    return DB_OK;
}

int CDBJoinAssetTypeFileTypeTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBFileTypeTable* fileTypes = fileTypes_ ? fileTypes_ : TableManager()->FileTypeTable();
    const std::int64_t assetType = assetTypes_ ? assetTypes_->MappedID(source.GetIDField("ASST_TP_ID")) : 0;
    const std::int64_t fileType = fileTypes ? fileTypes->MappedID(source.GetIDField("FILE_TP_ID")) : 0;
    int rc = AppendCopyOfCurrent(source, targetId);
    if (rc != DB_OK) return rc;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    writePair(fileType, assetType);
    rc = UnlockRecord(WriteRecord());
    targetId = GetIDField("ID");
    return rc;
}

// ---------------------------------------------------------------- default rows

int AddDefaultTypeRecords(CDBAssetTypeTable& assetTypes, CDBFileTypeTable& fileTypes, CDBJoinAssetTypeFileTypeTable& joins) {
    auto text = [](unsigned id, const char* fallback) {
        std::string s = LoadCatalogString(id);
        return s.empty() ? std::string(fallback) : s;
    };
    CDBAssetTypeRec all;
    all.NAME = text(40121, "All");
    all.DESCR = text(40122, "All assets");
    int rc = assetTypes.AddRecord(all);
    if (rc != DB_OK) return rc;
    CDBFileTypeRec folder;
    folder.NAME = text(40000, "Folder");
    folder.EXT_LIST = LoadCatalogString(40001);
    if ((rc = fileTypes.AddRecord(folder)) != DB_OK) return rc;
    if ((rc = joins.AddRecordDirect(folder.FILE_TP_ID, all.ASST_TP_ID)) != DB_OK) return rc;
    CDBFileTypeRec file;
    file.NAME = text(40002, "File");
    file.EXT_LIST = LoadCatalogString(40003);
    return fileTypes.AddRecord(file);
}

}  // namespace cat
