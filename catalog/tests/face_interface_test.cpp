// The face-recognition interface: faces linked to persons through their
// descriptors or, drawn by hand, through the face; replacing an asset's
// faces; deleting persons; thumbnails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/api/db_face_recognition_interface.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class FaceInterfaceTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        fi = conn.GetFaceRecognitionInterface();
        const std::int64_t top = AddRoot();
        asset = AddAsset(top, "group.jpg");
        other = AddAsset(top, "solo.jpg");
    }
    std::int64_t Person(const std::string& name) {
        CDBPersonRec p;
        p.NAME = name;
        EXPECT_EQ(DB_OK, fi->AddPerson(&p));
        return p.PERSON_ID;
    }
    std::int64_t Descriptor() {
        CDBFaceDescriptorRec d;
        const unsigned char bytes[] = {1, 2, 3};
        d.DESCRIPTOR.SetData(bytes, 3);
        EXPECT_EQ(DB_OK, fi->AddFaceDescriptor(&d));
        return d.DESC_ID;
    }
    static CDBFaceRec Detected(std::int64_t assetId, std::int64_t desc, std::int64_t matched = 0) {
        CDBFaceRec f;
        f.ASSET_ID = assetId;
        f.DESC_ID = desc;
        f.MatchedDescID = matched;
        f.MatchIsAuto = 1;
        f.MatchDistance = 0.25;
        return f;
    }
    std::int64_t PersonOf(std::int64_t desc) {
        std::int64_t person = 0;
        EXPECT_EQ(DB_OK, fi->FindPersonByDescriptorID(desc, &person));
        return person;
    }
    std::size_t FaceCount(std::int64_t assetId) {
        CDBFaceList faces;
        EXPECT_EQ(DB_OK, fi->GetAssetFaceList(assetId, &faces));
        return faces.Count();
    }

    CDBFaceRecognitionInterface* fi = nullptr;
    std::int64_t asset = 0, other = 0;
};

TEST_F(FaceInterfaceTest, FacesAreNamedThroughTheirDescriptorsAndUnnamed) {
    const std::int64_t ann = Person("Ann"), bob = Person("Bob");
    const std::int64_t known = Descriptor(), fresh = Descriptor(), taken = Descriptor();
    ASSERT_EQ(DB_OK, fi->AssignPersonToFace(known, ann, nullptr, 0));
    ASSERT_EQ(DB_OK, fi->AssignPersonToFace(known, ann, nullptr, 0));  // the same name again
    EXPECT_EQ(DB_IN_USE, fi->AssignPersonToFace(known, bob, nullptr, 0));
    ASSERT_EQ(DB_OK, fi->AssignPersonToFace(taken, bob, nullptr, 0));

    // A new face matched to Ann's descriptor is named Ann; one whose own
    // descriptor is Bob's already keeps Bob and the call still succeeds.
    ASSERT_EQ(DB_OK, fi->AddFaces(CDBFaceLists{{Detected(asset, fresh, known), Detected(asset, taken, known)}}));
    EXPECT_EQ(ann, PersonOf(fresh));
    EXPECT_EQ(bob, PersonOf(taken));
    std::string name;
    int state = -7;
    double distance = -1;
    ASSERT_EQ(DB_OK, fi->FindPersonNameByDescriptorID(fresh, &name, &state, &distance));
    EXPECT_EQ("Ann", name);
    EXPECT_EQ(1, state);
    EXPECT_DOUBLE_EQ(0.25, distance);
    CDBIDVector assets;
    ASSERT_EQ(DB_OK, fi->GetAssetIDsByDescriptorID(fresh, &assets));
    EXPECT_EQ((CDBIDVector{asset}), assets);

    // Unnaming: only what the recogniser named goes with the automatic form.
    int removed = 0, found = 0;
    ASSERT_EQ(DB_OK, fi->UnassignPersonFromFaceIfAutoAssigned(known, false, &removed, &found, nullptr));
    EXPECT_EQ(0, removed);
    EXPECT_EQ(ann, PersonOf(known));
    ASSERT_EQ(DB_OK, fi->UnassignPersonFromFaceIfAutoAssigned(fresh, false, &removed, &found, nullptr));
    EXPECT_EQ(1, removed);
    std::int64_t nobody = 0;
    ASSERT_EQ(DB_OK, fi->FindPersonByDescriptorID(fresh, &nobody));
    EXPECT_EQ(0, nobody);
    ASSERT_EQ(DB_OK, fi->UnassignPersonFromFace(known));
    EXPECT_EQ(DB_NOT_FOUND, fi->UnassignPersonFromFace(known));
    EXPECT_EQ(DB_BAD_ARGUMENT, fi->AssignPersonToFace(0, ann, nullptr, 0));
}

TEST_F(FaceInterfaceTest, HandDrawnFacesAreNamedByTheFace) {
    const std::int64_t ann = Person("Ann");
    CDBManualFaceRec drawn;
    drawn.ASSET_ID = asset;
    drawn.ISMANUAL = 1;
    drawn.PERSON_ID = ann;
    CDBIDVector freed;
    ASSERT_EQ(DB_OK, fi->ReplaceFacesForAsset(asset, CDBManualFaceLists{{drawn}}, {}, &freed));
    CDBFaceList faces;
    fi->GetAssetFaceList(asset, &faces);
    ASSERT_EQ(1u, faces.Count());
    const std::int64_t face = faces.Ids()[0];
    std::string name;
    ASSERT_EQ(DB_OK, fi->FindPersonNameByManualFaceID(face, &name));
    EXPECT_EQ("Ann", name);
    const std::int64_t bob = Person("Bob");
    ASSERT_EQ(DB_OK, fi->RenameAManualFace(face, bob));
    std::int64_t person = 0;
    fi->FindPersonByManualFaceID(face, &person);
    EXPECT_EQ(bob, person);
    ASSERT_EQ(DB_OK, fi->UnassignPersonFromManualFace(face));
    person = 0;
    ASSERT_EQ(DB_OK, fi->FindPersonByManualFaceID(face, &person));
    EXPECT_EQ(0, person);
}

