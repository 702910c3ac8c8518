#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "filesystem/entries/entry_utils.h"
#include "platform/system/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(EntryUtilsTest, NamesTheFileSystemCannotKeep) {
    struct Case {
        std::string name;
        bool bad;
    };
    const Case cases[] = {{"", false},           {"photo.jpg", false}, {"caf\xc3\xa9.jpg", false},
                          {"a*b", true},         {"a?b", true},        {"a|b", true},
                          {"say \"x\"", true},   {"<a>", true},        {"caf\xe9.jpg", true}};
    for (const Case& c : cases) EXPECT_EQ(IsNameNotRepresentable(c.name), c.bad) << c.name;
}

TEST(EntryUtilsTest, NumberedNamesSkipEveryExistingFile) {
    sys::testing::TempDir dir("numbered");
    fs::create_directory(dir / "x.y");
    for (const char* name : {"a.jpg", "a_2.jpg", "a_.jpg", "a2.jpg", "a_x.jpg", "a-7.png", "x.y/photo", "b.jpg",
                             "b_2.jpg", "b_3.jpg"})
        std::ofstream(dir / name) << "x";
    struct Case {
        const char* from;
        char separator;
        const char* to;
    };
    const Case cases[] = {
        {"a.jpg", 0, "a_3.jpg"},        // a_2.jpg exists as well
        {"a_2.jpg", '_', "a_3.jpg"},    {"a_.jpg", 0, "a_1.jpg"},     {"a2.jpg", 0, "a2_2.jpg"},
        {"a_x.jpg", 0, "a_x_2.jpg"},    {"a-7.png", '-', "a-8.png"},  {"x.y/photo", 0, "x.y/photo_2"},
        {"b.jpg", 0, "b_4.jpg"},        {"free.jpg", 0, "free.jpg"},
    };
    int dm = 0;
    auto* dataManager = reinterpret_cast<CDataManager*>(&dm);
    for (const Case& c : cases) {
        std::string result;
        MakeNumberedFileName((dir / c.from).string(), result, c.separator, dataManager);
        EXPECT_EQ(result, (dir / c.to).string()) << c.from;
    }
    std::string untouched = "kept";
    MakeNumberedFileName((dir / "a.jpg").string(), untouched, 0, nullptr);
    EXPECT_EQ(untouched, "kept");
}

TEST(EntryUtilsTest, LibraryFilesAndMillisecondTimes) {
    EXPECT_TRUE(IsLibraryFile("/x/Pictures.LIBRARY-MS"));
    EXPECT_FALSE(IsLibraryFile("/x/Pictures.library-ms.txt"));
    EXPECT_FALSE(IsLibraryFile("/x.library-ms/file"));
    EXPECT_FALSE(IsLibraryFile(nullptr));
    auto t = [](std::uint64_t v) {
        return sys::FILETIME{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    };
    const std::uint64_t base = 133'000'000'000'000'000ull;  // a whole millisecond
    EXPECT_TRUE(IsSameFileTimeMs(t(base), t(base + 9'999)));
    EXPECT_FALSE(IsSameFileTimeMs(t(base - 1), t(base)));
}

TEST(EntryUtilsTest, BitmapsShrinkIntoTheBoxButNeverGrow) {
    struct Case {
        int w, h;
        std::uint64_t box;
        int square, useSquare;
        int outW, outH;
    };
    auto packed = [](std::uint32_t w, std::uint32_t h) { return (std::uint64_t{h} << 32) | w; };
    const Case cases[] = {
        {100, 50, packed(200, 200), 0, 0, 100, 50},
        {100, 50, packed(10, 10), 0, 0, 10, 5},
        {1000, 1, packed(10, 10), 0, 0, 10, 1},
        {100, 50, packed(500, 500), 20, 1, 20, 10},  // the square side wins
    };
    CreateDIBFactory();
    for (const Case& c : cases) {
        CDIBPtr source = GetDIBFactory()->GetDIB(c.w, c.h, 24);
        ASSERT_TRUE(source);
        CDIBPtr out;
        ASSERT_TRUE(FitDIBIntoBox(source, c.box, c.square, c.useSquare, out));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetWidth(), c.outW);
        EXPECT_EQ(out->GetHeight(), c.outH);
        EXPECT_NE(out.Get(), source.Get());  // a copy, never the source itself
    }
    CDIBPtr untouched;
    EXPECT_FALSE(FitDIBIntoBox(CDIBPtr(), packed(10, 10), 0, 0, untouched));
    EXPECT_FALSE(untouched);
}

TEST(EntryUtilsTest, PasswordCallbacksWithoutACache) {
    char buffer[8] = "junk";
    EXPECT_EQ(ArchivePasswordCallback(0, 0x2, "a.jpg", sizeof buffer, buffer), -13);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ArchivePasswordCallback(0, 0x1, "a.jpg", sizeof buffer, buffer), -9);
    EXPECT_EQ(NoArchivePasswordCallback(0, 0x1, "a.jpg", sizeof buffer, buffer), -9);
}

}  // namespace
