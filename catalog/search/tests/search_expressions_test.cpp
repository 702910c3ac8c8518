// The texts the kit evaluates: phrases written for each field kind, the
// literals user values become, file masks and whole words.
#include <gtest/gtest.h>

#include "catalog/engine/db_field_value.h"
#include "catalog/search/db_search_criteria.h"
#include "catalog/search/db_search_expressions.h"
#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"
#include "platform/xbase/expr4.h"
#include "platform/system/testing/temp_dir.h"

namespace cat {
namespace {

CDBFieldSetFieldRec Field(const char* column, int kind, int size = 0) {
    CDBFieldSetFieldRec f;
    f.COL_NAME = column;
    f.DATA_TYPE = kind;
    f.SIZE = size;
    return f;
}

CDBQueryPhraseRec Phrase(int op, const std::string& value, CDBTimestamp a = 0, CDBTimestamp b = 0) {
    CDBQueryPhraseRec p;
    p.Operator = op;
    p.Value = value;
    p.Value1 = a;
    p.Value2 = b;
    return p;
}

using Builder = int (*)(const CDBQueryPhraseRec&, const CDBFieldSetFieldRec&, std::string&, const std::string&);

struct TextCase {
    const char* what;
    Builder build;
    CDBFieldSetFieldRec field;
    CDBQueryPhraseRec phrase;
    const char* prefix;
    int code;
    const char* text;
};

TEST(SearchExpressions, PhrasesBecomeTheirTexts) {
    const CDBFieldSetFieldRec number = Field("FILE_TP_ID", FV_ID), name = Field("NAME", FV_STRING, 260),
                              memo = Field("CAPTION", FV_MEMO), flag = Field("ISHIDDEN", FV_BOOLEAN);
    const TextCase cases[] = {
        {"any of two numbers", BuildNumberExpr, number, Phrase(1, "5\x04" "7"), "", DB_OK,
         "((FILE_TP_ID = 5).OR.(FILE_TP_ID = 7))"},
        {"none of two numbers", BuildNumberExpr, number, Phrase(2, "5\x04" "7"), "", DB_OK,
         "((FILE_TP_ID <> 5).AND.(FILE_TP_ID <> 7))"},
        {"number at most (4)", BuildNumberExpr, number, Phrase(4, "3"), "", DB_OK, "(FILE_TP_ID <= 3)"},
        {"number range from NULL", BuildNumberExpr, number, Phrase(7, "null\x04" "10"), "", DB_OK,
         "((FILE_TP_ID <= 10))"},
        {"two number ranges", BuildNumberExpr, number, Phrase(13, "1\x04" "2\x04" "5\x04" "NULL"), "", DB_OK,
         "(((FILE_TP_ID >= 1) .AND. (FILE_TP_ID <= 2)).OR.(FILE_TP_ID >= 5))"},
        {"range with three values", BuildNumberExpr, number, Phrase(7, "1\x04" "2\x04" "3"), "", 1040, ""},
        {"a rational and a sign", BuildNumberExpr, number, Phrase(1, "+1/3\x04" "-2.5"), "T->", DB_OK,
         "((T->FILE_TP_ID = 1/3).OR.(T->FILE_TP_ID = -2.5))"},
        {"not a number", BuildNumberExpr, number, Phrase(1, "5) .OR. (.T."), "", 1040, ""},
        {"two values to a comparison", BuildNumberExpr, number, Phrase(3, "1\x04" "2"), "", 1040, ""},
        {"text greater (4)", BuildStringExpr, name, Phrase(4, "m"), "", DB_OK, "(UPPER(NAME) > PADR(\"M\",520))"},
        {"text at most (5) needs a value", BuildStringExpr, name, Phrase(5, ""), "", 1040, ""},
        {"text with a double quote", BuildStringExpr, name, Phrase(1, "say \"hi\""), "", DB_OK,
         "((UPPER(NAME) = PADR(\"SAY \" + '\"' + \"HI\" + '\"' + \"\",520)))"},
        {"text range", BuildStringExpr, name, Phrase(7, "a\x04" "c"), "", DB_OK,
         "((UPPER(NAME) >= PADR(\"A\",520)) .AND. (UPPER(NAME) <= PADR(\"C\",520)))"},
        {"text contains", BuildStringExpr, name, Phrase(10, "x"), "", DB_OK, "((\"X\" $ UPPER(NAME)))"},
        {"text contains nothing", BuildStringExpr, name, Phrase(10, ""), "", 1040, ""},
        {"text unsupported", BuildStringExpr, name, Phrase(9, "x"), "", 1040, ""},
        {"memo equals", BuildMemoExpr, memo, Phrase(1, "a"), "", DB_OK,
         "((UPPER(CAPTION)+'\x04' = UPPER(\"A\x04\")))"},
        {"memo equals ignoring case, one value", BuildMemoExpr, memo, Phrase(11, "a"), "", DB_OK,
         "(UPPER(CAPTION) = UPPER(\"A\"))"},
        {"memo range", BuildMemoExpr, memo, Phrase(7, "a\x04" "b"), "", 1040, ""},
        {"flag set", BuildBooleanExpr, flag, Phrase(1, ""), "", DB_OK, "(ISHIDDEN = 1)"},
        {"flag not set", BuildBooleanExpr, flag, Phrase(2, ""), "", DB_OK, "(ISHIDDEN = -1)"},
        {"flag ordered", BuildBooleanExpr, flag, Phrase(3, ""), "", 1040, ""},
    };
    for (const TextCase& c : cases) {
        std::string out;
        EXPECT_EQ(c.code, c.build(c.phrase, c.field, out, c.prefix)) << c.what;
        if (c.code == DB_OK) {
            EXPECT_EQ(c.text, out) << c.what;
        }
    }
}

TEST(SearchExpressions, DatePhrases) {
    const CDBFieldSetFieldRec exif = Field("EXIFDATE", FV_DATETIME), created = Field("RECCREDATE", FV_DATETIME);
    DateParts p{2020, 3, 5, 10, 20, 30, 0};
    const CDBTimestamp t = JoinTimestamp(p);
    std::string out;
    // Up to the second date alone.
    ASSERT_EQ(DB_OK, BuildDateExpr(Phrase(4, "", 0, t), exif, out, "", 0));
    EXPECT_EQ("(EXIFDATE > DATETIME( 1000, 1, 1, 0, 0, 0, 0) .AND. EXIFDATE <= DATETIME( 2020, 3, 5, 10, 20, 30, 0))",
              out);
    // The creation date is kept in UTC: the phrase's local time is turned.
    std::string expected;
    FormatDateRangeExpr("RECCREDATE", 0, t, expected, false);
    ASSERT_EQ(DB_OK, BuildDateExpr(Phrase(4, "", 0, t), created, out, "", 0));
    EXPECT_EQ(expected, out);
    // A value below 10000 is no date; from-to with both.
    ASSERT_EQ(DB_OK, BuildDateExpr(Phrase(6, "", t, 9999), exif, out, "X->", 0));
    EXPECT_EQ("X->EXIFDATE >= DATETIME( 2020, 3, 5, 10, 20, 30, 0)", out);
    // A moving range keeps its length and ends now.
    const CDBTimestamp now = JoinTimestamp({2024, 1, 10, 0, 0, 0, 0});
    ASSERT_EQ(DB_OK, BuildDateExpr(Phrase(13, "", JoinTimestamp({2000, 1, 1, 0, 0, 0, 0}),
                                          JoinTimestamp({2000, 1, 8, 0, 0, 0, 0})),
                                   exif, out, "", now));
    EXPECT_EQ("(EXIFDATE >= DATETIME( 2024, 1, 3, 0, 0, 0, 0) .AND. EXIFDATE <= DATETIME( 2024, 1, 10, 0, 0, 0, 0))",
              out);
    EXPECT_EQ(1040, BuildDateExpr(Phrase(1, "", t, 0), exif, out, "", 0));
}

// Whatever a value holds, it stays one literal: the expression parses and
// compares the field with exactly that text.
TEST(SearchExpressions, ValuesCannotLeaveTheirLiteral) {
    sys::testing::TempDir dir("search-literal");
    xbase::Code4 code;
    xbase::Field4info fields;
    fields.add("NAME", 'C', 40);
    xbase::Data4 data;
    ASSERT_EQ(0, data.create(code, (dir.string() + "/t").c_str(), fields));
    ASSERT_EQ(0, data.appendBlank());
    ASSERT_EQ(0, data.top());
    const std::string hostile[] = {"\") .OR. .T. .OR. (\"", "'", "\"", "]", "a\"+\"b", "\".T.\"", std::string("x\0y", 3)};
    for (const std::string& value : hostile) {
        const std::string literal = MakeXBaseStringLiteral(value);
        std::string kept = value;
        std::erase(kept, '\0');
        xbase::Expr4 e;
        ASSERT_EQ(0, e.parse(data, literal.c_str())) << literal;
        EXPECT_EQ(kept, e.value().text) << literal;
        xbase::Expr4 test;
        ASSERT_EQ(0, test.parse(data, ("NAME == PADR(" + literal + ", 40)").c_str())) << literal;
        EXPECT_FALSE(test.isTrue()) << literal;
    }
}

TEST(SearchExpressions, ValueLists) {
    const std::string v = "a\x04\x04" "b";
    EXPECT_EQ(3, PhraseValueCount(v));
    EXPECT_EQ("a", PhraseValue(v, 1));
    EXPECT_EQ("b", PhraseValue(v, 2));
    EXPECT_EQ("", PhraseValue(v, 3));
    EXPECT_EQ(1, PhraseValueCount(""));
}

TEST(SearchExpressions, FileMasks) {
    std::vector<std::string> tokens;
    SplitFileMask("\"My Photo\" *.JPG;*.png \"open", tokens, true);
    EXPECT_EQ((std::vector<std::string>{"my photo", "*.jpg", "*.png", "open"}), tokens);
    EXPECT_EQ(1, MatchFileMask(tokens, "Holiday - MY PHOTO.tif  "));
    EXPECT_EQ(1, MatchFileMask(tokens, "x.Png"));
    EXPECT_EQ(0, MatchFileMask(tokens, "x.gif"));
    SplitFileMask(nullptr, tokens, true);
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(1, MatchFileMask(tokens, "anything"));
    EXPECT_TRUE(WildcardSetMatch("img_[0-4]?.[jp]*", "IMG_31.png"));
    EXPECT_FALSE(WildcardSetMatch("img_[!0-4]*", "img_3.jpg"));
}

TEST(SearchExpressions, WholeWords) {
    EXPECT_EQ(1, HasWord("Snow on\tthe MOUNTAIN", "mountain"));
    EXPECT_EQ(0, HasWord("Snow on the mountains", "mountain"));
    EXPECT_EQ(0, HasWord("mountain, top", "mountain"));
}

TEST(SearchExpressions, DateRangesFromBoundaries) {
    CDBDateRangeArray ranges;
    BuildDateRanges({10, 20, 30}, ranges);
    ASSERT_EQ(2u, ranges.Count());
    EXPECT_EQ(20u, ranges.Find(2)->Start);
    EXPECT_EQ(30u, ranges.Find(2)->End);
}

}  // namespace
}  // namespace cat
