// ".cube" and ".3dl" look-up table files: valid, truncated, non-numeric and
// oversized files read, and the writers' exact output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/pimage/filters/color/lut_files.h"

namespace {

namespace fs = std::filesystem;

struct ReadResult {
    int status = -1;
    std::vector<float> values;
    LUTSize size{9, 9, 9};
    std::string title = "stale";
};

ReadResult Cube(const std::string& text, const LUTFileProgress& progress = {}) {
    ReadResult r;
    r.status = ParseCubeLUT(text, r.values, r.size, r.title, progress);
    return r;
}
ReadResult ThreeDL(const std::string& text, const LUTFileProgress& progress = {}) {
    ReadResult r;
    r.status = Parse3dlLUT(text, r.values, r.size, r.title, progress);
    return r;
}

// Rows of a 2-point table, red fastest: row k holds (k, k + 0.5, k + 0.25) / 10.
std::string Rows2(int count = 8, const char* eol = "\n") {
    std::ostringstream s;
    for (int k = 0; k < count; ++k) s << k / 10.0 << ' ' << (k + 0.5) / 10.0 << ' ' << (k + 0.25) / 10.0 << eol;
    return s.str();
}

TEST(LUTFiles, CubeReadsValidFiles) {
    struct Case {
        const char* what;
        std::string text;
        std::string title;
    } cases[] = {
        {"plain", "TITLE \"Plain\"\nLUT_3D_SIZE 2\n" + Rows2(), "Plain"},
        {"CR LF and a UTF-8 title", "TITLE \"D\xC3\xA9j\xC3\xA0 \"vu\"\r\nLUT_3D_SIZE 2\r\n" + Rows2(8, "\r\n"), "vu"},
        {"title after the data", "LUT_3D_SIZE 2\n" + Rows2() + "TITLE \"Late\"\n", "Late"},
        {"size in a comment", "# LUT_3D_SIZE 2\n" + Rows2(), ""},
        {"domain lines rescale nothing", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 2\n" + Rows2(), ""},
        {"a ninth row is ignored", "LUT_3D_SIZE 2\n" + Rows2(9), ""},
        {"blank lines among the rows", "LUT_3D_SIZE 2\n\n" + Rows2(4) + "\n\n" + Rows2(8).substr(Rows2(4).size()), ""},
    };
    for (const Case& c : cases) {
        const ReadResult r = Cube(c.text);
        ASSERT_EQ(r.status, kLUTDone) << c.what;
        EXPECT_EQ(r.size, (LUTSize{2, 2, 2})) << c.what;
        EXPECT_EQ(r.title, c.title) << c.what;
        ASSERT_EQ(r.values.size(), 24u) << c.what;
        // Entry b + 2 g + 4 r comes from row r + 2 g + 4 b: entry 1 from row 4, entry 4 from row 1.
        EXPECT_FLOAT_EQ(r.values[3 * 1], 0.4f) << c.what;
        EXPECT_FLOAT_EQ(r.values[3 * 4], 0.1f) << c.what;
        EXPECT_FLOAT_EQ(r.values[3 * 7 + 1], 0.75f) << c.what;
    }
    // Values above 1 stay; a row with an exponent is read once the data has begun.
    const ReadResult big = Cube("LUT_3D_SIZE 2\n0 0 0\n1e-3 2.5 0\n" + Rows2(6));
    ASSERT_EQ(big.status, kLUTDone);
    EXPECT_FLOAT_EQ(big.values[3 * 4], 0.001f);
    EXPECT_FLOAT_EQ(big.values[3 * 4 + 1], 2.5f);
    // A size of 0 reads no entries.
    const ReadResult zero = Cube("LUT_3D_SIZE 0\n0 0 0\n");
    EXPECT_EQ(zero.status, kLUTDone);
    EXPECT_TRUE(zero.values.empty());
}

TEST(LUTFiles, CubeRefusesTruncatedNonNumericAndOversizedFiles) {
    struct Case {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"empty", "", kLUTCannotOpen},
        {"no size", Rows2(), kLUTMalformed},
        {"no data row", "LUT_3D_SIZE 2\n# nothing\n", kLUTMalformed},
        {"seven rows", "LUT_3D_SIZE 2\n" + Rows2(7), kLUTMalformed},
        {"a negative value", "LUT_3D_SIZE 2\n" + Rows2(3) + "0 -0.5 0\n" + Rows2(4), kLUTMalformed},
        {"non-numeric", "LUT_3D_SIZE 2\n" + Rows2(3) + "0 abc 0\n" + Rows2(4), kLUTMalformed},
        {"a keyword among the rows", "LUT_3D_SIZE 2\n" + Rows2(3) + "LUT_1D_SIZE 4\n" + Rows2(5), kLUTMalformed},
        {"a short row", "LUT_3D_SIZE 2\n" + Rows2(3) + "0.5 0.5\n", kLUTMalformed},
        {"not a number", "LUT_3D_SIZE 2\n" + Rows2(3) + "nan 0 0\n" + Rows2(4), kLUTMalformed},
        {"out of range", "LUT_3D_SIZE 2\n" + Rows2(3) + "1e999 0 0\n" + Rows2(4), kLUTMalformed},
        {"first row with an exponent", "LUT_3D_SIZE 2\n1e-3 0 0\n" + Rows2(7), kLUTMalformed},
        {"past the grid bound", "LUT_3D_SIZE 257\n" + Rows2(), kLUTMalformed},
        {"a size past any int", "LUT_3D_SIZE 99999999999999999999999\n" + Rows2(), kLUTMalformed},
    };
    for (const Case& c : cases) {
        const ReadResult r = Cube(c.text);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Nothing is left behind.
        EXPECT_TRUE(r.values.empty()) << c.what;
        EXPECT_EQ(r.size, (LUTSize{0, 0, 0})) << c.what;
        EXPECT_TRUE(r.title.empty()) << c.what;
    }
}

// A ".3dl" file: header lines, an input line of n numbers and n^3 entries
// (entry j: j % 4096, 4095 - j % 4096, 1023).
std::string ThreeDLText(int n, const std::string& header = "3DMESH\nMesh 4 12\n", long entries = -1) {
    std::ostringstream s;
    s << header;
    for (int k = 0; k < n; ++k) s << (k ? " " : "") << k * 64;
    s << "\n";
    if (entries < 0) entries = static_cast<long>(n) * n * n;
    for (long j = 0; j < entries; ++j) s << j % 4096 << ' ' << 4095 - j % 4096 << " 1023\n";
    return s.str();
}

TEST(LUTFiles, ThreeDLReadsValidFiles) {
    const ReadResult r = ThreeDL(ThreeDLText(17, "#Description:  Seventeen  \n3DMESH\nMesh 4 12\n"));
    ASSERT_EQ(r.status, kLUTDone);
    EXPECT_EQ(r.size, (LUTSize{17, 17, 17}));
    EXPECT_EQ(r.title, "Seventeen");
    ASSERT_EQ(r.values.size(), 3u * 4913);
    EXPECT_FLOAT_EQ(r.values[1], 1.0f);                // 4095
    EXPECT_NEAR(r.values[2], 0.2498, 1e-4);            // 1023
    EXPECT_FLOAT_EQ(r.values[3 * 10], 10.0f / 4095);   // file order
    // Comments, blank lines and trailing text among the data.
    const ReadResult mixed = ThreeDL("0 1\n1 2 3\n# note\n\n  4 5 6 extra\n7 8 9\n10 11 12\n13 14 15\n16 17 18\n19 20 21\n22 23 24\n");
    ASSERT_EQ(mixed.status, kLUTDone);
    EXPECT_EQ(mixed.size, (LUTSize{2, 2, 2}));
    EXPECT_FLOAT_EQ(mixed.values[3], 4.0f / 4095);
    struct Case {
        const char* what;
        std::string text;
    } empties[] = {
        {"a mesh marker with trailing blanks", "3DMESH  \n" + ThreeDLText(2, "")},
        {"a byte-order mark before the first comment", "\xEF\xBB\xBF# comment\n" + ThreeDLText(2, "")},
        {"no data line", "# only\n#comments\n"},
        {"empty", ""},
    };
    for (const Case& c : empties) {
        const ReadResult e = ThreeDL(c.text);
        EXPECT_EQ(e.status, kLUTDone) << c.what;
        EXPECT_EQ(e.size, (LUTSize{0, 0, 0})) << c.what;
        EXPECT_TRUE(e.values.empty()) << c.what;
    }
}

TEST(LUTFiles, ThreeDLRefusesTruncatedNonNumericAndOversizedFiles) {
    struct Case {
        const char* what;
        std::string text;
        bool rangeSet;  // refused after the grid size was taken
    } cases[] = {
        {"513 numbers on the input line", ThreeDLText(513, "", 0), false},
        {"past the grid bound", ThreeDLText(257, "", 0), false},
        {"truncated", ThreeDLText(2, "", 7), true},
        {"truncated at the bound", ThreeDLText(256, "", 3), true},
        {"two numbers", ThreeDLText(2, "", 3) + "1 2\n" + ThreeDLText(0, "", 4).substr(1), true},
        {"a negative number", ThreeDLText(2, "", 3) + "1 -2 3\n" + ThreeDLText(0, "", 4).substr(1), true},
        {"past 32 bits", ThreeDLText(2, "", 3) + "1 4294967296 3\n" + ThreeDLText(0, "", 4).substr(1), true},
        {"letters", ThreeDLText(2, "", 3) + "a b c\n" + ThreeDLText(0, "", 4).substr(1), true},
    };
    for (const Case& c : cases) {
        bool rangeSet = false;
        LUTFileProgress progress;
        progress.SetRange = [&](int, int) { rangeSet = true; };
        const ReadResult r = ThreeDL(c.text, progress);
        EXPECT_EQ(r.status, kLUTMalformed) << c.what;
        EXPECT_EQ(rangeSet, c.rangeSet) << c.what;
        EXPECT_TRUE(r.values.empty()) << c.what;
        EXPECT_EQ(r.size, (LUTSize{0, 0, 0})) << c.what;
    }
}

TEST(LUTFiles, ProgressAndCancel) {
    // 33 points a side: positions thinned to a range of at most 2500.
    std::vector<float> values(3 * 33 * 33 * 33, 0.5f);
    std::string cube;
    ASSERT_EQ(FormatCubeLUT(cube, values, {33, 33, 33}, "t", "c"), kLUTDone);
    int range = -1, last = -1;
    bool ordered = true;
    LUTFileProgress progress;
    progress.SetRange = [&](int, int maximum) { range = maximum; };
    progress.SetPos = [&](int p) {
        ordered &= p >= last && p <= range;
        last = p;
    };
    EXPECT_EQ(Cube(cube, progress).status, kLUTDone);
    EXPECT_GT(range, 1000);
    EXPECT_LE(range, 2500);
    EXPECT_TRUE(ordered);
    // A cancel empties the outputs.
    volatile unsigned char cancel = 0;
    LUTFileProgress stopping;
    stopping.Cancel = &cancel;
    stopping.SetPos = [&](int p) {
        if (p > 100) cancel = 1;
    };
    const ReadResult stopped = Cube(cube, stopping);
    EXPECT_EQ(stopped.status, kLUTCancelled);
    EXPECT_TRUE(stopped.values.empty());
    cancel = 0;
    const ReadResult stopped3dl = ThreeDL(ThreeDLText(20), stopping);
    EXPECT_EQ(stopped3dl.status, kLUTCancelled);
    EXPECT_TRUE(stopped3dl.values.empty());
}

class LUTFileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tolvex_lut_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path m_dir;
};

