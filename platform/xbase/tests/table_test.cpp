#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/datetime4.h"
#include "platform/xbase/file4.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::readFile;
using test::XbaseTest;

// A table with every field type the catalog creates.
Field4info allTypes() {
    Field4info fi;
    fi.add("NAME", 'C', 40);
    fi.add("LONGTEXT", 'C', 300);
    fi.add("SIZE", 'I', 4);
    fi.add("RATIO", 'B', 8);
    fi.add("NOTE", 'M', 4);
    fi.add("BLOB", 'X', 4);
    fi.add("WIDE", 'W', 20);
    fi.add("TAKEN", '7', 8);
    fi.add("SHOT", 'T', 8);
    fi.add("DAY", 'D', 8);
    fi.add("FLAG", 'L', 1);
    fi.add("AMOUNT", 'N', 10, 2);
    fi.add("ID", 'B', 8, 0, r4autoIncrement);
    fi.add("TS", '7', 8, 0, r4autoTimestamp);
    return fi;
}

TEST_F(XbaseTest, EveryFieldTypeRoundTripsThroughTheFiles) {
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("all").c_str(), allTypes()));
    const std::string longText(300, 'x');
    const std::string blob("\0\1\2\xff binary", 11);
    ASSERT_EQ(0, d.appendStart());
    d.blank();
    Field4(d, "NAME").assign("Ærø harbour");
    Field4(d, "LONGTEXT").assign((longText.substr(0, 299) + "y").c_str());
    Field4(d, "SIZE").assignLong(-123456);
    Field4(d, "RATIO").assignDouble(1.0 / 3.0);
    Field4memo(d, "NOTE").assign("a note\nwith two lines");
    Field4memo(d, "BLOB").assign(blob.data(), blob.size());
    Field4(d, "WIDE").assignUnicode(u"Grüße 😀");
    Field4(d, "TAKEN").assign("2023121512:30:45.123");
    Field4(d, "SHOT").assign("19991231 23:59:59.999");
    Field4(d, "DAY").assign("20240229");
    Field4(d, "FLAG").assign("T");
    Field4(d, "AMOUNT").assignDouble(-12.5);
    ASSERT_EQ(0, d.append());
    ASSERT_EQ(0, d.close());

    Data4 r;
    ASSERT_EQ(0, r.open(code, path("all").c_str()));
    ASSERT_EQ(1, r.recCount());
    ASSERT_EQ(0, r.top());
    struct { const char* field; char type; int len; const char* text; } expect[] = {
        {"NAME", 'C', 40, "Ærø harbour"},
        {"LONGTEXT", 'C', 300, nullptr},
        {"SIZE", 'I', 4, "-123456"},
        {"NOTE", 'M', 4, "a note\nwith two lines"},
        {"WIDE", 'W', 20, "Grüße 😀"},
        {"TAKEN", '7', 8, "2023121512:30:45.123"},
        {"SHOT", 'T', 8, "1999123123:59:59.999"},
        {"DAY", 'D', 8, "20240229"},
        {"FLAG", 'L', 1, "T"},
        {"AMOUNT", 'N', 10, "    -12.50"},
        {"ID", 'B', 8, "1"},
    };
    for (auto& e : expect) {
        SCOPED_TRACE(e.field);
        Field4 f(r, e.field);
        ASSERT_TRUE(f.isValid());
        EXPECT_EQ(e.type, f.type());
        EXPECT_EQ(e.len, f.len());
        if (e.text) {
            std::string s = f.str();
            if (e.type == 'C') s = s.substr(0, std::strlen(e.text));
            EXPECT_EQ(e.text, s);
        }
    }
    EXPECT_EQ(longText.substr(0, 299) + "y", Field4(r, "LONGTEXT").str());
    EXPECT_DOUBLE_EQ(1.0 / 3.0, Field4(r, "RATIO").getDouble());
    Field4memo b(r, "BLOB");
    EXPECT_EQ(blob, std::string(b.ptr(), b.len()));
    EXPECT_EQ(u"Grüße 😀", Field4(r, "WIDE").unicode());
    std::int32_t jd, ms;
    Field4(r, "TAKEN").getDateTime(jd, ms);
    EXPECT_EQ(julianDay(2023, 12, 15), jd);
    EXPECT_EQ(((12 * 60 + 30) * 60 + 45) * 1000 + 123, ms);
    EXPECT_EQ(1721426, julianDay(1, 1, 1));
    EXPECT_FALSE(Field4(r, "TS").isNull());
}

