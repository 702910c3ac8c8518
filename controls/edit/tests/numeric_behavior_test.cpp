// The numeric behaviour: what typing, deleting, pasting, stepping and
// leaving the edit do to the text, against a table of scripts.
#include <gtest/gtest.h>

#include "edit_test_support.h"

namespace {

using Num = CTolvexEdit::NumericBehavior;

struct Case {
    const char* what;
    int whole, decimals;
    double min, max;
    std::uint32_t flags;
    const char* start;  // the text before the script, caret at its end
    const char* script;
    const char* text;   // the text afterwards
    int caret = -1;     // the caret afterwards (-1: not checked)
};

class NumericEdit : public ::testing::Test {
protected:
    void SetUp() override {
        SetEditFeedback(EditFeedback{[this] { ++beeps; }, [this](ui::Window*, const std::string& m) { messages.push_back(m); }});
    }
    void TearDown() override { SetEditFeedback({}); }
    int beeps = 0;
    std::vector<std::string> messages;
    edittest::Parent parent;
};

TEST_F(NumericEdit, ScriptsTable) {
    const double lo = -1.7976931348623157e308, hi = 1.7976931348623157e308;
    const Case cases[] = {
        {"a number in range stays", 9, 2, 0.1, 10, 0, "", "5", "5"},
        {"above the maximum becomes the maximum, cut to two decimals", 9, 2, 0.1, 10, 0, "", "12", "10.00"},
        {"letters are ignored", 9, 2, lo, hi, 0, "", "a1b2", "12"},
        {"a second point moves the caret after the first", 9, 2, lo, hi, 0, "1.5", "{Sel:0,0}.7", "1.75"},
        {"the sign toggles anywhere but the front", 9, 0, lo, hi, 0, "25", "{Sel:1,1}-", "-25", 2},
        {"and back", 9, 0, lo, hi, 0, "-25", "{Sel:2,2}-", "25", 1},
        {"a sign at the front over a sign overtypes it", 9, 0, lo, hi, 0, "-25", "{Sel:0,0}-", "-25", 1},
        {"no negative: the sign is ignored", 9, 0, lo, hi, Num::NoNegative, "25", "{Sel:1,1}-", "25"},
        {"two decimals full: a digit after the point overtypes", 9, 2, lo, hi, 0, "3.14", "{Sel:2,2}9", "3.94", 3},
        {"two decimals full: a digit at the end is dropped", 9, 2, lo, hi, 0, "3.14", "7", "3.14"},
        {"whole digits full: a digit at the end is dropped", 3, 2, lo, hi, 0, "123", "4", "123"},
        {"whole digits full: the decimal point comes first", 3, 2, lo, hi, Num::DecimalAfterMaxWhole, "123", "4", "123.4"},
        {"whole digits full inside: overtyped", 3, 0, lo, hi, 0, "123", "{Sel:0,0}9", "923", 1},
        {"no decimals: the point is ignored", 9, 0, lo, hi, 0, "12", ".5", "125"},
        {"an integer edit with minimum 1: deleting all leaves 1", 9, 0, 1, 5000, 0, "42", "{Back}{Back}", "1"},
        {"a first 0 becomes the minimum", 9, 0, 1, 5000, 0, "", "0", "1"},
        {"with -10 to 10 an empty text stays empty", 9, 0, -10, 10, 0, "5", "{Back}", ""},
        {"a third digit over the maximum becomes it", 9, 0, 0, 100, 0, "50", "0", "100"},
        {"Up steps", 9, 2, 0, 10, 0, "9.5", "{Up}", "10.00"},
        {"Up steps without decimals for whole numbers", 9, 2, 0, 10, Num::StepWholeWithoutDecimals, "9.5", "{Up}", "10"},
        {"Down stops at the minimum", 9, 0, 0, 10, 0, "0", "{Down}", "0"},
        {"Delete at the end keeps the caret", 9, 0, lo, hi, 0, "123", "{Sel:1,3}{Del}", "1", 1},
        {"pasting keeps only the number", 9, 2, 0.1, 10, 0, "", "{Paste:abc1.2345}", "1.23", 0},
        {"a pasted sign goes to the front", 9, 0, lo, hi, 0, "", "{Paste:12-3}", "-123"},
        {"a pasted sign is removed without negatives", 9, 0, lo, hi, Num::NoNegative, "", "{Paste:-12}", "12"},
        {"decimals padded always", 9, 2, lo, hi, Num::PadDecimalsAlways, "", "7", "7.00"},
        {"decimals padded on set, not while typing", 9, 2, lo, hi, Num::PadDecimalsOnSet, "", "7", "7"},
        {"focus loss: trim leading zeros", 9, 2, lo, hi, Num::KillFocusTrimLeadingZeros, "0042", "{Kill}", "42"},
        {"focus loss: trim to a leading zero before the point", 9, 2, lo, hi, Num::KillFocusTrimLeadingZeros, "00.5",
         "{Kill}", "0.5"},
        {"focus loss: pad decimals", 9, 2, lo, hi, Num::KillFocusPadDecimals, "3", "{Kill}", "3.00"},
        {"focus loss: pad whole digits", 4, 0, lo, hi, Num::KillFocusPadWholeDigits, "-7", "{Kill}", "-0007"},
        {"focus loss: nothing padded when empty", 9, 2, lo, hi, Num::KillFocusPadDecimals | Num::KillFocusNoPadIfEmpty,
         "", "{Kill}", ""},
        {"focus loss: an empty text fixed to 0", 9, 0, -10, 10, Num::KillFocusFixIfEmpty, "", "{Kill}", "0"},
        {"focus loss without flags changes nothing", 9, 0, 5, 10, 0, "", "{Kill}", ""},
    };
    for (const Case& c : cases) {
        // Set up as a dialog does: the rules first, then the window with its
        // text (an empty text is the template's, never set).
        CTolvexNumericEdit e(c.whole, c.decimals);
        e.Numeric().SetRange(c.min, c.max);
        e.Numeric().ModifyFlags(c.flags, 0);
        ASSERT_TRUE(e.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 100));
        if (*c.start) e.SetWindowText(c.start);
        e.SetSel(-1, -1);
        edittest::Run(e, c.script);
        EXPECT_EQ(e.GetText(), c.text) << c.what;
        if (c.caret >= 0) {
            int s = 0, en = 0;
            e.GetSel(&s, &en);
            EXPECT_EQ(s, c.caret) << c.what;
        }
    }
}

