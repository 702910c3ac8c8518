#include "catalog/api/db_face_recognition_interface.h"

#include "catalog/tables/db_asset_table.h"

namespace cat {

namespace {

// A missing row where there was nothing to remove is no failure.
int NotFoundIsFine(int rc) { return rc == DB_NOT_FOUND ? DB_OK : rc; }

}  // namespace

int CDBFaceRecognitionInterface::addDetected(CDBFaceRec& face) {
    int rc = Tables()->FaceTable()->AddRecord(face);
    if (rc != DB_OK || face.MatchedDescID <= 0 || face.DESC_ID <= 0) return rc;
    CDBRecognizedPersonTable* named = Tables()->RecognizedPersonTable();
    int found = 0, state = 0;
    std::int64_t person = 0;
    double distance = 0;
    if ((rc = named->FindByDescriptorID(face.MatchedDescID, found, person, state, distance)) != DB_OK) return rc;
    if (!found || person <= 0) return DB_OK;
    CDBRecognizedPersonRec row;
    row.DESC_ID = face.DESC_ID;
    row.PERSON_ID = person;
    row.ISAUTO = face.MatchIsAuto;
    row.DISTANCE = face.MatchDistance;
    rc = named->AddRecord(row);
    // A descriptor named after someone else already keeps its name.
    return rc == DB_IN_USE ? DB_OK : rc;
}

int CDBFaceRecognitionInterface::AddFaces(const CDBFaceLists& faces) {
    if (ReadOnly()) return DB_READ_ONLY;
    for (const auto& list : faces)
        for (CDBFaceRec face : list) {
            if (face.ASSET_ID == 0 || (face.DESC_ID != 0 && face.ISMANUAL == 1)) return DB_BAD_ARGUMENT;
            if (const int rc = addDetected(face); rc != DB_OK) return rc;
        }
    return DB_OK;
}

int CDBFaceRecognitionInterface::AddFaces(std::vector<CDBFaceRec>& faces) {
    if (ReadOnly()) return DB_READ_ONLY;
    for (CDBFaceRec& face : faces) {
        if (face.ASSET_ID == 0) return DB_BAD_ARGUMENT;
        if (const int rc = Tables()->FaceTable()->AddRecord(face); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBFaceRecognitionInterface::deleteFace(std::int64_t faceId, std::int64_t& descId, int& descFree) {
    int manual = 0;
    int rc = Tables()->FaceTable()->DeleteFace(faceId, descId, descFree, manual);
    if (rc != DB_OK) return rc;
    if (descFree && descId > 0) rc = NotFoundIsFine(Tables()->RecognizedPersonTable()->DeleteByDescriptorID(descId));
    if (rc == DB_OK && manual) rc = NotFoundIsFine(Tables()->ManualFacePersonTable()->DeleteByFaceID(faceId));
    return rc;
}

int CDBFaceRecognitionInterface::DeleteFace(std::int64_t faceId, std::int64_t* descId, int* descFree) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (faceId == 0) return DB_BAD_ARGUMENT;
    std::int64_t desc = 0;
    int free = 0;
    const int rc = deleteFace(faceId, desc, free);
    if (descId) *descId = desc;
    if (descFree) *descFree = free;
    return rc;
}

int CDBFaceRecognitionInterface::ReplaceFacesForAsset(std::int64_t assetId, const CDBManualFaceLists& manual,
                                                      const CDBFaceLists& detected, CDBIDVector* freed) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBIDVector old;
    int rc = Tables()->FaceTable()->GetFaceIDsOfAsset(assetId, old);
    for (std::size_t l = 0; l < detected.size() && rc == DB_OK; ++l)
        for (std::size_t i = 0; i < detected[l].size() && rc == DB_OK; ++i) {
            CDBFaceRec face = detected[l][i];
            if (face.ASSET_ID == 0 || (face.DESC_ID != 0 && face.ISMANUAL == 1)) rc = DB_BAD_ARGUMENT;
            else rc = addDetected(face);
        }
    for (std::size_t l = 0; l < manual.size() && rc == DB_OK; ++l)
        for (std::size_t i = 0; i < manual[l].size() && rc == DB_OK; ++i) {
            CDBManualFaceRec face = manual[l][i];
            if (face.ASSET_ID == 0 || face.DESC_ID != 0 || face.ISMANUAL != 1) {
                rc = DB_BAD_ARGUMENT;
                break;
            }
            if ((rc = Tables()->FaceTable()->AddRecord(face)) != DB_OK || face.PERSON_ID <= 0) continue;
            CDBManualFacePersonRec link;
            link.FACE_ID = face.FACE_ID;
            link.PERSON_ID = face.PERSON_ID;
            rc = Tables()->ManualFacePersonTable()->AddRecord(link);
        }
    // The old faces go one by one: a failure on one does not keep the
    // others; the call answers the last one's result.
    if (rc == DB_OK)
        for (std::int64_t faceId : old) {
            std::int64_t desc = 0;
            int free = 0;
            rc = deleteFace(faceId, desc, free);
            if (free && desc > 0 && freed) freed->push_back(desc);
        }
    if (rc != DB_OK && freed) freed->clear();
    return rc;
}

int CDBFaceRecognitionInterface::GetAssetFaceList(std::int64_t assetId, CDBFaceList* list) {
    if (!list) return DB_BAD_ARGUMENT;
    return Tables()->FaceTable()->GetAssetFaceList(assetId, *list);
}

int CDBFaceRecognitionInterface::GetAssetIDsByDescriptorID(std::int64_t descId, CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    return Tables()->FaceTable()->GetAssetIDsByDescriptorID(descId, *ids);
}

int CDBFaceRecognitionInterface::GetAssetIDsForFaceDescriptorIDs(const CDBIDVector& descIds, CDBIDVector* ids) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!ids) return DB_BAD_ARGUMENT;
    return Tables()->FaceTable()->GetAssetIDsForFaceDescriptorIDs(descIds, *ids);
}