TEST_F(XbaseTest, TextOfACharacterFieldEndsAtItsLastNonBlank) {
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("text").c_str(), allTypes()));
    ASSERT_EQ(0, d.appendStart());
    d.blank();
    ASSERT_EQ(0, d.append());
    Field4 f(d, "LONGTEXT");
    const std::string inner = "a" + std::string(20, ' ') + "b";
    struct { std::string stored, text; } cases[] = {
        {"", ""},
        {"a", "a"},
        {inner, inner},                                                   // long blank runs inside stay
        {std::string(299, 'x') + "y", std::string(299, 'x') + "y"},     // the whole width
        {std::string("ab \0\0 \0", 7), "ab"},                          // blanks and NULs both pad
        {"12345678" + std::string(8, ' ') + "z" + std::string(15, ' '), "12345678" + std::string(8, ' ') + "z"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(0, f.assign(c.stored.data(), c.stored.size()));
        EXPECT_EQ(c.text, f.text());
    }
    EXPECT_TRUE(Field4(d, "SIZE").text().empty());  // not a character field
    EXPECT_TRUE(Field4().text().empty());
}

TEST_F(XbaseTest, FileLayoutIsTheStandardOneWithOurTypeMarkers) {
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("lay").c_str(), allTypes()));
    ASSERT_EQ(0, d.close());
    const std::string f = readFile(path("lay.dbf"));
    ASSERT_GT(f.size(), 32u);
    EXPECT_EQ(0x30, static_cast<unsigned char>(f[0]));
    const int fields = 14;
    const int headerLen = static_cast<unsigned char>(f[8]) | (static_cast<unsigned char>(f[9]) << 8);
    EXPECT_EQ(32 + 32 * fields + 1 + 263, headerLen);
    EXPECT_EQ(0x0D, f[32 + 32 * fields]);
    EXPECT_EQ(0x02, f[28] & 0x02);  // has a memo file
    auto desc = [&](int i) { return f.substr(static_cast<size_t>(32 + 32 * i), 32); };
    // stored letters: what outside readers see
    struct { int i; char stored; char ours; } types[] = {{0, 'C', 0}, {4, 'M', 0}, {5, 'M', 'X'}, {6, 'C', 'W'},
                                                         {7, 'T', '7'}, {8, 'T', 0}, {12, 'B', 0}};
    for (auto& t : types) {
        SCOPED_TRACE(t.i);
        const std::string d32 = desc(t.i);
        EXPECT_EQ(t.stored, d32[11]);
        if (t.ours) {
            EXPECT_EQ(t.ours, d32[24]);
            EXPECT_EQ("TX", d32.substr(26, 2));
        }
    }
    // C wider than 255: low byte in the length, high byte in the decimals
    EXPECT_EQ(300 & 0xFF, static_cast<unsigned char>(desc(1)[16]));
    EXPECT_EQ(300 >> 8, static_cast<unsigned char>(desc(1)[17]));
    // auto-increment: flag 0x0C, next value 1, step 1
    EXPECT_EQ(0x0C, desc(12)[18] & 0x0C);
    EXPECT_EQ(1, desc(12)[19]);
    EXPECT_EQ(1, desc(12)[23]);
    EXPECT_EQ(static_cast<char>(r4autoTimestamp), desc(13)[25]);
    const std::string m = readFile(path("lay.fpt"));
    ASSERT_GE(m.size(), 512u);
    EXPECT_EQ(512, (static_cast<unsigned char>(m[6]) << 8) | static_cast<unsigned char>(m[7]));
}

