// Faces and persons: faces of assets with their descriptors, persons by
// name, naming faces through their descriptors or (hand-drawn ones) their
// own ids, person pictures, linking and unlinking, deletion rules, the
// export copies and the merge of another catalog's faces and persons.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tests/organising_fixture.h"

namespace cat::test {
namespace {

class FaceTest : public OrganisingTest {
protected:
    std::int64_t AddPerson(const std::string& name, CDBTableManager* m = nullptr) {
        CDBPersonRec p;
        p.NAME = name;
        EXPECT_EQ(DB_OK, (m ? m : T())->PersonTable()->AddRecord(p)) << name;
        return p.PERSON_ID;
    }
    std::int64_t AddDescriptor(std::int64_t hash, const std::string& bytes, CDBTableManager* m = nullptr) {
        CDBFaceDescriptorRec d;
        d.HASH_VALUE = hash;
        d.DESCRIPTOR.SetData(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(DB_OK, (m ? m : T())->FaceDescriptorTable()->AddRecord(d));
        return d.DESC_ID;
    }
    std::int64_t AddFace(std::int64_t asset, std::int64_t desc, bool manual, CDBTableManager* m = nullptr) {
        CDBFaceRec f;
        f.ASSET_ID = asset;
        f.DESC_ID = desc;
        f.ISMANUAL = manual ? 1 : 0;
        f.AlgBox = {0.1, 0.2, 0.3, 0.4};
        f.DispBox = {0.5, 0.6, 0.7, 0.8};
        f.AlgAngle = 12.5;
        EXPECT_EQ(DB_OK, (m ? m : T())->FaceTable()->AddRecord(f));
        return f.FACE_ID;
    }
    int Name(std::int64_t desc, std::int64_t person, int state, double distance = 0.25, CDBTableManager* m = nullptr) {
        CDBRecognizedPersonRec r;
        r.DESC_ID = desc;
        r.PERSON_ID = person;
        r.ISAUTO = state;
        r.DISTANCE = distance;
        return (m ? m : T())->RecognizedPersonTable()->AddRecord(r);
    }
    int NameManual(std::int64_t face, std::int64_t person, CDBTableManager* m = nullptr) {
        CDBManualFacePersonRec r;
        r.FACE_ID = face;
        r.PERSON_ID = person;
        return (m ? m : T())->ManualFacePersonTable()->AddRecord(r);
    }
    std::int64_t PersonOf(std::int64_t desc) {
        int found = 0, state = 0;
        std::int64_t person = 0;
        double distance = 0;
        EXPECT_EQ(DB_OK, T()->RecognizedPersonTable()->FindByDescriptorID(desc, found, person, state, distance));
        return found ? person : 0;
    }
};

TEST_F(FaceTest, PersonsAreOneByNameWhateverTheCase) {
    CDBPersonTable* persons = T()->PersonTable();
    CDBPersonRec ann;
    ann.NAME = "  Ann Smith ";
    ASSERT_EQ(DB_OK, persons->AddRecord(ann));
    EXPECT_EQ("Ann Smith", ann.NAME);
    struct Case {
        const char* name;
        int add;
    };
    for (const Case& c : {Case{"ANN SMITH", DB_ALREADY_EXISTS}, Case{"ann smith ", DB_ALREADY_EXISTS}, Case{"Bob", DB_OK}}) {
        CDBPersonRec p;
        p.NAME = c.name;
        EXPECT_EQ(c.add, persons->AddRecord(p)) << c.name;
    }
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, persons->GetPersonIDByName("ann SMITH", id));
    EXPECT_EQ(ann.PERSON_ID, id);
    EXPECT_EQ(DB_NOT_FOUND, persons->GetPersonIDByName(" Ann Smith", id));  // no trimming here

