// The Person, RecognizedPerson, ManualFacePerson and PersonThumbnail tables.
#include <algorithm>
#include <memory>

#include "catalog/engine/db_progress_texts.h"
#include "catalog/tables/db_face_tables.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

constexpr std::size_t kPersonNameWidth = 240;

bool WalkEnded(int kit) { return kit == xbase::r4after || kit == xbase::r4eof; }

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Seeks the id in the tag and makes the first live row current: 1013 with
// found set, 1013 with found clear, or a kit failure.
int SeekLive(CDBTableBase& t, const char* tag, std::int64_t id, bool& found) {
    found = false;
    int rc = t.Select(tag);
    if (rc != DB_OK) return rc;
    const int kit = t.SeekID(id);
    if (kit == 0) found = true;
    else if (!WalkEnded(kit)) return t.MapKitResult(kit);
    return DB_OK;
}

// Whether a live row of the person exists, without moving the table.
int PersonReferenced(CDBTableBase& t, std::int64_t personId, int& found) {
    found = 0;
    if (!t.IsOpen()) return DB_TABLE_NOT_OPEN;
    xbase::Tag4 tag = t.GetTag("PERSON_TAG");
    if (!tag.isValid()) return DB_NO_TAG;
    const int kit = tag.seek(static_cast<double>(personId));
    if (kit == 0) found = 1;
    return kit == 0 || WalkEnded(kit) ? DB_OK : t.MapKitResult(kit);
}

// Deletes every live row of the person.
int DeleteRowsOfPerson(CDBTableBase& t, std::int64_t personId) {
    bool found = false;
    int rc = SeekLive(t, "PERSON_TAG", personId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    while (found && rc == DB_OK) {
        if ((rc = t.LockRecord(t.GetData4()->recNo())) != DB_OK) break;
        t.GetData4()->deleteRec();
        if ((rc = t.WriteRecord()) == DB_OK) rc = SeekLive(t, "PERSON_TAG", personId, found);
    }
    return t.UnlockRecord(rc);
}

// Moves every live row of one person to another; rows that cannot be locked
// keep their person. seen runs on each row moved.
template <class Seen>
int MoveRowsOfPerson(CDBTableBase& t, std::int64_t from, std::int64_t to, Seen&& seen) {
    bool found = false;
    int rc = SeekLive(t, "PERSON_TAG", from, found);
    std::vector<long> skipped;
    while (rc == DB_OK && found) {
        const long rec = t.GetData4()->recNo();
        if (std::find(skipped.begin(), skipped.end(), rec) == skipped.end()) {
            if (t.LockRecord(rec) == DB_OK) {
                t.SetIDField("PERSON_ID", to);
                seen();
                rc = t.UnlockRecord(t.WriteRecord());
                if (rc != DB_OK) break;
                rc = SeekLive(t, "PERSON_TAG", from, found);
                continue;
            }
            skipped.push_back(rec);
        }
        // A row that stays: the next one of the person.
        const int kit = t.SeekNextID(from);
        found = kit == 0;
        if (!found && !WalkEnded(kit)) rc = t.MapKitResult(kit);
    }
    return rc;
}

}  // namespace

// ---------------------------------------------------------------- persons

void CDBPersonTable::DescribeFields(xbase::Field4info& f) const { f.add("NAME", 'C', 240); }

void CDBPersonTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("NAME_TAG", "LEFT(UPPER(NAME), 240)", ".NOT. DELETED()");
}

std::string CDBPersonTable::NameKey(const std::string& name) {
    std::string key = xbase::upper4(name);
    if (key.size() > kPersonNameWidth) key.resize(kPersonNameWidth);
    key.append(kPersonNameWidth - key.size(), ' ');
    return key;
}