TEST_F(NumericEdit, FocusLossChecksBeepFixAndShowTheRange) {
    CTolvexNumericEdit e(9, 0);
    ASSERT_TRUE(e.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 100));
    e.Numeric().SetRange(-10, 10);
    e.Numeric().ModifyFlags(0xFF, 0);
    edittest::Run(e, "{Kill}");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(e.GetText(), "0");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("-10"), std::string::npos);
    EXPECT_NE(messages[0].find("10"), std::string::npos);
    // An out-of-range value: beep, fixed, the message again.
    CTolvexNumericEdit big(9, 2);
    ASSERT_TRUE(big.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 101));
    big.Numeric().ModifyFlags(0xFF, 0);
    big.SetWindowText("50");
    big.Numeric().SetRange(0.5, 20);  // the text is checked again: 20
    EXPECT_EQ(big.GetText(), "20.00");
    // Without the message flag's partner nothing is shown.
    CTolvexNumericEdit quiet(9, 0);
    ASSERT_TRUE(quiet.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 102));
    quiet.Numeric().SetRange(-5, 5);
    quiet.Numeric().ModifyFlags(Num::KillFocusMessageIfEmpty | Num::KillFocusBeepIfEmpty, 0);
    edittest::Run(quiet, "{Kill}");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(beeps, 2);
}

TEST_F(NumericEdit, FormatsAndReadsNumbers) {
    CTolvexNumericEdit e(9, 4);
    ASSERT_TRUE(e.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 100));
    struct F {
        double x;
        const char* text;
    } const formats[] = {{10, "10"}, {0.5, "0.5"}, {-2.25, "-2.25"}, {0, "0"}, {1e6, "1000000"}};
    for (const F& f : formats) EXPECT_EQ(e.Numeric().FormatNumber(f.x), f.text);
    e.SetWindowText("-3.1415");
    EXPECT_DOUBLE_EQ(e.Numeric().GetValue(), -3.1415);
    EXPECT_EQ(FromU32(e.Numeric().StripToNumber(U"a1-2.3.4b")), "-12.34");
    e.Numeric().SetMaxDecimalPlaces(2);
    EXPECT_EQ(e.GetText(), "-3.14");
    e.Numeric().SetMaxWholeDigits(-3);  // negative: refuses the sign too
    EXPECT_EQ(e.GetText(), "3.14");
    EXPECT_FALSE(e.Numeric().ModifyFlags(Num::NoNegative, 0));  // already set
    e.Numeric().AllowNegative(sys::TRUE_);
    EXPECT_EQ(e.Numeric().GetFlags() & Num::NoNegative, 0u);
}

TEST_F(NumericEdit, PlainNumberFilter) {
    struct Case {
        sys::UINT options;
        const char* start;
        const char* script;
        const char* text;
    } const cases[] = {
        {CQELNumEdit::kAllowDecimal, "1.5", ".", "1.5"},
        {CQELNumEdit::kAllowDecimal, "1.5", "{Sel:1,2}.", "1.5"},   // the point inside the selection may be typed again
        {CQELNumEdit::kAllowDecimal, "15", "{Sel:1,1}.", "1.5"},
        {0, "15", "{Sel:1,1}.", "15"},
        {CQELNumEdit::kAllowNegative, "15", "{Sel:0,0}-", "-15"},
        {CQELNumEdit::kAllowNegative, "15", "{Sel:1,1}-", "15"},    // only at the front
        {0, "15", "{Sel:0,0}-", "15"},
        {0, "", "a1 q2\"", "1 2\""},
    };
    for (const Case& c : cases) {
        CQELNumEdit e(c.options);
        ASSERT_TRUE(e.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 100));
        e.SetWindowText(c.start);
        e.SetSel(-1, -1);
        edittest::Run(e, c.script);
        EXPECT_EQ(e.GetText(), c.text) << c.start << " + " << c.script;
    }
}

}  // namespace
