// Folder roots through the folder interface: lookups by name, type and ids,
// the local list, deleting a root, and the folder-id set of a subtree.
#include <gtest/gtest.h>

#include <set>

#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

class FolderRootAuditTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        folders = conn.GetFolderInterface();
        local = Root("C:", "Local", "disc-c", "");
        otherLocal = Root("D:", "LOCAL", "disc-d", "");
        stick = Root("Stick", "Removable", "4F2A-11C0", "USB\\VID_0781");
        disc = Root("Holiday 2026", "PhotoDisc", "pd-1", "");
    }
    std::int64_t Root(const std::string& name, const std::string& type, const std::string& discId,
                      const std::string& pnp) {
        CDBFolderRootRec r;
        r.NAME = name;
        r.ROOT_TYPE = type;
        r.DISC_ID = discId;
        r.PNP_ID = pnp;
        std::int64_t topId = 0;
        EXPECT_EQ(DB_OK, folders->AddFolderRoot(&r, &topId));
        tops[r.FOLD_RT_ID] = topId;
        return r.FOLD_RT_ID;
    }
    CDBFolderInterface* folders = nullptr;
    std::map<std::int64_t, std::int64_t> tops;
    std::int64_t local = 0, otherLocal = 0, stick = 0, disc = 0;
};

TEST_F(FolderRootAuditTest, LocalRootsInAnyCase) {
    CDBFolderRootList list;
    list.Add(12345, std::make_unique<CDBFolderRootRec>());  // emptied first
    ASSERT_EQ(DB_OK, folders->GetLocalFolderRootRecs(&list));
    EXPECT_EQ((CDBIDVector{local, otherLocal}), list.Ids());
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->GetLocalFolderRootRecs(nullptr));
}

TEST_F(FolderRootAuditTest, RootByNameAndType) {
    const struct {
        const char* name;
        const char* type;
        int exists;
    } cases[] = {
        {"stick", "Removable", 1},  // names compare in upper case
        {"STICK", "Removable", 1},
        {"Stick", "removable", 0},  // types compare exactly
        {"Stick", "Local", 0},
        {"C:", "Local", 1},
        {"Nothing", "Local", 0},
    };
    for (const auto& c : cases) {
        int exists = -1;
        ASSERT_EQ(DB_OK, folders->DoesRootWithNameAndTypeExist(c.name, c.type, &exists)) << c.name;
        EXPECT_EQ(c.exists, exists) << c.name << " " << c.type;
    }
    int exists = 0;
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->DoesRootWithNameAndTypeExist("", "Local", &exists));
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->DoesRootWithNameAndTypeExist("C:", "", &exists));
}

TEST_F(FolderRootAuditTest, PhotoDiscRootByName) {
    CDBFolderRootRec rec;
    rec.FOLD_RT_ID = 77;
    ASSERT_EQ(DB_OK, folders->GetPhotoDiscFolderRootRec("holiday 2026", &rec));
    EXPECT_EQ(disc, rec.FOLD_RT_ID);
    EXPECT_EQ("pd-1", rec.DISC_ID);
    rec.FOLD_RT_ID = 77;
    EXPECT_EQ(DB_NOT_FOUND, folders->GetPhotoDiscFolderRootRec("Stick", &rec));  // not a photo disc
    EXPECT_EQ(0, rec.FOLD_RT_ID);
}

TEST_F(FolderRootAuditTest, RootByPathDiscAndDevice) {
    using Lookup = int (CDBFolderInterface::*)(const std::string&, CDBFolderRootRec*);
    const struct {
        Lookup lookup;
        const char* text;
        std::int64_t id;  // 0: no match, the record keeps its id
    } cases[] = {
        {&CDBFolderInterface::GetFolderRootRecByRootPath, "removable\\4f2a-11c0", stick},
        {&CDBFolderInterface::GetFolderRootRecByRootPath, "Local\\disc-d", otherLocal},
        {&CDBFolderInterface::GetFolderRootRecByRootPath, "Local\\disc-x", 0},
        {&CDBFolderInterface::GetFolderRootRecByDiscID, "DISC-C", local},
        {&CDBFolderInterface::GetFolderRootRecByDiscID, "nope", 0},
        {&CDBFolderInterface::GetFolderRootRecByPnPID, "usb\\vid_0781", stick},
        {&CDBFolderInterface::GetFolderRootRecByPnPID, "USB\\VID_0000", 0},
    };
    // Called on a local reference: g++ 12's vptr check of "member->*pointer"
    // reads a wrong address for the fixture (a false report that stops the
    // sanitizer build).
    CDBFolderInterface& iface = *folders;
    for (const auto& c : cases) {
        CDBFolderRootRec rec;
        ASSERT_EQ(DB_OK, (iface.*c.lookup)(c.text, &rec)) << c.text;
        EXPECT_EQ(c.id, rec.FOLD_RT_ID) << c.text;
    }
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->GetFolderRootRecByDiscID("disc-c", nullptr));
}

