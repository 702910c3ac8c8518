// Opening a table reads the index directory only; seeks and steps read a
// tag's pages on demand, a write or a long walk reads the tag whole, and what
// other handles changed in between (journal entries or a rewritten file) is
// there when it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/relate4.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::readFile;
using test::writeFile;
using test::XbaseTest;

constexpr int kRows = 3000;

class IndexOpenTest : public XbaseTest {
protected:
    void SetUp() override {
        Field4info fi;
        fi.add("NAME", 'C', 40);
        fi.add("ID", 'B', 8, 0, r4autoIncrement);
        Tag4info ti;
        ti.add("NAME", "UPPER(NAME)");
        ti.add("ID_TAG", "ID", nullptr, r4unique);
        ti.add("NAME_D", "UPPER(NAME)", nullptr, 0, r4descending);
        Data4 d;
        code.accessMode = OPEN4DENY_RW;
        ASSERT_EQ(0, d.create(code, path("t").c_str(), fi, &ti)) << code.errorText();
        for (int i = 0; i < kRows; ++i) {
            ASSERT_EQ(0, d.appendStart());
            d.blank();
            Field4(d, "NAME").assign(("name " + std::to_string(100000 + (i * 7919) % kRows)).c_str());
            ASSERT_EQ(0, d.append());
        }
        ASSERT_EQ(0, d.close());
        code.accessMode = OPEN4DENY_NONE;
    }
    // Pages of every tag, counted by reading the whole file once.
    std::uint64_t allPages() {
        const std::uint64_t before = cdxPageReads();
        std::vector<CdxTagImage> tags;
        CdxInfo info;
        std::string why;
        EXPECT_EQ(0, cdxParse(readFile(path("t.cdx")), tags, info, why)) << why;
        return cdxPageReads() - before;
    }
    std::string name(Data4& d) {
        std::string s = Field4(d, "NAME").str();
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

TEST_F(IndexOpenTest, OpenReadsTheDirectoryOnlyAndASeekAFewPages) {
    const std::uint64_t total = allPages();
    ASSERT_GT(total, 50u);
    Data4 d;
    std::uint64_t at = cdxPageReads();
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    EXPECT_LE(cdxPageReads() - at, 2u);  // the directory's page(s)
    EXPECT_EQ(3, d.numTags());

    at = cdxPageReads();
    ASSERT_EQ(0, d.select("ID_TAG"));
    EXPECT_EQ(0, d.seek(1234.0));
    EXPECT_EQ(1234.0, Field4(d, "ID").getDouble());
    const std::uint64_t seekPages = cdxPageReads() - at;
    EXPECT_GT(seekPages, 0u);
    EXPECT_LE(seekPages, 4u);  // root to leaf

    // Pages stay in the cache: the same seek again, and a few steps, read none
    // or only the next leaf.
    at = cdxPageReads();
    EXPECT_EQ(0, d.seek(1234.0));
    EXPECT_EQ(0u, cdxPageReads() - at);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(0, d.skip());
    EXPECT_EQ(1239.0, Field4(d, "ID").getDouble());
    EXPECT_LE(cdxPageReads() - at, 1u);
}

// An open reads the directory and every tag's header together: the writers
// put the headers side by side right after the directory.
TEST_F(IndexOpenTest, TagHeadersLieTogetherRightAfterTheDirectory) {
    auto headersTogether = [&] {
        std::vector<CdxTagImage> tags;
        CdxInfo info;
        std::string why;
        EXPECT_EQ(0, cdxParse(readFile(path("t.cdx")), tags, info, why)) << why;
        std::vector<std::uint32_t> at;
        for (const CdxTagImage& t : tags) at.push_back(t.headerAt);
        std::sort(at.begin(), at.end());
        for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i - 1] + 1024, at[i]);
        return !at.empty() && at.front() <= 4096;
    };
    EXPECT_TRUE(headersTogether());  // as created
    Data4 d;
    code.accessMode = OPEN4DENY_RW;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.reindex());
    ASSERT_EQ(0, d.close());
    EXPECT_TRUE(headersTogether());  // as rebuilt from the records
}

