// A table open exclusively for writing logs its records (<table>.rlog) and
// puts them into the table file once the log is synced. What a writer that
// stopped left in its log is written into the table by the next open (the
// index then goes to the repair path); a log held by a live writer, or made
// for a table file since replaced, is never written into the table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::readFile;
using test::XbaseTest;

class RecordLogTest : public XbaseTest {
protected:
    void SetUp() override {
        Field4info fi;
        fi.add("NAME", 'C', 16);
        fi.add("ID", 'B', 8, 0, r4autoIncrement);
        Tag4info ti;
        ti.add("NAME", "UPPER(NAME)");
        ti.add("ID_TAG", "ID", nullptr, r4unique);
        Data4 d;
        ASSERT_EQ(0, d.create(code, path("t").c_str(), fi, &ti));
        for (const char* n : {"one", "two", "three"}) {
            ASSERT_EQ(0, d.appendStart());
            Field4(d, "NAME").assign(n);
            ASSERT_EQ(0, d.append());
        }
        ASSERT_EQ(0, d.close());
        code.errOpen = 0;
    }
    static long countInHeader(const std::string& dbf) {
        const std::string h = readFile(dbf).substr(0, 8);
        return static_cast<unsigned char>(h[4]) | (static_cast<unsigned char>(h[5]) << 8);
    }
    // A child that opens the table exclusively, appends "flushed", flushes,
    // appends and edits without a flush, and stops without closing.
    void writerThatStops() {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Code4 c;
            c.accessMode = OPEN4DENY_RW;
            Data4 d;
            if (d.open(c, path("t").c_str()) != 0) _exit(1);
            d.appendStart();
            Field4(d, "NAME").assign("flushed");
            if (d.append() != 0 || d.flush() != 0) _exit(2);
            d.appendStart();
            Field4(d, "NAME").assign("unflushed");
            if (d.append() != 0) _exit(3);
            if (d.go(2) != 0) _exit(4);
            Field4(d, "NAME").assign("two edited");
            if (d.write() != 0) _exit(5);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(0, WEXITSTATUS(status));
    }
    std::vector<std::string> names(Data4& d) {
        std::vector<std::string> out;
        for (int rc = d.top(); rc == 0; rc = d.skip()) {
            std::string s = Field4(d, "NAME").str();
            s.erase(s.find_last_not_of(' ') + 1);
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(RecordLogTest, WhatAStoppedWriterLoggedIsWrittenIntoTheTableByTheNextOpen) {
    writerThatStops();
    // The unflushed writes are in the log only; the flushed one is in the table.
    ASSERT_TRUE(std::filesystem::exists(path("t.rlog")));
    EXPECT_EQ(4, countInHeader(path("t.dbf")));
    Data4 d;
    code.readOnly = 1;
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str())) << "a reader must not see the table without them";
    code.readOnly = 0;
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str()));  // the index goes to the repair path
    EXPECT_FALSE(std::filesystem::exists(path("t.rlog")));
    code.autoOpen = 0;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    EXPECT_EQ((std::vector<std::string>{"one", "two edited", "three", "flushed", "unflushed"}), names(d));
    EXPECT_EQ(6, d.autoIncrementNext());
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ti.add("ID_TAG", "ID", nullptr, r4unique);
    ASSERT_EQ(0, d.indexCreate(ti));
    ASSERT_EQ(0, d.select("NAME"));
    EXPECT_EQ(0, d.seek("UNFLUSHED"));
    EXPECT_EQ(5, d.recNo());
}

// A log made for a table file that has since been replaced is dropped, not
// written into the new file.
TEST_F(RecordLogTest, ALogOfAReplacedTableFileIsDropped) {
    writerThatStops();
    const std::string copy = path("copy.dbf");
    std::filesystem::copy_file(path("t.dbf"), copy);
    std::filesystem::rename(copy, path("t.dbf"));  // same bytes, another file
    const std::string before = readFile(path("t.dbf"));
    Data4 d;
    code.autoOpen = 0;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    EXPECT_FALSE(std::filesystem::exists(path("t.rlog")));
    ASSERT_EQ(0, d.close());
    EXPECT_EQ(before, readFile(path("t.dbf")));
}

// A writer's log while it writes is its own: a handle on a table file put in
// place under it neither replays nor shares it, and writes straight.
TEST_F(RecordLogTest, ALiveWritersLogIsLeftAlone) {
    Code4 writerCode;
    writerCode.accessMode = OPEN4DENY_RW;
    Data4 writer;
    ASSERT_EQ(0, writer.open(writerCode, path("t").c_str()));
    ASSERT_EQ(0, writer.go(1));
    Field4(writer, "NAME").assign("live");
    ASSERT_EQ(0, writer.write());
    const std::string log = readFile(path("t.rlog"));
    ASSERT_FALSE(log.empty());
    std::filesystem::copy_file(path("t.dbf"), path("copy.dbf"));
    std::filesystem::rename(path("copy.dbf"), path("t.dbf"));
    code.accessMode = OPEN4DENY_RW;
    code.autoOpen = 0;  // the index file is still the writer's
    Data4 other;
    ASSERT_EQ(0, other.open(code, path("t").c_str()));
    ASSERT_EQ(0, other.go(3));
    Field4(other, "NAME").assign("other");
    ASSERT_EQ(0, other.write());
    ASSERT_EQ(0, other.flush());
    EXPECT_EQ(log, readFile(path("t.rlog")));
    ASSERT_EQ(0, other.close());
    ASSERT_EQ(0, other.open(code, path("t").c_str()));
    EXPECT_EQ((std::vector<std::string>{"one", "two", "other"}), names(other));
}

}  // namespace
}  // namespace xbase