TEST_F(FaceInterfaceTest, ReplacingTheFacesOfAnAssetFreesUnusedDescriptors) {
    const std::int64_t ann = Person("Ann");
    const std::int64_t shared = Descriptor(), only = Descriptor();
    ASSERT_EQ(DB_OK, fi->AddFaces(CDBFaceLists{{Detected(asset, shared), Detected(asset, only)}, {Detected(other, shared)}}));
    ASSERT_EQ(DB_OK, fi->AssignPersonToFace(only, ann, nullptr, 0));

    // A detected face with a descriptor that claims to be drawn by hand is
    // refused, and the old faces stay.
    CDBFaceRec bad = Detected(asset, Descriptor());
    bad.ISMANUAL = 1;
    CDBIDVector freed{99};
    EXPECT_EQ(DB_BAD_ARGUMENT, fi->ReplaceFacesForAsset(asset, {}, CDBFaceLists{{bad}}, &freed));
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(2u, FaceCount(asset));

    // Nothing new: every old face goes; only the descriptor no other face
    // uses comes back, and it loses its name.
    ASSERT_EQ(DB_OK, fi->ReplaceFacesForAsset(asset, {}, {}, &freed));
    EXPECT_EQ((CDBIDVector{only}), freed);
    EXPECT_EQ(0u, FaceCount(asset));
    EXPECT_EQ(1u, FaceCount(other));
    std::int64_t person = -1;
    ASSERT_EQ(DB_OK, fi->FindPersonByDescriptorID(only, &person));
    EXPECT_EQ(-1, person);  // no row: untouched
    CDBFaceDescriptorRec still;
    EXPECT_EQ(DB_OK, fi->GetDescriptorInfo(only, &still));  // until DeleteFaceDescriptor
    ASSERT_EQ(DB_OK, fi->DeleteFaceDescriptor(only));
}

TEST_F(FaceInterfaceTest, DeletingAPersonUnlinksEverything) {
    const std::int64_t ann = Person("Ann");
    const std::int64_t desc = Descriptor();
    ASSERT_EQ(DB_OK, fi->AddFaces(CDBFaceLists{{Detected(asset, desc)}}));
    ASSERT_EQ(DB_OK, fi->AssignPersonToFace(desc, ann, nullptr, 0));
    CDBPersonThumbRec thumb;
    thumb.PERSON_ID = 777777;
    EXPECT_EQ(DB_NO_PERSON, fi->SetPersonThumbnailInfo(&thumb));
    thumb.PERSON_ID = ann;
    const unsigned char px[] = {9, 9};
    thumb.SetData(px, 2);
    ASSERT_EQ(DB_OK, fi->SetPersonThumbnailInfo(&thumb));
    thumb.WIDTH = 64;
    ASSERT_EQ(DB_OK, fi->SetPersonThumbnailInfo(&thumb));  // rewritten, not added twice
    CDBPersonThumbRec back;
    ASSERT_EQ(DB_OK, fi->GetPersonThumbnailInfo(ann, &back));
    EXPECT_EQ(64, back.WIDTH);

    ASSERT_EQ(DB_OK, fi->DeletePerson(ann));
    int exists = 1;
    fi->DoesPersonThumbnailExist(ann, &exists);
    EXPECT_EQ(0, exists);
    std::int64_t person = 0;
    fi->FindPersonByDescriptorID(desc, &person);
    EXPECT_EQ(0, person);
    std::int64_t id = 0;
    EXPECT_EQ(DB_NOT_FOUND, fi->GetPersonIDByName("Ann", &id));
    // A person without thumbnail or faces goes as well.
    ASSERT_EQ(DB_OK, fi->DeletePerson(Person("Cy")));
}

TEST_F(FaceInterfaceTest, RemovingAllAutomaticNamesLeavesTheUsersOnes) {
    const std::int64_t ann = Person("Ann");
    const std::int64_t byUser = Descriptor(), byRecogniser = Descriptor(), second = Descriptor();
    fi->AssignPersonToFace(byUser, ann, nullptr, 0);
    fi->AssignPersonToFace(byRecogniser, ann, nullptr, 1);
    fi->AssignPersonToFace(second, ann, nullptr, 2);
    RecognizedPersonMap removed;
    ASSERT_EQ(DB_OK, fi->UnassignAllAutoAssignedNames(&removed, false, nullptr));
    EXPECT_EQ(1u, removed.size());
    EXPECT_EQ(1u, removed.count(byRecogniser));
    RecognizedPersonMap rows;
    ASSERT_EQ(DB_OK, fi->GetAllRecognizedPersonRecords(&rows));
    EXPECT_EQ(2u, rows.size());
    ASSERT_EQ(DB_OK, fi->FaceDetectionRemoveAll());
    rows.clear();
    fi->GetAllRecognizedPersonRecords(&rows);
    EXPECT_TRUE(rows.empty());
    CDBPersonList persons;
    fi->GetPersonList(&persons);
    EXPECT_TRUE(persons.Empty());
}

}  // namespace
}  // namespace cat::test