TEST_F(XbaseTest, AutoIncrementSurvivesReopenAndCanBeReset) {
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("ai").c_str(), allTypes()));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.appendBlank());
    EXPECT_EQ(3, Field4(d, "ID").getLong());
    d.close();
    ASSERT_EQ(0, d.open(code, path("ai").c_str()));
    EXPECT_EQ(4, d.autoIncrementNext());
    ASSERT_EQ(0, d.appendBlank());
    EXPECT_EQ(4, Field4(d, "ID").getLong());
    ASSERT_EQ(0, d.autoIncrementSet(100));
    ASSERT_EQ(0, d.appendBlank());
    EXPECT_EQ(100, Field4(d, "ID").getLong());
    // disabled: appended records keep what the caller writes
    d.autoIncrementDisable();
    d.appendStart();
    d.blank();
    Field4(d, "ID").assignDouble(7);
    Field4(d, "TAKEN").assign("2001010100:00:00.000");
    Field4(d, "TS").assign("2001010100:00:00.000");
    ASSERT_EQ(0, d.append());
    EXPECT_EQ(7, Field4(d, "ID").getLong());
    EXPECT_EQ("2001010100:00:00.000", Field4(d, "TS").str());
}

TEST_F(XbaseTest, TimeStampChangesOnEveryWrite) {
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("ts").c_str(), allTypes()));
    ASSERT_EQ(0, d.appendBlank());
    Field4 ts(d, "TS"), name(d, "NAME");
    std::string last = ts.str();
    EXPECT_FALSE(ts.isNull());
    for (int i = 0; i < 20; ++i) {  // faster than the clock ticks
        name.assign(std::to_string(i).c_str());
        ASSERT_EQ(0, d.write());
        const std::string now = ts.str();
        EXPECT_LT(last, now) << i;
        last = now;
    }
}

TEST_F(XbaseTest, ChangedMemoGoesToNewBlocksAndCompactionKeepsContent) {
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("memo").c_str(), allTypes()));
    Field4memo note(d, "NOTE");
    for (int i = 0; i < 5; ++i) {
        d.appendStart();
        d.blank();
        note.assign(std::string(1000 + static_cast<size_t>(i), static_cast<char>('a' + i)).c_str());
        ASSERT_EQ(0, d.append());
    }
    ASSERT_EQ(0, d.go(2));
    auto block = [&]() { std::uint32_t b; std::memcpy(&b, Field4(d, "NOTE").ptr(), 4); return b; };
    const std::uint32_t before = block();
    const std::string old = readFile(path("memo.fpt"));
    note.assign("short");
    ASSERT_EQ(0, d.write());
    const std::uint32_t after = block();
    EXPECT_NE(before, after);
    // the old blocks are untouched: a crash before the record write keeps the old memo whole
    const std::string now = readFile(path("memo.fpt"));
    const size_t off = static_cast<size_t>(before) * 512;
    EXPECT_EQ(old.substr(off, 1008), now.substr(off, 1008));
    const auto grown = now.size();
    ASSERT_EQ(0, d.lockAll());
    ASSERT_EQ(0, d.memoCompress());
    ASSERT_EQ(0, d.unlock());
    EXPECT_LT(std::filesystem::file_size(path("memo.fpt")), grown);
    for (long r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(0, d.go(r));
        const std::string want = r == 2 ? "short" : std::string(1000 + static_cast<size_t>(r - 1), static_cast<char>('a' + r - 1));
        EXPECT_EQ(want, note.str());
    }
}

TEST_F(XbaseTest, SmallMemoBlocksAndEmptyMemos) {
    code.memSizeBlock = 64;
    Field4info fi;
    fi.add("M", 'M', 4);
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("m64").c_str(), fi));
    for (const char* v : {"", "x", "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
        d.appendStart();
        d.blank();
        Field4memo(d, "M").assign(v);
        ASSERT_EQ(0, d.append());
    }
    d.close();
    ASSERT_EQ(0, d.open(code, path("m64").c_str()));
    EXPECT_EQ("", Field4memo(d, "M").str());
    d.skip();
    EXPECT_EQ("x", Field4memo(d, "M").str());
    d.skip();
    EXPECT_EQ(70u, Field4memo(d, "M").len());
}

