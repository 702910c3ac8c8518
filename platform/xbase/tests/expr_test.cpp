#include <gtest/gtest.h>

#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

#include <string>
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

// One table with a record of every kind the expressions read.
class ExprTest : public test::XbaseTest {
protected:
    Data4 d, other;
    void SetUp() override {
        Field4info fi;
        fi.add("NAME", 'C', 12);
        fi.add("CITY", 'C', 8);
        fi.add("N", 'B', 8);
        fi.add("I", 'I', 4);
        fi.add("NUM", 'N', 8, 2);
        fi.add("TS", 'T', 8);
        fi.add("D", 'D', 8);
        fi.add("OK", 'L', 1);
        fi.add("W", 'W', 8);
        ASSERT_EQ(0, d.create(code, path("e").c_str(), fi));
        d.appendStart();
        d.blank();
        Field4(d, "NAME").assign("Müller");
        Field4(d, "CITY").assign("  Oslo");
        Field4(d, "N").assignDouble(42);
        Field4(d, "I").assignLong(-7);
        Field4(d, "NUM").assignDouble(3.25);
        Field4(d, "TS").assign("2020030508:09:10.011");
        Field4(d, "D").assign("20200305");
        Field4(d, "OK").assign("T");
        ASSERT_EQ(0, d.append());
        Field4info fo;
        fo.add("CODE", 'C', 4);
        ASSERT_EQ(0, other.create(code, path("other").c_str(), fo));
        other.appendStart();
        Field4(other, "CODE").assign("XY");
        ASSERT_EQ(0, other.append());
    }
};

struct Case {
    const char* expr;
    char type;
    const char* text;  // expected str() for C, "T"/"F" for L, %.15g for N, text form for T
};