// Expected order of a tag: (key, record) ascending, or the reverse.
std::vector<long> expectedOrder(Data4& d, const char* field, bool descending) {
    std::vector<std::pair<std::string, long>> v;
    for (long r = 1; r <= d.recCount(); ++r) {
        d.go(r);
        Field4 f(d, field);
        std::string k = f.type() == 'C' ? f.str() : std::to_string(1000000 + f.getLong());
        for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        v.push_back({k, r});
    }
    std::sort(v.begin(), v.end());
    if (descending) std::reverse(v.begin(), v.end());
    std::vector<long> out;
    for (auto& p : v) out.push_back(p.second);
    return out;
}

TEST_F(IndexOpenTest, WalksThroughPagesFollowTheTagOrder) {
    struct Case { const char* tag; const char* field; bool descending; };
    for (const Case& c : {Case{"NAME", "NAME", false}, Case{"NAME_D", "NAME", true}, Case{"ID_TAG", "ID", false}}) {
        SCOPED_TRACE(c.tag);
        std::vector<long> want;
        {
            Data4 d;
            ASSERT_EQ(0, d.open(code, path("t").c_str()));
            want = expectedOrder(d, c.field, c.descending);
        }
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        ASSERT_EQ(0, d.select(c.tag));
        std::vector<long> fwd, back;
        int rc = d.top();
        for (; rc == 0; rc = d.skip()) fwd.push_back(d.recNo());
        EXPECT_EQ(r4eof, rc);
        EXPECT_TRUE(d.eof());
        for (rc = d.bottom(); rc == 0 && !d.bof(); rc = d.skip(-1)) back.push_back(d.recNo());
        EXPECT_TRUE(d.bof());
        EXPECT_EQ(want.front(), d.recNo());  // before the first: stays on the first
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(want, fwd);
        EXPECT_EQ(want, back);

        // A step of two reads the tag whole and goes on from the same place.
        ASSERT_EQ(0, d.top());
        ASSERT_EQ(0, d.skip());
        ASSERT_EQ(0, d.skip(2));
        EXPECT_EQ(want[3], d.recNo());
        ASSERT_EQ(0, d.skip(-1));
        EXPECT_EQ(want[2], d.recNo());
    }
}

// Searches through the pages answer what the sorted entries do, whether they
// start from the leaf the last one ended in (steps, either way, across leaf
// ends) or from the root (jumps), with a cache small enough that the last
// leaf is often gone.
TEST_F(IndexOpenTest, PageSearchesAnswerAsTheSortedEntries) {
    std::vector<CdxTagImage> tags;
    CdxInfo info;
    std::string why;
    ASSERT_EQ(0, cdxParse(readFile(path("t.cdx")), tags, info, why)) << why;
    const int fd = ::open(path("t.cdx").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::uint64_t end = 0;
    ASSERT_TRUE(cdxReadState(fd, info, end));
    for (size_t cacheSize : {size_t{8}, size_t{4096}}) {
        CdxPages pages(cacheSize);
        pages.reset(fd, end);
        std::mt19937 rng(17);
        for (const CdxTagImage& t : tags) {
            SCOPED_TRACE(t.name + " cache " + std::to_string(cacheSize));
            const std::vector<IndexEntry>& all = t.entries;
            ASSERT_GT(all.size(), 1000u);
            IndexEntry last = all[all.size() / 2];
            for (int n = 0; n < 6000; ++n) {
                const bool before = rng() % 2;
                IndexEntry target;
                switch (rng() % 4) {
                    case 0:  // the step after the last answer
                    case 1: target = before ? last : IndexEntry{last.key, last.rec + 1}; break;
                    case 2: target = all[rng() % all.size()]; target.rec += static_cast<std::uint32_t>(rng() % 3) - 1; break;
                    default: target = {std::string(static_cast<size_t>(t.keyLen), static_cast<char>(' ' + rng() % 95)), 0};
                }
                const auto it = std::lower_bound(all.begin(), all.end(), target);
                IndexEntry got;
                const int rc = before ? pages.before(t.headerAt, target, got, why) : pages.atOrAfter(t.headerAt, target, got, why);
                if (before ? it == all.begin() : it == all.end()) {
                    ASSERT_EQ(1, rc) << n;
                    continue;
                }
                ASSERT_EQ(0, rc) << n << " " << why;
                const IndexEntry& want = before ? *std::prev(it) : *it;
                ASSERT_EQ(want.key, got.key) << n;
                ASSERT_EQ(want.rec, got.rec) << n;
                last = got;
            }
        }
    }
    ::close(fd);
}

// Seeks alone, however many, answer from the pages: the tag is never read
// whole for them (a long-lived reader would hold every large tag it touched).
TEST_F(IndexOpenTest, ManySeeksNeverReadTheTagWhole) {
    Data4 d;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.select("ID_TAG"));
    std::mt19937 rng(5);
    auto seekSome = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const double id = 1 + rng() % (kRows - 1);
            ASSERT_EQ(0, d.seek(id));
            ASSERT_EQ(id, Field4(d, "ID").getDouble());
            ASSERT_EQ(0, d.skip());  // a short walk from there
        }
    };
    seekSome(3000);  // every page in the cache
    const std::uint64_t at = cdxPageReads();
    seekSome(25000);
    EXPECT_EQ(0u, cdxPageReads() - at);
}

