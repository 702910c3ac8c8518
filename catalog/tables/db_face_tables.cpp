// The Face and FaceDescriptor tables.
#include "catalog/tables/db_face_tables.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "catalog/tables/db_asset_table.h"

namespace cat {

namespace {

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

// Whether a live row of the tag has the id, without moving the table.
int TagHasID(CDBTableBase& t, const char* tag, std::int64_t id, int& found) {
    found = 0;
    if (!t.IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tg = t.GetTag(tag);
    if (!tg.isValid()) return DB_NO_TAG;
    const int kit = tg.seek(static_cast<double>(id));
    if (kit == 0) found = 1;
    return kit == 0 || WalkEnded(kit) ? DB_OK : t.MapKitResult(kit);
}

const struct {
    const char* name;
    double CRectRelative::*box;
    bool display;
} kBoxFields[] = {
    {"ABB_X", &CRectRelative::x, false},     {"ABB_Y", &CRectRelative::y, false},
    {"ABB_W", &CRectRelative::width, false}, {"ABB_H", &CRectRelative::height, false},
    {"DBB_X", &CRectRelative::x, true},      {"DBB_Y", &CRectRelative::y, true},
    {"DBB_W", &CRectRelative::width, true},  {"DBB_H", &CRectRelative::height, true},
};

}  // namespace

FaceDescriptorCompare& FaceDescriptorComparer() {
    static FaceDescriptorCompare compare;
    return compare;
}

// ---------------------------------------------------------------- faces

void CDBFaceTable::DescribeFields(xbase::Field4info& f) const {
    f.add("ASSET_ID", 'B', 8);
    f.add("PAGE_NUM", 'I', 10);
    f.add("ABB_X", 'B', 8);
    f.add("ABB_Y", 'B', 8);
    f.add("ABB_W", 'B', 8);
    f.add("ABB_H", 'B', 8);
    f.add("ALG_ROT_A", 'B', 8);
    f.add("DBB_X", 'B', 8);
    f.add("DBB_Y", 'B', 8);
    f.add("DBB_W", 'B', 8);
    f.add("DBB_H", 'B', 8);
    f.add("DIS_ROT_A", 'B', 8);
    f.add("ISMANUAL", 'I', 4);
    f.add("DESC_ID", 'B', 8);
}

void CDBFaceTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("ASS_ID_TAG", "ASSET_ID", ".NOT. DELETED()");
    t.add("DESC_TAG", "DESC_ID", ".NOT. DELETED()");
}

void CDBFaceTable::readRow(CDBFaceRec& rec) {
    rec.FACE_ID = GetIDField("FACE_ID");
    rec.ASSET_ID = GetIDField("ASSET_ID");
    rec.DESC_ID = GetIDField("DESC_ID");
    rec.PAGE_NUM = GetIntField("PAGE_NUM");
    for (const auto& b : kBoxFields) {
        CRectRelative& box = b.display ? rec.DispBox : rec.AlgBox;
        box.*b.box = GetDoubleField(b.name);
    }
    rec.AlgAngle = GetDoubleField("ALG_ROT_A");
    rec.DispAngle = GetDoubleField("DIS_ROT_A");
    rec.ISMANUAL = static_cast<unsigned char>(GetIntField("ISMANUAL"));
    rec.TS = GetTimeStampField("TS");
}

int CDBFaceTable::AddRecord(CDBFaceRec& rec) {
    CDBAssetTable* assets = TableManager() ? TableManager()->AssetTable() : nullptr;
    if (!assets || !IsOpen()) return DB_TABLE_NOT_OPEN;
    const int rc = assets->CheckReferencedID(rec.ASSET_ID);
    if (rc != DB_OK) return rc;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            if (!counts) SetIDField("FACE_ID", rec.FACE_ID);
            SetIDField("ASSET_ID", rec.ASSET_ID);
            SetIDField("DESC_ID", rec.DESC_ID);
            SetIntField("PAGE_NUM", rec.PAGE_NUM);
            SetIntField("ISMANUAL", rec.ISMANUAL);
            for (const auto& b : kBoxFields) SetDoubleField(b.name, (b.display ? rec.DispBox : rec.AlgBox).*b.box);
            SetDoubleField("ALG_ROT_A", rec.AlgAngle);
            SetDoubleField("DIS_ROT_A", rec.DispAngle);
        },
        [&] {
            rec.FACE_ID = GetIDField("FACE_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBFaceTable::DeleteFace(std::int64_t faceId, std::int64_t& descId, int& descOrphaned, int& wasManual) {
    descId = 0;
    descOrphaned = wasManual = 0;
    int rc = LockRowByID(faceId);
    if (rc != DB_OK) return rc;
    descId = GetIDField("DESC_ID");
    wasManual = GetIntField("ISMANUAL") == 1 ? 1 : 0;
    data_->deleteRec();
    if ((rc = UnlockRecord(WriteRecord())) != DB_OK) return rc;
    if (descId > 0) {
        int used = 0;
        if ((rc = IsDescriptorUsed(descId, used)) != DB_OK) return rc;
        descOrphaned = used ? 0 : 1;
    }
    return DB_OK;
}

int CDBFaceTable::IsDescriptorUsed(std::int64_t descId, int& used) { return TagHasID(*this, "DESC_TAG", descId, used); }

int CDBFaceTable::GetAssetFaceList(std::int64_t assetId, CDBFaceList& list) {
    int rc = DB_OK;
    const int walked = VisitLiveRowsOfID("ASS_ID_TAG", assetId, [&] {
        auto rec = std::make_unique<CDBFaceRec>();
        readRow(*rec);
        const std::int64_t id = rec->FACE_ID;
        rc = list.Add(id, std::move(rec));
        return rc == DB_OK;
    });
    return rc != DB_OK ? rc : walked;
}

int CDBFaceTable::GetFaceIDsOfAsset(std::int64_t assetId, CDBIDVector& ids) {
    return VisitLiveRowsOfID("ASS_ID_TAG", assetId, [&] {
        ids.push_back(GetIDField("FACE_ID"));
        return true;
    });
}

int CDBFaceTable::GetAssetIDOfFace(std::int64_t faceId, std::int64_t& assetId) {
    int rc = Select("ID_TAG");
    if (rc != DB_OK) return rc;
    const int kit = SeekID(faceId);
    if (kit != 0) return WalkEnded(kit) ? DB_NOT_FOUND : MapKitResult(kit);
    assetId = GetIDField("ASSET_ID");
    return DB_OK;
}

int CDBFaceTable::CollectAssetIDsByDescriptorID(std::int64_t descId, std::set<std::int64_t>& ids) {
    return VisitLiveRowsOfID("DESC_TAG", descId, [&] {
        ids.insert(GetIDField("ASSET_ID"));
        return true;
    });
}

int CDBFaceTable::GetAssetIDsByDescriptorID(std::int64_t descId, CDBIDVector& ids) {
    return VisitLiveRowsOfID("DESC_TAG", descId, [&] {
        ids.push_back(GetIDField("ASSET_ID"));
        return true;
    });
}

int CDBFaceTable::collectAssets(const char* tag, const CDBIDVector& keys, CDBIDVector& assetIds) {
    std::set<std::int64_t> seenKeys, seenAssets;
    for (std::int64_t key : keys) {
        if (!seenKeys.insert(key).second) continue;
        const int rc = VisitLiveRowsOfID(tag, key, [&] {
            const std::int64_t asset = GetIDField("ASSET_ID");
            if (seenAssets.insert(asset).second) assetIds.push_back(asset);
            return true;
        });
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBFaceTable::GetAssetIDsForFaceDescriptorIDs(const CDBIDVector& descIds, CDBIDVector& assetIds) {
    return collectAssets("DESC_TAG", descIds, assetIds);
}

int CDBFaceTable::GetAssetIDsForFaceIDs(const CDBIDVector& faceIds, CDBIDVector& assetIds) {
    return collectAssets("ID_ND_TAG", faceIds, assetIds);
}

int CDBFaceTable::IsManualFace(std::int64_t faceId, int& manual) {
    manual = 0;
    int found = 0;
    const int rc = FindID(faceId, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    manual = GetIntField("ISMANUAL") == 1 ? 1 : 0;
    return DB_OK;
}

int CDBFaceTable::UpdateFaceDisplayBoundingBox(std::int64_t faceId, const CRectRelative& box) {
    const int rc = LockRowByID(faceId);
    if (rc != DB_OK) return rc;
    for (const auto& b : kBoxFields)
        if (b.display) SetDoubleField(b.name, box.*b.box);
    return UnlockRecord(WriteRecord());
}

int CDBFaceTable::deleteFacesOf(std::int64_t assetId, bool descriptors) {
    CDBTableSet* tm = TableManager();
    int rc = Select("ASS_ID_TAG");
    if (rc != DB_OK) return rc;
    int kit = SeekID(assetId);
    if (WalkEnded(kit)) return DB_NOT_FOUND;
    // Each deleted face leaves the tag: seeking the asset again finds the next.
    for (; kit == 0 && rc == DB_OK; kit = (Select("ASS_ID_TAG"), SeekID(assetId))) {
        if ((rc = LockRecord(data_->recNo())) != DB_OK) break;
        const bool manual = GetIntField("ISMANUAL") == 1;
        const std::int64_t face = GetIDField("FACE_ID");
        const std::int64_t desc = GetIDField("DESC_ID");
        data_->deleteRec();
        if ((rc = WriteRecord()) != DB_OK) break;
        if (manual && tm->ManualFacePersonTable()) {
            rc = tm->ManualFacePersonTable()->DeleteByFaceID(face);
            if (rc == DB_NOT_FOUND) rc = DB_OK;
        }
        if (rc == DB_OK && descriptors && desc > 0) {
            int used = 0;
            if ((rc = IsDescriptorUsed(desc, used)) != DB_OK || used) continue;
            if (CDBRecognizedPersonTable* rp = tm->RecognizedPersonTable()) {
                rc = rp->DeleteByDescriptorID(desc);
                if (rc == DB_NOT_FOUND) rc = DB_OK;
            }
            if (rc == DB_OK && tm->FaceDescriptorTable()) {
                rc = tm->FaceDescriptorTable()->DeleteRecordByID(desc);
                if (rc == DB_NOT_FOUND) rc = DB_OK;
            }
        }
    }
    if (rc == DB_OK && !WalkEnded(kit) && kit != 0) rc = MapKitResult(kit);
    return UnlockRecord(rc);
}

int CDBFaceTable::DeleteFacesOfAsset(std::int64_t assetId) { return deleteFacesOf(assetId, false); }

int CDBFaceTable::DeleteFacesOfAssetWithDescriptors(std::int64_t assetId) { return deleteFacesOf(assetId, true); }

int CDBFaceTable::CopyForExport(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress,
                                CDBIDVector& faceIds, CDBIDVector& descIds) {
    return CopyRowsOfIDs("ASS_ID_TAG", assetIds, folder, TableName(), progress, [&] {
        faceIds.push_back(GetIDField("FACE_ID"));
        descIds.push_back(GetIDField("DESC_ID"));
    });
}

int CDBFaceTable::GetMergedAssetIDs(CDBIDVector& ids) {
    ids.insert(ids.end(), mergedAssets_.begin(), mergedAssets_.end());
    return DB_OK;
}

int CDBFaceTable::MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) {
    mergedAssets_.clear();
    return ImportFrom(other, flags, progress);
}

int CDBFaceTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t&) {
    found = 0;
    sourceId = source.GetIDField("FACE_ID");
    CDBAssetTable* assets = TableManager()->AssetTable();
    const std::int64_t asset = source.GetIDField("ASSET_ID");
    // A face of an asset the asset merge refused is refused with it.
    return asset > 0 && assets && assets->MappedID(asset) == -1 ? DB_IMPORT_REFUSED : DB_OK;
}

int CDBFaceTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBTableSet* tm = TableManager();
    if (!tm->AssetTable() || !tm->FaceDescriptorTable()) return DB_TABLE_NOT_OPEN;
    const std::int64_t asset = std::max<std::int64_t>(0, tm->AssetTable()->MappedID(source.GetIDField("ASSET_ID")));
    std::int64_t desc = source.GetIDField("DESC_ID");
    if (desc > 0) desc = std::max<std::int64_t>(0, tm->FaceDescriptorTable()->MappedID(desc));
    const int rc = source.CopyRecordTo(*this, [&] {
        SetIDField("ASSET_ID", asset);
        SetIDField("DESC_ID", desc);
    });
    if (rc == DB_OK) targetId = GetIDField("FACE_ID");
    return rc;
}

void CDBFaceTable::AfterImportRecord(CDBTableBase& source) {
    const std::int64_t desc = source.GetIDField("DESC_ID");
    const std::int64_t asset = source.GetIDField("ASSET_ID");
    if (desc <= 0) return;
    CDBTableSet* theirs = TablesOf(source);
    CDBTableSet* tm = TableManager();
    CDBRecognizedPersonTable* theirNames = theirs ? theirs->RecognizedPersonTable() : nullptr;
    CDBRecognizedPersonTable* ownNames = tm->RecognizedPersonTable();
    if (!theirNames || !ownNames || !tm->FaceDescriptorTable() || !tm->AssetTable()) return;
    int found = 0, state = 0;
    std::int64_t person = 0;
    double distance = 0;
    // Unnamed there ...
    if (theirNames->FindByDescriptorID(desc, found, person, state, distance) != DB_OK || found) return;
    // ... but named by the recogniser here.
    const std::int64_t ownDesc = tm->FaceDescriptorTable()->MappedID(desc);
    if (ownDesc < 1) return;
    if (ownNames->FindByDescriptorID(ownDesc, found, person, state, distance) != DB_OK || !found) return;
    if (state == 0 || state == 2) return;
    const std::int64_t ownAsset = tm->AssetTable()->MappedID(asset);
    if (ownAsset >= 1) mergedAssets_.insert(ownAsset);
}

// ---------------------------------------------------------------- descriptors

void CDBFaceDescriptorTable::DescribeFields(xbase::Field4info& f) const {
    f.add("DESCRIPTOR", 'X', 0);
    f.add("SIZE", 'I', 10);
    f.add("HASH_VALUE", 'B', 8);
}

void CDBFaceDescriptorTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("HASH_V_TAG", "HASH_VALUE", ".NOT. DELETED()");
}

int CDBFaceDescriptorTable::AddRecord(CDBFaceDescriptorRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            if (!counts) SetIDField("DESC_ID", rec.DESC_ID);
            const int size = rec.DESCRIPTOR.Size();
            SetIntField("SIZE", size);
            if (xbase::Field4memo* m = GetMemoField("DESCRIPTOR"))
                m->assign(reinterpret_cast<const char*>(rec.DESCRIPTOR.Data()), static_cast<std::size_t>(size));
            SetDoubleField("HASH_VALUE", static_cast<double>(rec.HASH_VALUE));
        },
        [&] {
            rec.DESC_ID = GetIDField("DESC_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

void CDBFaceDescriptorTable::ReadRecord(CDBFaceDescriptorRec& rec) {
    rec.DESC_ID = GetIDField("DESC_ID");
    rec.TS = GetTimeStampField("TS");
    rec.HASH_VALUE = GetIDField("HASH_VALUE");
    // The stored bytes bound the copy, whatever "SIZE" says.
    std::string bytes = GetMemoText("DESCRIPTOR");
    const int size = GetIntField("SIZE");
    if (size >= 0 && static_cast<std::size_t>(size) < bytes.size()) bytes.resize(static_cast<std::size_t>(size));
    rec.DESCRIPTOR.SetData(bytes.data(), static_cast<int>(bytes.size()));
}

int CDBFaceDescriptorTable::GetDescriptorInfo(std::int64_t id, CDBFaceDescriptorRec& rec) {
    int found = 0;
    const int rc = FindID(id, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadRecord(rec);
    return DB_OK;
}

int CDBFaceDescriptorTable::GetFaceDescriptorList(CDBFaceDescriptorList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    list->Clear();
    const int rc = ReadAllRowsInto<CDBFaceDescriptorRec>(*list, [&](CDBFaceDescriptorRec& rec) {
        ReadRecord(rec);
        return rec.DESC_ID;
    });
    return rc == DB_DUPLICATE_KEY ? DB_OK : rc;
}

int CDBFaceDescriptorTable::GetAllDescriptorIDs(CDBIDVector& ids) {
    ids.clear();
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) ids.push_back(GetIDField("DESC_ID"));
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBFaceDescriptorTable::CopyForExport(const std::string& folder, const CDBIDVector& descIds, IProgress* progress) {
    return CopyRowsOfIDs("ID_ND_TAG", descIds, folder, TableName(), progress);
}

int CDBFaceDescriptorTable::CanImport(CDBTableBase& source, int& ok) {
    ok = 0;
    CDBTableSet* theirs = TablesOf(source);
    if (!theirs || !theirs->RecognizedPersonTable() || !theirs->FaceTable()) return DB_TABLE_NOT_OPEN;
    const std::int64_t desc = source.GetIDField("DESC_ID");
    int found = 0, state = 0;
    std::int64_t person = 0;
    double distance = 0;
    int rc = theirs->RecognizedPersonTable()->FindByDescriptorID(desc, found, person, state, distance);
    if (rc != DB_OK || found) {
        ok = found;
        return rc;
    }
    return theirs->FaceTable()->IsDescriptorUsed(desc, ok);
}

int CDBFaceDescriptorTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                            std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("DESC_ID");
    CDBTableSet* theirs = TablesOf(source);
    CDBAssetTable* assets = TableManager()->AssetTable();
    if (!theirs || !theirs->RecognizedPersonTable() || !theirs->FaceTable() || !assets) return DB_TABLE_NOT_OPEN;
    int named = 0, state = 0;
    std::int64_t person = 0;
    double distance = 0;
    int rc = theirs->RecognizedPersonTable()->FindByDescriptorID(sourceId, named, person, state, distance);
    if (rc != DB_OK) return rc;
    if (!named) {
        // An unnamed descriptor comes along only with a face on a carried asset.
        CDBIDVector onAssets;
        if ((rc = theirs->FaceTable()->GetAssetIDsByDescriptorID(sourceId, onAssets)) != DB_OK) return rc;
        if (std::none_of(onAssets.begin(), onAssets.end(), [&](std::int64_t a) { return assets->MappedID(a) != -1; }))
            return DB_IMPORT_REFUSED;
    }
    const FaceDescriptorCompare& compare = FaceDescriptorComparer();
    if (!compare) return DB_OK;
    const std::int64_t hash = source.GetIDField("HASH_VALUE");
    std::string incoming = source.GetMemoText("DESCRIPTOR");
    const int size = source.GetIntField("SIZE");
    if (size >= 0 && static_cast<std::size_t>(size) < incoming.size()) incoming.resize(static_cast<std::size_t>(size));
    return VisitLiveRowsOfID("HASH_V_TAG", hash, [&] {
        CDBFaceDescriptorRec stored;
        ReadRecord(stored);
        bool same = false;
        try {
            same = compare(std::string(reinterpret_cast<const char*>(stored.DESCRIPTOR.Data()),
                                       static_cast<std::size_t>(stored.DESCRIPTOR.Size())),
                           incoming);
        } catch (...) {
            same = false;
        }
        if (!same) return true;
        found = 1;
        targetId = stored.DESC_ID;
        return false;
    });
}

}  // namespace cat