TEST_F(ExprTest, EvaluatesTheTableOfCases) {
    const Case cases[] = {
        // fields and literals
        {"NAME", 'C', "Müller     "},
        {"N", 'N', "42"},
        {"I", 'N', "-7"},
        {"NUM", 'N', "3.25"},
        {"OK", 'L', "T"},
        {"\"abc\"", 'C', "abc"},
        {"'a\"b'", 'C', "a\"b"},
        {"12.5", 'N', "12.5"},
        {".T.", 'L', "T"},
        {".F.", 'L', "F"},
        {"other->CODE", 'C', "XY  "},
        {"OTHER->CODE = \"XY\"", 'L', "T"},
        // text functions
        {"UPPER(NAME)", 'C', "MÜLLER     "},
        {"LEFT(NAME, 3)", 'C', "Mü"},
        {"LEFT(UPPER(NAME), 240)", 'C', "MÜLLER     "},
        {"PADR(\"ab\", 5)", 'C', "ab   "},
        {"PADR(\"abcdef\", 3)", 'C', "abc"},
        {"TRIM(NAME) + \"!\"", 'C', "Müller!     "},
        {"LTRIM(CITY)", 'C', "Oslo    "},
        {"ALLTRIM(CITY) + \"|\"", 'C', "Oslo|    "},
        {"STRZERO(N, 5)", 'C', "00042"},
        {"STRZERO(I, 4)", 'C', "-007"},
        {"STRZERO(123456, 3)", 'C', "***"},
        {"STRZERO(N,10)+STRZERO(I,10)", 'C', "0000000042-000000007"},
        {"STR(N, 5)", 'C', "   42"},
        {"SUBSTR(\"abcdef\", 2, 3)", 'C', "bcd"},
        {"DTOS(D)", 'C', "20200305"},
        {"IIF(OK, \"y\", \"n\")", 'C', "y"},
        // string comparison over the right operand's length
        {"NAME = \"Mü\"", 'L', "T"},
        {"NAME = \"Müller\"", 'L', "T"},
        {"NAME = \"Müllerx\"", 'L', "F"},
        {"NAME = \"\"", 'L', "T"},
        {"\"ab\" = \"abc\"", 'L', "F"},
        {"\"abc\" = \"ab\"", 'L', "T"},
        {"NAME <> \"Mü\"", 'L', "F"},
        {"NAME == \"Müller\"", 'L', "T"},
        {"\"abc\" == \"ab\"", 'L', "F"},
        {"\"a\" < \"b\"", 'L', "T"},
        {"\"b\" <= \"b \"", 'L', "T"},
        {"UPPER(NAME) >= PADR(\"M\", 12) .AND. UPPER(NAME) <= PADR(\"N\", 12)", 'L', "T"},
        {"\"ll\" $ NAME", 'L', "T"},
        {"\"zz\" $ NAME", 'L', "F"},
        {"(PADR(LTRIM(CITY),1) <> ' ') .AND. .NOT. DELETED()", 'L', "T"},
        // numbers
        {"N + 1", 'N', "43"},
        {"N - I * 2", 'N', "56"},
        {"N / 4", 'N', "10.5"},
        {"N / 0", 'N', "0"},
        {"-N", 'N', "-42"},
        {"N = 42", 'L', "T"},
        {"N > 42", 'L', "F"},
        {"N >= 42 .AND. I < 0", 'L', "T"},
        {"N < 0 .OR. I < 0", 'L', "T"},
        {".NOT. (N = 42)", 'L', "F"},
        {"RECNO()", 'N', "1"},
        {"DELETED()", 'L', "F"},
        // date-times
        {"DATETIME(2020, 3, 5, 8, 9, 10, 11)", 'T', "2020030508:09:10.011"},
        {"TS = DATETIME( 2020, 3, 5, 8, 9, 10, 11)", 'L', "T"},
        {"TS >= DATETIME( 2020, 3, 5, 0, 0, 0, 0) .AND. TS <= DATETIME( 2020, 3, 5, 23, 59, 59, 999)", 'L', "T"},
        {"TS < DATETIME(2020, 3, 5)", 'L', "F"},
        {"D = DATETIME(2020, 3, 5)", 'L', "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        Expr4 e;
        ASSERT_EQ(0, e.parse(d, c.expr)) << code.errorText();
        EXPECT_EQ(c.type, e.type());
        EXPECT_EQ(c.text, e.str());
    }
}

TEST_F(ExprTest, RejectsBadExpressionsWithAnError) {
    const char* bad[] = {"", "NAME +", "NOSUCH", "nosuch->CODE", "NAME = 1", "N + \"a\"", "UPPER(N)",
                         "LEFT(NAME, N)", "\"open", "(N = 1", "N .AND. OK", "FOO()", "NAME $ 1", "OK < .T.", "N @ 2"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        Expr4 e;
        code.errorSet(0);
        EXPECT_EQ(e4expr, e.parse(d, b));
        EXPECT_EQ(e4expr, code.errorCode);
        EXPECT_FALSE(code.errorText().empty());
        EXPECT_FALSE(e.isValid());
    }
}

TEST_F(ExprTest, DeepNestingIsRefusedNotAStackOverflow) {
    Expr4 e;
    EXPECT_EQ(e4expr, e.parse(d, (std::string(100000, '(') + "N").c_str()));
    EXPECT_EQ(e4expr, e.parse(d, (std::string(100000, '-') + "N").c_str()));
    EXPECT_EQ(0, e.parse(d, (std::string(50, '(') + "N" + std::string(50, ')')).c_str()));
}

TEST_F(ExprTest, DeletedFollowsTheRecordFlag) {
    Expr4 e(d, ".NOT. DELETED()");
    ASSERT_TRUE(e.isValid());
    EXPECT_TRUE(e.isTrue());
    d.deleteRec();
    EXPECT_FALSE(e.isTrue());
    d.recall();
    EXPECT_TRUE(e.isTrue());
}

TEST_F(ExprTest, NamedCalculationsAreUsableInLaterExpressions) {
    Expr4 calc(d, "N > 40 .AND. I < 0");
    ASSERT_EQ(0, expr4calcCreate(code, calc, "BigNeg"));
    Expr4 use(d, "BigNeg() .AND. .NOT. DELETED()");
    ASSERT_TRUE(use.isValid()) << code.errorText();
    EXPECT_TRUE(use.isTrue());
    expr4calcDelete(code, "BigNeg");
    Expr4 gone;
    EXPECT_EQ(e4expr, gone.parse(d, "BigNeg()"));
}

TEST_F(ExprTest, UpperMatchesThePlatformUpperCasing) {
    for (const char* s : {"müller", "straße", "ǆemal", "ÿes", "émile", "abc", "ıi"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sys::UpperCase(s), upper4(s));
    }
}

// An index build writes keys straight from the record where it can; those
// keys must be exactly the evaluated ones, and anything it cannot read plainly
// (non-ASCII text under UPPER, expressions beyond a field) is left to key().
TEST_F(ExprTest, KeysWrittenStraightFromTheRecordAreTheEvaluatedKeys) {
    struct Row { const char* name; double n; long i; const char* ts; };
    const Row rows[] = {{"Müller", 42, -7, "2020030508:09:10.011"}, {"apple pie", -0.0, 0, ""},
                        {"ZEBRA", 1e300, 2147483647, "1999123123:59:59.999"}, {"", -5.5, -2147483647, "2000010100:00:00.000"}};
    struct Case { const char* expr; bool plainForAscii; };
    const Case cases[] = {{"NAME", true}, {"UPPER(NAME)", true}, {"LEFT(UPPER(NAME), 5)", true}, {"LEFT(NAME, 3)", true},
                          {"N", true}, {"I", true}, {"NUM", true}, {"TS", true},
                          {"D", false}, {"OK", false}, {"UPPER(TRIM(NAME))", false}, {"STRZERO(I, 10) + UPPER(NAME)", false}};
    for (const Row& row : rows) {
        ASSERT_EQ(0, d.go(1));
        Field4(d, "NAME").assign(row.name);
        Field4(d, "N").assignDouble(row.n);
        Field4(d, "I").assignLong(row.i);
        Field4(d, "NUM").assignDouble(row.n > 1e6 ? 1 : row.n);
        Field4(d, "TS").assign(row.ts);
        const bool ascii = std::string(row.name).find('\xC3') == std::string::npos;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.expr) + " on \"" + row.name + "\"");
            Expr4 x(d, c.expr);
            ASSERT_TRUE(x.isValid()) << code.errorText();
            std::string straight(static_cast<size_t>(x.len()), '?');
            const bool plain = x.keyInto(straight.data());
            const bool upper = std::string(c.expr).find("UPPER") != std::string::npos;
            EXPECT_EQ(c.plainForAscii && (ascii || !upper), plain);
            if (plain) {
                EXPECT_EQ(x.key(), straight);
            }
        }
    }
}