TEST_F(IndexOpenTest, EveryWayIntoAnUnreadTagSeesTheWholeTag) {
    // Each case opens afresh, so the tag is unread when the call reaches it.
    struct Case {
        const char* what;
        std::function<long(Data4&)> run;  // answers a record number or -1
        long want;
    };
    const long lastName = [&] {
        Data4 d;
        d.open(code, path("t").c_str());
        long best = 0;
        std::string top;
        for (long r = 1; r <= kRows; ++r) {
            d.go(r);
            if (name(d) >= top) { top = name(d); best = r; }
        }
        return best;
    }();
    const std::vector<Case> cases = {
        {"Tag4::seek", [](Data4& d) { Tag4 t(d, "ID_TAG"); return t.seek(77.0) == 0 ? 1L : -1L; }, 1},
        {"select+top", [](Data4& d) { d.select("NAME_D"); return d.top() == 0 ? d.recNo() : -1L; }, lastName},
        {"select+bottom", [](Data4& d) { d.select("NAME"); return d.bottom() == 0 ? d.recNo() : -1L; }, lastName},
        {"select+seek", [](Data4& d) { d.select("ID_TAG"); return d.seek(2999.0) == 0 ? d.recNo() : -1L; }, 2999},
        {"relation query", [](Data4& d) {
             Relate4set r(d);
             r.querySet("ID = 42");
             long rec = r.top() == 0 ? d.recNo() : -1L;
             r.free();
             return rec;
         }, 42},
    };
    for (const Case& c : cases) {
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        EXPECT_EQ(c.want, c.run(d)) << c.what;
        d.close();
    }
}

TEST_F(IndexOpenTest, QueryRangesThroughPagesMatchTheRecords) {
    // Names are "name 100000" to "name 102999", each once; ids 1 to 3000.
    struct Case { const char* query; long hits; const char* plan; };
    const Case cases[] = {
        {"UPPER(NAME) = 'NAME 1010'", 100, "tag NAME ="},
        {"UPPER(NAME) = 'NAME 102999'", 1, "tag NAME ="},
        {"UPPER(NAME) > 'NAME 1029'", 0, "tag NAME >"},
        {"UPPER(NAME) >= 'NAME 1029'", 100, "tag NAME >="},
        {"ID >= 2990", 11, "tag ID_TAG >="},
        {"ID > 2995", 5, "tag ID_TAG >"},
        {"ID < 5", 4, "tag ID_TAG <"},
        {"ID <= 3", 3, "tag ID_TAG <="},
        {"ID = 3001", 0, "tag ID_TAG ="},
    };
    for (const Case& c : cases) {
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        const std::uint64_t before = cdxPageReads();
        Relate4set r(d);
        ASSERT_EQ(0, r.querySet(c.query));
        long hits = 0;
        for (int rc = r.top(); rc == 0; rc = r.skip()) ++hits;
        EXPECT_EQ(c.hits, hits) << c.query;
        EXPECT_LT(cdxPageReads() - before, 12u) << c.query;  // the range's pages, not the tag
        EXPECT_EQ(c.plan, r.plan()) << c.query;
        r.free();
    }
}

