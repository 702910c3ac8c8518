// What the program assigns through the gateway (ratings, labels, categories,
// keywords, collections) is in the catalog on disk: it survives a restart of
// the data manager and an outside reader (python3-dbfread) finds it there.
#include "catalog/datamanager/tests/data_manager_fixture.h"

namespace cat::test {
namespace {

std::vector<std::int64_t> statusIds(StatusListEntry* list, std::int64_t count) {
    std::unique_ptr<StatusListEntry[]> owned(list);
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 0; i < count; ++i) ids.push_back(owned[i].ID);
    return ids;
}

class OrganisingPeerTest : public DataManagerTest {};

TEST_F(OrganisingPeerTest, AssignmentsSurviveARestartAndReadBackOutside) {
    ASSERT_EQ(1, Make().ConnectCatalog());
    CCatalogAccess* gate = dm->GetCatalogAccess();
    CDBFolderRootRec root;
    root.NAME = "/";
    root.ROOT_TYPE = "Local";
    std::int64_t top = 0;
    ASSERT_EQ(REQUEST_SUCCESS, gate->AddFolderRoot(&root, &top));
    std::int64_t a[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        CDBAssetRec rec;
        rec.FOLDER_ID = top;
        rec.FILE_TP_ID = 2;
        rec.NAME = i ? "b.jpg" : "a.jpg";
        ASSERT_EQ(REQUEST_SUCCESS, GetDatabaseRequestManager().AddAsset(gate->Handle(), &rec));
        a[i] = rec.ASSET_ID;
    }
    CDBAssetRec change;
    change.ASSET_ID = a[0];
    change.RATING = 4;
    change.LABEL = "Red";
    change.FieldMask = (1ull << 25) | AssetMask::LABEL;  // the rating and the label
    ASSERT_EQ(REQUEST_SUCCESS, gate->UpdateAssets(&change, 0, 0));

    CDBCategoryRootRec places;
    places.NAME = "Places";
    std::int64_t placesTop = 0, harbour = 0;
    ASSERT_TRUE(gate->AddCategoryRoot(&places, &placesTop, 1));
    ASSERT_TRUE(gate->AddCategory(places.CAT_ROOTID, placesTop, 0, "Harbour", &harbour));
    ASSERT_TRUE(gate->AddAssetsToCategory(harbour, a, 2, 0));
    std::int64_t gull = 0;
    ASSERT_TRUE(gate->AddKeyword(0, "gull", &gull));
    ASSERT_TRUE(gate->AddAssetsToKeywords(&gull, 1, &a[1], 1, 0));
    CDBCollectionRootRec trips;
    trips.NAME = "Trips";
    std::int64_t tripsTop = 0, coast = 0;
    ASSERT_TRUE(gate->AddCollectionRoot(&trips, &tripsTop, 1));
    ASSERT_TRUE(gate->AddCollection(trips.CLR_ROOTID, tripsTop, 0, "Coast", &coast, 0, 0));
    ASSERT_TRUE(gate->AddAssetsToCollection(coast, &a[0], 1, 0));

    // A new data manager: the next start of the program.
    ASSERT_EQ(1, Make().ConnectCatalog());
    gate = dm->GetCatalogAccess();
    CDBAssetRec back;
    std::uint64_t mask = AssetMask::DEFAULT_READ | AssetMask::LABEL;
    ASSERT_TRUE(gate->GetAssetInfo(a[0], nullptr, 0, &back, &mask));
    EXPECT_EQ(4, back.RATING);
    EXPECT_EQ("Red", back.LABEL);
    StatusListEntry* list = nullptr;
    std::int64_t n = 0;
    ASSERT_TRUE(gate->GetCategoryStatusList(0, a, 2, &list, &n));
    EXPECT_EQ(std::vector<std::int64_t>{harbour}, statusIds(list, n));
    ASSERT_TRUE(gate->GetKeywordStatusList(0, a, 2, &list, &n));
    EXPECT_EQ(std::vector<std::int64_t>{gull}, statusIds(list, n));
    ASSERT_TRUE(gate->GetCollectionStatusList(0, a, 2, &list, &n));
    EXPECT_EQ(std::vector<std::int64_t>{coast}, statusIds(list, n));
    dm.reset();
    CLocalDatabase handle(catalog);
    (void)GetDatabaseRequestManager().ReleaseIdleConnections(&handle);

    const std::string script = R"PY(
import sys
from dbfread import DBF
d = sys.argv[1] + '/'
def table(name):
    return DBF(d + name + '.dbf', encoding='utf-8', char_decode_errors='strict', ignore_missing_memofile=True)
for r in table('Asset'):
    print('asset', r['NAME'], r['RATING'], r['LABEL'] or '-', int(r['MDDIRTY']))
names = {int(r['CAT_ID']): r['NAME'] for r in table('Category')}
print('categories', sorted((names[int(r['CAT_ID'])], int(r['ASSET_ID'])) for r in table('JoinCategoryAsset')))
words = {int(r['KW_ID']): r['NAME'] for r in table('Keyword')}
print('keywords', [(words[int(r['KW_ID'])], int(r['ASSET_ID'])) for r in table('JoinKeywordAsset')])
colls = {int(r['COL_ID']): r['NAME'] for r in table('Collection')}
print('collections', [(colls[int(r['COL_ID'])], int(r['ASSET_ID'])) for r in table('CollectionAsset')])
)PY";
    std::string out;
    ASSERT_EQ(0, RunPeerScript(dir, script, catalog, out)) << out;
    const std::string ida = std::to_string(a[0]), idb = std::to_string(a[1]);
    EXPECT_EQ("asset a.jpg 4 Red 1\n"
              "asset b.jpg 0 - 1\n"
              "categories [('Harbour', " + ida + "), ('Harbour', " + idb + ")]\n"
              "keywords [('gull', " + idb + ")]\n"
              "collections [('Coast', " + ida + ")]\n",
              out);
}

}  // namespace
}  // namespace cat::test
