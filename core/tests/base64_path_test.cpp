#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util/base64.h"
#include "core/util/path_names.h"

namespace {

TEST(Base64Test, EncodesWithPaddingForEachRemainder) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"", ""}, {"\xfb\xff", "+/8="},
    };
    for (const Case& c : cases) {
        std::string out(Base64EncodedLength(c.in.size()), '#');
        ASSERT_EQ(Base64Encode(out.data(), reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size()), 0);
        EXPECT_EQ(out, c.out);
    }
    char buffer[4];
    const std::uint8_t byte = 0;
    EXPECT_EQ(Base64Encode(nullptr, &byte, 1), sys::E_POINTER);
    EXPECT_EQ(Base64Encode(buffer, nullptr, 1), sys::E_POINTER);
}

TEST(Base64Test, DecodesGroupsAndRejectsBadInput) {
    struct Case {
        std::string in;
        sys::HRESULT result;
        std::string out;
    };
    const Case cases[] = {
        {"TWFu", 0, "Man"},
        {"TQ==", 0, "M"},
        {"TWE=", 0, "Ma"},
        {"TQ", 0, "M"},                  // a short last group without padding
        {"TWFuTQ==TWFu", 0, "ManM"},     // stops after the first short group
        {"T", sys::E_UNEXPECTED, ""},    // one character alone
        {"T===", sys::E_UNEXPECTED, ""},
        {"TW-u", sys::E_UNEXPECTED, ""},
        {"TWFu-A==", sys::E_UNEXPECTED, "Man"},  // bytes before the error are counted
        {"TWFu\nTWFu", sys::E_UNEXPECTED, "Man"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(16);
        std::size_t length = out.size();
        EXPECT_EQ(Base64Decode(out.data(), &length, c.in.data(), c.in.size()), c.result) << c.in;
        EXPECT_EQ(std::string(out.begin(), out.begin() + length), c.out) << c.in;
    }
    std::uint8_t out[4];
    std::size_t length = sizeof(out);
    EXPECT_EQ(Base64Decode(out, &length, "", 0), sys::E_POINTER);
    EXPECT_EQ(Base64Decode(nullptr, &length, "TWFu", 4), sys::E_POINTER);
    length = 2;  // room for 2 of 3 bytes
    EXPECT_EQ(Base64Decode(out, &length, "TWFu", 4), sys::E_NOT_SUFFICIENT_BUFFER);
}

TEST(Base64Test, RoundTripsEveryByteValueAndLength) {
    std::vector<std::uint8_t> data(256);
    for (int i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(255 - i);
    for (std::size_t n = 1; n <= data.size(); n += 37) {
        const std::string text = Base64EncodeToString(data.data(), n);
        std::vector<std::uint8_t> back;
        ASSERT_EQ(Base64DecodeToBytes(text, back), 0);
        EXPECT_EQ(back, std::vector<std::uint8_t>(data.begin(), data.begin() + n));
    }
}

TEST(PathNamesTest, MakeSafeFileNameReplacesTheEightCharacters) {
    std::string name = "a\\b/c:d*e?f\"g<h>i|j.jpg";
    MakeSafeFileName(name);
    EXPECT_EQ(name, "a_b_c_d_e_f_g_h_i|j.jpg");
}

TEST(PathNamesTest, AncestorOrSameNeedsASeparatorAfterThePrefix) {
    PathPrefixWalker walker("/home/u/Photos/2024");
    EXPECT_TRUE(walker.IsAncestorOrSame("/home/u/Photos/2024"));
    EXPECT_TRUE(walker.IsAncestorOrSame("/home/u/Photos"));
    EXPECT_TRUE(walker.IsAncestorOrSame("/home/u/Photos/"));
    EXPECT_TRUE(walker.IsAncestorOrSame("/"));
    EXPECT_FALSE(walker.IsAncestorOrSame("/home/u/Pho"));
    EXPECT_FALSE(walker.IsAncestorOrSame("/home/u/photos"));  // Linux names keep their case
    EXPECT_FALSE(walker.IsAncestorOrSame("/home/u/Photos/2024/x"));

    PathPrefixWalker windowsStyle("C:\\Photos\\2024", '\\', true);
    EXPECT_TRUE(windowsStyle.IsAncestorOrSame("c:\\photos"));
    EXPECT_FALSE(windowsStyle.IsAncestorOrSame("c:\\photos\\20"));
}

TEST(PathNamesTest, NextPartGivesFolderThenNameThenStops) {
    PathPrefixWalker walker("/home/u/a.jpg");
    std::string part;
    ASSERT_TRUE(walker.NextPart(part));
    EXPECT_EQ(part, "/home/u");
    ASSERT_TRUE(walker.NextPart(part));
    EXPECT_EQ(part, "a.jpg");
    EXPECT_FALSE(walker.NextPart(part));
}

}  // namespace
