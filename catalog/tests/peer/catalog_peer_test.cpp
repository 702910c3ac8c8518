// A catalog written here, read by an outside reader (python3-dbfread).
#include <gtest/gtest.h>

#include <string>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

TEST_F(CatalogTest, DbfreadReadsTheAssetRows) {
    CreateAndConnect();
    const std::int64_t top = AddRoot();
    std::int64_t sub = 0;
    ASSERT_EQ(DB_OK, conn.GetFolderInterface()->GetFolderIDByPath(rootId, "Pictures/2026", 1, &sub));
    CDBAssetRec a;
    a.FOLDER_ID = sub;
    a.FILE_TP_ID = 2;
    a.NAME = "Strand\xC3\xA9.jpg";
    a.CAPTION = "Evening at the sea";
    a.RATING = 4;
    a.SIZE = 5000000000LL;
    a.WIDTH = 6000;
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->AddAsset(&a));
    const std::int64_t other = AddAsset(top, "gone.png");
    ASSERT_EQ(DB_OK, conn.GetAssetInterface()->DeleteAsset(other, 1));
    conn.Disconnect();

    const std::string script = R"PY(
import sys
from dbfread import DBF
t = DBF(sys.argv[1] + '/Asset.dbf', encoding='utf-8', char_decode_errors='strict')
for r in t:
    print('%s|%d|%d|%s|%d|%d|%d' % (r['NAME'], int(r['ASSET_ID']), int(r['FOLDER_ID']), r['CAPTION'], r['RATING'],
                                    int(r['SIZE']), r['WIDTH']))
print('deleted', len(t.deleted))
)PY";
    std::string out;
    ASSERT_EQ(0, RunPeerScript(dir, script, catalogPath, out)) << out;
    EXPECT_EQ("Strand\xC3\xA9.jpg|" + std::to_string(a.ASSET_ID) + "|" + std::to_string(sub) +
                  "|Evening at the sea|4|5000000000|6000\ndeleted 1\n",
              out);
}

TEST_F(CatalogTest, DbfreadReadsTheOrganisingTables) {
    CreateAndConnect();
    const std::int64_t top = AddRoot();
    const std::int64_t a = AddAsset(top, "a.jpg"), b = AddAsset(top, "b.jpg");
    CDBTableManager* tm = conn.Core()->TableManager();
    int created = 0;
    std::int64_t paris = 0, birds = 0, rome = 0;
    ASSERT_EQ(DB_OK, tm->CategoryTable()->FindOrCreatePath("Places\\Paris", true, 3, created, paris));
    ASSERT_EQ(DB_OK, tm->KeywordTable()->FindOrCreatePath("Birds", true, created, birds));
    ASSERT_EQ(DB_OK, tm->CollectionTable()->GetCollectionIDByPath("Trips\\R\xC3\xB6m", true, 0, created, rome));
    const std::int64_t both[] = {a, b};
    ASSERT_EQ(DB_OK, tm->JoinCategoryAssetTable()->AddRecords(paris, both, 2));
    ASSERT_EQ(DB_OK, tm->JoinKeywordAssetTable()->AddRecords(birds, &b, 1));
    ASSERT_EQ(DB_OK, tm->CollectionAssetTable()->AddRecords(rome, &a, 1));
    ASSERT_EQ(DB_OK, tm->JoinCategoryAssetTable()->RemoveAssets(paris, &b, 1));  // a deleted row
    CDBCollectionQueryRec rule;
    rule.COL_ID = rome;
    rule.Field = "RATING";
    rule.Operator = 1;
    rule.Value = "5";
    rule.Value1 = JoinTimestamp(DateParts{2024, 6, 1, 12, 30, 0, 0});
    ASSERT_EQ(DB_OK, tm->CollectionQueryTable()->AddRecord(rule, false));
    CDBPersonRec ann;
    ann.NAME = "Ann";
    ASSERT_EQ(DB_OK, tm->PersonTable()->AddRecord(ann));
    CDBFaceRec face;
    face.ASSET_ID = a;
    face.DispBox = {0.25, 0.5, 0.125, 0.0625};
    face.ISMANUAL = 1;
    ASSERT_EQ(DB_OK, tm->FaceTable()->AddRecord(face));
    CDBManualFacePersonRec link;
    link.FACE_ID = face.FACE_ID;
    link.PERSON_ID = ann.PERSON_ID;
    ASSERT_EQ(DB_OK, tm->ManualFacePersonTable()->AddRecord(link));
    CDBSyncDeviceRec phone;
    phone.NAME = "Phone";
    phone.DEV_IDENT = "P-1";
    ASSERT_EQ(DB_OK, tm->SyncDeviceTable()->AddRecord(phone));
    CDBJoinSyncDeviceAssetRec synced;
    synced.SYNCDEV_ID = phone.SYNCDEV_ID;
    synced.ASSET_ID = a;
    synced.DEVFILEPTH = "/DCIM/a.jpg";
    ASSERT_EQ(DB_OK, tm->JoinSyncDeviceAssetTable()->AddRecord(synced));
    conn.Disconnect();

    const std::string script = R"PY(
import sys
from dbfread import DBF
d = sys.argv[1] + '/'
def table(name):
    # dbfread takes the double fields ('B') of these tables for dBase memo
    # fields and asks for a memo file that a table without memos has not.
    return DBF(d + name + '.dbf', encoding='utf-8', char_decode_errors='strict', ignore_missing_memofile=True)
cats = {int(r['CAT_ID']): r for r in table('Category')}
for r in sorted(cats.values(), key=lambda r: r['CAT_ID']):
    print('cat', r['NAME'], int(r['PRNT_ID']) and cats[int(r['PRNT_ID'])]['NAME'])
print('roots', [(r['NAME'], r['ICON_ID']) for r in table('CategoryRoot')])
j = table('JoinCategoryAsset')
print('cat joins', len(list(j)), 'deleted', len(j.deleted))
print('keyword joins', [int(r['ASSET_ID']) for r in table('JoinKeywordAsset')])
print('collections', [(r['NAME'], r['ICON_ID']) for r in table('Collection')])
for r in table('CollectionQuery'):
    print('rule', r['CQY_FIELD'], r['CQY_OP'], r['CQY_VALUE'], r['CQY_TS1'].isoformat())
for r in table('Face'):
    print('face', r['DBB_X'], r['DBB_H'], r['ISMANUAL'])
print('persons', [r['NAME'] for r in table('Person')], len(list(table('ManualFacePerson'))))
for r in table('JoinSyncDeviceAsset'):
    print('synced', r['DEVFILEPTH'], r['IS_DELETED'])
)PY";
    std::string out;
    ASSERT_EQ(0, RunPeerScript(dir, script, catalogPath, out)) << out;
    EXPECT_EQ("cat Places 0\ncat Paris Places\nroots [('Places', 3)]\ncat joins 1 deleted 1\n"
              "keyword joins [" + std::to_string(b) + "]\n"
              "collections [('Trips', 0), ('R\xC3\xB6m', -1)]\n"
              "rule RATING 1 5 2024-06-01T12:30:00\n"
              "face 0.25 0.0625 1\n"
              "persons ['Ann'] 1\n"
              "synced /DCIM/a.jpg -1\n",
              out);
}

}  // namespace
}  // namespace cat::test
