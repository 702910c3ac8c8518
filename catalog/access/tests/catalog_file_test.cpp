// The catalog file beside a catalog's tables: version codes, the header and
// the check a catalog goes through before the engine opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/access/catalog_file.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CatalogVersionCodes, MapBothWays) {
    struct Case {
        std::uint32_t kind, sub;
        int version;
    };
    // Codes the program reads, and what each stands for.
    const Case read[] = {{0, 0, 3},  {0, 9, 3},   {1, 0, 4},   {1, 1, 0},   {1, 2, 5},   {1, 3, 7},
                         {1, 9, 17}, {1, 12, 24}, {1, 16, 35}, {1, 17, 38}, {1, 18, 41}, {1, 19, 0},
                         {2, 0, 0}};
    for (const Case& c : read) {
        int version = -1;
        CatalogVersionFromCode(c.kind, c.sub, version);
        EXPECT_EQ(c.version, version) << c.kind << "," << c.sub;
    }
    // Codes the program writes; versions without one get (0, 0).
    const Case written[] = {{1, 0, 4},   {1, 3, 6},   {1, 3, 7},   {1, 11, 22}, {1, 15, 32},
                            {0, 0, 33},  {1, 16, 34}, {1, 18, 37}, {1, 18, 41}, {1, 18, 42},
                            {0, 0, 43},  {0, 0, 3},   {0, 0, 0}};
    for (const Case& c : written) {
        std::uint32_t kind = 9, sub = 9;
        CatalogCodeFromVersion(c.version, kind, sub);
        EXPECT_EQ(c.kind, kind) << c.version;
        EXPECT_EQ(c.sub, sub) << c.version;
    }
}

