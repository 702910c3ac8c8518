// File lists as text/uri-list, clipboard format ids, help addresses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system/testing/temp_dir.h"
#include "platform/ui/shell.h"

namespace {

using namespace ui;
namespace fs = std::filesystem;

TEST(UriList, RoundTripsAwkwardNames) {
    const std::vector<fs::path> files = {"/photos/beach day.jpg", "/photos/Äpfel & Birnen/#1.png", "/tmp/100%.tif"};
    const std::string list = MakeUriList(files);
    EXPECT_EQ(list.substr(0, list.find("\r\n")), "file:///photos/beach%20day.jpg");
    EXPECT_EQ(ParseUriList(list), files);
}

TEST(UriList, SkipsCommentsOtherSchemesRemoteHostsAndBrokenEscapes) {
    const std::string text =
        "# a comment\r\n"
        "file:///a/b.jpg\n"
        "http://example.com/c.jpg\r\n"
        "file://otherhost/d.jpg\r\n"
        "file://localhost/e%20f.jpg\r\n"
        "file:///bad%2\r\n"
        "file:///nul%00.jpg\r\n"
        "\r\n"
        "file:///last.jpg";
    EXPECT_EQ(ParseUriList(text), (std::vector<fs::path>{"/a/b.jpg", "/e f.jpg", "/last.jpg"}));
    EXPECT_TRUE(ParseUriList("").empty());
}

TEST(ClipboardFormats, SameNameSameIdAndNameLookup) {
    const UINT a = RegisterClipboardFormat("Tolvex Catalog Items");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("Tolvex Catalog Items"), a);
    EXPECT_NE(RegisterClipboardFormat("Tolvex Layer"), a);
    EXPECT_EQ(GetClipboardFormatName(a), "Tolvex Catalog Items");
    EXPECT_EQ(GetClipboardFormatName(12345), "");
}

TEST(Help, TopicAddressesAndTheOverride) {
    sys::testing::ScopedEnv env{{"TOLVEX_HELP_URL", nullptr}};
    EXPECT_EQ(HelpLauncher::TopicUrl("/browser/panes.html", 1031), HelpLauncher::BaseUrl() + "/1031/browser/panes.html");
    env.Set("TOLVEX_HELP_URL", "http://localhost:8080/help///");
    EXPECT_EQ(HelpLauncher::TopicUrl("a b?.html", 1033), "http://localhost:8080/help/1033/a%20b%3F.html");
    std::string opened;
    HelpLauncher::SetOpenerForTesting([&](const std::string& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(HelpLauncher::ShowContext(4711));
    EXPECT_NE(opened.find("/context/4711"), std::string::npos);
    HelpLauncher::SetOpenerForTesting(nullptr);
}

}  // namespace