TEST_F(IndexOpenTest, WritesOnAnUnreadTableReadOnlyWhatTheyTouch) {
    const std::uint64_t total = allPages();
    {
        Data4 d;  // shared
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        std::uint64_t at = cdxPageReads();
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        Field4(d, "NAME").assign("zz new");
        ASSERT_EQ(0, d.append());
        ASSERT_EQ(0, d.lock(10));
        ASSERT_EQ(0, d.go(10));
        Field4(d, "NAME").assign("aaa first");
        ASSERT_EQ(0, d.unlock());
        EXPECT_LT(cdxPageReads() - at, total / 4);  // the unique tag's path, not the tags

        // A unique key already in the pages is refused and nothing is written.
        d.autoIncrementDisable();
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        Field4(d, "ID").assignDouble(77);
        EXPECT_EQ(r4unique, d.append());
        EXPECT_EQ(kRows + 1, d.recCount());
        ASSERT_EQ(0, d.close());
    }
    // The same handle saw its own changes above; a new one finds them too.
    for (const char* tag : {"NAME", "NAME_D"}) {
        SCOPED_TRACE(tag);
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        ASSERT_EQ(0, d.select(tag));
        EXPECT_EQ(0, d.seek("ZZ NEW"));
        EXPECT_EQ(kRows + 1, d.recNo());
        EXPECT_EQ(0, d.seek("AAA FIRST"));
        EXPECT_EQ(10, d.recNo());
        ASSERT_EQ(0, d.top());
        EXPECT_EQ(std::string(tag) == "NAME" ? 10 : kRows + 1, d.recNo());
        long n = 0;
        for (int rc = d.top(); rc == 0; rc = d.skip()) ++n;
        EXPECT_EQ(kRows + 1, n);
    }
}

TEST_F(IndexOpenTest, ChangesByAnotherHandleReachTagsReadLater) {
    Code4 otherCode;
    Data4 reader, writer;
    ASSERT_EQ(0, reader.open(code, path("t").c_str()));  // nothing read yet
    ASSERT_EQ(0, writer.open(otherCode, path("t").c_str()));
    // A few appends and a key change: these go to the change journal.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, writer.appendStart());
        writer.blank();
        Field4(writer, "NAME").assign(("added " + std::to_string(i)).c_str());
        ASSERT_EQ(0, writer.append());
    }
    ASSERT_EQ(0, writer.lock(5));
    ASSERT_EQ(0, writer.go(5));
    Field4(writer, "NAME").assign("renamed");
    ASSERT_EQ(0, writer.unlock());

    // Seen by a handle open before the changes, and by one opened after them
    // (which finds them in the file's journal).
    Code4 lateCode;
    Data4 late;
    ASSERT_EQ(0, late.open(lateCode, path("t").c_str()));
    for (Data4* d : {&reader, &late}) {
        ASSERT_EQ(0, d->select("NAME"));
        EXPECT_EQ(0, d->seek("ADDED 2"));
        EXPECT_EQ(kRows + 3, d->recNo());
        EXPECT_EQ(0, d->seek("RENAMED"));
        EXPECT_EQ(5, d->recNo());
        long n = 0;
        for (int rc = d->top(); rc == 0; rc = d->skip()) ++n;
        EXPECT_EQ(kRows + 3, n);  // the old key of record 5 is gone
        n = 0;
        for (int rc = d->bottom(); rc == 0 && !d->bof(); rc = d->skip(-1)) ++n;
        EXPECT_EQ(kRows + 3, n);
    }
    late.close();

    // A rewrite of the whole file (close folds the journal in) under a reader
    // that still holds unread tags: they come from the new file.
    ASSERT_EQ(0, writer.close());
    ASSERT_EQ(0, reader.select("ID_TAG"));
    EXPECT_EQ(0, reader.seek(static_cast<double>(kRows + 2)));
    EXPECT_EQ("added 1", name(reader));
    Tag4 desc(reader, "NAME_D");
    EXPECT_EQ(0, desc.seek("RENAMED"));
}