    ann.NAME = "ANN SMITH";  // her own name in other letters
    ASSERT_EQ(DB_OK, persons->EditRecord(ann));
    ann.NAME = "bob";
    EXPECT_EQ(DB_ALREADY_EXISTS, persons->EditRecord(ann));
    CDBPersonRec stale;
    stale.PERSON_ID = ann.PERSON_ID;
    ASSERT_EQ(DB_OK, persons->GetPersonInfo(&stale));
    ann.NAME = "Anna";
    ASSERT_EQ(DB_OK, persons->EditRecord(ann));
    stale.NAME = "Annie";
    EXPECT_EQ(DB_STALE_RECORD, persons->EditRecord(stale));
    CDBPersonList list;
    ASSERT_EQ(DB_OK, persons->GetPersonList(&list));
    EXPECT_EQ(2u, list.Count());
    EXPECT_EQ("Anna", list.Find(ann.PERSON_ID)->NAME);
}

TEST_F(FaceTest, FacesOfAssetsAndTheirDescriptors) {
    CDBFaceTable* faces = T()->FaceTable();
    CDBFaceRec bad;
    bad.ASSET_ID = 424242;
    EXPECT_EQ(DB_NO_REFERENCED_ID, faces->AddRecord(bad));
    const std::int64_t d1 = AddDescriptor(7, "abc"), d2 = AddDescriptor(7, "xyz");
    const std::int64_t f1 = AddFace(assets[0], d1, false);
    const std::int64_t f2 = AddFace(assets[0], d2, false);
    const std::int64_t f3 = AddFace(assets[1], d1, false);
    const std::int64_t hand = AddFace(assets[2], 0, true);

    CDBFaceList list;
    ASSERT_EQ(DB_OK, faces->GetAssetFaceList(assets[0], list));
    ASSERT_EQ(2u, list.Count());
    EXPECT_DOUBLE_EQ(0.3, list.Find(f1)->AlgBox.width);
    EXPECT_DOUBLE_EQ(0.8, list.Find(f1)->DispBox.height);
    EXPECT_DOUBLE_EQ(12.5, list.Find(f1)->AlgAngle);
    CDBIDVector ids;
    ASSERT_EQ(DB_OK, faces->GetAssetIDsForFaceDescriptorIDs({d1, d2, d1}, ids));
    EXPECT_EQ((CDBIDVector{assets[0], assets[1]}), ids);
    ids.clear();
    ASSERT_EQ(DB_OK, faces->GetAssetIDsByDescriptorID(0, ids));  // hand-drawn faces have descriptor 0
    EXPECT_EQ((CDBIDVector{assets[2]}), ids);
    ASSERT_EQ(DB_OK, faces->UpdateFaceDisplayBoundingBox(f2, {1, 2, 3, 4}));
    list.Clear();
    ASSERT_EQ(DB_OK, faces->GetAssetFaceList(assets[0], list));
    EXPECT_DOUBLE_EQ(4, list.Find(f2)->DispBox.height);
    EXPECT_DOUBLE_EQ(0.1, list.Find(f2)->AlgBox.x);

    struct Case {
        std::int64_t face;
        std::int64_t desc;
        int orphaned, manual;
    };
    for (const Case& c : {Case{f1, d1, 0, 0}, Case{f3, d1, 1, 0}, Case{hand, 0, 0, 1}}) {
        std::int64_t desc = -1;
        int orphaned = -1, manual = -1;
        ASSERT_EQ(DB_OK, faces->DeleteFace(c.face, desc, orphaned, manual));
        EXPECT_EQ(c.desc, desc);
        EXPECT_EQ(c.orphaned, orphaned);
        EXPECT_EQ(c.manual, manual);
    }
    std::int64_t desc = 0;
    int orphaned = 0, manual = 0;
    EXPECT_EQ(DB_NOT_FOUND, faces->DeleteFace(f1, desc, orphaned, manual));
    std::int64_t asset = 0;
    ASSERT_EQ(DB_OK, faces->GetAssetIDOfFace(f1, asset));  // deleted faces still tell their asset
    EXPECT_EQ(assets[0], asset);

    CDBFaceDescriptorRec back;
    ASSERT_EQ(DB_OK, T()->FaceDescriptorTable()->GetDescriptorInfo(d2, back));
    EXPECT_EQ(7, back.HASH_VALUE);
    EXPECT_EQ(std::string("xyz"), std::string(reinterpret_cast<const char*>(back.DESCRIPTOR.Data()), 3));
}

TEST_F(FaceTest, NamingFacesLinkingAndUnlinking) {
    const std::int64_t ann = AddPerson("Ann"), bob = AddPerson("Bob");
    const std::int64_t d1 = AddDescriptor(1, "a"), d2 = AddDescriptor(2, "b"), d3 = AddDescriptor(3, "c");
    AddFace(assets[0], d1, false);
    const std::int64_t hand = AddFace(assets[1], 0, true);
    const std::int64_t detected = AddFace(assets[1], d3, false);

    struct Case {
        std::int64_t desc, person;
        int state, rc;
    };
    const Case cases[] = {
        {d1, ann, 1, DB_OK},            {d1, ann, 0, DB_OK},  // the same again: kept as it was
        {d1, bob, 1, DB_IN_USE},        {d2, bob, 0, DB_OK},  {d3, ann, 2, DB_OK},
        {0, ann, 1, DB_BAD_ARGUMENT},   {d2, 999, 1, DB_NO_REFERENCED_ID},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rc, Name(c.desc, c.person, c.state)) << c.desc << " " << c.person;
    CDBRecognizedPersonRec r;
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->GetRecordByDescriptorID(d1, r));
    EXPECT_EQ(1, r.ISAUTO);
    EXPECT_DOUBLE_EQ(0.25, r.DISTANCE);
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->GetRecordByDescriptorID(d2, r));
    EXPECT_DOUBLE_EQ(0, r.DISTANCE);  // the user's naming keeps no distance

