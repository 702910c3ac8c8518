// Faces and the people they show. "Face" holds each face found on, or drawn
// onto, a page of an asset; "FaceDescriptor" the recogniser's data of a
// detected face; "Person" the people faces are named after;
// "RecognizedPerson" names a detected face through its descriptor (by the
// user or by the recogniser), "ManualFacePerson" a hand-drawn face through
// its own id; "PersonThumbnail" keeps one picture per person. None of these
// posts change notices.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// A rectangle in coordinates relative to the image.
struct CRectRelative {
    double x = 0, y = 0, width = 0, height = 0;
};

struct CDBFaceRec {
    virtual ~CDBFaceRec() = default;
    std::int64_t FACE_ID = 0;
    std::int64_t ASSET_ID = 0;
    std::int64_t DESC_ID = 0;  // 0: none (hand-drawn faces)
    int PAGE_NUM = 0;
    CRectRelative AlgBox, DispBox;
    double AlgAngle = 0, DispAngle = 0;
    unsigned char ISMANUAL = 0;  // 1 for a face drawn by hand
    CDBTimestamp TS = 0;
    // What the recogniser found for a new face: the known descriptor it
    // matched (0 none), how far it was and the state to record.
    std::int64_t MatchedDescID = 0;
    double MatchDistance = 0;
    int MatchIsAuto = 0;
};
using CDBFaceList = CollectionClass<CDBFaceRec>;

using CDBFaceDescriptorList = CollectionClass<CDBFaceDescriptorRec>;

// Whether two descriptors (stored, incoming) are the same face data. None
// is set by the catalog; while it is empty a merge never matches one.
using FaceDescriptorCompare = std::function<bool(const std::string& stored, const std::string& incoming)>;
FaceDescriptorCompare& FaceDescriptorComparer();

// States of an assignment of a descriptor to a person: 0 by the user,
// 1 by the recogniser; 2, 3 and -1 are kept as given.
struct CDBRecognizedPersonRec {
    std::int64_t DESC_ID = 0;
    std::int64_t PERSON_ID = 0;
    int ISAUTO = 0;
    double DISTANCE = 0;
    CDBTimestamp TS = 0;
};
// Descriptor id to its assignment; the first entry of a key stays.
using RecognizedPersonMap = std::unordered_map<std::int64_t, CDBRecognizedPersonRec>;

struct CDBManualFacePersonRec {
    std::int64_t FACE_ID = 0;
    std::int64_t PERSON_ID = 0;
    CDBTimestamp TS = 0;
};

class CDBFaceTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Face"; }
    const char* IDFieldName() const override { return "FACE_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // The asset must be live (1057); the face gets its id and time stamp.
    int AddRecord(CDBFaceRec& rec);
    // Deletes the face; tells its descriptor, whether no live face uses that
    // descriptor any more and whether the face was hand-drawn.
    int DeleteFace(std::int64_t faceId, std::int64_t& descId, int& descOrphaned, int& wasManual);
    int IsDescriptorUsed(std::int64_t descId, int& used);
    // The live faces of an asset (the list is not emptied first).
    int GetAssetFaceList(std::int64_t assetId, CDBFaceList& list);
    int GetFaceIDsOfAsset(std::int64_t assetId, CDBIDVector& ids);
    // The asset of a face, deleted faces included; 1017 for an unknown face.
    int GetAssetIDOfFace(std::int64_t faceId, std::int64_t& assetId);
    int CollectAssetIDsByDescriptorID(std::int64_t descId, std::set<std::int64_t>& ids);
    // May list an asset twice (two faces with the descriptor).
    int GetAssetIDsByDescriptorID(std::int64_t descId, CDBIDVector& ids);
    // Each asset once.
    int GetAssetIDsForFaceDescriptorIDs(const CDBIDVector& descIds, CDBIDVector& assetIds);
    int GetAssetIDsForFaceIDs(const CDBIDVector& faceIds, CDBIDVector& assetIds);
    int IsManualFace(std::int64_t faceId, int& manual);
    int UpdateFaceDisplayBoundingBox(std::int64_t faceId, const CRectRelative& box);
    // Deletes every face of the asset and the hand-drawn faces' person links
    // (1017 for an asset without faces).
    int DeleteFacesOfAsset(std::int64_t assetId);
    // The same, and a descriptor no live face uses any more loses its
    // person assignment and its row.
    int DeleteFacesOfAssetWithDescriptors(std::int64_t assetId);
    // The faces of the assets (every live face for an empty list) into the
    // folder; their face and descriptor ids (0 included) are appended.
    int CopyForExport(const std::string& folder, const CDBIDVector& assetIds, IProgress* progress, CDBIDVector& faceIds,
                      CDBIDVector& descIds);
    // The assets of carried faces that were unnamed in the other catalog but
    // whose descriptor is named by the recogniser here (last merge).
    int GetMergedAssetIDs(CDBIDVector& ids);

    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
    void AfterImportRecord(CDBTableBase& source) override;

private:
    void readRow(CDBFaceRec& rec);
    int deleteFacesOf(std::int64_t assetId, bool descriptors);
    int collectAssets(const char* tag, const CDBIDVector& keys, CDBIDVector& assetIds);
    std::set<std::int64_t> mergedAssets_;
};

class CDBFaceDescriptorTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "FaceDescriptor"; }
    const char* IDFieldName() const override { return "DESC_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    int AddRecord(CDBFaceDescriptorRec& rec);
    void ReadRecord(CDBFaceDescriptorRec& rec);
    int GetDescriptorInfo(std::int64_t id, CDBFaceDescriptorRec& rec);
    // The list is emptied first.
    int GetFaceDescriptorList(CDBFaceDescriptorList* list);
    int GetAllDescriptorIDs(CDBIDVector& ids);
    int CopyForExport(const std::string& folder, const CDBIDVector& descIds, IProgress* progress);

    // A descriptor is carried when it names a person or a live face uses it
    // in the other catalog; it matches one here only through the comparer.
    int CanImport(CDBTableBase& source, int& ok) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override {
        return AppendCopyOf(source, targetId);
    }
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }
};

class CDBPersonTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "Person"; }
    const char* IDFieldName() const override { return "PERSON_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // The name is stored trimmed; 1016 when a person of that name (letter
    // case ignored) exists.
    int AddRecord(CDBPersonRec& rec);
    // 1016 when another person has the name, 1031 for a stale record.
    int EditRecord(CDBPersonRec& rec);
    int GetPersonIDByName(const std::string& name, std::int64_t& id);
    int GetPersonInfo(CDBPersonRec* rec);
    int GetPersonList(CDBPersonList* list);
    // 1018 while a face is still named after the person.
    int DeleteRecord(std::int64_t id);
    int CopyForExport(const std::string& folder, const CDBIDVector& personIds, IProgress* progress);

    // Persons of the same name are one.
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned) override {
        return AppendCopyOf(source, targetId);
    }
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

    // The "NAME_TAG" key of a name: upper-cased, blank-padded to 240 bytes.
    static std::string NameKey(const std::string& name);
};

// The tables that link a person to a face or a descriptor: one live row per
// linked item (its tag LinkTag), "PERSON_ID" on a tag of its own.
class CDBPersonLinkTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    int IsPersonReferenced(std::int64_t personId, int& found);
    int DeleteAllOfPerson(std::int64_t personId);
    // Copies the rows of the linked ids into the folder; personIds gets the
    // person of each.
    int CopyForExport(const std::string& folder, const CDBIDVector& ids, IProgress* progress, CDBIDVector& personIds);

protected:
    virtual const char* LinkTag() const = 0;
    // Moves the linked item's row to the person (1058 for an unknown one,
    // 1017 without a row): previous gets the person it had; fill writes the
    // table's own fields of the row.
    int relink(std::int64_t linkedId, std::int64_t personId, std::int64_t& previous,
               const std::function<void()>& fill);
};