// An index file replaced whole by another handle (here one that opened the
// table without it, changed a row and made the index again) is the one a
// reader that has been seeking in the old file answers from next.
TEST_F(IndexOpenTest, AReaderSeesTheIndexFileReplacedUnderIt) {
    Data4 reader;
    ASSERT_EQ(0, reader.open(code, path("t").c_str()));
    ASSERT_EQ(0, reader.go(5));
    const std::string old = upper4(name(reader));
    ASSERT_EQ(0, reader.select("NAME"));
    ASSERT_EQ(0, reader.seek(old.c_str()));
    Code4 otherCode;
    otherCode.autoOpen = 0;
    Data4 writer;
    ASSERT_EQ(0, writer.open(otherCode, path("t").c_str()));
    ASSERT_EQ(0, writer.go(5));
    Field4(writer, "NAME").assign("replaced five");
    ASSERT_EQ(0, writer.write());
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ti.add("ID_TAG", "ID", nullptr, r4unique);
    ti.add("NAME_D", "UPPER(NAME)", nullptr, 0, r4descending);
    ASSERT_EQ(0, writer.indexCreate(ti));
    ASSERT_EQ(0, writer.close());
    EXPECT_EQ(0, reader.seek("REPLACED FIVE"));
    EXPECT_EQ(5, reader.recNo());
    EXPECT_EQ(r4after, reader.seek(old.c_str()));
}

TEST_F(IndexOpenTest, ADamagedTagIsReportedWhenUsedAndRepaired) {
    // Break the first leaf of the name tag: the open still succeeds (its pages
    // are not read), the tag answers an error when used, the others work.
    std::string img = readFile(path("t.cdx"));
    std::uint32_t nameHeader = 0;
    {
        const int fd = ::open(path("t.cdx").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<CdxTagImage> tags;
        CdxInfo info;
        std::uint64_t end = 0;
        std::string why;
        ASSERT_EQ(0, cdxReadDirectory(fd, tags, info, end, why)) << why;
        ::close(fd);
        for (const CdxTagImage& t : tags) {
            EXPECT_TRUE(t.entries.empty());
            if (t.name == "NAME") nameHeader = t.headerAt;
        }
    }
    ASSERT_NE(0u, nameHeader);
    auto le32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(img[at]) | (static_cast<unsigned char>(img[at + 1]) << 8) |
                                          (static_cast<unsigned char>(img[at + 2]) << 16) |
                                          (static_cast<unsigned char>(img[at + 3]) << 24));
    };
    const std::uint32_t root = le32(nameHeader);
    // Follow the first children down to the first leaf and spoil its bit layout.
    std::uint32_t at = root;
    while (!(img[at] & 2)) {
        const size_t klen = 40;
        const size_t child = at + 12 + klen + 4;
        at = (static_cast<unsigned char>(img[child]) << 24) | (static_cast<unsigned char>(img[child + 1]) << 16) |
             (static_cast<unsigned char>(img[child + 2]) << 8) | static_cast<unsigned char>(img[child + 3]);
    }
    img[at + 23] = 0;
    writeFile(path("t.cdx"), img);

    code.errOpen = 0;
    code.accessMode = OPEN4DENY_RW;
    {
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        code.errorSet(0);
        ASSERT_EQ(0, d.select("NAME"));
        EXPECT_EQ(e4index, d.seek("NAME"));
        EXPECT_NE(std::string::npos, code.errorText().find("NAME")) << code.errorText();
        EXPECT_EQ(e4index, d.top());
        EXPECT_EQ(e4index, Tag4(d, "NAME").seek("NAME"));
        ASSERT_EQ(0, d.select("ID_TAG"));
        EXPECT_EQ(0, d.seek(10.0));
        // A write keeps its key changes beside the unread pages: accepted. The
        // rewrite of the index at close cannot read the damaged tag, so the
        // file stays marked and the next open sends it to the repair path.
        ASSERT_EQ(0, d.go(3));
        Field4(d, "NAME").assign("changed");
        EXPECT_EQ(0, d.write());
        EXPECT_EQ(e4index, d.close());
    }
    code.errorSet(0);
    Data4 d;
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str()));
    code.autoOpen = 0;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    Tag4info tags;
    tags.add("NAME", "UPPER(NAME)");
    tags.add("ID_TAG", "ID", nullptr, r4unique);
    ASSERT_EQ(0, d.indexCreate(tags));
    ASSERT_EQ(0, d.close());
    code.autoOpen = 1;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.select("NAME"));
    EXPECT_EQ(0, d.seek("CHANGED"));
    EXPECT_EQ(3, d.recNo());
    long n = 0;
    for (int rc = d.top(); rc == 0; rc = d.skip()) ++n;
    EXPECT_EQ(kRows, n);
    EXPECT_EQ(0, d.close());
}

