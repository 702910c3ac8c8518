// The backup records: their sort orders, copies and the id map rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/engine/db_backup_records.h"

namespace cat::test {
namespace {

std::vector<std::string> SortedPaths(std::vector<std::string> paths) {
    std::vector<CBackupAsset> assets;
    for (const std::string& p : paths) {
        CBackupAsset a;
        a.Path = p;
        assets.push_back(a);
    }
    std::stable_sort(assets.begin(), assets.end(), BackupAssetByPath);
    std::vector<std::string> out;
    for (const CBackupAsset& a : assets) out.push_back(a.Path);
    return out;
}

TEST(BackupRecords, AssetsSortFolderByFolderWithPathlessEntriesLast) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        // A file of an ancestor folder before the files below it, wherever
        // the names would put them.
        {{"", "C:\\A\\B\\y.jpg", "C:\\A\\x.jpg"}, {"C:\\A\\x.jpg", "C:\\A\\B\\y.jpg", ""}},
        // Folders compare piece by piece without regard to case.
        {{"C:\\b\\1.jpg", "C:\\A\\2.jpg", "c:\\a\\1.jpg"}, {"c:\\a\\1.jpg", "C:\\A\\2.jpg", "C:\\b\\1.jpg"}},
        // An empty folder piece counts for nothing.
        {{"C:\\A\\\\z.jpg", "C:\\A\\b.jpg"}, {"C:\\A\\b.jpg", "C:\\A\\\\z.jpg"}},
        // A path without a proper folder sorts after every one with a folder,
        // before only the empty ones.
        {{"x.jpg", "", "C:\\A\\x.jpg", "C:x"}, {"C:\\A\\x.jpg", "x.jpg", "C:x", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, SortedPaths(c.in));
}

TEST(BackupRecords, UnitsSortNewestFirstAndBySetThenUnit) {
    std::vector<CBackupInfo> units(3);
    units[0].Date = 0x0000000100000000ull;  // the high half decides first
    units[0].RootID = 2;
    units[0].UnitID = 1;
    units[0].MyDocuments = "docs of unit 0";
    units[1].Date = 0x00000000FFFFFFFFull;
    units[1].RootID = 1;
    units[1].UnitID = 9;
    units[2].Date = 0x0000000100000001ull;
    units[2].RootID = 1;
    units[2].UnitID = 3;
    std::vector<CBackupInfo> byDate = units;
    std::sort(byDate.begin(), byDate.end(), BackupInfoNewestFirst);
    EXPECT_EQ(3, byDate[0].UnitID);
    EXPECT_EQ(1, byDate[1].UnitID);
    EXPECT_EQ("docs of unit 0", byDate[1].MyDocuments);  // copies carry every member
    std::vector<CBackupInfo> bySet = units;
    std::sort(bySet.begin(), bySet.end(), BackupInfoBySetAndUnit);
    EXPECT_EQ(3, bySet[0].UnitID);
    EXPECT_EQ(9, bySet[1].UnitID);
    EXPECT_EQ(1, bySet[2].UnitID);

    std::vector<CBackupAsset> ids(3);
    ids[0].ID = 4;
    ids[1].ID = 9;
    ids[2].ID = 1;
    std::sort(ids.begin(), ids.end(), BackupAssetByIdDescending);
    EXPECT_EQ(9, ids[0].ID);
    EXPECT_EQ(1, ids[2].ID);
}

TEST(BackupRecords, ANewInfoStartsAtUpdateOneAndAPositiveIdIsKept) {
    CBackupInfo info;
    EXPECT_EQ(1, info.UpdateNo);
    EXPECT_EQ(0, info.RootFlags);
    std::map<std::int64_t, std::int64_t> m;
    EXPECT_TRUE(InsertIDIfUnset(m, 5, 0));
    EXPECT_TRUE(InsertIDIfUnset(m, 5, 7));   // 0 is no value
    EXPECT_FALSE(InsertIDIfUnset(m, 5, 8));  // a positive one stays
    EXPECT_EQ(7, m[5]);
}

}  // namespace
}  // namespace cat::test