TEST(CatalogFileHeader, WritesTwentyBytesAndReadsThemBack) {
    TempDir dir;
    const std::string file = dir.file("Default.dbin");
    ASSERT_TRUE(WriteCatalogFileHeader(file, "TolvexLongTag", kCatalogVersion, false));
    const std::string bytes = bytesOf(file);
    ASSERT_EQ(20u, bytes.size());
    EXPECT_EQ("TolvexLo", bytes.substr(0, 8));  // the tag is cut to 8 characters
    EXPECT_EQ(std::string("\x01\0\0\0\x12\0\0\0\0\0\0\0", 12), bytes.substr(8));

    std::string tag;
    int version = 0;
    ASSERT_TRUE(ReadCatalogFileHeader(file, tag, version));
    EXPECT_EQ("TolvexLo", tag);
    EXPECT_EQ(kCatalogVersion, version);

    // Without overwrite an existing file stays as it was.
    EXPECT_FALSE(WriteCatalogFileHeader(file, "Other", 35, false));
    EXPECT_EQ(bytes, bytesOf(file));
    EXPECT_TRUE(WriteCatalogFileHeader(file, "Other", 35, true));
    ASSERT_TRUE(ReadCatalogFileHeader(file, tag, version));
    EXPECT_EQ("Other", tag);
    EXPECT_EQ(35, version);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

TEST(CatalogFileHeader, ShortOrUnknownFilesReadAsNoVersion) {
    TempDir dir;
    std::string tag;
    int version = 7;
    EXPECT_FALSE(ReadCatalogFileHeader(dir.file("missing.dbin"), tag, version));
    EXPECT_EQ(0, version);
    // Missing bytes count as zeros: kind 0, the oldest catalogs.
    writeBytes(dir.file("short.dbin"), "Tol");
    EXPECT_TRUE(ReadCatalogFileHeader(dir.file("short.dbin"), tag, version));
    EXPECT_EQ("Tol", tag);
    EXPECT_EQ(3, version);
    // A number written without a code of its own reads back as that oldest.
    ASSERT_TRUE(WriteCatalogFileHeader(dir.file("v33.dbin"), "Tolvex", 33, false));
    EXPECT_TRUE(ReadCatalogFileHeader(dir.file("v33.dbin"), tag, version));
    EXPECT_EQ(3, version);
    // A sub-version past the program's own is unknown.
    writeBytes(dir.file("new.dbin"), std::string("Tolvex\0\0\x01\0\0\0\x13\0\0\0\0\0\0\0", 20));
    EXPECT_FALSE(ReadCatalogFileHeader(dir.file("new.dbin"), tag, version));
    EXPECT_EQ(0, version);
}

TEST(DiscCatalogVersion, RoundTripsThroughVerBin) {
    TempDir dir;
    int version = 0;
    EXPECT_FALSE(ReadDiscCatalogVersion(dir.path(), version));
    ASSERT_TRUE(WriteDiscCatalogVersion(dir.path(), 29));
    EXPECT_EQ(8u, bytesOf(dir.file("ver.bin")).size());
    ASSERT_TRUE(ReadDiscCatalogVersion(dir.path(), version));
    EXPECT_EQ(29, version);
}

class CheckCatalogFileTest : public ::testing::Test {
protected:
    std::string catalog() const { return dir.file("Default"); }
    std::string file() const { return catalog() + ".dbin"; }
    TempDir dir;
};

TEST_F(CheckCatalogFileTest, NewOrEmptyFolderGetsTheCatalogFile) {
    // A folder that does not exist yet is made.
    EXPECT_EQ(kCatalogFileOk, CheckCatalogFile(catalog(), "Tolvex", false));
    EXPECT_TRUE(fs::is_directory(catalog()));
    std::string tag;
    int version = 0;
    ASSERT_TRUE(ReadCatalogFileHeader(file(), tag, version));
    EXPECT_EQ("Tolvex", tag);
    EXPECT_EQ(kCatalogVersion, version);
    // The next check reads the same file, in any letter case of the tag and
    // with trailing blanks on either side.
    EXPECT_EQ(kCatalogFileOk, CheckCatalogFile(catalog(), "TOLVEX  ", true));
    EXPECT_EQ(kCatalogFileOk, CheckCatalogFile(catalog() + " ", "tolvex", true));

    // An empty folder made by someone else is taken too.
    fs::create_directory(dir.file("Empty"));
    EXPECT_EQ(kCatalogFileOk, CheckCatalogFile(dir.file("Empty"), "Tolvex", false));
    EXPECT_TRUE(fs::exists(dir.file("Empty.dbin")));
}

TEST_F(CheckCatalogFileTest, RefusesWhatItCannotOpen) {
    struct Case {
        const char* what;
        std::string header;  // empty: no catalog file
        bool folderInUse;
        bool mustExist;
        int code;
    };
    auto header = [&](const std::string& tag, int version) {
        const std::string scratch = dir.file("scratch.dbin");
        fs::remove(scratch);
        EXPECT_TRUE(WriteCatalogFileHeader(scratch, tag, version, false));
        return bytesOf(scratch);
    };
    const Case cases[] = {
        {"foreign tag", header("Other", kCatalogVersion), true, false, kCatalogFileForeign},
        // A newer program's code is one this version does not know.
        {"newer version", std::string("Tolvex\0\0\x01\0\0\0\x13\0\0\0\0\0\0\0", 20), true, false,
         kCatalogFileNoHeader},
        {"older version", header("Tolvex", 35), true, false, kCatalogFileOlder},
        {"no version", std::string(20, '\0'), true, false, kCatalogFileNoHeader},
        {"no tag", std::string("\0\0\0\0\0\0\0\0\x01\0\0\0\x12\0\0\0\0\0\0\0", 20), true, false, kCatalogFileNoHeader},
        {"folder of another program", "", true, false, kCatalogFolderInUse},
        {"catalog file required", "", false, true, kCatalogFileMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(catalog());
        fs::remove(file());
        if (c.folderInUse) {
            fs::create_directory(catalog());
            writeBytes(catalog() + "/Config.dbf", "tables");
        }
        if (!c.header.empty()) writeBytes(file(), c.header);
        EXPECT_EQ(c.code, CheckCatalogFile(catalog(), "Tolvex", c.mustExist));
        // Nothing is changed by a refusal.
        EXPECT_EQ(c.header, c.header.empty() ? std::string() : bytesOf(file()));
        EXPECT_EQ(!c.header.empty(), fs::exists(file()));
        EXPECT_EQ(c.folderInUse, fs::exists(catalog()));
    }
}

TEST_F(CheckCatalogFileTest, FolderThatCannotBeMadeIsReported) {
    writeBytes(dir.file("plain"), "a file where a folder would go");
    EXPECT_EQ(kCatalogFolderUncreatable, CheckCatalogFile(dir.file("plain") + "/Default", "Tolvex", false));
}

}  // namespace
}  // namespace cat::test
