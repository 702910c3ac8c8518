// Face and person requests of the local protocol.
#include "catalog/request/local_protocols_impl.h"

namespace cat {

namespace {

using Faces = CDBFaceRecognitionInterface;
constexpr auto kFaces = &CDBConnection::GetFaceRecognitionInterface;

}  // namespace

unsigned CLocalProtocols::FaceDetectionRemoveAll(CAssetDatabase* db) {
    // Empties every face table: the catalog is held exclusively meanwhile
    // (through the handle), whatever dedicated connection it held before.
    return runExclusive(db, Exclusive::Takes, -1, kFaces, [&](Faces& f) { return f.FaceDetectionRemoveAll(); });
}

unsigned CLocalProtocols::AddFaces(CAssetDatabase* db, const CDBFaceLists* faces) {
    return run(db, kFaces, [&](Faces& f) { return faces ? f.AddFaces(*faces) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::AddFaces(CAssetDatabase* db, std::vector<CDBFaceRec>* faces) {
    return run(db, kFaces, [&](Faces& f) { return faces ? f.AddFaces(*faces) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::ReplaceFacesForAsset(CAssetDatabase* db, std::int64_t assetId,
                                               const CDBManualFaceLists* manual, const CDBFaceLists* detected,
                                               CDBIDVector* freed) {
    return run(db, kFaces, [&](Faces& f) {
        static const CDBManualFaceLists kNoManual;
        static const CDBFaceLists kNoDetected;
        return f.ReplaceFacesForAsset(assetId, manual ? *manual : kNoManual, detected ? *detected : kNoDetected, freed);
    });
}

unsigned CLocalProtocols::UpdateFaceDisplayBoundingBox(CAssetDatabase* db, std::int64_t faceId,
                                                       const CRectRelative* box) {
    return run(db, kFaces, [&](Faces& f) { return box ? f.UpdateFaceDisplayBoundingBox(faceId, *box) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::DeleteFace(CAssetDatabase* db, std::int64_t faceId, std::int64_t* descriptorId, int* unused) {
    return run(db, kFaces, [&](Faces& f) {
        std::int64_t desc = 0;
        int free = 0;
        const int rc = f.DeleteFace(faceId, &desc, &free);
        if (descriptorId) *descriptorId = desc;
        if (unused) *unused = free;
        return rc;
    });
}

unsigned CLocalProtocols::GetAssetFaceList(CAssetDatabase* db, std::int64_t assetId, CDBFaceList* list) {
    return run(db, kFaces, [&](Faces& f) { return f.GetAssetFaceList(assetId, list); });
}

unsigned CLocalProtocols::GetAssetIDsByDescriptorID(CAssetDatabase* db, std::int64_t descriptorId, CDBIDVector* ids) {
    return run(db, kFaces, [&](Faces& f) { return f.GetAssetIDsByDescriptorID(descriptorId, ids); });
}

unsigned CLocalProtocols::AssignPersonToFaces(CAssetDatabase* db, const std::vector<CDBDescriptorAssignment>* items,
                                              std::int64_t personId,
                                              std::vector<std::pair<std::int64_t, int>>* assigned) {
    return run(db, kFaces, [&](Faces& f) {
        static const std::vector<CDBDescriptorAssignment> kNone;
        return f.AssignPersonToFaces(items ? *items : kNone, personId, assigned);
    });
}

unsigned CLocalProtocols::AssignPersonToFace(CAssetDatabase* db, std::int64_t descriptorId, std::int64_t personId,
                                             const double* distance, int isAuto) {
    return run(db, kFaces, [&](Faces& f) { return f.AssignPersonToFace(descriptorId, personId, distance, isAuto); });
}

unsigned CLocalProtocols::UnassignPersonFromFace(CAssetDatabase* db, std::int64_t descriptorId) {
    return run(db, kFaces, [&](Faces& f) { return f.UnassignPersonFromFace(descriptorId); });
}

unsigned CLocalProtocols::UnassignPersonFromFaceIfAutoAssigned(CAssetDatabase* db, std::int64_t descriptorId,
                                                               int includeState2, int* removed, int* existed,
                                                               CDBRecognizedPersonRec* row) {
    return run(db, kFaces, [&](Faces& f) {
        return f.UnassignPersonFromFaceIfAutoAssigned(descriptorId, includeState2 != 0, removed, existed, row);
    });
}

unsigned CLocalProtocols::UnassignAllAutoAssignedNames(CAssetDatabase* db, RecognizedPersonMap* removed,
                                                       int includeState2, const volatile int* cancel) {
    return run(db, kFaces,
               [&](Faces& f) { return f.UnassignAllAutoAssignedNames(removed, includeState2 != 0, cancel); });
}

unsigned CLocalProtocols::SetIsAutoState(CAssetDatabase* db, std::int64_t descriptorId, int state) {
    return run(db, kFaces, [&](Faces& f) { return f.SetIsAutoState(descriptorId, state); });
}

unsigned CLocalProtocols::RenameAFace(CAssetDatabase* db, std::int64_t descriptorId, std::int64_t personId,
                                      const double* distance, int state) {
    return run(db, kFaces, [&](Faces& f) { return f.RenameAFace(descriptorId, personId, distance, state); });
}

unsigned CLocalProtocols::AssignPersonToManualFace(CAssetDatabase* db, std::int64_t faceId, std::int64_t personId) {
    return run(db, kFaces, [&](Faces& f) { return f.AssignPersonToManualFace(faceId, personId); });
}

unsigned CLocalProtocols::RenameAManualFace(CAssetDatabase* db, std::int64_t faceId, std::int64_t personId) {
    return run(db, kFaces, [&](Faces& f) { return f.RenameAManualFace(faceId, personId); });
}

unsigned CLocalProtocols::UnassignPersonFromManualFace(CAssetDatabase* db, std::int64_t faceId) {
    return run(db, kFaces, [&](Faces& f) { return f.UnassignPersonFromManualFace(faceId); });
}

unsigned CLocalProtocols::FindPersonByManualFaceID(CAssetDatabase* db, std::int64_t faceId, std::int64_t* personId) {
    return run(db, kFaces, [&](Faces& f) { return f.FindPersonByManualFaceID(faceId, personId); });
}

unsigned CLocalProtocols::FindPersonNameByManualFaceID(CAssetDatabase* db, std::int64_t faceId, std::string* name) {
    return run(db, kFaces, [&](Faces& f) { return f.FindPersonNameByManualFaceID(faceId, name); });
}

unsigned CLocalProtocols::FindPersonNameByDescriptorID(CAssetDatabase* db, std::int64_t descriptorId,
                                                       std::string* name, int* state, double* distance) {
    return run(db, kFaces, [&](Faces& f) { return f.FindPersonNameByDescriptorID(descriptorId, name, state, distance); });
}

unsigned CLocalProtocols::AddPerson(CAssetDatabase* db, CDBPersonRec* record) {
    return run(db, kFaces, [&](Faces& f) { return f.AddPerson(record); });
}

unsigned CLocalProtocols::FindPersonByDescriptorID(CAssetDatabase* db, std::int64_t descriptorId,
                                                   std::int64_t* personId) {
    return run(db, kFaces, [&](Faces& f) { return f.FindPersonByDescriptorID(descriptorId, personId); });
}

unsigned CLocalProtocols::GetPersonList(CAssetDatabase* db, CDBPersonList* list) {
    return run(db, kFaces, [&](Faces& f) { return f.GetPersonList(list); });
}

unsigned CLocalProtocols::GetPersonDescriptorList(CAssetDatabase* db, CDBIDVector* personIds,
                                                  CDBIDVector* descriptorIds) {
    return run(db, kFaces, [&](Faces& f) { return f.GetPersonDescriptorList(personIds, descriptorIds); });
}

unsigned CLocalProtocols::GetRecognizedPersonRec(CAssetDatabase* db, std::int64_t descriptorId,
                                                 CDBRecognizedPersonRec* row) {
    return run(db, kFaces, [&](Faces& f) { return f.GetRecognizedPersonRec(descriptorId, row); });
}

unsigned CLocalProtocols::GetPersonIDByName(CAssetDatabase* db, const char* name, std::int64_t* personId) {
    return run(db, kFaces, [&](Faces& f) { return f.GetPersonIDByName(TextOf(name), personId); });
}

unsigned CLocalProtocols::ReassignDescriptorsFromPersonToPerson(CAssetDatabase* db, std::int64_t from, std::int64_t to,
                                                                std::vector<std::pair<std::int64_t, int>>* moved) {
    return run(db, kFaces, [&](Faces& f) { return f.ReassignDescriptorsFromPersonToPerson(from, to, moved); });
}

unsigned CLocalProtocols::ReassignManualFacesFromPersonToPerson(CAssetDatabase* db, std::int64_t from, std::int64_t to,
                                                                CDBIDVector* moved) {
    return run(db, kFaces, [&](Faces& f) { return f.ReassignManualFacesFromPersonToPerson(from, to, moved); });
}

unsigned CLocalProtocols::GetAllRecognizedPersonRecords(CAssetDatabase* db, RecognizedPersonMap* rows) {
    return run(db, kFaces, [&](Faces& f) { return f.GetAllRecognizedPersonRecords(rows); });
}

unsigned CLocalProtocols::EditPerson(CAssetDatabase* db, CDBPersonRec* record) {
    return run(db, kFaces, [&](Faces& f) { return f.EditPerson(record); });
}

unsigned CLocalProtocols::DeletePerson(CAssetDatabase* db, std::int64_t personId) {
    return run(db, kFaces, [&](Faces& f) { return f.DeletePerson(personId); });
}

unsigned CLocalProtocols::AddFaceDescriptor(CAssetDatabase* db, CDBFaceDescriptorRec* record) {
    return run(db, kFaces, [&](Faces& f) { return f.AddFaceDescriptor(record); });
}

unsigned CLocalProtocols::GetFaceDescriptorList(CAssetDatabase* db, CDBFaceDescriptorList* list) {
    return run(db, kFaces, [&](Faces& f) { return f.GetFaceDescriptorList(list); });
}

unsigned CLocalProtocols::DeleteFaceDescriptor(CAssetDatabase* db, std::int64_t descriptorId) {
    return run(db, kFaces, [&](Faces& f) { return f.DeleteFaceDescriptor(descriptorId); });
}

unsigned CLocalProtocols::SetPersonThumbnailInfo(CAssetDatabase* db, CDBPersonThumbRec* record) {
    return run(db, kFaces, [&](Faces& f) { return f.SetPersonThumbnailInfo(record); });
}

unsigned CLocalProtocols::GetPersonThumbnailInfo(CAssetDatabase* db, std::int64_t personId, CDBPersonThumbRec* record) {
    return run(db, kFaces, [&](Faces& f) { return f.GetPersonThumbnailInfo(personId, record); });
}

unsigned CLocalProtocols::DoesPersonThumbnailExist(CAssetDatabase* db, std::int64_t personId, int* exists) {
    return run(db, kFaces, [&](Faces& f) { return f.DoesPersonThumbnailExist(personId, exists); });
}

unsigned CLocalProtocols::GetAllDescriptorIDs(CAssetDatabase* db, CDBIDVector* ids) {
    return run(db, kFaces, [&](Faces& f) { return f.GetAllDescriptorIDs(ids); });
}

unsigned CLocalProtocols::GetAssetIDsForFaceDescriptorIDs(CAssetDatabase* db, const CDBIDVector* descriptorIds,
                                                          CDBIDVector* ids) {
    return run(db, kFaces, [&](Faces& f) {
        return descriptorIds ? f.GetAssetIDsForFaceDescriptorIDs(*descriptorIds, ids) : DB_BAD_ARGUMENT;
    });
}

unsigned CLocalProtocols::GetAssetIDsForFaceIDs(CAssetDatabase* db, const CDBIDVector* faceIds, CDBIDVector* ids) {
    return run(db, kFaces,
               [&](Faces& f) { return faceIds ? f.GetAssetIDsForFaceIDs(*faceIds, ids) : DB_BAD_ARGUMENT; });
}

unsigned CLocalProtocols::GetDescriptorInfo(CAssetDatabase* db, std::int64_t descriptorId, CDBFaceDescriptorRec* record) {
    return run(db, kFaces, [&](Faces& f) { return f.GetDescriptorInfo(descriptorId, record); });
}

}  // namespace cat