TEST_F(XbaseTest, CursorMovesAndAnswers) {
    Field4info fi;
    fi.add("N", 'I', 4);
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("cur").c_str(), fi));
    EXPECT_EQ(r4eof, d.top());
    EXPECT_TRUE(d.eof());
    EXPECT_EQ(r4eof, d.bottom());
    Field4 n(d, "N");
    for (int i = 1; i <= 5; ++i) {
        d.appendStart();
        n.assignLong(i * 10);
        ASSERT_EQ(0, d.append());
    }
    EXPECT_EQ(0, d.top());
    EXPECT_EQ(1, d.recNo());
    EXPECT_EQ(0, d.skip(2));
    EXPECT_EQ(30, n.getLong());
    EXPECT_EQ(r4eof, d.skip(10));
    EXPECT_TRUE(d.eof());
    EXPECT_EQ(6, d.recNo());
    EXPECT_EQ(0, d.skip(-1));
    EXPECT_EQ(5, d.recNo());
    EXPECT_EQ(r4bof, d.skip(-10));
    EXPECT_TRUE(d.bof());
    EXPECT_EQ(1, d.recNo());
    EXPECT_EQ(0, d.bottom());
    EXPECT_EQ(50, n.getLong());
    EXPECT_EQ(0, d.go(3));
    EXPECT_EQ(30, n.getLong());
    EXPECT_EQ(r4eof, d.go(99));
}

TEST_F(XbaseTest, MovingWritesTheChangedRecord) {
    Field4info fi;
    fi.add("N", 'I', 4);
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("auto").c_str(), fi));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.appendBlank());
    d.go(2);
    Field4(d, "N").assignLong(77);
    EXPECT_EQ(1, d.changed());
    ASSERT_EQ(0, d.skip());  // writes record 2
    EXPECT_EQ(0, d.changed());
    Data4 other;
    ASSERT_EQ(0, other.open(code, path("auto").c_str()));
    other.alias("second");
    other.go(2);
    EXPECT_EQ(77, Field4(other, "N").getLong());
}

TEST_F(XbaseTest, DeleteRecallPackAndZap) {
    Field4info fi;
    fi.add("N", 'I', 4);
    fi.add("M", 'M', 4);
    Tag4info ti;
    ti.add("N_TAG", "N");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("pk").c_str(), fi, &ti));
    for (int i = 1; i <= 10; ++i) {
        d.appendStart();
        Field4(d, "N").assignLong(i);
        Field4memo(d, "M").assign(("memo " + std::to_string(i)).c_str());
        ASSERT_EQ(0, d.append());
    }
    d.appendStart();  // flagged while being appended
    Field4(d, "N").assignLong(11);
    d.deleteRec();
    ASSERT_EQ(0, d.append());
    EXPECT_EQ(1, d.deleted());
    for (long r : {2L, 5L, 9L}) {
        d.go(r);
        d.deleteRec();
        EXPECT_EQ(1, d.deleted());
    }
    d.go(5);
    d.recall();
    d.write();
    d.go(5);
    EXPECT_EQ(0, d.deleted());
    // shared and not locked: refused while another holds a record, else locked for the duration
    Code4 other;
    Data4 holder;
    ASSERT_EQ(0, holder.open(other, path("pk").c_str()));
    ASSERT_EQ(0, holder.lock(7));
    EXPECT_EQ(r4locked, d.pack());
    EXPECT_EQ(11, d.recCount());
    holder.close();
    ASSERT_EQ(0, d.lockAll());
    ASSERT_EQ(0, d.pack());
    EXPECT_EQ(8, d.recCount());
    d.select("N_TAG");
    EXPECT_EQ(r4after, d.seek(2.0));
    EXPECT_EQ(3, Field4(d, "N").getLong());
    EXPECT_EQ("memo 3", Field4memo(d, "M").str());
    ASSERT_EQ(0, d.zap(2, 3));
    EXPECT_EQ(6, d.recCount());
    d.select(nullptr);
    d.go(2);
    EXPECT_EQ(5, Field4(d, "N").getLong());
    ASSERT_EQ(0, d.zap());
    EXPECT_EQ(0, d.recCount());
    EXPECT_EQ(r4eof, d.top());
    ASSERT_EQ(0, d.unlock());
    d.close();
    ASSERT_EQ(0, d.open(code, path("pk").c_str()));
    EXPECT_EQ(0, d.recCount());
}