    // Hand-drawn faces by their own id; a detected face is taken without the check.
    EXPECT_EQ(DB_OK, NameManual(hand, ann));
    EXPECT_EQ(DB_OK, NameManual(hand, ann));
    EXPECT_EQ(DB_IN_USE, NameManual(hand, bob));
    EXPECT_EQ(DB_OK, NameManual(detected, bob));
    EXPECT_EQ(DB_OK, NameManual(detected, ann));
    EXPECT_EQ(DB_NOT_FOUND, NameManual(99999, ann));

    // A person still named on a face cannot go.
    EXPECT_EQ(DB_IN_USE, T()->PersonTable()->DeleteRecord(ann));
    RecognizedPersonMap removed;
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->UnassignAllAutoAssigned(removed, false, nullptr));
    EXPECT_EQ(1u, removed.size());  // the recogniser's state 1 only
    EXPECT_EQ(0, PersonOf(d1));
    EXPECT_EQ(ann, PersonOf(d3));
    std::vector<std::pair<std::int64_t, int>> moved;
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->ReassignAllFromPerson(ann, bob, moved));
    EXPECT_EQ((std::vector<std::pair<std::int64_t, int>>{{d3, 2}}), moved);
    CDBIDVector faces;
    ASSERT_EQ(DB_OK, T()->ManualFacePersonTable()->ReassignAllFromPerson(ann, bob, faces));
    EXPECT_EQ((CDBIDVector{hand, detected}), faces);
    ASSERT_EQ(DB_OK, T()->PersonTable()->DeleteRecord(ann));

    // Deleting the asset's faces drops the links of its hand-drawn faces.
    ASSERT_EQ(DB_OK, T()->FaceTable()->DeleteFacesOfAsset(assets[1]));
    int found = 0;
    std::int64_t person = 0;
    ASSERT_EQ(DB_OK, T()->ManualFacePersonTable()->FindPersonByFaceID(hand, found, person));
    EXPECT_EQ(0, found);
    EXPECT_EQ(DB_NOT_FOUND, T()->FaceTable()->DeleteFacesOfAsset(assets[1]));
}

