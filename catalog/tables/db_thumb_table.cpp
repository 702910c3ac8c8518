#include "catalog/tables/db_thumb_table.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "platform/xbase/xbase_codes.h"

namespace cat {

namespace {
// Serialises the existence check and append of every thumbnail add in the process.
std::mutex& thumbnailLock() {
    static std::mutex m;
    return m;
}
}  // namespace

void CDBThumbTable::DescribeFields(xbase::Field4info& f) const {
    f.add("ASSET_ID", 'B', 8);
    f.add("THUMBNAIL", 'X', 0);
    for (const char* n : {"CRC", "SIZE", "WIDTH", "HEIGHT", "QUALITY", "CLR_TRFM"}) f.add(n, 'I', 10);
    f.add("IS_EMBED", 'I', 4);
}

void CDBThumbTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("ASS_ID_TAG", "ASSET_ID");
    t.add("AID_ND_TAG", "ASSET_ID", ".NOT. DELETED()");
}

int CDBThumbTable::Create(std::int64_t defnId) {
    defnId_ = defnId;
    name_ = TableNameFor(defnId);
    flags_ = 0;
    return CreateTableFiles(name_.c_str(), 0);
}

int CDBThumbTable::Open(std::int64_t defnId, int rebuild) {
    defnId_ = defnId;
    name_ = TableNameFor(defnId);
    return FixDBFIsFileAccessible(name_.c_str(), rebuild);
}

int CDBThumbTable::CreateNamed(const std::string& name, unsigned flags) {
    name_ = name;
    flags_ = flags;
    return CreateTableFiles(name.empty() ? nullptr : name_.c_str(), flags);
}

int CDBThumbTable::OpenNamed(const std::string& name) {
    name_ = name;
    defnId_ = 0;
    return FixDBFIsFileAccessible(name_.c_str(), 0);
}

int CDBThumbTable::CheckEmpty() {
    int rc = Select("ASS_ID_TAG");
    if (rc != DB_OK) return rc;
    const int kit = data_->top();
    if (kit == 0 && !data_->eof()) return DB_IN_USE;
    return kit == xbase::r4eof || kit == 0 ? DB_OK : MapKitResult(kit);
}

void CDBThumbTable::writeColumns(const CDBThumbnailRec& rec) {
    SetIntField("CRC", rec.CRC);
    SetIntField("WIDTH", rec.WIDTH);
    SetIntField("HEIGHT", rec.HEIGHT);
    SetIntField("QUALITY", rec.QUALITY);
    SetIntField("CLR_TRFM", rec.CLR_TRFM);
    SetSmallIntField("IS_EMBED", rec.IS_EMBED);
    SetIntField("SIZE", static_cast<int>(rec.Image.size()));
    SetMemoText("THUMBNAIL", rec.Image);
}

void CDBThumbTable::ReadThumbnail(CDBThumbnailRec& rec) {
    rec.THUMB_ID = GetIDField("THUMB_ID");
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.THM_DEF_ID = defnId_;
    rec.WIDTH = GetIntField("WIDTH");
    rec.HEIGHT = GetIntField("HEIGHT");
    rec.CRC = GetIntField("CRC");
    rec.QUALITY = GetIntField("QUALITY");
    rec.CLR_TRFM = GetIntField("CLR_TRFM");
    rec.IS_EMBED = static_cast<signed char>(GetIntField("IS_EMBED") & 0xFF);
    const int n = GetIntField("SIZE");
    std::string bytes = GetMemoText("THUMBNAIL");
    // "SIZE" says how many of the stored bytes are the image; never more than stored.
    if (n >= 0 && static_cast<std::size_t>(n) < bytes.size()) bytes.resize(static_cast<std::size_t>(n));
    rec.Image = std::move(bytes);
    rec.TS = GetTimeStampField("TS");
}

int CDBThumbTable::seekAsset(std::int64_t assetId, bool position, int& kit) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (position) {
        kit = data_->select("AID_ND_TAG");
        if (kit == 0) kit = data_->seek(static_cast<double>(assetId));
    } else {
        xbase::Tag4 tag(*data_, "AID_ND_TAG");
        kit = tag.isValid() ? tag.seek(static_cast<double>(assetId)) : xbase::r4noTag;
    }
    return MapKitResult(kit);
}