TEST_F(FolderRootAuditTest, DeleteRootOnlyWhenItsTopFolderIsEmpty) {
    // Assets in the top folder keep the root.
    const std::int64_t asset = AddAsset(tops[local], "a.jpg");
    EXPECT_EQ(DB_IN_USE, folders->DeleteFolderRoot(local));
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(asset, 0));

    // So do sub-folders.
    std::int64_t sub = 0;
    ASSERT_EQ(DB_OK, folders->GetFolderIDByPath(local, "Pictures", 1, &sub));
    EXPECT_EQ(DB_IN_USE, folders->DeleteFolderRoot(local));
    CDBFolderRootRec rec;
    rec.FOLD_RT_ID = local;
    ASSERT_EQ(DB_OK, folders->GetFolderRootRec(&rec));
    std::int64_t topId = 0;
    ASSERT_EQ(DB_OK, folders->GetTopFolderID(local, &topId));
    EXPECT_EQ(tops[local], topId);

    ASSERT_EQ(DB_OK, folders->DeleteFolder(sub, 0));
    ASSERT_EQ(DB_OK, folders->DeleteFolderRoot(local));
    EXPECT_EQ(DB_NOT_FOUND, folders->GetFolderRootRec(&rec));
    EXPECT_EQ(DB_NOT_FOUND, folders->GetTopFolderID(local, &topId));
    CDBFolderRootList left;
    ASSERT_EQ(DB_OK, folders->GetFolderRootList(&left));
    EXPECT_EQ((CDBIDVector{otherLocal, stick, disc}), left.Ids());

    EXPECT_EQ(DB_NOT_FOUND, folders->DeleteFolderRoot(local));
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->DeleteFolderRoot(0));
}

TEST_F(FolderRootAuditTest, ContainingFolderIdsAndBadParents) {
    std::int64_t a = 0, b = 0, c = 0;
    ASSERT_EQ(DB_OK, folders->GetFolderIDByPath(local, "A/B", 1, &b));
    ASSERT_EQ(DB_OK, folders->GetFolderIDByPath(local, "A", 0, &a));
    ASSERT_EQ(DB_OK, folders->GetFolderIDByPath(local, "A/C", 1, &c));
    for (int flag : {0, 1}) {
        std::set<std::int64_t> ids{999};  // inserted into, never cleared
        ASSERT_EQ(DB_OK, folders->GetContainingFolderIDs(a, &ids, flag));
        EXPECT_EQ((std::set<std::int64_t>{999, a, b, c}), ids) << flag;
    }
    std::set<std::int64_t> ids;
    EXPECT_EQ(DB_NOT_FOUND, folders->GetContainingFolderIDs(987654, &ids, 0));

    CDBFolderRec rec;
    rec.NAME = "X";
    rec.FOLD_RT_ID = local;
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->AddFolder(0, &rec));
    rec.FOLD_RT_ID = 0;
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->AddFolder(a, &rec));
    ASSERT_EQ(DB_OK, folders->GetFolderInfo(b, &rec));
    EXPECT_EQ("B", rec.NAME);
    EXPECT_EQ(a, rec.PRNT_ID);
}

TEST_F(FolderRootAuditTest, DirectAppendsForTheConverters) {
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->AddFolderDirect(nullptr));
    EXPECT_EQ(DB_BAD_ARGUMENT, folders->AddFolderRootDirect(nullptr));
    // A folder row under the local root's top folder, attributes cleared.
    CDBFolderRec rec;
    rec.NAME = "Converted";
    rec.FOLD_RT_ID = local;
    rec.PRNT_ID = tops[local];
    rec.ATTRS = 7;
    ASSERT_EQ(DB_OK, folders->AddFolderDirect(&rec));
    std::int64_t id = 0;
    ASSERT_EQ(DB_OK, folders->GetFolderIDByPath(local, "Converted", 0, &id));
    CDBFolderRec back;
    ASSERT_EQ(DB_OK, folders->GetFolderInfo(id, &back));
    EXPECT_EQ(tops[local], back.PRNT_ID);
    EXPECT_EQ(0, back.ATTRS);
    // A root row without a top folder.
    CDBFolderRootRec root;
    root.NAME = "Old disc";
    root.ROOT_TYPE = "PhotoDisc";
    ASSERT_EQ(DB_OK, folders->AddFolderRootDirect(&root));
    CDBFolderRootRec found;
    ASSERT_EQ(DB_OK, folders->GetPhotoDiscFolderRootRec("Old disc", &found));
    EXPECT_GT(found.FOLD_RT_ID, 0);
    std::int64_t top = 0;
    EXPECT_NE(DB_OK, folders->GetTopFolderID(found.FOLD_RT_ID, &top));
}

}  // namespace
}  // namespace cat::test