TEST_F(FaceTest, OnePicturePerPerson) {
    CDBPersonThumbTable* thumbs = T()->PersonThumbTable();
    const std::int64_t ann = AddPerson("Ann");
    CDBPersonThumbRec t;
    t.PERSON_ID = ann;
    t.WIDTH = 32;
    t.SetData("jpegbytes", 9);
    ASSERT_EQ(DB_OK, thumbs->AddRecord(t));
    EXPECT_EQ(DB_ALREADY_EXISTS, thumbs->AddRecord(t));
    CDBPersonThumbRec nobody = t;
    nobody.PERSON_ID = 9999;
    EXPECT_EQ(DB_NO_PERSON, thumbs->AddRecord(nobody));

    CDBPersonThumbRec update;
    update.PERSON_ID = ann;  // thumbnail id 0: found by the person
    update.WIDTH = 64;
    update.SetData("png", 3);
    ASSERT_EQ(DB_OK, thumbs->UpdateRecord(update));
    CDBPersonThumbRec back;
    ASSERT_EQ(DB_OK, thumbs->GetThumbnailInfo(ann, back));
    EXPECT_EQ(64, back.WIDTH);
    EXPECT_EQ(3, back.THUMBNAIL.Size());
    update.THUMB_ID = t.THUMB_ID + 100;
    EXPECT_EQ(DB_NOT_FOUND, thumbs->UpdateRecord(update));

    // A person with only a picture goes; the picture by its person.
    ASSERT_EQ(DB_OK, thumbs->DeleteByPerson(ann));
    int exists = 1;
    ASSERT_EQ(DB_OK, thumbs->ThumbnailExists(ann, exists));
    EXPECT_EQ(0, exists);
    ASSERT_EQ(DB_OK, T()->PersonTable()->DeleteRecord(ann));
}

TEST_F(FaceTest, ExportCopiesTheFacesPersonsAndPicturesOfTheAssets) {
    const std::int64_t ann = AddPerson("Ann"), bob = AddPerson("Bob");
    AddPerson("Nobody");
    const std::int64_t d1 = AddDescriptor(1, "a");
    AddFace(assets[0], d1, false);
    const std::int64_t hand = AddFace(assets[0], 0, true);
    AddFace(assets[3], AddDescriptor(2, "b"), false);
    ASSERT_EQ(DB_OK, Name(d1, ann, 0));
    ASSERT_EQ(DB_OK, NameManual(hand, bob));
    CDBPersonThumbRec t;
    t.PERSON_ID = bob;
    ASSERT_EQ(DB_OK, T()->PersonThumbTable()->AddRecord(t));

    const std::string out = dir.file("export");
    std::filesystem::create_directories(out);
    CDBIDVector faceIds, descIds, personIds;
    ASSERT_EQ(DB_OK, T()->FaceTable()->CopyForExport(out, {assets[0]}, nullptr, faceIds, descIds));
    EXPECT_EQ(2u, faceIds.size());
    EXPECT_EQ((CDBIDVector{d1, 0}), descIds);
    ASSERT_EQ(DB_OK, T()->FaceDescriptorTable()->CopyForExport(out, descIds, nullptr));
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->CopyForExport(out, descIds, nullptr, personIds));
    ASSERT_EQ(DB_OK, T()->ManualFacePersonTable()->CopyForExport(out, faceIds, nullptr, personIds));
    EXPECT_EQ((CDBIDVector{ann, bob}), personIds);
    ASSERT_EQ(DB_OK, T()->PersonTable()->CopyForExport(out, personIds, nullptr));
    ASSERT_EQ(DB_OK, T()->PersonThumbTable()->CopyForExport(out, personIds, nullptr));
    for (const auto& [table, rows] : std::vector<std::pair<std::string, long>>{
             {"Face", 2}, {"FaceDescriptor", 1}, {"RecognizedPerson", 1}, {"ManualFacePerson", 1}, {"Person", 2},
             {"PersonThumbnail", 1}}) {
        xbase::Code4 code;
        xbase::Data4 d;
        ASSERT_EQ(0, d.open(code, (out + "/" + table + ".dbf").c_str())) << table;
        EXPECT_EQ(rows, d.recCount()) << table;
        d.close();
    }
}

