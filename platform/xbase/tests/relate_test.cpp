#include <gtest/gtest.h>

#include "platform/xbase/relate4.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

// Assets, their keyword joins and the keywords: the shape of the catalog's queries.
class RelateTest : public test::XbaseTest {
protected:
    Data4 asset, join, keyword;
    void SetUp() override {
        Field4info fa;
        fa.add("NAME", 'C', 20);
        fa.add("FOLDER_ID", 'B', 8);
        fa.add("ID", 'B', 8, 0, r4autoIncrement);
        Tag4info ta;
        ta.add("ID_TAG", "ID", nullptr, r4unique);
        ta.add("FOLDER", "FOLDER_ID");
        ta.add("NAME", "UPPER(NAME)");
        ASSERT_EQ(0, asset.create(code, path("Asset").c_str(), fa, &ta));
        Field4info fj;
        fj.add("ASSET_ID", 'B', 8);
        fj.add("KW_ID", 'B', 8);
        Tag4info tj;
        tj.add("ASSET_ID", "ASSET_ID");
        ASSERT_EQ(0, join.create(code, path("AssetKw").c_str(), fj, &tj));
        Field4info fk;
        fk.add("KW", 'C', 10);
        fk.add("ID", 'B', 8, 0, r4autoIncrement);
        Tag4info tk;
        tk.add("ID_TAG", "ID", nullptr, r4unique);
        ASSERT_EQ(0, keyword.create(code, path("Keyword").c_str(), fk, &tk));
        // assets 1..5 in folders 1,2,1,3,2
        const char* names[] = {"dune", "alps", "beach", "city", "Alps2"};
        const double folders[] = {1, 2, 1, 3, 2};
        for (int i = 0; i < 5; ++i) {
            asset.appendStart();
            asset.blank();
            Field4(asset, "NAME").assign(names[i]);
            Field4(asset, "FOLDER_ID").assignDouble(folders[i]);
            ASSERT_EQ(0, asset.append());
        }
        for (const char* k : {"sand", "snow", "sea"}) {
            keyword.appendStart();
            keyword.blank();
            Field4(keyword, "KW").assign(k);
            ASSERT_EQ(0, keyword.append());
        }
        // asset 1: sand, sea; asset 2: snow; asset 3: sand, sea; asset 4: none; asset 5: snow
        const double pairs[][2] = {{1, 1}, {1, 3}, {2, 2}, {3, 1}, {3, 3}, {5, 2}};
        for (auto& p : pairs) {
            join.appendStart();
            Field4(join, "ASSET_ID").assignDouble(p[0]);
            Field4(join, "KW_ID").assignDouble(p[1]);
            ASSERT_EQ(0, join.append());
        }
    }
    std::vector<std::string> walk(Relate4set& r, bool withKeyword = false) {
        std::vector<std::string> rows;
        for (int rc = r.top(); rc == 0; rc = r.skip()) {
            std::string row = std::to_string(Field4(asset, "ID").getLong());
            if (!join.eof()) row += ":" + std::to_string(Field4(join, "KW_ID").getLong());
            else row += ":-";
            if (withKeyword && !keyword.eof()) {
                std::string k = Field4(keyword, "KW").str();
                row += ":" + k.substr(0, k.find(' '));
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(RelateTest, TypesAndErrorActions) {
    struct Case {
        int type, action;
        std::vector<std::string> rows;
    } cases[] = {
        {relate4exact, relate4blank, {"1:1", "2:2", "3:1", "4:-", "5:2"}},
        {relate4exact, relate4skipRec, {"1:1", "2:2", "3:1", "5:2"}},
        {relate4scan, relate4blank, {"1:1", "1:3", "2:2", "3:1", "3:3", "4:-", "5:2"}},
        {relate4scan, relate4skipRec, {"1:1", "1:3", "2:2", "3:1", "3:3", "5:2"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.action));
        Relate4set r(asset);
        Relate4 slave = r.createSlave(join, "ID", Tag4(join, "ASSET_ID"));
        ASSERT_TRUE(slave.isValid());
        slave.type(c.type);
        slave.errorAction(c.action);
        asset.select(nullptr);
        EXPECT_EQ(c.rows, walk(r));
        EXPECT_EQ(static_cast<long>(c.rows.size()), r.count());
    }
    Relate4set r(asset);
    Relate4 slave = r.createSlave(join, "ID", Tag4(join, "ASSET_ID"));
    slave.errorAction(relate4terminate);
    EXPECT_EQ(relate4terminate, r.top());
}

TEST_F(RelateTest, NestedSlavesQuerySortAndSkipMaster) {
    Relate4set r(asset);
    Relate4 j = r.createSlave(join, "ID", Tag4(join, "ASSET_ID"));
    j.type(relate4scan);
    j.errorAction(relate4skipRec);
    Relate4 k = j.createSlave(keyword, "KW_ID", Tag4(keyword, "ID_TAG"));
    ASSERT_TRUE(k.isValid());
    ASSERT_EQ(0, r.querySet("Keyword->KW = \"s\" .AND. .NOT. DELETED()"));
    EXPECT_EQ((std::vector<std::string>{"1:1:sand", "1:3:sea", "2:2:snow", "3:1:sand", "3:3:sea", "5:2:snow"}), walk(r, true));
    r.querySet("KEYWORD->KW = \"se\"");
    EXPECT_EQ((std::vector<std::string>{"1:3:sea", "3:3:sea"}), walk(r, true));
    r.querySet(nullptr);
    r.sortSet("UPPER(NAME)");
    EXPECT_EQ((std::vector<std::string>{"2:2:snow", "5:2:snow", "3:1:sand", "3:3:sea", "1:1:sand", "1:3:sea"}), walk(r, true));
    // skip-master moves past the other rows of the same asset
    r.sortSet(nullptr);
    ASSERT_EQ(0, r.top());
    ASSERT_EQ(0, r.skipMaster(1));
    EXPECT_EQ(2, Field4(asset, "ID").getLong());
    ASSERT_EQ(0, r.skipMaster(1));
    EXPECT_EQ(3, Field4(asset, "ID").getLong());
    EXPECT_EQ(e4parm, r.skip(-1));  // backwards needs skipping enabled
    r.skipEnable(1);
    EXPECT_EQ(0, r.skip(-2));
    EXPECT_EQ(1, Field4(asset, "ID").getLong());
    EXPECT_EQ(3, Field4(join, "KW_ID").getLong());
    EXPECT_EQ(r4eof, r.skip(100));
    EXPECT_EQ(0, r.bottom());
    EXPECT_EQ(5, Field4(asset, "ID").getLong());
    EXPECT_EQ(r4bof, r.skip(-100));
    ASSERT_EQ(0, r.free(0));
    EXPECT_TRUE(asset.isValid());  // tables stay open
}

TEST_F(RelateTest, PlannerReadsOnlyTheTagRange) {
    Relate4set r(asset);
    struct { const char* query; const char* plan; std::vector<long> ids; } cases[] = {
        {"FOLDER_ID = 2", "tag FOLDER =", {2, 5}},
        {"FOLDER_ID = 2 .AND. .NOT. DELETED()", "tag FOLDER =", {2, 5}},
        {"(FOLDER_ID >= 2) .AND. (FOLDER_ID <= 3)", "tag FOLDER >=", {2, 4, 5}},
        {"UPPER(NAME) = \"AL\"", "tag NAME =", {2, 5}},
        {"((UPPER(NAME) >= PADR(\"B\",20)) .AND. (UPPER(NAME) <= PADR(\"C\",20)))", "tag NAME >=", {3}},
        {"NAME = \"alps\"", "scan", {2}},
        {"FOLDER_ID = 1 .OR. FOLDER_ID = 3", "scan", {1, 3, 4}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        r.querySet(c.query);
        std::vector<long> ids;
        for (int rc = r.top(); rc == 0; rc = r.skip()) ids.push_back(Field4(asset, "ID").getLong());
        EXPECT_EQ(c.ids, ids);
        EXPECT_EQ(c.plan, r.plan());
    }
    r.querySet("NOSUCH = 1");
    EXPECT_EQ(e4expr, r.top());
}

TEST_F(RelateTest, CStyleCallsAsTheCatalogMakesThem) {
    Relate4set* r = relate4init(&asset);
    ASSERT_NE(nullptr, r);
    Tag4 t(join, "ASSET_ID");
    Relate4* s = relate4createSlave(r, &join, "ID", &t);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, relate4type(s, relate4scan));
    relate4errorAction(s, relate4skipRec);
    relate4querySet(r, "AssetKw->KW_ID = 2");
    relate4sortSet(r, "ID");
    relate4skipEnable(r, 1);
    EXPECT_EQ(2, relate4count(r));
    std::vector<long> ids;
    for (int rc = relate4top(r); rc == 0; rc = relate4skip(r, 1)) ids.push_back(Field4(asset, "ID").getLong());
    EXPECT_EQ((std::vector<long>{2, 5}), ids);
    EXPECT_EQ(0, relate4free(r, 0));
    EXPECT_TRUE(join.isValid());
}

}  // namespace
}  // namespace xbase