TEST_F(LUTFileFolder, WritersTextAndRoundTrips) {
    // The 3dl input line: a running sum of 1024 / (N - 1), truncated, then 1023.
    struct Line {
        unsigned n;
        const char* line;
    } lines[] = {
        {25, "0 42 85 128 170 213 255 298 341 384 426 469 512 554 597 639 682 725 767 810 853 895 938 981 1023"},
        {2, "0 1023"},
    };
    for (const Line& l : lines) {
        std::string text;
        std::vector<float> v(3u * l.n * l.n * l.n, 1.0f);
        ASSERT_EQ(Format3dlLUT(text, v, {l.n, l.n, l.n}, "T", "C"), kLUTDone);
        std::istringstream s(text);
        std::string first, second, third, entry;
        std::getline(s, first), std::getline(s, second), std::getline(s, third), std::getline(s, entry);
        EXPECT_EQ(first, "#Comment: C\r");
        EXPECT_EQ(second, "#Description: T\r");
        EXPECT_EQ(third, std::string(l.line) + "\r");
        EXPECT_EQ(entry, "4095 4095 4095\r");
    }
    std::string text33;
    std::vector<float> v33(3 * 33 * 33 * 33, 0.0f);
    ASSERT_EQ(Format3dlLUT(text33, v33, {33, 33, 33}, "", ""), kLUTDone);
    EXPECT_NE(text33.find("\r\n0 32 64 96 "), std::string::npos);
    EXPECT_NE(text33.find(" 960 992 1023\r\n"), std::string::npos);

    // A 2-point table: entry e holds (e, e + 0.5, e + 0.25) / 10 as blue, green, red.
    std::vector<float> values;
    for (int e = 0; e < 8; ++e) values.insert(values.end(), {e / 10.0f, (e + 0.5f) / 10.0f, (e + 0.25f) / 10.0f});
    std::string cube;
    ASSERT_EQ(FormatCubeLUT(cube, values, {2, 2, 2}, "Round \"trip\"\nx", "made here"), kLUTDone);
    EXPECT_EQ(cube.substr(0, cube.find("0.0")),
              "#Comment: made here\r\nTITLE \"Round \"trip\" x\"\r\n\r\nLUT_3D_SIZE 2\r\n");
    EXPECT_NE(cube.find("\r\n0.025000 0.050000 0.000000\r\n"), std::string::npos);  // entry 0, red first
    EXPECT_NE(cube.find("\r\n0.425000 0.450000 0.400000\r\n"), std::string::npos);  // row 1: entry 4

    // Files written and read back: every entry's three values reversed, at its place.
    int status = -1;
    ASSERT_TRUE(WriteCubeLUTFile(m_dir / "a.cube", values, {2, 2, 2}, "A", "", status));
    ASSERT_EQ(status, kLUTDone);
    ASSERT_TRUE(Write3dlLUTFile(m_dir / "a.3dl", values, {2, 2, 2}, "A", "", status));
    for (const char* name : {"a.cube", "a.3dl"}) {
        std::vector<float> back;
        LUTSize size{};
        std::string title;
        ASSERT_EQ(ReadColorLUTFile(m_dir / name, back, size, title), kLUTDone) << name;
        EXPECT_EQ(title, "A");
        ASSERT_EQ(back.size(), values.size());
        for (std::size_t e = 0; e < 8; ++e)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[3 * e + c], values[3 * e + 2 - c], 1.0 / 4095) << name << e;
    }
}

