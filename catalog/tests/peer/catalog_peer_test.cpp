// A catalog written here, read by an outside reader (python3-dbfread).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

int runPython(const TempDir& dir, const std::string& script, const std::string& arg, std::string& out) {
    const std::string file = dir.file("peer.py");
    std::ofstream(file) << script;
    const std::string cmd = "/usr/bin/python3 '" + file + "' '" + arg + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    out.clear();
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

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
    ASSERT_EQ(0, runPython(dir, script, catalogPath, out)) << out;
    EXPECT_EQ("Strand\xC3\xA9.jpg|" + std::to_string(a.ASSET_ID) + "|" + std::to_string(sub) +
                  "|Evening at the sea|4|5000000000|6000\ndeleted 1\n",
              out);
}

}  // namespace
}  // namespace cat::test