// A tag's expression is parsed when the tag is first used. One the table
// cannot evaluate (here it names a field the table lacks) is a damaged index:
// the open succeeds, the tag answers e4index when used, a write is refused
// with nothing written and sends the index to the repair path.
TEST_F(IndexOpenTest, ATagExpressionThatNoLongerFitsIsADamagedIndex) {
    std::string img = readFile(path("t.cdx"));
    const size_t at = img.find("UPPER(NAME)");
    ASSERT_NE(std::string::npos, at);
    img.replace(at, 11, "UPPER(NAMX)");  // the first tag holding it
    writeFile(path("t.cdx"), img);
    code.errOpen = 0;
    std::string before;
    {
        Data4 d;
        ASSERT_EQ(0, d.open(code, path("t").c_str()));
        int broken = 0;
        for (int i = 0; i < d.numTags(); ++i) {
            code.errorSet(0);
            ASSERT_EQ(0, d.select(d.tag(i)));
            const int rc = std::string(d.tag(i).alias()) == "ID_TAG" ? d.seek(10.0) : d.seek("NAME");
            if (rc == e4index) {
                ++broken;
                EXPECT_NE(std::string::npos, code.errorText().find(d.tag(i).alias())) << code.errorText();
            } else {
                EXPECT_EQ(0, rc) << d.tag(i).alias();
            }
        }
        EXPECT_EQ(1, broken);
        ASSERT_EQ(0, d.go(3));
        before = name(d);
        ASSERT_EQ(0, d.lock(3));
        Field4(d, "NAME").assign("changed");
        EXPECT_EQ(e4index, d.write());
        d.close();
    }
    code.errorSet(0);
    Data4 d;
    EXPECT_EQ(r4noOpen, d.open(code, path("t").c_str()));
    code.autoOpen = 0;
    ASSERT_EQ(0, d.open(code, path("t").c_str()));
    ASSERT_EQ(0, d.go(3));
    EXPECT_EQ(before, name(d));
}

TEST_F(IndexOpenTest, SpoiltPagesGiveErrorsNotCrashesOrEndlessWalks) {
    const std::string good = readFile(path("t.cdx"));
    std::mt19937 rng(7);
    code.errOpen = 0;
    for (int round = 0; round < 15; ++round) {
        std::string bad = good;
        for (int k = 0; k < 40; ++k) bad[1024 + rng() % (bad.size() - 1024)] = static_cast<char>(rng());
        writeFile(path("t.cdx"), bad);
        Data4 d;
        if (d.open(code, path("t").c_str()) != 0) continue;
        for (int t = 0; t < d.numTags(); ++t) {
            d.select(d.tag(t));
            int steps = 0;
            for (int rc = d.top(); rc == 0 && steps < 2 * kRows; rc = d.skip()) ++steps;
            EXPECT_LE(steps, kRows + 10);
            for (int rc = d.bottom(); rc == 0 && !d.bof() && steps < 4 * kRows; rc = d.skip(-1)) ++steps;
            d.seek("NAME 1015");
            d.seek(77.0);
        }
        code.errorSet(0);
        d.close();
        code.errorSet(0);
    }
}

}  // namespace
}  // namespace xbase