TEST_F(LUTFileFolder, WriterRefusalsCancelAndTheReaderPick) {
    const fs::path file = m_dir / "keep.cube";
    std::ofstream(file) << "old";
    int status = -1;
    std::vector<float> shortTable(3 * 8 - 1, 0.5f);
    EXPECT_TRUE(WriteCubeLUTFile(file, shortTable, {2, 2, 2}, "", "", status));
    EXPECT_EQ(status, kLUTMalformed);
    std::vector<float> table(3 * 27 * 27 * 27, 0.5f);
    volatile unsigned char cancel = 1;
    LUTFileProgress progress;
    progress.Cancel = &cancel;
    EXPECT_FALSE(WriteCubeLUTFile(file, table, {27, 27, 27}, "", "", status, progress));
    EXPECT_EQ(status, kLUTCancelled);
    EXPECT_EQ(Read(file), "old");
    EXPECT_TRUE(Write3dlLUTFile(m_dir / "missing" / "x.3dl", table, {27, 27, 27}, "", "", status));
    EXPECT_EQ(status, kLUTCannotOpen);
    for (const auto& left : fs::directory_iterator(m_dir)) EXPECT_EQ(left.path().filename(), "keep.cube");

    struct Pick {
        const char* name;
        const char* content;
        int status;
    } picks[] = {
        {"upper.CUBE", "LUT_3D_SIZE 0\n0 0 0\n", kLUTDone},
        {"mixed.3Dl", "", kLUTDone},  // an empty .3dl has no grid
        {"empty.cube", "", kLUTCannotOpen},
        {"other.txt", "LUT_3D_SIZE 0\n0 0 0\n", kLUTUnsupported},
        {"noext", "", kLUTUnsupported},
    };
    for (const Pick& p : picks) {
        std::ofstream(m_dir / p.name) << p.content;
        std::vector<float> v{1};
        LUTSize size{1, 1, 1};
        std::string title = "x";
        EXPECT_EQ(ReadColorLUTFile(m_dir / p.name, v, size, title), p.status) << p.name;
        EXPECT_TRUE(v.empty()) << p.name;
    }
    std::vector<float> v;
    LUTSize size{};
    std::string title;
    EXPECT_EQ(ReadColorLUTFile(m_dir / "absent.cube", v, size, title), kLUTCannotOpen);
    // A file past the size bound is refused without being read (a sparse file).
    const fs::path huge = m_dir / "huge.cube";
    std::ofstream(huge) << "LUT_3D_SIZE 2\n";
    fs::resize_file(huge, kMaxLUTFileBytes + 1);
    EXPECT_EQ(ReadColorLUTFile(huge, v, size, title), kLUTMalformed);
}

}  // namespace