int CDBFaceRecognitionInterface::GetAssetIDsForFaceIDs(const CDBIDVector& faceIds, CDBIDVector* ids) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!ids) return DB_BAD_ARGUMENT;
    return Tables()->FaceTable()->GetAssetIDsForFaceIDs(faceIds, *ids);
}

int CDBFaceRecognitionInterface::UpdateFaceDisplayBoundingBox(std::int64_t faceId, const CRectRelative& box) {
    if (ReadOnly()) return DB_READ_ONLY;
    return Tables()->FaceTable()->UpdateFaceDisplayBoundingBox(faceId, box);
}

int CDBFaceRecognitionInterface::FaceDetectionRemoveAll() {
    CDBTableSet* t = Tables();
    long thumbnails = 0;
    int rc = t->PersonThumbTable()->GetRecordCount(true, thumbnails);
    if (rc == DB_OK && thumbnails > 0) rc = t->PersonThumbTable()->DeleteAll();
    for (CDBTableBase* table : {static_cast<CDBTableBase*>(t->RecognizedPersonTable()),
                                static_cast<CDBTableBase*>(t->ManualFacePersonTable()),
                                static_cast<CDBTableBase*>(t->FaceTable()), static_cast<CDBTableBase*>(t->PersonTable()),
                                static_cast<CDBTableBase*>(t->FaceDescriptorTable())})
        if (rc == DB_OK) rc = table->DeleteAll();
    if (rc == DB_OK) rc = t->AssetTable()->ResetFaceScanState();
    if (rc == DB_OK) rc = t->AssetTable()->ClearFaceEmbedPending();
    return rc;
}

int CDBFaceRecognitionInterface::AddFaceDescriptor(CDBFaceDescriptorRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FaceDescriptorTable()->AddRecord(*rec);
}

int CDBFaceRecognitionInterface::DeleteFaceDescriptor(std::int64_t descId) {
    return Tables()->FaceDescriptorTable()->DeleteRecordByID(descId);
}