TEST_F(FaceTest, MergeCarriesFacesOfCarriedAssetsAndUnitesPersons) {
    CDBTableManager* o = Other();
    const std::int64_t mine = AddPerson("Ann");
    const std::int64_t theirAnn = AddPerson("ANN", o), theirBob = AddPerson("Bob", o);
    const std::int64_t named = AddDescriptor(5, "n", o), unnamed = AddDescriptor(6, "u", o);
    AddDescriptor(7, "unused", o);
    const std::int64_t f1 = AddFace(otherAssets[0], named, false, o);
    const std::int64_t f2 = AddFace(otherAssets[1], unnamed, false, o);
    const std::int64_t hand = AddFace(otherAssets[1], 0, true, o);
    ASSERT_EQ(DB_OK, Name(named, theirAnn, 1, 0.5, o));
    ASSERT_EQ(DB_OK, NameManual(hand, theirBob, o));
    ASSERT_EQ(DB_OK, T()->PersonTable()->MergeFrom(*o->PersonTable(), 0, nullptr));
    ASSERT_EQ(DB_OK, T()->PersonThumbTable()->MergeFrom(*o->PersonThumbTable(), 0, nullptr));
    MergeAssetsFromOther();
    // As if the second asset of theirs had been refused here.
    T()->AssetTable()->ImportIDMap[otherAssets[1]] = -1;
    ASSERT_EQ(DB_OK, T()->FaceDescriptorTable()->MergeFrom(*o->FaceDescriptorTable(), 0, nullptr));
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->MergeFrom(*o->RecognizedPersonTable(), 0, nullptr));
    ASSERT_EQ(DB_OK, T()->FaceTable()->MergeFrom(*o->FaceTable(), 0, nullptr));
    ASSERT_EQ(DB_OK, T()->ManualFacePersonTable()->MergeFrom(*o->ManualFacePersonTable(), 0, nullptr));

    EXPECT_EQ(mine, T()->PersonTable()->MappedID(theirAnn));
    EXPECT_EQ(-1, T()->FaceDescriptorTable()->MappedID(unnamed));  // only on a refused asset
    const std::int64_t desc = T()->FaceDescriptorTable()->MappedID(named);
    ASSERT_GT(desc, 0);
    EXPECT_EQ(mine, PersonOf(desc));
    EXPECT_GT(T()->FaceTable()->MappedID(f1), 0);
    EXPECT_EQ(-1, T()->FaceTable()->MappedID(f2));
    EXPECT_EQ(-1, T()->FaceTable()->MappedID(hand));
    CDBIDVector changed;
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->GetAssetIDsOfMergedDescriptors(changed));
    EXPECT_EQ((CDBIDVector{T()->AssetTable()->MappedID(otherAssets[0])}), changed);

    // With a comparer, an equal descriptor is the same one.
    FaceDescriptorComparer() = [](const std::string& a, const std::string& b) { return a == b; };
    ASSERT_EQ(DB_OK, T()->FaceDescriptorTable()->MergeFrom(*o->FaceDescriptorTable(), 0, nullptr));
    EXPECT_EQ(desc, T()->FaceDescriptorTable()->MappedID(named));
    FaceDescriptorComparer() = nullptr;
}

TEST_F(FaceTest, MergeRevivesADeletedNamingWithTheirPerson) {
    CDBTableManager* o = Other();
    const std::int64_t ann = AddPerson("Ann"), bob = AddPerson("Bob");
    const std::int64_t d = AddDescriptor(1, "a");
    ASSERT_EQ(DB_OK, Name(d, ann, 0));
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->DeleteByDescriptorID(d));
    const std::int64_t theirBob = AddPerson("Bob", o);
    const std::int64_t theirD = AddDescriptor(1, "a", o);
    ASSERT_EQ(DB_OK, Name(theirD, theirBob, 1, 0.3, o));
    ASSERT_EQ(DB_OK, T()->PersonTable()->MergeFrom(*o->PersonTable(), 0, nullptr));
    T()->FaceDescriptorTable()->ImportIDMap = {{theirD, d}};
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->MergeFrom(*o->RecognizedPersonTable(), 1, nullptr));
    CDBRecognizedPersonRec r;
    ASSERT_EQ(DB_OK, T()->RecognizedPersonTable()->GetRecordByDescriptorID(d, r));
    EXPECT_EQ(bob, r.PERSON_ID);
    EXPECT_EQ(1, r.ISAUTO);
    EXPECT_DOUBLE_EQ(0.3, r.DISTANCE);
}

}  // namespace
}  // namespace cat::test