int CDBThumbTable::AddThumbnail(CDBThumbnailRec& rec) {
    std::lock_guard<std::mutex> lock(thumbnailLock());
    int kit = 0;
    int rc = seekAsset(rec.ASSET_ID, false, kit);
    if (rc != DB_OK) return rc;
    if (kit == 0) return DB_ALREADY_EXISTS;
    return AppendFilledRow(
        [&] {
            SetIDField("ASSET_ID", rec.ASSET_ID);
            writeColumns(rec);
        },
        [&] {
            rec.THUMB_ID = GetIDField("THUMB_ID");
            rec.THM_DEF_ID = defnId_;
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBThumbTable::AppendThumbnail(const CDBThumbnailRec& rec) {
    return AppendFilledRow([&] {
        SetIDField("ASSET_ID", rec.ASSET_ID);
        // A table made without an auto-incrementing id keeps the record's own id.
        const int idField = data_->fieldNumber("THUMB_ID");
        if (idField > 0 && data_->fieldDesc(idField - 1).attribute != xbase::r4autoIncrement) SetIDField("THUMB_ID", rec.THUMB_ID);
        writeColumns(rec);
    });
}

int CDBThumbTable::rewrite(CDBThumbnailRec& rec, bool checkStamp, const char*) {
    int kit = 0;
    int rc;
    if (!checkStamp && rec.THUMB_ID == 0) {
        rc = seekAsset(rec.ASSET_ID, true, kit);
    } else {
        int found = 0;
        rc = FindID(rec.THUMB_ID, found, true);
        kit = found ? 0 : xbase::r4after;
    }
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    CDBAssetTable* assets = TableManager()->AssetTable();
    if ((rc = assets->CheckReferencedID(rec.ASSET_ID)) != DB_OK) return rc;
    const long recNo = data_->recNo();
    if ((rc = LockRecord(recNo)) != DB_OK) return rc;
    data_->go(recNo);
    if (checkStamp && CompareTimeStamp(rec.TS) != 0) return UnlockRecord(DB_STALE_RECORD);
    WaitPastRowTimeStamp();
    writeColumns(rec);
    rc = WriteRecord();
    if (rc != DB_OK) return UnlockRecord(rc);
    rec.THUMB_ID = GetIDField("THUMB_ID");
    rec.TS = GetTimeStampField("TS");
    return UnlockRecord(DB_OK);
}

int CDBThumbTable::EditRecord(CDBThumbnailRec& rec) { return rewrite(rec, true, "CDBThumbTable::EditRecord"); }
int CDBThumbTable::UpdateRecord(CDBThumbnailRec& rec) { return rewrite(rec, false, "CDBThumbTable::UpdateRecord"); }

int CDBThumbTable::DeleteThumbnailsByAssetID(std::int64_t assetId) {
    int kit = 0;
    int rc = seekAsset(assetId, true, kit);
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    // Deleting a row drops it from the live tag: seek again for the next one.
    while (kit == 0) {
        if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
        data_->deleteRec();
        if ((rc = WriteRecord()) != DB_OK) return UnlockRecord(rc);
        kit = data_->seek(static_cast<double>(assetId));
    }
    rc = (kit == xbase::r4after || kit == xbase::r4eof) ? DB_OK : MapKitResult(kit);
    return UnlockRecord(rc);
}

int CDBThumbTable::HasThumbnail(std::int64_t assetId, int& has) {
    has = 0;
    int kit = 0;
    const int rc = seekAsset(assetId, false, kit);
    if (rc == DB_OK && kit == 0) has = 1;
    return rc;
}

int CDBThumbTable::GetThumbnailByAssetID(std::int64_t assetId, CDBThumbnailRec& rec) {
    int kit = 0;
    const int rc = seekAsset(assetId, true, kit);
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_NOT_FOUND;
    ReadThumbnail(rec);
    return DB_OK;
}

int CDBThumbTable::ReadThumbnails(CDBThumbnailRec* recs, unsigned short count) {
    if (!recs && count) return DB_BAD_ARGUMENT;
    for (unsigned short i = 0; i < count; ++i) {
        const int rc = GetThumbnailByAssetID(recs[i].ASSET_ID, recs[i]);
        if (rc == DB_NOT_FOUND) {
            recs[i].FreeData();
            continue;
        }
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBThumbTable::CheckThumbnailSize(std::int64_t assetId, unsigned rw, unsigned rh, unsigned sw, unsigned sh, int& found,
                                      int& good, int& embedded) {
    found = good = embedded = 0;
    int kit = 0;
    const int rc = seekAsset(assetId, true, kit);
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_OK;
    found = 1;
    embedded = (GetIntField("IS_EMBED") & 0xFF) == 1 ? 1 : 0;
    const unsigned w = static_cast<unsigned>(GetIntField("WIDTH"));
    const unsigned h = static_cast<unsigned>(GetIntField("HEIGHT"));
    if (rw == 0 || rh == 0) good = 1;
    else good = (w < rw && h < rh && rw < sw && rh < sh) ? 0 : 1;
    return DB_OK;
}

int CDBThumbTable::CheckThumbnailMatch(std::int64_t assetId, unsigned rw, unsigned rh, unsigned sw, unsigned sh, int t,
                                       int& found, int& good, int& embedded) {
    found = good = embedded = 0;
    int kit = 0;
    const int rc = seekAsset(assetId, true, kit);
    if (rc != DB_OK) return rc;
    if (kit != 0) return DB_OK;
    found = 1;
    embedded = (GetIntField("IS_EMBED") & 0xFF) == 1 ? 1 : 0;
    const unsigned w = static_cast<unsigned>(GetIntField("WIDTH"));
    const unsigned h = static_cast<unsigned>(GetIntField("HEIGHT"));
    if (rw == 0 || rh == 0) good = 1;
    else if (w == sw && h == sh) {
        if (w <= rw && h <= rh) good = 1;
        else if (w > rw) good = h == rh ? 1 : 0;
        else good = w == rw ? 1 : 0;
    } else {
        good = (w == rw || h == rh) ? 1 : 0;
    }
    if (good && GetIntField("CLR_TRFM") != t) good = 0;
    return DB_OK;
}

int CDBThumbTable::ExportSelectedThumbnails(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (folder.empty()) return DB_BAD_ARGUMENT;
    const std::unordered_set<std::int64_t> wanted(assetIds.begin(), assetIds.end());
    return exportThroughScratch(folder, name_, progress, [&](CDBThumbTable& copy) {
        if (!wanted.empty() && !wanted.count(GetIDField("ASSET_ID"))) return DB_OK;
        return CopyRecordTo(copy);
    });
}

int CDBThumbTable::ExportThumbnailsRenumbered(const std::string& folder,
                                              const std::map<std::int64_t, std::int64_t>* newAssetIds,
                                              const std::string& fileName, IProgress* progress) {
    if (!newAssetIds) return DB_NO_BACKUP_TABLE;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    if (folder.empty()) return DB_BAD_ARGUMENT;
    return exportThroughScratch(folder, fileName.empty() ? name_ : fileName, progress, [&](CDBThumbTable& copy) {
        const auto it = newAssetIds->find(GetIDField("ASSET_ID"));
        if (it == newAssetIds->end()) return DB_OK;
        int rc = CopyRecordTo(copy);
        if (rc != DB_OK) return rc;
        if ((rc = copy.LockRecord(copy.data_->recNo())) != DB_OK) return rc;
        copy.SetIDField("ASSET_ID", it->second);
        return copy.UnlockRecord(copy.WriteRecord());
    });
}

int CDBThumbTable::exportThroughScratch(const std::string& folder, const std::string& fileName, IProgress* progress,
                                        const std::function<int(CDBThumbTable& copy)>& copyRow) {
    // A scratch table of the same columns whose thumbnail ids are plain
    // numbers, so that the copied ids stay; it goes when it is closed.
    CDBThumbTable copy(catalog_);
    int rc = copy.CreateNamed(std::string(), DB_CREATE_ID_NO_AUTOINC);
    if (rc == DB_OK) rc = Select("ID_ND_TAG");
    int kit = 0;
    if (rc == DB_OK) {
        for (kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1))
            if ((rc = copyRow(copy)) != DB_OK) break;
        if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = MapKitResult(kit);
    }
    if (rc == DB_OK) rc = copy.CopyTo(folder, fileName.c_str(), progress, false);
    const int closed = copy.Close();
    return rc == DB_OK ? closed : rc;
}

int CDBThumbTable::Compact() {
    namespace fs = std::filesystem;
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::string own = name_;
    const std::int64_t defn = defnId_;
    const std::string work = "Temp" + own;
    std::error_code ec;
    for (const char* ext : {"dbf", "cdx", "fpt"}) fs::remove(FilePath(work.c_str(), ext), ec);

    CDBThumbTable temp(catalog_);
    int rc = temp.CreateNamed(work, 0);
    bool made = rc == DB_OK;
    if (rc == DB_OK) rc = temp.OpenNamed(work);
    CDBAssetTable* assets = TableManager()->AssetTable();
    if (rc == DB_OK) rc = assets->Select("F_ID_TAG");
    if (rc == DB_OK) {
        int kit = assets->GetData4()->top();
        for (; kit == 0 && !assets->GetData4()->eof(); kit = assets->GetData4()->skip(1)) {
            if (assets->GetData4()->deleted()) continue;
            int found = 0;
            if ((rc = seekAsset(assets->GetIDField("ASSET_ID"), true, found)) != DB_OK) break;
            if (found != 0) continue;
            CDBThumbnailRec rec;
            ReadThumbnail(rec);
            temp.AddThumbnail(rec);  // a second live row of one asset is dropped here
        }
        if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = MapKitResult(kit);
    }
    if (rc == DB_OK) rc = temp.Reindex();
    if (rc == DB_OK) rc = temp.Close();
    if (rc == DB_OK) rc = Close();
    if (rc == DB_OK) {
        // Each work file replaces its twin in one step: no moment without a table.
        for (const char* ext : {"dbf", "cdx", "fpt"}) {
            const std::string from = FilePath(work.c_str(), ext), to = FilePath(own.c_str(), ext);
            if (fs::exists(from, ec)) fs::rename(from, to, ec);
            else fs::remove(to, ec);
        }
        made = false;
        rc = defn ? Open(defn, 0) : OpenNamed(own);
    }
    if (made) {
        temp.Close();
        for (const char* ext : {"dbf", "cdx", "fpt"}) fs::remove(FilePath(work.c_str(), ext), ec);
    }
    return rc;
}

int CDBThumbTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    found = 0;
    targetId = 0;
    sourceId = source.GetIDField("THUMB_ID");
    const CDBAssetTable* assets = TableManager()->AssetTable();
    const std::int64_t asset = assets->MappedID(source.GetIDField("ASSET_ID"));
    if (asset == -1) return DB_IMPORT_REFUSED;  // the asset was refused, so is its thumbnail
    int kit = 0;
    const int rc = seekAsset(asset, true, kit);
    if (rc != DB_OK) return rc;
    if (kit == 0) {
        found = 1;
        targetId = GetIDField("THUMB_ID");
    }
    return DB_OK;
}

int CDBThumbTable::UpdateFromImport(CDBTableBase& source, std::int64_t, unsigned) {
    int rc = LockRecord(data_->recNo());
    if (rc != DB_OK) return rc;
    for (const char* n : {"CRC", "SIZE", "WIDTH", "HEIGHT"}) SetIntField(n, source.GetIntField(n));
    SetMemoText("THUMBNAIL", source.GetMemoText("THUMBNAIL"));
    return UnlockRecord(WriteRecord());
}

int CDBThumbTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    targetId = 0;
    int rc = source.CopyRecordTo(*this);
    if (rc != DB_OK) return rc;
    const CDBAssetTable* assets = TableManager()->AssetTable();
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    SetIDField("ASSET_ID", std::max<std::int64_t>(0, assets->MappedID(source.GetIDField("ASSET_ID"))));
    rc = UnlockRecord(WriteRecord());
    if (rc == DB_OK) targetId = GetIDField("THUMB_ID");
    return rc;
}

}  // namespace cat
