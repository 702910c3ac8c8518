// Data exchange between members and controls, over a table of controls
// standing in for a dialog.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/dialog.h"

namespace {

using namespace ui;

struct FakeControls : ControlAccess {
    std::map<UINT, std::string> text;
    std::map<UINT, int> value;
    UINT focused = 0;
    bool GetText(UINT id, std::string* out) override {
        if (!text.count(id)) return false;
        *out = text[id];
        return true;
    }
    bool SetText(UINT id, const std::string& s) override {
        text[id] = s;
        return true;
    }
    bool GetValue(UINT id, Value, int* out) override {
        if (!value.count(id)) return false;
        *out = value[id];
        return true;
    }
    bool SetValue(UINT id, Value, int v) override {
        value[id] = v;
        return true;
    }
    void Focus(UINT id) override { focused = id; }
};

struct Settings {
    std::string name = "Beach";
    int quality = 85;
    double gamma = 2.2;
    int sharpen = 1;
    int mode = 2;
    void Exchange(DataExchange* dx) {
        DDX_Text(dx, 1001, name);
        DDV_MaxChars(dx, name, 8);
        DDX_Text(dx, 1002, quality);
        DDV_MinMaxInt(dx, quality, 1, 100);
        DDX_Text(dx, 1003, gamma);
        DDX_Check(dx, 1004, sharpen);
        DDX_Radio(dx, 1005, mode);
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHook([this](const std::string& t, const std::string&, UINT) {
            messages.push_back(t);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }
    bool Save(Settings& s) {
        DataExchange dx(&controls, true);
        s.Exchange(&dx);
        return !dx.failed();
    }
    FakeControls controls;
    std::vector<std::string> messages;
};

TEST_F(DataExchangeTest, LoadThenSaveRoundTrips) {
    Settings s;
    DataExchange load(&controls, false);
    s.Exchange(&load);
    EXPECT_EQ(controls.text[1001], "Beach");
    EXPECT_EQ(controls.text[1002], "85");
    EXPECT_EQ(controls.text[1003], "2.2");
    EXPECT_EQ(controls.value[1004], 1);
    EXPECT_EQ(controls.value[1005], 2);

    controls.text[1001] = "Dünen";
    controls.text[1002] = " 42 ";
    controls.value[1005] = 0;
    Settings out;
    ASSERT_TRUE(Save(out));
    EXPECT_EQ(out.name, "Dünen");
    EXPECT_EQ(out.quality, 42);
    EXPECT_DOUBLE_EQ(out.gamma, 2.2);
    EXPECT_EQ(out.mode, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataExchangeTest, BadInputStopsAtTheFirstFailingControl) {
    struct Case {
        UINT id;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {1002, "12abc", "Please enter an integer."},
        {1002, "", "Please enter an integer."},
        {1002, "99999999999", "Please enter an integer."},
        {1002, "101", "Enter an integer between 1 and 100."},
        {1003, "2,2", "Please enter a number."},
        {1001, "123456789", "Enter no more than 8 characters."},
    };
    for (const auto& c : cases) {
        Settings s;
        DataExchange load(&controls, false);
        s.Exchange(&load);
        controls.text[c.id] = c.text;
        controls.focused = 0;
        messages.clear();
        Settings out;
        out.sharpen = 7;
        EXPECT_FALSE(Save(out)) << c.text;
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(controls.focused, c.id);
        EXPECT_EQ(out.sharpen, 7) << "controls after the failing one are not read";
    }
    // Eight characters outside ASCII still fit; a character outside the BMP counts twice.
    Settings s;
    controls.text = {{1001, "ääääåååå"}, {1002, "5"}, {1003, "1"}};
    EXPECT_TRUE(Save(s));
    controls.text[1001] = "ääääååå\xF0\x9F\x93\xB7";
    EXPECT_FALSE(Save(s));
}

TEST(Filters, DoubleBarTerminatedFiltersBecomeToolkitFilters) {
    EXPECT_EQ(ToolkitFilter("JPEG (*.jpg)|*.jpg;*.jpeg|All files|*.*||"), "JPEG (*.jpg)|*.jpg;*.jpeg|All files|*.*");
    EXPECT_EQ(ToolkitFilter(""), "");
}

}  // namespace