class CDBRecognizedPersonTable : public CDBPersonLinkTable {
public:
    using CDBPersonLinkTable::CDBPersonLinkTable;
    const char* TableName() const override { return "RecognizedPerson"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1030 without person or descriptor, 1057 for an unknown person; a
    // descriptor assigned to the same person answers 1013 (nothing written),
    // to another 1018.
    int AddRecord(CDBRecognizedPersonRec& rec);
    // Always 1013; found tells whether the descriptor has a live row.
    int FindByDescriptorID(std::int64_t descId, int& found, std::int64_t& personId, int& state, double& distance,
                           std::int64_t* rowId = nullptr);
    int GetRecordByDescriptorID(std::int64_t descId, CDBRecognizedPersonRec& rec);
    int DeleteByDescriptorID(std::int64_t descId);
    // Removes the assignment when the recogniser made it (state 1, or 2
    // when included); rec gets it. 1017 when the descriptor has none.
    int UnassignIfAutoAssigned(std::int64_t descId, bool includeState2, int& removed, int& existed,
                               CDBRecognizedPersonRec& rec);
    // Removes every such assignment, read into the map; the cancel flag is
    // read before every row.
    int UnassignAllAutoAssigned(RecognizedPersonMap& removed, bool includeState2, const volatile int* cancel);
    int GetAllRecords(RecognizedPersonMap& map);
    int GetPersonDescriptorList(CDBIDVector& personIds, CDBIDVector& descIds);
    int ReassignPerson(std::int64_t descId, std::int64_t personId, const double* distance, int state,
                       std::int64_t& previous);
    int ReassignAllFromPerson(std::int64_t from, std::int64_t to, std::vector<std::pair<std::int64_t, int>>& moved);
    int SetIsAutoState(std::int64_t descId, int state);
    int CollectAssetIDs(std::set<std::int64_t>& ids);
    int GetAssetIDsOfMergedDescriptors(CDBIDVector& assetIds);

    // A source row meets the live, else a deleted, row of its mapped
    // descriptor, which is rewritten (revived) whatever the flags say.
    int MergeFrom(CDBTableBase& other, unsigned short flags, IProgress* progress) override;
    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

protected:
    const char* LinkTag() const override { return "DESC_R_TAG"; }

private:
    int mergeAdd(CDBTableBase& other, std::int64_t& ownId);
    int mergeUpdate(CDBTableBase& other, std::int64_t ownId, bool deleted);
    std::set<std::int64_t> mergedDescriptors_;
};

class CDBManualFacePersonTable : public CDBPersonLinkTable {
public:
    using CDBPersonLinkTable::CDBPersonLinkTable;
    const char* TableName() const override { return "ManualFacePerson"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1030 without ids, 1057 for an unknown person, 1017 for a face that is
    // not live; a hand-drawn face named after the same person answers 1013
    // (nothing written), after another 1018.
    int AddRecord(CDBManualFacePersonRec& rec);
    int FindPersonByFaceID(std::int64_t faceId, int& found, std::int64_t& personId);
    int DeleteByFaceID(std::int64_t faceId);
    int ReassignPerson(std::int64_t faceId, std::int64_t personId, std::int64_t& previous);
    int ReassignAllFromPerson(std::int64_t from, std::int64_t to, CDBIDVector& faceIds);
    int CollectAssetIDs(std::set<std::int64_t>& ids);

    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

protected:
    const char* LinkTag() const override { return "FAC_ID_TAG"; }
};

class CDBPersonThumbTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "PersonThumbnail"; }
    const char* IDFieldName() const override { return "THUMB_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1016 when the person has one, 1058 for an unknown person.
    int AddRecord(CDBPersonThumbRec& rec);
    // Found by thumbnail id, or by person for id 0; the person stays.
    int UpdateRecord(CDBPersonThumbRec& rec);
    int ThumbnailExists(std::int64_t personId, int& exists);
    int GetThumbnailInfo(std::int64_t personId, CDBPersonThumbRec& rec);
    void ReadRecord(CDBPersonThumbRec& rec);
    int DeleteByPerson(std::int64_t personId);
    int CopyForExport(const std::string& folder, const CDBIDVector& personIds, IProgress* progress);

    int FindImportMatch(CDBTableBase& source, int& found, std::int64_t& sourceId, std::int64_t& targetId) override;
    int UpdateFromImport(CDBTableBase& source, std::int64_t targetId, unsigned mode) override;
    int AddFromImport(CDBTableBase& source, std::int64_t& targetId, unsigned mode) override;
    int AppendCopyOf(CDBTableBase& source, std::int64_t& newId) override { return AppendCopyOfCurrent(source, newId); }

private:
    void writeImage(const CDBPersonThumbRec& rec);
};

}  // namespace cat