TEST_F(XbaseTest, AddFieldsKeepsRecordsMemosAndTags) {
    Data4 d;
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ASSERT_EQ(0, d.create(code, path("af").c_str(), allTypes(), &ti));
    for (const char* n : {"b", "a"}) {
        d.appendStart();
        d.blank();
        Field4(d, "NAME").assign(n);
        Field4memo(d, "NOTE").assign(n);
        ASSERT_EQ(0, d.append());
    }
    d.close();
    code.accessMode = OPEN4DENY_RW;
    ASSERT_EQ(0, d.open(code, path("af").c_str()));
    Field4info more;
    more.add("EXTRA", 'C', 5);
    more.add("COUNT", 'I', 4);
    ASSERT_EQ(0, d.fieldsAdd(more)) << code.errorText();
    EXPECT_EQ(16, d.numFields());
    EXPECT_EQ(2, d.recCount());
    ASSERT_EQ(0, d.select("NAME"));
    ASSERT_EQ(0, d.top());
    EXPECT_EQ("a", Field4memo(d, "NOTE").str());
    EXPECT_EQ(2, Field4(d, "ID").getLong());
    EXPECT_EQ(3, d.autoIncrementNext());
    Field4(d, "EXTRA").assign("hello");
    ASSERT_EQ(0, d.write());
    EXPECT_EQ("hello", Field4(d, "EXTRA").str());
}

TEST_F(XbaseTest, CompressedCopyHoldsLiveRecordsWithIdsAndTags) {
    Data4 d;
    Tag4info ti;
    ti.add("ID_TAG", "ID", nullptr, r4unique);
    ASSERT_EQ(0, d.create(code, path("src").c_str(), allTypes(), &ti));
    for (int i = 0; i < 4; ++i) {
        d.appendStart();
        d.blank();
        Field4memo(d, "NOTE").assign(std::string(600, static_cast<char>('k' + i)).c_str());
        ASSERT_EQ(0, d.append());
    }
    d.go(1);
    Field4memo(d, "NOTE").assign("changed");  // leaves a dead block
    d.go(3);
    d.deleteRec();
    d.write();
    ASSERT_EQ(0, d.copyTable(path("dst").c_str(), 0));
    Data4 c;
    ASSERT_EQ(0, c.open(code, path("dst").c_str()));
    c.alias("copy");
    EXPECT_EQ(3, c.recCount());
    EXPECT_LT(std::filesystem::file_size(path("dst.fpt")), std::filesystem::file_size(path("src.fpt")));
    ASSERT_EQ(0, c.select("ID_TAG"));
    EXPECT_EQ(0, c.seek(4.0));
    EXPECT_EQ(std::string(600, 'n'), Field4memo(c, "NOTE").str());
    EXPECT_EQ(r4after, c.seek(3.0));
    EXPECT_EQ(5, c.autoIncrementNext());
}

