// The file-name check and the number test by table; a boxed pointer posted
// to a window and taken by the receiver.
#include <gtest/gtest.h>

#include <memory>

#include "platform/system/messages.h"
#include "products/tolvex/shell/shell_utils.h"

namespace {

TEST(ShellUtils, FileNames) {
    struct Case {
        const char* name;
        unsigned message;  // 0: accepted
    };
    const Case cases[] = {{"", 1118},           {"   ", 1118},        {"a:b.jpg", 1119},  {"a/b", 1119},
                          {"a\\b", 1119},       {"what?.jpg", 1119},  {"\"q\"", 1119},    {"<x>", 1119},
                          {"a|b", 1119},        {"*.jpg", 1119},      {".", 604},         {" .. ", 604},
                          {".hidden", 1118},    {" .jpg", 1118},      {"photo.jpg", 0},   {"a.b.c", 0},
                          {"no extension", 0},  {"holiday 2024.tif", 0}};
    for (const Case& c : cases) {
        unsigned shown = 0;
        const int ok = ValidateFileName(c.name, [&](unsigned id) { shown = id; });
        EXPECT_EQ(ok, c.message == 0 ? 1 : 0) << '"' << c.name << '"';
        EXPECT_EQ(shown, c.message) << '"' << c.name << '"';
    }
    EXPECT_EQ(ValidateFileName("a:b", nullptr), 0);  // no message to show
}

TEST(ShellUtils, DecimalNumberTexts) {
    struct Case {
        const char16_t* text;
        int number;
    };
    const Case cases[] = {{u"-12.5", 1}, {u"+3", 1}, {u"", 1},     {u"-", 1},   {u"12", 1}, {u".5", 1},
                          {u"1.2.3", 0}, {u"1e5", 0}, {u"12a", 0}, {u"--1", 0}, {u" 1", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDecimalNumberText(c.text), c.number) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

class Receiver : public sys::MessageTarget {
public:
    sys::LRESULT HandleMessage(sys::UINT, sys::WPARAM, sys::LPARAM) override { return 0; }
};

TEST(ShellUtils, APostedPointerArrivesBoxed) {
    SetApplicationMainThread();
    EXPECT_TRUE(IsApplicationMainThread());
    Receiver receiver;
    sys::HWND window = sys::RegisterMessageTarget(&receiver);
    int value = 7;
    ASSERT_EQ(PostPointerMessage(window, 3, &value), 1);
    ASSERT_EQ(PostMessageWithRetry(window, sys::WM_USER + 1, 0, 0), 1);
    sys::MSG msg{};
    ASSERT_TRUE(sys::PeekMessage(&msg, window, kPostedPointerMessage, kPostedPointerMessage, 1));
    EXPECT_EQ(msg.wParam, 3u);
    std::unique_ptr<PostedPointer> box(reinterpret_cast<PostedPointer*>(msg.lParam));
    EXPECT_EQ(box->pointer, &value);
    sys::UnregisterMessageTarget(window);
    EXPECT_EQ(PostPointerMessage(window, 0, &value), 0);  // gone
}

}  // namespace