TEST_F(ExprTest, NumberKeysSortLikeTheNumbers) {
    const double v[] = {-1e300, -5.5, -1, -0.0, 0, 1e-9, 1, 2, 10, 1e300};
    for (size_t i = 1; i < std::size(v); ++i) {
        SCOPED_TRACE(v[i]);
        EXPECT_LE(Expr4::numberKey(v[i - 1]), Expr4::numberKey(v[i]));
    }
    EXPECT_EQ(Expr4::numberKey(-0.0), Expr4::numberKey(0.0));
}

// Queries read a memo as its text; an index key cannot be made of one.
TEST_F(ExprTest, MemoFieldsReadAsTextButMakeNoKey) {
    Field4info fi;
    fi.add("NOTE", 'M', 4);
    Data4 m;
    ASSERT_EQ(0, m.create(code, path("memo").c_str(), fi));
    m.appendStart();
    m.blank();
    Field4memo(m, "NOTE").assign("Snow on the mountain");
    ASSERT_EQ(0, m.append());
    ASSERT_EQ(0, m.top());
    Expr4 has(m, "\"MOUNTAIN\" $ UPPER(NOTE) .AND. UPPER(NOTE)+'|' <> \"|\"");
    ASSERT_TRUE(has.isValid()) << code.errorText();
    EXPECT_TRUE(has.isTrue());
    Tag4info tags;
    tags.add("NOTE_TAG", "NOTE");
    EXPECT_NE(0, m.indexCreate(tags));
}

}  // namespace
}  // namespace xbase