int CDBFaceRecognitionInterface::GetAllDescriptorIDs(CDBIDVector* ids) {
    if (!ids) return DB_BAD_ARGUMENT;
    return Tables()->FaceDescriptorTable()->GetAllDescriptorIDs(*ids);
}

int CDBFaceRecognitionInterface::GetDescriptorInfo(std::int64_t descId, CDBFaceDescriptorRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->FaceDescriptorTable()->GetDescriptorInfo(descId, *rec);
}

int CDBFaceRecognitionInterface::GetFaceDescriptorList(CDBFaceDescriptorList* list) {
    return Tables()->FaceDescriptorTable()->GetFaceDescriptorList(list);
}

int CDBFaceRecognitionInterface::AddPerson(CDBPersonRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec || rec->NAME.empty()) return DB_BAD_ARGUMENT;
    return Tables()->PersonTable()->AddRecord(*rec);
}

int CDBFaceRecognitionInterface::EditPerson(CDBPersonRec* rec) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->PersonTable()->EditRecord(*rec);
}

int CDBFaceRecognitionInterface::DeletePerson(std::int64_t personId) {
    if (ReadOnly()) return DB_READ_ONLY;
    CDBTableSet* t = Tables();
    int rc = NotFoundIsFine(t->RecognizedPersonTable()->DeleteAllOfPerson(personId));
    if (rc == DB_OK) rc = NotFoundIsFine(t->ManualFacePersonTable()->DeleteAllOfPerson(personId));
    if (rc == DB_OK) rc = NotFoundIsFine(t->PersonThumbTable()->DeleteByPerson(personId));
    if (rc == DB_OK) rc = t->PersonTable()->DeleteRecord(personId);
    return rc;
}

int CDBFaceRecognitionInterface::GetPersonIDByName(const std::string& name, std::int64_t* personId) {
    if (name.empty() || !personId) return DB_BAD_ARGUMENT;
    return Tables()->PersonTable()->GetPersonIDByName(name, *personId);
}

int CDBFaceRecognitionInterface::GetPersonList(CDBPersonList* list) {
    return Tables()->PersonTable()->GetPersonList(list);
}

int CDBFaceRecognitionInterface::AssignPersonToFace(std::int64_t descId, std::int64_t personId, const double* distance,
                                                    int isAuto) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (descId == 0 || personId == 0) return DB_BAD_ARGUMENT;
    CDBRecognizedPersonRec row;
    row.DESC_ID = descId;
    row.PERSON_ID = personId;
    row.ISAUTO = isAuto;
    row.DISTANCE = distance ? *distance : 0;
    return Tables()->RecognizedPersonTable()->AddRecord(row);
}

int CDBFaceRecognitionInterface::AssignPersonToFaces(const std::vector<CDBDescriptorAssignment>& items,
                                                     std::int64_t personId,
                                                     std::vector<std::pair<std::int64_t, int>>* assigned) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (personId == 0) return DB_BAD_ARGUMENT;
    if (assigned) assigned->reserve(assigned->size() + items.size() / 2);
    for (const CDBDescriptorAssignment& item : items) {
        CDBRecognizedPersonRec row;
        row.DESC_ID = item.DESC_ID;
        row.PERSON_ID = personId;
        row.ISAUTO = item.ISAUTO;
        row.DISTANCE = item.DISTANCE;
        const int rc = Tables()->RecognizedPersonTable()->AddRecord(row);
        if (rc == DB_IN_USE) continue;
        if (assigned) assigned->push_back({item.DESC_ID, item.ISAUTO});
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDBFaceRecognitionInterface::AssignPersonToManualFace(std::int64_t faceId, std::int64_t personId) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (faceId == 0 || personId == 0) return DB_BAD_ARGUMENT;
    CDBManualFacePersonRec link;
    link.FACE_ID = faceId;
    link.PERSON_ID = personId;
    return Tables()->ManualFacePersonTable()->AddRecord(link);
}

