// The alphanumeric behaviour: forbidden and allowed characters, the maximum
// length with overwriting, and the end-of-edit messages.
#include <gtest/gtest.h>

#include "edit_test_support.h"

namespace {

class AlphanumericEdit : public ::testing::Test {
protected:
    void SetUp() override { SetEditFeedback(EditFeedback{[this] { ++beeps; }, {}}); }
    void TearDown() override { SetEditFeedback({}); }
    int beeps = 0;
    edittest::Parent parent;
};

TEST_F(AlphanumericEdit, CharactersAndLength) {
    struct Case {
        const char* what;
        int maxChars;
        std::u32string chars;
        int listsInvalid;
        const char* start;
        const char* script;
        const char* text;
        int beeps;
    } const cases[] = {
        {"a file-name character beeps and is refused", 0, CTolvexAlphanumericEdit::kFileNameForbidden, 1, "name", "?", "name", 1},
        {"the default set refuses +", 0, CTolvexAlphanumericEdit::kDefaultForbidden, 1, "a", "+b", "ab", 1},
        {"an allowed set keeps only its characters", 0, U"abc", 0, "", "abxc", "abc", 1},
        {"full: typed inside replaces the next character", 5, U"", 1, "hello", "{Sel:1,1}a", "hallo", 0},
        {"full: typed at the end is dropped", 5, U"", 1, "hello", "!", "hello", 0},
        {"full: a selection is replaced", 5, U"", 1, "hello", "{Sel:1,4}E", "hEo", 0},
        {"pasted text is cut, then filtered", 4, CTolvexAlphanumericEdit::kFileNameForbidden, 1, "", "{Paste:a:b/cdef}", "ab", 0},
        {"no set, no limit: anything", 0, U"", 1, "", "a?b", "a?b", 0},
    };
    for (const Case& c : cases) {
        beeps = 0;
        CTolvexAlphanumericEdit e(c.maxChars, c.chars, c.listsInvalid, 1);
        ASSERT_TRUE(e.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 100));
        if (*c.start) e.SetWindowText(c.start);
        e.SetSel(-1, -1);
        edittest::Run(e, c.script);
        EXPECT_EQ(e.GetText(), c.text) << c.what;
        EXPECT_EQ(beeps, c.beeps) << c.what;
    }
}

TEST_F(AlphanumericEdit, EndOfEditMessages) {
    CTolvexAlphanumericEdit e;
    ASSERT_TRUE(e.Create(0, sys::RECT{0, 0, 80, 20}, &parent, 100));
    edittest::Run(e, "ab{Enter}{Esc}{Kill}{Tab}");
    ui::PumpPendingMessages();  // Tab's message is posted
    const std::vector<std::pair<sys::WPARAM, sys::LPARAM>> expected = {{1, 13}, {0, 27}, {1, 0}, {1, 9}};
    EXPECT_EQ(parent.editEnds, expected);
    EXPECT_EQ(e.GetText(), "ab");  // Enter and Esc did not reach the text
    // A notification window of its own.
    edittest::Parent other;
    e.Alphanumeric().SetNotifyWindow(&other);
    edittest::Run(e, "{Enter}");
    EXPECT_EQ(other.editEnds.size(), 1u);
    EXPECT_EQ(e.SendMessage(ui::WM_GETDLGCODE, 0, 0), ui::DLGC_WANTALLKEYS);
    // Changing the forbidden set checks the text again.
    e.SetWindowText("a:b");
    EXPECT_EQ(e.GetText(), "ab");
    e.Alphanumeric().SetCharacters(U"b", 0);  // only b allowed now
    EXPECT_EQ(e.GetText(), "b");
}

}  // namespace
