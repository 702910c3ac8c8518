// What the catalog tables ask of the xBase engine: every expression form
// they write (quoted texts included) evaluates as they expect on a row, and
// the seek answers they test.
#include <gtest/gtest.h>

#include <string>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tests/catalog_fixture.h"
#include "platform/xbase/expr4.h"
#include "platform/xbase/relate4.h"
#include "platform/xbase/xbase_codes.h"

namespace cat::test {
namespace {

class ProbeTable : public CDBTableBase {
public:
    using CDBTableBase::CDBTableBase;
    const char* TableName() const override { return "KitProbe"; }
    const char* IDFieldName() const override { return "ID"; }
    void DescribeFields(xbase::Field4info& f) const override {
        f.add("NAME", 'C', 40);
        f.add("NUM", 'B', 8);
    }
    void DescribeIndexTags(xbase::Tag4info& t) const override {
        t.add("NAME_TAG", "NAME", ".NOT. DELETED()", xbase::r4unique);
        t.add("NUM_TAG", "NUM");
    }
    std::int64_t Add(const std::string& name, std::int64_t num, int* kitAnswer = nullptr) {
        EXPECT_EQ(0, data_->appendStart());
        data_->blank();
        SetFieldText("NAME", name);
        SetIDField("NUM", num);
        const int kit = data_->append();
        if (kitAnswer) *kitAnswer = kit;
        const std::int64_t id = kit == 0 ? GetIDField("ID") : 0;
        UnlockRecord(DB_OK);
        return id;
    }
};

class KitUseTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        CreateAndConnect();
        ASSERT_EQ(DB_OK, probe.Create());
        ASSERT_EQ(DB_OK, probe.Open(0));
    }
    void TearDown() override { probe.Close(); }
    ProbeTable probe{conn.Core()};
};

TEST_F(KitUseTest, ExpressionFormsOfTheTablesHoldOnARow) {
    const std::string name = "Say \"hi\" it's";
    probe.Add(name, 42);
    ASSERT_EQ(DB_OK, probe.Select("ID_ND_TAG"));
    ASSERT_EQ(0, probe.GetData4()->top());
    const std::string q = CDBTableBase::QuoteExpressionText(name);
    const std::string upperQ = CDBTableBase::QuoteExpressionText("SAY \"HI\" IT'S");
    const std::string trueForms[] = {
        "NAME = " + q,
        "TRIM(NAME) = " + q,
        "UPPER(NAME) = PADR(" + upperQ + ", 40)",
        "(UPPER(NAME) = PADR(" + upperQ + ",40)) .AND. .NOT. DELETED()",
        "LEFT(NAME, 3) = \"Say\"",
        "LEFT(NAME, 3) = 'Say'",
        "LTRIM(\"  x\") = \"x\"",
        "STRZERO(NUM, 10) = \"0000000042\"",
        "STRZERO(NUM,17)+STRZERO(NUM,17) = \"0000000000000004200000000000000042\"",
        "NUM = 42 .AND. NUM >= 42 .AND. NUM <= 42 .AND. NUM <> 41 .AND. NUM > 41",
        ".NOT. DELETED()",
    };
    for (const std::string& src : trueForms) {
        xbase::Expr4 e(*probe.GetData4(), src.c_str());
        ASSERT_TRUE(e.isValid()) << src;
        EXPECT_TRUE(e.isTrue()) << src;
    }
    xbase::Expr4 stamp(*probe.GetData4(), "DATETIME()");
    ASSERT_TRUE(stamp.isValid());
    EXPECT_EQ('T', stamp.type());
}

TEST_F(KitUseTest, QueriesWithQuotedTextsSelectTheirRowsOnly) {
    const std::int64_t quoted = probe.Add("a \"quoted\" name", 1);
    probe.Add("a ", 2);  // a prefix of the other once blanks are cut
    probe.Add("it's", 3);
    struct Case {
        std::string text;
        std::int64_t id;  // 0: no row
    } cases[] = {
        {"a \"quoted\" name", quoted},
        {"A \"QUOTED\" NAME", quoted},
        {"it's", 3},
        {"\" .OR. .T. .OR. \"", 0},  // a quote cannot end the literal early
    };
    for (const Case& c : cases) {
        xbase::Relate4set rel(*probe.GetData4());
        const std::string query =
            "UPPER(NAME) = PADR(" + CDBTableBase::QuoteExpressionText(xbase::upper4(c.text)) + ", 40) .AND. .NOT. DELETED()";
        ASSERT_EQ(0, rel.querySet(query.c_str())) << query;
        const int kit = rel.top();
        if (c.id == 0) {
            EXPECT_EQ(xbase::r4eof, kit) << query;
        } else {
            ASSERT_EQ(0, kit) << query;
            EXPECT_EQ(c.id, probe.GetIDField("ID"));
            EXPECT_EQ(xbase::r4eof, rel.skip(1)) << query;
        }
        rel.free();
    }
}

TEST_F(KitUseTest, SeekAnswersAndUniqueRefusal) {
    probe.Add("beta", 20);
    probe.Add("delta", 40);
    int kit = -1;
    probe.Add("beta", 99, &kit);
    EXPECT_EQ(xbase::r4unique, kit);
    ASSERT_EQ(DB_OK, probe.Select("NUM_TAG"));
    EXPECT_EQ(0, probe.SeekID(20));
    EXPECT_EQ(xbase::r4after, probe.SeekID(30));
    EXPECT_EQ(xbase::r4eof, probe.SeekID(50));
    ASSERT_EQ(DB_OK, probe.Select("NAME_TAG"));
    EXPECT_EQ(0, probe.Seek(std::string("delta") + std::string(35, ' ')));
    EXPECT_EQ(xbase::r4after, probe.Seek("c"));
    EXPECT_EQ(DB_NO_TAG, probe.Select("NO_SUCH_TAG"));
}

}  // namespace
}  // namespace cat::test
