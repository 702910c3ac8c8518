// The numbered-record file: records survive closing and opening, deleted
// slots are reused, changed records are written back, and bad files are
// refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/util/record_file.h"

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("recfile-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = (dir / "store.ddf").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static int Append(CRecordFile& f, const std::string& text, int type = 7) {
        return f.AppendRecord(reinterpret_cast<const std::uint8_t*>(text.data()), type, static_cast<int>(text.size()));
    }
    static std::string Read(CRecordFile& f, int index, int* type = nullptr) {
        std::uint8_t* data = nullptr;
        int t = 0, n = 0;
        if (f.ReadRecord(index, data, t, n) != 0) return "<none>";
        std::string s(reinterpret_cast<char*>(data), static_cast<std::size_t>(n));
        f.ReleaseRecord(index, false);
        if (type) *type = t;
        return s;
    }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(RecordFileTest, RecordsAndTheUserHeaderSurviveReopening) {
    {
        CRecordFile f;
        ASSERT_EQ(0, f.Open(path, CRecordFile::kCreate));
        EXPECT_EQ(0, Append(f, "first"));
        EXPECT_EQ(1, Append(f, std::string(5000, 'x'), 2));
        std::uint8_t* header = nullptr;
        int length = 0;
        ASSERT_EQ(0, f.GetHeader(header, length));
        ASSERT_GE(length, 4);
        header[0] = 42;
        ASSERT_EQ(0, f.Close());
    }
    CRecordFile f;
    ASSERT_EQ(0, f.Open(path, CRecordFile::kReadWrite));
    int type = 0;
    EXPECT_EQ("first", Read(f, 0, &type));
    EXPECT_EQ(7, type);
    EXPECT_EQ(std::string(5000, 'x'), Read(f, 1, &type));
    EXPECT_EQ(2, type);
    std::uint8_t* header = nullptr;
    int length = 0;
    f.GetHeader(header, length);
    EXPECT_EQ(42, header[0]);

    // A record changed in place is written back; a deleted slot is reused
    // by a record that fits.
    std::uint8_t* data = nullptr;
    int n = 0;
    ASSERT_EQ(0, f.ReadRecord(0, data, type, n));
    data[0] = 'F';
    ASSERT_EQ(0, f.ReleaseRecord(0, true));
    ASSERT_EQ(0, f.DeleteRecord(1));
    EXPECT_EQ(-5, f.DeleteRecord(1));
    EXPECT_EQ(-5, f.ReadRecord(1, data, type, n));
    EXPECT_EQ(-1, f.ReadRecord(9, data, type, n));
    EXPECT_EQ(1, Append(f, "small"));
    f.Close();
    ASSERT_EQ(0, f.Open(path, CRecordFile::kReadWrite));
    EXPECT_EQ("First", Read(f, 0));
    EXPECT_EQ("small", Read(f, 1));
    // Many records move the slot index along without losing one.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(2 + i, Append(f, "r" + std::to_string(i)));
    f.Close();
    ASSERT_EQ(0, f.Open(path, CRecordFile::kReadOnly));
    EXPECT_EQ("r299", Read(f, 301));
    EXPECT_EQ(-6, Append(f, "no"));
}

TEST_F(RecordFileTest, OtherFilesAreRefused) {
    CRecordFile f;
    EXPECT_EQ(-3, f.Open((dir / "missing.ddf").string(), CRecordFile::kReadWrite));
    std::ofstream(path, std::ios::binary) << std::string(300, 'z');
    EXPECT_EQ(-4, f.Open(path, CRecordFile::kReadWrite));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "QEL";
    EXPECT_EQ(-1, f.Open(path, CRecordFile::kReadWrite));
    std::uint8_t* data = nullptr;
    int length = 0;
    EXPECT_EQ(-2, f.GetHeader(data, length));
}

}  // namespace
