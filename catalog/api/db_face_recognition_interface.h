// The catalog API of the people feature: faces found on (or drawn onto)
// assets, their descriptors, persons, which person a face shows (through
// its descriptor, or by face for hand-drawn faces) and person thumbnails.
// Recognition runs elsewhere; this keeps its results and their links.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/tables/db_face_tables.h"

namespace cat {

// A hand-drawn face with the person to name it after (0 none).
struct CDBManualFaceRec : CDBFaceRec {
    std::int64_t PERSON_ID = 0;
};

// One descriptor to name after a person: the match's distance and state.
struct CDBDescriptorAssignment {
    std::int64_t DESC_ID = 0;
    double DISTANCE = 0;
    int ISAUTO = 0;
};

using CDBFaceLists = std::vector<std::vector<CDBFaceRec>>;
using CDBManualFaceLists = std::vector<std::vector<CDBManualFaceRec>>;

class CDBFaceRecognitionInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

    // ---- faces ----
    // Adds each face; a face matched to a known descriptor that names a
    // person names the face's own descriptor after that person too (a
    // descriptor named after someone else already stays so). 1030 for a
    // face without asset, or with a descriptor and drawn by hand.
    int AddFaces(const CDBFaceLists& faces);
    // Adds each face as it is; 1030 for a face without asset.
    int AddFaces(std::vector<CDBFaceRec>& faces);
    // Deletes the face; a descriptor left to no face loses its person, a
    // hand-drawn face its person link. descId gets the face's descriptor,
    // descFree whether no face uses it any more.
    int DeleteFace(std::int64_t faceId, std::int64_t* descId, int* descFree);
    // The new faces go in first, then the asset's old ones go; freed gets
    // the descriptors no face uses any more (emptied on a failure).
    int ReplaceFacesForAsset(std::int64_t assetId, const CDBManualFaceLists& manual, const CDBFaceLists& detected,
                             CDBIDVector* freed);
    int GetAssetFaceList(std::int64_t assetId, CDBFaceList* list);
    int GetAssetIDsByDescriptorID(std::int64_t descId, CDBIDVector* ids);
    int GetAssetIDsForFaceDescriptorIDs(const CDBIDVector& descIds, CDBIDVector* ids);
    int GetAssetIDsForFaceIDs(const CDBIDVector& faceIds, CDBIDVector* ids);
    int UpdateFaceDisplayBoundingBox(std::int64_t faceId, const CRectRelative& box);
    // Empties every people table and clears the face state of every asset.
    int FaceDetectionRemoveAll();

    // ---- descriptors ----
    int AddFaceDescriptor(CDBFaceDescriptorRec* rec);
    int DeleteFaceDescriptor(std::int64_t descId);
    int GetAllDescriptorIDs(CDBIDVector* ids);
    int GetDescriptorInfo(std::int64_t descId, CDBFaceDescriptorRec* rec);
    int GetFaceDescriptorList(CDBFaceDescriptorList* list);

    // ---- persons ----
    int AddPerson(CDBPersonRec* rec);
    int EditPerson(CDBPersonRec* rec);
    // The person's descriptor and hand-drawn face links, thumbnail and row.
    int DeletePerson(std::int64_t personId);
    int GetPersonIDByName(const std::string& name, std::int64_t* personId);
    int GetPersonList(CDBPersonList* list);

    // ---- naming faces ----
    // 1018 when the descriptor is named after someone else already.
    int AssignPersonToFace(std::int64_t descId, std::int64_t personId, const double* distance, int isAuto);
    // One name per item; items named after someone else are passed over,
    // every other is reported (descriptor, state); a failure ends it.
    int AssignPersonToFaces(const std::vector<CDBDescriptorAssignment>& items, std::int64_t personId,
                            std::vector<std::pair<std::int64_t, int>>* assigned);
    int AssignPersonToManualFace(std::int64_t faceId, std::int64_t personId);
    int UnassignPersonFromFace(std::int64_t descId);
    // Only a name the recogniser gave (state 1, or 2 when asked) goes.
    int UnassignPersonFromFaceIfAutoAssigned(std::int64_t descId, bool includeState2, int* removed, int* found,
                                             CDBRecognizedPersonRec* row);
    int UnassignPersonFromManualFace(std::int64_t faceId);
    int UnassignAllAutoAssignedNames(RecognizedPersonMap* removed, bool includeState2, const volatile int* cancel);
    int SetIsAutoState(std::int64_t descId, int state);
    int RenameAFace(std::int64_t descId, std::int64_t personId, const double* distance, int isAuto);
    int RenameAManualFace(std::int64_t faceId, std::int64_t personId);
    int ReassignDescriptorsFromPersonToPerson(std::int64_t from, std::int64_t to,
                                              std::vector<std::pair<std::int64_t, int>>* moved);
    int ReassignManualFacesFromPersonToPerson(std::int64_t from, std::int64_t to, CDBIDVector* moved);
    int FindPersonByDescriptorID(std::int64_t descId, std::int64_t* personId);
    int FindPersonByManualFaceID(std::int64_t faceId, std::int64_t* personId);
    int FindPersonNameByDescriptorID(std::int64_t descId, std::string* name, int* isAuto, double* distance);
    int FindPersonNameByManualFaceID(std::int64_t faceId, std::string* name);
    int GetRecognizedPersonRec(std::int64_t descId, CDBRecognizedPersonRec* row);
    int GetAllRecognizedPersonRecords(RecognizedPersonMap* rows);
    int GetPersonDescriptorList(CDBIDVector* personIds, CDBIDVector* descIds);

    // ---- person thumbnails ----
    int DoesPersonThumbnailExist(std::int64_t personId, int* exists);
    int GetPersonThumbnailInfo(std::int64_t personId, CDBPersonThumbRec* rec);
    // 1058 for a person the catalog does not have; a thumbnail there is
    // rewritten, else one is added.
    int SetPersonThumbnailInfo(CDBPersonThumbRec* rec);

private:
    // Adds a detected face and, when it matched a known descriptor that
    // names a person, names its own descriptor likewise.
    int addDetected(CDBFaceRec& face);
    int deleteFace(std::int64_t faceId, std::int64_t& descId, int& descFree);
};

}  // namespace cat