TEST_F(XbaseTest, TemporaryTableIsRemovedAtClose) {
    Field4info fi;
    fi.add("TEMPID", 'B', 8);
    Tag4info ti;
    ti.add("TEMPID", "TEMPID");
    Data4 d;
    ASSERT_EQ(0, d.create(code, nullptr, fi, &ti));
    const std::string f = d.fileName();
    EXPECT_TRUE(std::filesystem::exists(f));
    for (int i = 0; i < 3; ++i) {
        d.appendStart();
        Field4(d, "TEMPID").assignDouble(i);
        ASSERT_EQ(0, d.append());
    }
    d.close();
    EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(XbaseTest, CreateRefusesBadDescriptionsAndExistingFiles) {
    struct { const char* name; char type; int len; int dec; int attr; } bad[] = {
        {"", 'C', 10, 0, 0}, {"ELEVENCHARSX", 'C', 10, 0, 0}, {"C0", 'C', 0, 0, 0}, {"W3", 'W', 3, 0, 0},
        {"Q", 'Q', 4, 0, 0}, {"AI", 'C', 10, 0, r4autoIncrement}, {"TS", 'B', 8, 0, r4autoTimestamp},
    };
    for (auto& b : bad) {
        SCOPED_TRACE(b.name);
        Field4info fi;
        fi.add(b.name, b.type, b.len, b.dec, b.attr);
        Data4 d;
        EXPECT_LT(d.create(code, path("bad").c_str(), fi), 0);
        EXPECT_FALSE(std::filesystem::exists(path("bad.dbf")));
    }
    Field4info ok;
    ok.add("A", 'C', 4);
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("once").c_str(), ok));
    d.close();
    EXPECT_EQ(e4create, d.create(code, path("once").c_str(), ok));
    code.safety = 0;
    Code4 other;
    Data4 reader;
    ASSERT_EQ(0, reader.open(other, path("once").c_str()));
    EXPECT_EQ(e4create, d.create(code, path("once").c_str(), ok));  // open elsewhere: not replaced
    reader.close();
    EXPECT_EQ(0, d.create(code, path("once").c_str(), ok));
}

TEST_F(XbaseTest, TablesOutlivingTheirContextAreClosedByIt) {
    Field4info fi;
    fi.add("A", 'C', 4);
    Data4 d;  // declared before the context: destroyed after it
    {
        Code4 local;
        ASSERT_EQ(0, d.create(local, path("ctx").c_str(), fi));
        d.appendBlank();
        EXPECT_EQ(&d, local.data("ctx"));
    }
    EXPECT_FALSE(d.isValid());
    EXPECT_EQ(0, d.close());
    Data4 e;
    ASSERT_EQ(0, e.open(code, path("ctx").c_str()));
    EXPECT_EQ(1, e.recCount());
}

TEST_F(XbaseTest, OpenAnswersForMissingAndDamagedFiles) {
    Data4 d;
    code.errOpen = 0;
    EXPECT_EQ(r4noOpen, d.open(code, path("missing").c_str()));
    EXPECT_EQ(r4noOpen, code.errorCode);
    Field4info fi;
    fi.add("N", 'I', 4);
    ASSERT_EQ(0, d.create(code, path("hdr").c_str(), fi));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, d.appendBlank());
    d.close();
    // A record count that does not fit the file length: -200; the header repair
    // through plain file access (count from the length) makes it open again.
    const int fd = ::open(path("hdr.dbf").c_str(), O_RDWR);
    const unsigned char n = 9;
    ASSERT_EQ(1, ::pwrite(fd, &n, 1, 4));
    ::close(fd);
    code.errorSet(0);
    EXPECT_EQ(e4data, d.open(code, path("hdr.dbf").c_str()));
    File4 f;
    ASSERT_EQ(0, f.open(code, path("hdr.dbf").c_str()));
    unsigned char h[32];
    ASSERT_EQ(32, f.read(0, h, 32));
    const long len = static_cast<long>(f.len());
    const int H = h[8] | (h[9] << 8), R = h[10] | (h[11] << 8);
    const long C = (len - H) / R;
    EXPECT_EQ(3, C);
    h[4] = static_cast<unsigned char>(C);
    ASSERT_EQ(0, f.write(0, h, 32));
    ASSERT_EQ(0, f.setLen(R * C + H));
    ASSERT_EQ(0, f.close());
    ASSERT_EQ(0, d.open(code, path("hdr").c_str()));
    EXPECT_EQ(3, d.recCount());
    d.close();
    // not a table at all
    test::writeFile(path("junk.dbf"), "hello world, this is not a table at all....");
    EXPECT_EQ(e4data, d.open(code, path("junk").c_str()));
}

TEST_F(XbaseTest, UnknownFieldsAreRefusedByName) {
    Field4info fi;
    fi.add("N", 'I', 4);
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("names").c_str(), fi));
    Field4 f;
    EXPECT_EQ(e4fieldName, f.init(d, "NOPE"));
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(0, f.init(d, " n "));
    EXPECT_EQ(1, d.fieldNumber("N"));
}

}  // namespace
}  // namespace xbase
