#include "platform/system/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <unordered_set>

namespace {

constexpr sys::GUID kSample{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

TEST(Guid, WindowsByteLayout) {
    const sys::BYTE expected[16] = {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10,
                                    0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
    const auto bytes = sys::GuidToBytes(kSample);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 16), 0);
    EXPECT_EQ(std::memcmp(&kSample, expected, 16), 0);  // the struct itself, as stored in records
    EXPECT_EQ(sys::GuidFromBytes(expected), kSample);
}

TEST(Guid, TextForms) {
    EXPECT_EQ(sys::ToString(kSample), "6b29fc40-ca47-1067-b31d-00dd010662da");
    EXPECT_EQ(sys::ToString(kSample, true), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(sys::ToString16(kSample), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(sys::ToString(sys::GUID_NULL, true), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, Parse) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"6b29fc40-ca47-1067-b31d-00dd010662da", true},
        {"{6B29FC40-CA47-1067-B31D-00DD010662DA}", true},
        {"{6b29FC40-ca47-1067-B31D-00dd010662DA}", true},
        {"6b29fc40ca471067b31d00dd010662da", false},
        {"{6b29fc40-ca47-1067-b31d-00dd010662da", false},
        {"6b29fc40-ca47-1067-b31d-00dd010662da}", false},
        {"(6b29fc40-ca47-1067-b31d-00dd010662da)", false},
        {" 6b29fc40-ca47-1067-b31d-00dd010662da", false},
        {"6b29fc40-ca47-1067-b31d-00dd010662dg", false},
        {"6b29fc40-ca4-71067-b31d-00dd010662da", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto g = sys::ParseGuid(c.text);
        ASSERT_EQ(g.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*g, kSample) << c.text;
        }
    }
    EXPECT_EQ(sys::ParseGuid(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}"), kSample);
    EXPECT_FALSE(sys::ParseGuid(u"{6B29FC40-CA47-1067-B31D-00DD010662D\u0661}"));
}

TEST(Guid, NewGuidIsVersion4AndUnique) {
    std::unordered_set<sys::GUID> seen;
    for (int i = 0; i < 200; ++i) {
        const sys::GUID g = sys::NewGuid();
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(g).second);
        EXPECT_EQ(sys::ParseGuid(sys::ToString(g)), g);
    }
}

TEST(Guid, OrderingFollowsUpperCaseText) {
    std::set<sys::GUID> ordered;
    std::set<std::string> texts;
    for (int i = 0; i < 50; ++i) {
        const sys::GUID g = sys::NewGuid();
        ordered.insert(g);
        texts.insert(sys::ToString(g, true));
    }
    auto t = texts.begin();
    for (const auto& g : ordered) EXPECT_EQ(sys::ToString(g, true), *t++);
    EXPECT_LT(sys::GUID_NULL, kSample);
    EXPECT_NE(sys::GUID_NULL, kSample);
}

}  // namespace