int CDBFaceRecognitionInterface::UnassignPersonFromFace(std::int64_t descId) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (descId == 0) return DB_BAD_ARGUMENT;
    return Tables()->RecognizedPersonTable()->DeleteByDescriptorID(descId);
}

int CDBFaceRecognitionInterface::UnassignPersonFromFaceIfAutoAssigned(std::int64_t descId, bool includeState2,
                                                                      int* removed, int* found,
                                                                      CDBRecognizedPersonRec* row) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (descId == 0) return DB_BAD_ARGUMENT;
    int wasRemoved = 0, existed = 0;
    CDBRecognizedPersonRec gone;
    const int rc = NotFoundIsFine(
        Tables()->RecognizedPersonTable()->UnassignIfAutoAssigned(descId, includeState2, wasRemoved, existed, gone));
    if (removed) *removed = wasRemoved;
    if (found) *found = existed;
    if (row) *row = gone;
    return rc;
}

int CDBFaceRecognitionInterface::UnassignPersonFromManualFace(std::int64_t faceId) {
    if (ReadOnly()) return DB_READ_ONLY;
    if (faceId == 0) return DB_BAD_ARGUMENT;
    return Tables()->ManualFacePersonTable()->DeleteByFaceID(faceId);
}

int CDBFaceRecognitionInterface::UnassignAllAutoAssignedNames(RecognizedPersonMap* removed, bool includeState2,
                                                              const volatile int* cancel) {
    if (ReadOnly()) return DB_READ_ONLY;
    RecognizedPersonMap local;
    return NotFoundIsFine(
        Tables()->RecognizedPersonTable()->UnassignAllAutoAssigned(removed ? *removed : local, includeState2, cancel));
}

int CDBFaceRecognitionInterface::SetIsAutoState(std::int64_t descId, int state) {
    if (ReadOnly()) return DB_READ_ONLY;
    return NotFoundIsFine(Tables()->RecognizedPersonTable()->SetIsAutoState(descId, state));
}

int CDBFaceRecognitionInterface::RenameAFace(std::int64_t descId, std::int64_t personId, const double* distance,
                                             int isAuto) {
    std::int64_t previous = 0;
    return Tables()->RecognizedPersonTable()->ReassignPerson(descId, personId, distance, isAuto, previous);
}

int CDBFaceRecognitionInterface::RenameAManualFace(std::int64_t faceId, std::int64_t personId) {
    std::int64_t previous = 0;
    return Tables()->ManualFacePersonTable()->ReassignPerson(faceId, personId, previous);
}

int CDBFaceRecognitionInterface::ReassignDescriptorsFromPersonToPerson(std::int64_t from, std::int64_t to,
                                                                       std::vector<std::pair<std::int64_t, int>>* moved) {
    std::vector<std::pair<std::int64_t, int>> local;
    return Tables()->RecognizedPersonTable()->ReassignAllFromPerson(from, to, moved ? *moved : local);
}

int CDBFaceRecognitionInterface::ReassignManualFacesFromPersonToPerson(std::int64_t from, std::int64_t to,
                                                                       CDBIDVector* moved) {
    CDBIDVector local;
    return Tables()->ManualFacePersonTable()->ReassignAllFromPerson(from, to, moved ? *moved : local);
}

int CDBFaceRecognitionInterface::FindPersonByDescriptorID(std::int64_t descId, std::int64_t* personId) {
    if (descId == 0 || !personId) return DB_BAD_ARGUMENT;
    int found = 0, state = 0;
    std::int64_t person = 0;
    double distance = 0;
    const int rc = Tables()->RecognizedPersonTable()->FindByDescriptorID(descId, found, person, state, distance);
    if (rc == DB_OK && found) *personId = person;
    return rc;
}