int CDBPersonTable::AddRecord(CDBPersonRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    const std::string name = Trimmed(rec.NAME);
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(NameKey(name));
    if (kit == 0) return DB_ALREADY_EXISTS;
    if (!WalkEnded(kit)) return MapKitResult(kit);
    const bool counts = CountsIDs();
    return AppendFilledRow(
        [&] {
            if (!counts) SetIDField("PERSON_ID", rec.PERSON_ID);
            SetFieldText("NAME", name);
        },
        [&] {
            rec.NAME = name;
            rec.PERSON_ID = GetIDField("PERSON_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBPersonTable::EditRecord(CDBPersonRec& rec) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(NameKey(rec.NAME));
    if (kit == 0 && GetIDField("PERSON_ID") != rec.PERSON_ID) return DB_ALREADY_EXISTS;
    if (kit != 0 && !WalkEnded(kit)) return MapKitResult(kit);
    return EditFilledRow(rec.PERSON_ID, rec.TS, [&] { SetFieldText("NAME", rec.NAME); },
                         [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBPersonTable::GetPersonIDByName(const std::string& name, std::int64_t& id) {
    id = 0;
    int rc = Select("NAME_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(NameKey(name));
    if (kit != 0) return WalkEnded(kit) ? DB_NOT_FOUND : MapKitResult(kit);
    id = GetIDField("PERSON_ID");
    return DB_OK;
}

int CDBPersonTable::GetPersonInfo(CDBPersonRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    int found = 0;
    const int rc = FindID(rec->PERSON_ID, found, true);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    rec->NAME = GetFieldText("NAME");
    rec->TS = GetTimeStampField("TS");
    return DB_OK;
}

int CDBPersonTable::GetPersonList(CDBPersonList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    list->Clear();
    const int rc = ReadAllRowsInto<CDBPersonRec>(*list, [&](CDBPersonRec& rec) {
        rec.PERSON_ID = GetIDField("PERSON_ID");
        rec.NAME = GetFieldText("NAME");
        rec.TS = GetTimeStampField("TS");
        return rec.PERSON_ID;
    });
    return rc == DB_DUPLICATE_KEY ? DB_OK : rc;
}

int CDBPersonTable::DeleteRecord(std::int64_t id) {
    CDBTableSet* tm = TableManager();
    int used = 0, rc = DB_OK;
    if (tm->RecognizedPersonTable() && (rc = tm->RecognizedPersonTable()->IsPersonReferenced(id, used)) != DB_OK) return rc;
    if (used) return DB_IN_USE;
    if (tm->ManualFacePersonTable() && (rc = tm->ManualFacePersonTable()->IsPersonReferenced(id, used)) != DB_OK)
        return rc;
    if (used) return DB_IN_USE;
    return DeleteRecordByID(id);
}

int CDBPersonTable::CopyForExport(const std::string& folder, const CDBIDVector& personIds, IProgress* progress) {
    return CopyRowsOfIDs("ID_ND_TAG", personIds, folder, TableName(), progress);
}

int CDBPersonTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("PERSON_ID");
    std::int64_t id = 0;
    const int rc = GetPersonIDByName(source.GetFieldText("NAME"), id);
    if (rc == DB_NOT_FOUND) return DB_OK;
    if (rc == DB_OK) {
        found = 1;
        targetId = id;
    }
    return rc;
}

// ---------------------------------------------------------------- links of persons

int CDBPersonLinkTable::IsPersonReferenced(std::int64_t personId, int& found) {
    return PersonReferenced(*this, personId, found);
}

int CDBPersonLinkTable::DeleteAllOfPerson(std::int64_t personId) { return DeleteRowsOfPerson(*this, personId); }

int CDBPersonLinkTable::CopyForExport(const std::string& folder, const CDBIDVector& ids, IProgress* progress,
                                      CDBIDVector& personIds) {
    return CopyRowsOfIDs(LinkTag(), ids, folder, TableName(), progress,
                         [&] { personIds.push_back(GetIDField("PERSON_ID")); });
}

int CDBPersonLinkTable::relink(std::int64_t linkedId, std::int64_t personId, std::int64_t& previous,
                               const std::function<void()>& fill) {
    previous = 0;
    CDBPersonTable* persons = TableManager() ? TableManager()->PersonTable() : nullptr;
    if (!persons) return DB_TABLE_NOT_OPEN;
    int rc = persons->CheckReferencedID(personId);
    if (rc != DB_OK) return rc;
    bool found = false;
    if ((rc = SeekLive(*this, LinkTag(), linkedId, found)) != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->go(data_->recNo());
    previous = GetIDField("PERSON_ID");
    SetIDField("PERSON_ID", personId);
    fill();
    return UnlockRecord(WriteRecord());
}

// ---------------------------------------------------------------- recognised persons

void CDBRecognizedPersonTable::DescribeFields(xbase::Field4info& f) const {
    f.add("PERSON_ID", 'B', 8);
    f.add("DESC_ID_R", 'B', 8);
    f.add("ISAUTO", 'I', 4);
    f.add("DISTANCE", 'B', 8);
}

void CDBRecognizedPersonTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("PERSON_TAG", "PERSON_ID", ".NOT. DELETED()");
    t.add("DESC_R_TAG", "DESC_ID_R", ".NOT. DELETED()");
    t.add("DDEL_TAG", "DESC_ID_R", "DELETED()");
    t.add("ISAUTO_TAG", "ISAUTO", ".NOT. DELETED()");
}

int CDBRecognizedPersonTable::AddRecord(CDBRecognizedPersonRec& rec) {
    CDBPersonTable* persons = TableManager() ? TableManager()->PersonTable() : nullptr;
    if (!persons || !IsOpen()) return DB_TABLE_NOT_OPEN;
    const int personCheck = persons->CheckReferencedID(rec.PERSON_ID);
    if (rec.PERSON_ID <= 0 || rec.DESC_ID <= 0) return DB_BAD_ARGUMENT;
    if (personCheck != DB_OK) return personCheck;
    bool found = false;
    int rc = SeekLive(*this, "DESC_R_TAG", rec.DESC_ID, found);
    if (rc != DB_OK) return rc;
    if (found) return GetIDField("PERSON_ID") == rec.PERSON_ID ? DB_OK : DB_IN_USE;
    const bool keepsDistance = rec.ISAUTO != 0 && rec.ISAUTO != -1;
    return AppendFilledRow(
        [&] {
            SetIDField("PERSON_ID", rec.PERSON_ID);
            SetIDField("DESC_ID_R", rec.DESC_ID);
            SetIntField("ISAUTO", rec.ISAUTO);
            SetDoubleField("DISTANCE", keepsDistance ? rec.DISTANCE : 0.0);
        },
        [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBRecognizedPersonTable::FindByDescriptorID(std::int64_t descId, int& found, std::int64_t& personId, int& state,
                                                 double& distance, std::int64_t* rowId) {
    found = 0;
    personId = 0;
    bool there = false;
    if (SeekLive(*this, "DESC_R_TAG", descId, there) != DB_OK || !there) return DB_OK;
    found = 1;
    personId = GetIDField("PERSON_ID");
    state = GetIntField("ISAUTO");
    distance = GetDoubleField("DISTANCE");
    if (rowId) *rowId = GetIDField("ID");
    return DB_OK;
}

int CDBRecognizedPersonTable::GetRecordByDescriptorID(std::int64_t descId, CDBRecognizedPersonRec& rec) {
    bool found = false;
    const int rc = SeekLive(*this, "DESC_R_TAG", descId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    rec.DESC_ID = descId;
    rec.PERSON_ID = GetIDField("PERSON_ID");
    rec.ISAUTO = GetIntField("ISAUTO");
    rec.DISTANCE = GetDoubleField("DISTANCE");
    rec.TS = GetTimeStampField("TS");
    return DB_OK;
}

int CDBRecognizedPersonTable::DeleteByDescriptorID(std::int64_t descId) {
    bool found = false;
    int rc = SeekLive(*this, "DESC_R_TAG", descId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->deleteRec();
    return UnlockRecord(WriteRecord());
}

int CDBRecognizedPersonTable::UnassignIfAutoAssigned(std::int64_t descId, bool includeState2, int& removed,
                                                     int& existed, CDBRecognizedPersonRec& rec) {
    removed = existed = 0;
    bool found = false;
    int rc = SeekLive(*this, "DESC_R_TAG", descId, found);
    if (rc != DB_OK) return rc;
    if (!found) {
        rec.PERSON_ID = 0;
        return DB_NOT_FOUND;
    }
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    existed = 1;
    const int state = GetIntField("ISAUTO");
    if (state == 1 || (state == 2 && includeState2)) {
        rec.DESC_ID = descId;
        rec.PERSON_ID = GetIDField("PERSON_ID");
        rec.ISAUTO = state;
        data_->deleteRec();
        rc = WriteRecord();
        removed = rc == DB_OK ? 1 : 0;
    }
    return UnlockRecord(rc);
}

int CDBRecognizedPersonTable::UnassignAllAutoAssigned(RecognizedPersonMap& removed, bool includeState2,
                                                      const volatile int* cancel) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    // The rows to remove are read first: deleting one takes it out of the
    // tag being walked.
    std::vector<long> rows;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof() && !(cancel && *cancel); kit = data_->skip(1)) {
        const int state = GetIntField("ISAUTO");
        if (state != 1 && !(state == 2 && includeState2)) continue;
        CDBRecognizedPersonRec rec;
        rec.DESC_ID = GetIDField("DESC_ID_R");
        rec.PERSON_ID = GetIDField("PERSON_ID");
        rec.ISAUTO = state;
        rec.DISTANCE = GetDoubleField("DISTANCE");
        removed.emplace(rec.DESC_ID, rec);
        rows.push_back(data_->recNo());
    }
    for (std::size_t i = 0; i < rows.size() && rc == DB_OK; ++i) {
        if ((rc = LockRecord(rows[i])) != DB_OK) break;
        data_->go(rows[i]);
        data_->deleteRec();
        rc = WriteRecord();
    }
    return UnlockRecord(rc);
}

int CDBRecognizedPersonTable::GetAllRecords(RecognizedPersonMap& map) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        CDBRecognizedPersonRec rec;
        rec.DESC_ID = GetIDField("DESC_ID_R");
        rec.PERSON_ID = GetIDField("PERSON_ID");
        rec.ISAUTO = GetIntField("ISAUTO");
        rec.DISTANCE = GetDoubleField("DISTANCE");
        map.emplace(rec.DESC_ID, rec);
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBRecognizedPersonTable::GetPersonDescriptorList(CDBIDVector& personIds, CDBIDVector& descIds) {
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    int kit = data_->top();
    for (; kit == 0 && !data_->eof(); kit = data_->skip(1)) {
        const std::int64_t person = GetIDField("PERSON_ID"), desc = GetIDField("DESC_ID_R");
        if (person <= 0 || desc <= 0) continue;
        personIds.push_back(person);
        descIds.push_back(desc);
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : MapKitResult(kit);
}

int CDBRecognizedPersonTable::ReassignPerson(std::int64_t descId, std::int64_t personId, const double* distance,
                                             int state, std::int64_t& previous) {
    return relink(descId, personId, previous, [&] {
        SetIntField("ISAUTO", state);
        SetDoubleField("DISTANCE", distance ? *distance : 0.0);
    });
}

int CDBRecognizedPersonTable::ReassignAllFromPerson(std::int64_t from, std::int64_t to,
                                                    std::vector<std::pair<std::int64_t, int>>& moved) {
    return MoveRowsOfPerson(*this, from, to, [&] { moved.push_back({GetIDField("DESC_ID_R"), GetIntField("ISAUTO")}); });
}

int CDBRecognizedPersonTable::SetIsAutoState(std::int64_t descId, int state) {
    bool found = false;
    int rc = SeekLive(*this, "DESC_R_TAG", descId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->go(data_->recNo());
    SetIntField("ISAUTO", state);
    return UnlockRecord(WriteRecord());
}

int CDBRecognizedPersonTable::CollectAssetIDs(std::set<std::int64_t>& ids) {
    CDBFaceTable* faces = TableManager() ? TableManager()->FaceTable() : nullptr;
    if (!faces) return DB_TABLE_NOT_OPEN;
    CDBIDVector descs;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1)) descs.push_back(GetIDField("DESC_ID_R"));
    for (std::int64_t d : descs) (void)faces->CollectAssetIDsByDescriptorID(d, ids);
    return DB_OK;
}

int CDBRecognizedPersonTable::GetAssetIDsOfMergedDescriptors(CDBIDVector& assetIds) {
    if (mergedDescriptors_.empty()) return DB_OK;
    CDBFaceTable* faces = TableManager() ? TableManager()->FaceTable() : nullptr;
    if (!faces) return DB_TABLE_NOT_OPEN;
    return faces->GetAssetIDsForFaceDescriptorIDs(CDBIDVector(mergedDescriptors_.begin(), mergedDescriptors_.end()),
                                                  assetIds);
}

int CDBRecognizedPersonTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                              std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("ID");
    CDBFaceDescriptorTable* descs = TableManager()->FaceDescriptorTable();
    if (!descs) return DB_TABLE_NOT_OPEN;
    const std::int64_t desc = descs->MappedID(source.GetIDField("DESC_ID_R"));
    if (desc == -1) return DB_IMPORT_REFUSED;
    bool there = false;
    int rc = SeekLive(*this, "DESC_R_TAG", desc, there);
    if (rc == DB_OK && !there) rc = SeekLive(*this, "DDEL_TAG", desc, there);
    if (rc == DB_OK && there) {
        found = 1;
        targetId = GetIDField("ID");
    }
    return rc;
}

int CDBRecognizedPersonTable::mergeAdd(CDBTableBase& other, std::int64_t& ownId) {
    CDBTableSet* tm = TableManager();
    const std::int64_t person = std::max<std::int64_t>(0, tm->PersonTable()->MappedID(other.GetIDField("PERSON_ID")));
    const std::int64_t desc = std::max<std::int64_t>(0, tm->FaceDescriptorTable()->MappedID(other.GetIDField("DESC_ID_R")));
    const int state = other.GetIntField("ISAUTO");
    if (state == -1 || state == 1 || state == 3) mergedDescriptors_.insert(desc);
    const int rc = other.CopyRecordTo(*this, [&] {
        SetIDField("PERSON_ID", person);
        SetIDField("DESC_ID_R", desc);
    });
    if (rc == DB_OK) ownId = GetIDField("ID");
    return rc;
}

int CDBRecognizedPersonTable::mergeUpdate(CDBTableBase& other, std::int64_t ownId, bool deleted) {
    CDBTableSet* tm = TableManager();
    const int state = other.GetIntField("ISAUTO");
    const std::int64_t person = std::max<std::int64_t>(0, tm->PersonTable()->MappedID(other.GetIDField("PERSON_ID")));
    int rc = DB_OK;
    if (deleted && (rc = RecallRecordByID(ownId)) != DB_OK) return rc;
    if ((rc = LockRowByID(ownId)) != DB_OK) return rc;
    const bool changed = deleted || GetIDField("PERSON_ID") != person || GetIntField("ISAUTO") != state;
    if (changed && (state == -1 || state == 1 || state == 3)) mergedDescriptors_.insert(GetIDField("DESC_ID_R"));
    SetIDField("PERSON_ID", person);
    SetIntField("ISAUTO", state);
    SetDoubleField("DISTANCE", state != 0 && state != -1 ? other.GetDoubleField("DISTANCE") : 0.0);
    return UnlockRecord(WriteRecord());
}

int CDBRecognizedPersonTable::MergeFrom(CDBTableBase& other, unsigned short, IProgress* progress) {
    if (!IsOpen() || !other.IsOpen()) return DB_TABLE_NOT_OPEN;
    if (&other == this) return DB_BAD_ARGUMENT;
    CDBTableSet* tm = TableManager();
    if (!tm->PersonTable() || !tm->FaceDescriptorTable()) return DB_TABLE_NOT_OPEN;
    mergedDescriptors_.clear();
    if (progress && !progress->Step(TableProgressText(IDS_DB_PROGRESS_IMPORT, TableName()), 1)) return DB_CANCELLED;
    ImportIDMap.clear();
    int rc = other.Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    xbase::Data4& o = *other.GetData4();
    int kit = o.top();
    for (; kit == 0 && !o.eof(); kit = o.skip(1)) {
        if (o.deleted()) continue;
        int found = 0;
        std::int64_t sourceId = 0, ownId = 0;
        rc = FindImportMatch(other, found, sourceId, ownId);
        if (rc == DB_OK) rc = found ? mergeUpdate(other, ownId, data_->deleted() != 0) : mergeAdd(other, ownId);
        if (rc == DB_OK) NoteMerged(sourceId, ownId);
        else if (rc == DB_IMPORT_REFUSED) NoteMerged(sourceId, -1);
        else if (rc != DB_NOT_IMPLEMENTED && rc != DB_NO_REFERENCED_ID) return rc;
    }
    return kit == 0 || kit == xbase::r4eof ? DB_OK : other.MapKitResult(kit);
}

// ---------------------------------------------------------------- hand-drawn faces

void CDBManualFacePersonTable::DescribeFields(xbase::Field4info& f) const {
    f.add("FACE_ID", 'B', 8);
    f.add("PERSON_ID", 'B', 8);
}

void CDBManualFacePersonTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("FAC_ID_TAG", "FACE_ID", ".NOT. DELETED()");
    t.add("PERSON_TAG", "PERSON_ID", ".NOT. DELETED()");
    t.add("FPDEL_TAG", PairExpr10("FACE_ID", "PERSON_ID").c_str(), "DELETED()");
}

int CDBManualFacePersonTable::AddRecord(CDBManualFacePersonRec& rec) {
    CDBTableSet* tm = TableManager();
    if (!tm || !tm->PersonTable() || !tm->FaceTable() || !IsOpen()) return DB_TABLE_NOT_OPEN;
    const int personCheck = tm->PersonTable()->CheckReferencedID(rec.PERSON_ID);
    if (rec.PERSON_ID <= 0 || rec.FACE_ID <= 0) return DB_BAD_ARGUMENT;
    if (personCheck != DB_OK) return personCheck;
    int manual = 0;
    int rc = tm->FaceTable()->IsManualFace(rec.FACE_ID, manual);
    if (rc != DB_OK) return rc;
    if (manual) {
        bool found = false;
        if ((rc = SeekLive(*this, "FAC_ID_TAG", rec.FACE_ID, found)) != DB_OK) return rc;
        if (found) return GetIDField("PERSON_ID") == rec.PERSON_ID ? DB_OK : DB_IN_USE;
    }
    return AppendFilledRow(
        [&] {
            SetIDField("PERSON_ID", rec.PERSON_ID);
            SetIDField("FACE_ID", rec.FACE_ID);
        },
        [&] { rec.TS = GetTimeStampField("TS"); });
}

int CDBManualFacePersonTable::FindPersonByFaceID(std::int64_t faceId, int& found, std::int64_t& personId) {
    found = 0;
    personId = 0;
    bool there = false;
    const int rc = SeekLive(*this, "FAC_ID_TAG", faceId, there);
    if (rc == DB_OK && there) {
        found = 1;
        personId = GetIDField("PERSON_ID");
    }
    return rc;
}

int CDBManualFacePersonTable::DeleteByFaceID(std::int64_t faceId) {
    bool found = false;
    int rc = SeekLive(*this, "FAC_ID_TAG", faceId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    if ((rc = LockRecord(data_->recNo())) != DB_OK) return rc;
    data_->deleteRec();
    return UnlockRecord(WriteRecord());
}

int CDBManualFacePersonTable::ReassignPerson(std::int64_t faceId, std::int64_t personId, std::int64_t& previous) {
    return relink(faceId, personId, previous, [] {});
}

int CDBManualFacePersonTable::ReassignAllFromPerson(std::int64_t from, std::int64_t to, CDBIDVector& faceIds) {
    return MoveRowsOfPerson(*this, from, to, [&] { faceIds.push_back(GetIDField("FACE_ID")); });
}

int CDBManualFacePersonTable::CollectAssetIDs(std::set<std::int64_t>& ids) {
    CDBFaceTable* faces = TableManager() ? TableManager()->FaceTable() : nullptr;
    if (!faces) return DB_TABLE_NOT_OPEN;
    CDBIDVector faceIds;
    int rc = Select("ID_ND_TAG");
    if (rc != DB_OK) return rc;
    for (int kit = data_->top(); kit == 0 && !data_->eof(); kit = data_->skip(1)) faceIds.push_back(GetIDField("FACE_ID"));
    for (std::int64_t f : faceIds) {
        std::int64_t asset = 0;
        if (faces->GetAssetIDOfFace(f, asset) == DB_OK && asset > 0) ids.insert(asset);
    }
    return DB_OK;
}

int CDBManualFacePersonTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                              std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("ID");
    CDBTableSet* tm = TableManager();
    if (!tm->PersonTable() || !tm->FaceTable()) return DB_TABLE_NOT_OPEN;
    const std::int64_t person = tm->PersonTable()->MappedID(source.GetIDField("PERSON_ID"));
    const std::int64_t face = tm->FaceTable()->MappedID(source.GetIDField("FACE_ID"));
    if (face == -1) return DB_IMPORT_REFUSED;
    int rc = Select("FPDEL_TAG");
    if (rc != DB_OK) return rc;
    const int kit = Seek(PairKey10(face, person));
    if (kit == 0) {
        found = 1;
        targetId = GetIDField("ID");
    } else if (!WalkEnded(kit)) {
        return MapKitResult(kit);
    }
    return DB_OK;
}

int CDBManualFacePersonTable::UpdateFromImport(CDBTableBase&, std::int64_t targetId, unsigned) {
    return RecallRecordByID(targetId);
}

int CDBManualFacePersonTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBTableSet* tm = TableManager();
    const std::int64_t person = std::max<std::int64_t>(0, tm->PersonTable()->MappedID(source.GetIDField("PERSON_ID")));
    const std::int64_t face = std::max<std::int64_t>(0, tm->FaceTable()->MappedID(source.GetIDField("FACE_ID")));
    const int rc = source.CopyRecordTo(*this, [&] {
        SetIDField("FACE_ID", face);
        SetIDField("PERSON_ID", person);
    });
    if (rc == DB_OK) targetId = GetIDField("ID");
    return rc;
}

// ---------------------------------------------------------------- person thumbnails

void CDBPersonThumbTable::DescribeFields(xbase::Field4info& f) const {
    f.add("PERSON_ID", 'B', 8);
    f.add("THUMBNAIL", 'X', 0);
    f.add("CRC", 'I', 10);
    f.add("SIZE", 'I', 10);
    f.add("WIDTH", 'I', 10);
    f.add("HEIGHT", 'I', 10);
    f.add("QUALITY", 'I', 10);
    f.add("CLR_TRFM", 'I', 10);
}

void CDBPersonThumbTable::DescribeIndexTags(xbase::Tag4info& t) const {
    t.add("PERSON_TAG", "PERSON_ID", ".NOT. DELETED()");
}

void CDBPersonThumbTable::writeImage(const CDBPersonThumbRec& rec) {
    SetIntField("CRC", rec.CRC);
    SetIntField("WIDTH", rec.WIDTH);
    SetIntField("HEIGHT", rec.HEIGHT);
    SetIntField("QUALITY", rec.QUALITY);
    SetIntField("CLR_TRFM", rec.CLR_TRFM);
    const int size = rec.THUMBNAIL.Size();
    SetIntField("SIZE", size);
    if (xbase::Field4memo* m = GetMemoField("THUMBNAIL"))
        m->assign(reinterpret_cast<const char*>(rec.THUMBNAIL.Data()), static_cast<std::size_t>(size));
}

void CDBPersonThumbTable::ReadRecord(CDBPersonThumbRec& rec) {
    rec.THUMB_ID = GetIDField("THUMB_ID");
    rec.PERSON_ID = GetIDField("PERSON_ID");
    rec.WIDTH = GetIntField("WIDTH");
    rec.HEIGHT = GetIntField("HEIGHT");
    rec.CRC = GetIntField("CRC");
    rec.QUALITY = GetIntField("QUALITY");
    rec.CLR_TRFM = GetIntField("CLR_TRFM");
    std::string bytes = GetMemoText("THUMBNAIL");
    const int size = GetIntField("SIZE");
    if (size >= 0 && static_cast<std::size_t>(size) < bytes.size()) bytes.resize(static_cast<std::size_t>(size));
    rec.SetData(bytes.data(), static_cast<int>(bytes.size()));
    rec.TS = GetTimeStampField("TS");
}

int CDBPersonThumbTable::AddRecord(CDBPersonThumbRec& rec) {
    CDBPersonTable* persons = TableManager() ? TableManager()->PersonTable() : nullptr;
    if (!persons || !IsOpen()) return DB_TABLE_NOT_OPEN;
    int exists = 0;
    int rc = ThumbnailExists(rec.PERSON_ID, exists);
    if (rc != DB_OK) return rc;
    if (exists) return DB_ALREADY_EXISTS;
    rc = persons->CheckReferencedID(rec.PERSON_ID);
    if (rc == DB_NO_REFERENCED_ID) return DB_NO_PERSON;
    if (rc != DB_OK) return rc;
    return AppendFilledRow(
        [&] {
            SetIDField("PERSON_ID", rec.PERSON_ID);
            writeImage(rec);
        },
        [&] {
            rec.THUMB_ID = GetIDField("THUMB_ID");
            rec.TS = GetTimeStampField("TS");
        });
}

int CDBPersonThumbTable::UpdateRecord(CDBPersonThumbRec& rec) {
    CDBPersonTable* persons = TableManager() ? TableManager()->PersonTable() : nullptr;
    if (!persons || !IsOpen()) return DB_TABLE_NOT_OPEN;
    bool found = false;
    int rc = rec.THUMB_ID != 0 ? SeekLive(*this, "ID_ND_TAG", rec.THUMB_ID, found)
                               : SeekLive(*this, "PERSON_TAG", rec.PERSON_ID, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    const long at = data_->recNo();
    if ((rc = persons->CheckReferencedID(rec.PERSON_ID)) != DB_OK) return rc;
    if ((rc = LockRecord(at)) != DB_OK) return rc;
    data_->go(at);
    writeImage(rec);
    rc = WriteRecord();
    if (rc == DB_OK) rec.TS = GetTimeStampField("TS");
    return UnlockRecord(rc);
}

int CDBPersonThumbTable::ThumbnailExists(std::int64_t personId, int& exists) {
    return PersonReferenced(*this, personId, exists);
}

int CDBPersonThumbTable::GetThumbnailInfo(std::int64_t personId, CDBPersonThumbRec& rec) {
    bool found = false;
    const int rc = SeekLive(*this, "PERSON_TAG", personId, found);
    if (rc != DB_OK) return rc;
    if (!found) return DB_NOT_FOUND;
    ReadRecord(rec);
    return DB_OK;
}

int CDBPersonThumbTable::DeleteByPerson(std::int64_t personId) { return DeleteRowsOfPerson(*this, personId); }

int CDBPersonThumbTable::CopyForExport(const std::string& folder, const CDBIDVector& personIds, IProgress* progress) {
    return CopyRowsOfIDs("PERSON_TAG", personIds, folder, TableName(), progress);
}

int CDBPersonThumbTable::FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId,
                                         std::int64_t& targetId) {
    found = 0;
    sourceId = source.GetIDField("THUMB_ID");
    CDBPersonTable* persons = TableManager()->PersonTable();
    if (!persons) return DB_TABLE_NOT_OPEN;
    bool there = false;
    const int rc = SeekLive(*this, "PERSON_TAG", persons->MappedID(source.GetIDField("PERSON_ID")), there);
    if (rc == DB_OK && there) {
        found = 1;
        targetId = GetIDField("THUMB_ID");
    }
    return rc;
}

int CDBPersonThumbTable::UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned) {
    const int rc = LockRowByID(targetId);
    if (rc != DB_OK) return rc;
    for (const char* f : {"CRC", "SIZE", "WIDTH", "HEIGHT", "QUALITY", "CLR_TRFM"})
        if (xbase::Field4* to = GetField(f); to && source.GetField(f)) to->assignField(*source.GetField(f));
    const std::string image = source.GetMemoText("THUMBNAIL");
    if (xbase::Field4memo* m = GetMemoField("THUMBNAIL")) m->assign(image.data(), image.size());
    return UnlockRecord(WriteRecord());
}

int CDBPersonThumbTable::AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) {
    CDBPersonTable* persons = TableManager()->PersonTable();
    if (!persons) return DB_TABLE_NOT_OPEN;
    const std::int64_t person = std::max<std::int64_t>(0, persons->MappedID(source.GetIDField("PERSON_ID")));
    const int rc = source.CopyRecordTo(*this, [&] { SetIDField("PERSON_ID", person); });
    if (rc == DB_OK) targetId = GetIDField("THUMB_ID");
    return rc;
}

}  // namespace cat