int CDBFaceRecognitionInterface::FindPersonByManualFaceID(std::int64_t faceId, std::int64_t* personId) {
    if (faceId == 0 || !personId) return DB_BAD_ARGUMENT;
    int found = 0;
    std::int64_t person = 0;
    const int rc = Tables()->ManualFacePersonTable()->FindPersonByFaceID(faceId, found, person);
    if (rc == DB_OK && found) *personId = person;
    return rc;
}

int CDBFaceRecognitionInterface::FindPersonNameByDescriptorID(std::int64_t descId, std::string* name, int* isAuto,
                                                              double* distance) {
    if (descId == 0 || !name) return DB_BAD_ARGUMENT;
    if (distance) *distance = 0;
    int found = 0, state = 0;
    std::int64_t person = 0;
    double d = 0;
    int rc = Tables()->RecognizedPersonTable()->FindByDescriptorID(descId, found, person, state, d);
    if (rc != DB_OK || !found) return rc;
    CDBPersonRec rec;
    rec.PERSON_ID = person;
    if ((rc = Tables()->PersonTable()->GetPersonInfo(&rec)) != DB_OK) return rc;
    *name = rec.NAME;
    if (isAuto) *isAuto = state;
    if (distance) *distance = d;
    return DB_OK;
}

int CDBFaceRecognitionInterface::FindPersonNameByManualFaceID(std::int64_t faceId, std::string* name) {
    if (faceId == 0 || !name) return DB_BAD_ARGUMENT;
    int found = 0;
    std::int64_t person = 0;
    int rc = Tables()->ManualFacePersonTable()->FindPersonByFaceID(faceId, found, person);
    if (rc != DB_OK || !found) return rc;
    CDBPersonRec rec;
    rec.PERSON_ID = person;
    if ((rc = Tables()->PersonTable()->GetPersonInfo(&rec)) == DB_OK) *name = rec.NAME;
    return rc;
}

int CDBFaceRecognitionInterface::GetRecognizedPersonRec(std::int64_t descId, CDBRecognizedPersonRec* row) {
    if (!row) return DB_BAD_ARGUMENT;
    return Tables()->RecognizedPersonTable()->GetRecordByDescriptorID(descId, *row);
}

int CDBFaceRecognitionInterface::GetAllRecognizedPersonRecords(RecognizedPersonMap* rows) {
    if (!rows) return DB_BAD_ARGUMENT;
    return Tables()->RecognizedPersonTable()->GetAllRecords(*rows);
}

int CDBFaceRecognitionInterface::GetPersonDescriptorList(CDBIDVector* personIds, CDBIDVector* descIds) {
    if (!personIds || !descIds) return DB_BAD_ARGUMENT;
    return Tables()->RecognizedPersonTable()->GetPersonDescriptorList(*personIds, *descIds);
}

int CDBFaceRecognitionInterface::DoesPersonThumbnailExist(std::int64_t personId, int* exists) {
    if (!exists) return DB_BAD_ARGUMENT;
    return Tables()->PersonThumbTable()->ThumbnailExists(personId, *exists);
}

int CDBFaceRecognitionInterface::GetPersonThumbnailInfo(std::int64_t personId, CDBPersonThumbRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    return Tables()->PersonThumbTable()->GetThumbnailInfo(personId, *rec);
}

int CDBFaceRecognitionInterface::SetPersonThumbnailInfo(CDBPersonThumbRec* rec) {
    if (!rec) return DB_BAD_ARGUMENT;
    if (ReadOnly()) return DB_READ_ONLY;
    int found = 0;
    if (Tables()->PersonTable()->FindID(rec->PERSON_ID, found, false) != DB_OK || !found) return DB_NO_PERSON;
    int exists = 0;
    if (Tables()->PersonThumbTable()->ThumbnailExists(rec->PERSON_ID, exists) == DB_OK && exists) {
        CDBPersonThumbRec update = *rec;
        update.THUMB_ID = 0;  // found by the person
        return Tables()->PersonThumbTable()->UpdateRecord(update);
    }
    return Tables()->PersonThumbTable()->AddRecord(*rec);
}

}  // namespace cat
