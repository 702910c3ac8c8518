// Flushing a few key changes writes only the index pages they reach (leaf
// re-encoded, splits, parents up to the root, emptied pages to the free list);
// many changes rewrite the whole file. Either way the file, read whole or
// through its interior pages, must hold exactly the live keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::readFile;
using test::XbaseTest;

ino_t inodeOf(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The entries of one tag as the whole file gives them (leaf chain).
std::vector<std::pair<std::string, std::uint32_t>> fileEntries(const std::string& cdx, const std::string& tag, CdxInfo& info) {
    std::vector<CdxTagImage> tags;
    std::string why;
    EXPECT_EQ(0, cdxParse(readFile(cdx), tags, info, why)) << why;
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (auto& t : tags)
        if (t.name == tag) {
            for (auto& e : t.entries) out.push_back({e.key, e.rec});
            return out;
        }
    ADD_FAILURE() << "no tag " << tag;
    return {};
}

// Pages on a tag's free list (the list starts at offset 4 of the tag's
// header and goes on through offset 4 of each free page).
size_t freeListLength(const std::string& image, const std::string& tag) {
    std::vector<CdxTagImage> tags;
    CdxInfo info;
    std::string why;
    if (cdxParse(image, tags, info, why) != 0) return 0;
    auto le32 = [&](size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(image[at + static_cast<size_t>(i)]);
        return v;
    };
    for (auto& t : tags) {
        if (t.name != tag) continue;
        size_t n = 0;
        for (std::uint32_t at = le32(t.headerAt + 4); at != 0xFFFFFFFFu && at + 512 <= image.size(); at = le32(at + 4))
            if (++n > image.size() / 512) return 0;  // a loop
        return n;
    }
    return 0;
}

struct DiffCase {
    const char* name;
    int keyWidth;     // wide keys fill leaves fast: splits, and interior levels
    int flushEvery;   // steps between flushes
    int reopenEvery;  // steps between reopens (seeks then go through the pages)
    bool tableLock;   // shared open with the table locked instead of exclusive
    int steps;
    unsigned seed;
    int rebuildEvery = 0;  // steps between rebuilds of the index file (0: none)
};

class PageWriteDiff : public XbaseTest, public ::testing::WithParamInterface<DiffCase> {};

// Random inserts, key edits, deletes and seeks against std::multimap, flushed
// often so that the pages are changed in place many times.
TEST_P(PageWriteDiff, MatchesMultimap) {
    const DiffCase& c = GetParam();
    Field4info fi;
    fi.add("K", 'C', c.keyWidth);
    fi.add("V", 'I', 4);
    Tag4info ti;
    ti.add("K", "K", ".NOT. DELETED()");
    const std::string base = path("diff");
    const std::string cdx = base + ".cdx";
    code.accessMode = c.tableLock ? OPEN4DENY_NONE : OPEN4DENY_RW;
    Data4 d;
    ASSERT_EQ(0, d.create(code, base.c_str(), fi, &ti)) << code.errorText();
    auto reopen = [&] {
        ASSERT_EQ(0, d.close());
        ASSERT_EQ(0, d.open(code, base.c_str())) << code.errorText();
        ASSERT_EQ(0, d.select("K"));
        if (c.tableLock) {
            ASSERT_EQ(0, d.lockAll());
        }
    };
    reopen();
    std::multimap<std::string, long> live;
    std::map<long, std::string> byRec;
    std::mt19937 rng(c.seed);
    const size_t w = static_cast<size_t>(c.keyWidth);
    auto randomKey = [&] {
        std::string k(1, static_cast<char>('a' + rng() % 6));
        k += std::to_string(rng() % 60);
        k += std::string(rng() % (w - 3), static_cast<char>('m' + rng() % 3));
        k.resize(std::min(k.size(), w));
        return k;
    };
    auto pad = [&](std::string s) { s.resize(w, ' '); return s; };
    auto forget = [&](const std::string& k, long rec) {
        auto range = live.equal_range(k);
        for (auto l = range.first; l != range.second; ++l)
            if (l->second == rec) { live.erase(l); return; }
        FAIL() << "model lost " << rec;
    };
    const std::uint64_t writesBefore = cdxPageWrites();
    ino_t inode = inodeOf(cdx);
    int rewrites = 0;
    for (int step = 1; step <= c.steps; ++step) {
        const unsigned op = rng() % 10;
        if (op < 4 || byRec.empty()) {
            const std::string k = randomKey();
            ASSERT_EQ(0, d.appendStart());
            d.blank();
            Field4(d, "K").assign(k.c_str());
            ASSERT_EQ(0, d.append()) << code.errorText();
            live.emplace(pad(k), d.recNo());
            byRec[d.recNo()] = pad(k);
        } else if (op < 6) {
            auto it = std::next(byRec.begin(), static_cast<long>(rng() % byRec.size()));
            const std::string k = randomKey();
            ASSERT_EQ(0, d.go(it->first));
            Field4(d, "K").assign(k.c_str());
            ASSERT_EQ(0, d.write()) << code.errorText();
            forget(it->second, it->first);
            live.emplace(pad(k), it->first);
            it->second = pad(k);
        } else if (op < 7) {
            auto it = std::next(byRec.begin(), static_cast<long>(rng() % byRec.size()));
            ASSERT_EQ(0, d.go(it->first));
            d.deleteRec();
            ASSERT_EQ(0, d.write());
            forget(it->second, it->first);
            byRec.erase(it);
        } else {
            const std::string k = randomKey().substr(0, 1 + rng() % 3);
            const int rc = d.seek(k.c_str());
            auto lb = live.lower_bound(k);
            if (lb == live.end()) {
                ASSERT_EQ(r4eof, rc) << k;
            } else {
                long best = lb->second;
                for (auto l = lb; l != live.end() && l->first == lb->first; ++l) best = std::min(best, l->second);
                ASSERT_EQ(lb->first.compare(0, k.size(), k) == 0 ? 0 : r4after, rc) << k << " step " << step;
                ASSERT_EQ(best, d.recNo()) << k << " step " << step;
            }
        }
        if (step % c.flushEvery == 0) {
            if (c.tableLock) {
                ASSERT_EQ(0, d.unlock());
                ASSERT_EQ(0, d.lockAll());
            } else {
                ASSERT_EQ(0, d.flush());
            }
            if (inodeOf(cdx) != inode) {
                ++rewrites;
                inode = inodeOf(cdx);
            }
            // the file alone holds exactly the live keys, and is clean
            CdxInfo info;
            const auto got = fileEntries(cdx, "K", info);
            std::set<std::pair<std::string, long>> want, have;
            for (auto& [k, r] : live) want.insert({k, r});
            for (auto& e : got) have.insert({e.first, static_cast<long>(e.second)});
            ASSERT_EQ(want, have) << "step " << step;
            ASSERT_EQ(got.size(), live.size());
            ASSERT_FALSE(info.dirty);
        }
        if (step % c.reopenEvery == 0) reopen();
        if (c.rebuildEvery && step % c.rebuildEvery == 0) {
            // a new file under the open table: later changes go into its pages
            ASSERT_EQ(0, d.reindex());
            inode = inodeOf(cdx);
        }
    }
    // The flushes changed pages in place (also with the table only locked);
    // the file was never replaced.
    EXPECT_GT(cdxPageWrites(), writesBefore);
    EXPECT_EQ(0, rewrites);
    // a full ordered walk from the pages after a reopen
    reopen();
    std::vector<std::pair<std::string, long>> want(live.begin(), live.end());
    std::sort(want.begin(), want.end());
    std::vector<std::pair<std::string, long>> got;
    for (int rc = d.top(); rc == 0; rc = d.skip()) got.push_back({Field4(d, "K").str(), d.recNo()});
    EXPECT_EQ(want, got);
    // and a rebuild gives the same keys
    ASSERT_EQ(0, d.reindex());
    got.clear();
    for (int rc = d.top(); rc == 0; rc = d.skip()) got.push_back({Field4(d, "K").str(), d.recNo()});
    EXPECT_EQ(want, got);
    if (c.tableLock) {
        EXPECT_EQ(0, d.unlock());
    }
    EXPECT_EQ(0, d.close());
}

INSTANTIATE_TEST_SUITE_P(Cases, PageWriteDiff,
                         ::testing::Values(DiffCase{"narrow", 6, 10, 400, false, 2500, 12345},
                                           DiffCase{"wideSplitsAndLevels", 120, 8, 250, false, 2000, 777},
                                           DiffCase{"widestKeys", 240, 4, 100, false, 1200, 4242},
                                           DiffCase{"tableLocked", 60, 11, 300, true, 2000, 99},
                                           DiffCase{"rebuiltBetweenFlushes", 120, 5, 100000, false, 1500, 31, 170}),
                         [](const auto& info) { return std::string(info.param.name); });

class PageWriteTest : public XbaseTest {
protected:
    static constexpr int kRows = 20000;
    void SetUp() override {
        Field4info fi;
        fi.add("NAME", 'C', 30);
        fi.add("N", 'I', 4);
        Tag4info ti;
        ti.add("NAME", "UPPER(NAME)");
        ti.add("N", "N");
        code.accessMode = OPEN4DENY_RW;
        ASSERT_EQ(0, d.create(code, base().c_str(), fi, &ti)) << code.errorText();
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_EQ(0, d.appendStart());
            d.blank();
            Field4(d, "NAME").assign(("name " + std::to_string(100000 + (i * 7919) % kRows)).c_str());
            Field4(d, "N").assignLong(i);
            ASSERT_EQ(0, d.append());
        }
        ASSERT_EQ(0, d.flush());
    }
    std::string base() const { return path("big"); }
    std::string cdx() const { return path("big.cdx"); }
    Data4 d;
};

// One edit and one append in a 20000-row, two-tag index: a handful of pages
// written in place, the file not replaced, and it reads back right.
TEST_F(PageWriteTest, SmallChangeWritesFewPages) {
    const ino_t inode = inodeOf(cdx());
    const auto size = readFile(cdx()).size();
    ASSERT_EQ(0, d.go(500));
    Field4(d, "NAME").assign("aaa first");
    ASSERT_EQ(0, d.write());
    ASSERT_EQ(0, d.appendStart());
    d.blank();
    Field4(d, "NAME").assign("zzz last");
    Field4(d, "N").assignLong(kRows + 1);
    ASSERT_EQ(0, d.append());
    CdxInfo info;
    ASSERT_TRUE(cdxReadInfo(cdx(), info));
    EXPECT_TRUE(info.dirty);  // marked before any page changes
    const std::uint64_t before = cdxPageWrites();
    ASSERT_EQ(0, d.flush());
    const std::uint64_t written = cdxPageWrites() - before;
    // Leaves, their neighbours and parents in two tags (the bulk-built pages
    // are full, so the inserts split up to the root), not the file's hundreds.
    EXPECT_GE(written, 2u);
    EXPECT_LE(written, 24u);
    EXPECT_LT(written * 20, size / 512);
    EXPECT_EQ(inode, inodeOf(cdx()));
    EXPECT_LE(readFile(cdx()).size(), size + 4 * 512);
    ASSERT_TRUE(cdxReadInfo(cdx(), info));
    EXPECT_FALSE(info.dirty);
    EXPECT_EQ(static_cast<std::uint32_t>(kRows + 1), info.recCount);
    ASSERT_EQ(0, d.close());
    // read back through the pages
    ASSERT_EQ(0, d.open(code, base().c_str())) << code.errorText();
    ASSERT_EQ(0, d.select("NAME"));
    ASSERT_EQ(0, d.top());
    EXPECT_EQ(500, d.recNo());
    ASSERT_EQ(0, d.bottom());
    EXPECT_EQ(kRows + 1, d.recNo());
    ASSERT_EQ(0, d.select("N"));
    ASSERT_EQ(0, d.seek(static_cast<double>(kRows + 1)));
    EXPECT_EQ(kRows + 1, d.recNo());
    // the whole file equals a rebuild
    const auto pages = fileEntries(cdx(), "NAME", info);
    ASSERT_EQ(0, d.reindex());
    EXPECT_EQ(pages, fileEntries(cdx(), "NAME", info));
}

// Many changes at once are a bulk change: the whole file is rewritten.
TEST_F(PageWriteTest, BulkChangeRewritesTheFile) {
    const ino_t inode = inodeOf(cdx());
    for (long r = 1; r <= kRows / 5; ++r) {
        ASSERT_EQ(0, d.go(r));
        Field4(d, "N").assignLong(-r);
        ASSERT_EQ(0, d.write());
    }
    const std::uint64_t before = cdxPageWrites();
    ASSERT_EQ(0, d.flush());
    EXPECT_EQ(before, cdxPageWrites());
    EXPECT_NE(inode, inodeOf(cdx()));
    CdxInfo info;
    const auto e = fileEntries(cdx(), "N", info);
    ASSERT_EQ(static_cast<size_t>(kRows), e.size());
    EXPECT_EQ(static_cast<std::uint32_t>(kRows / 5), e.front().second);  // the smallest number is now -4000
}

// Deleting a run of keys empties leaves: they go to the free list and the next
// inserts take them back instead of growing the file.
TEST_F(PageWriteTest, EmptiedLeavesAreReused) {
    ASSERT_EQ(0, d.close());
    Field4info fi;
    fi.add("K", 'C', 200);
    Tag4info ti;
    ti.add("K", "K", ".NOT. DELETED()");
    const std::string b = path("free");
    ASSERT_EQ(0, d.create(code, b.c_str(), fi, &ti));
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        Field4(d, "K").assign(("key" + std::to_string(1000 + i) + std::string(150, 'x') + std::to_string(i)).c_str());
        ASSERT_EQ(0, d.append());
    }
    ASSERT_EQ(0, d.flush());
    const int kRounds = 4, kRun = 40;
    std::vector<size_t> sizes, freePages;
    for (int round = 0; round < kRounds; ++round) {
        for (long r = 101; r <= 100 + kRun; ++r) {  // a run of neighbouring keys: whole leaves go
            ASSERT_EQ(0, d.go(r));
            if (round % 2 == 0) d.deleteRec();
            else d.recall();
            ASSERT_EQ(0, d.write());
        }
        ASSERT_EQ(0, d.flush());
        CdxInfo info;
        EXPECT_EQ(static_cast<size_t>(round % 2 == 0 ? 400 - kRun : 400), fileEntries(b + ".cdx", "K", info).size());
        const std::string image = readFile(b + ".cdx");
        sizes.push_back(image.size());
        freePages.push_back(freeListLength(image, "K"));
    }
    // Deleting the run put pages on the free list; recalling took them back,
    // so the second recall grew the file by less than the first.
    EXPECT_GT(freePages[0], 5u);
    EXPECT_GT(freePages[2], 5u);
    EXPECT_LT(freePages[3], freePages[2]);
    EXPECT_LT(sizes[3] - sizes[2], sizes[1] - sizes[0]);
    ASSERT_EQ(0, d.select("K"));
    ASSERT_EQ(0, d.seek("key1100"));
    EXPECT_EQ(101, d.recNo());
}

// A tag that grew to 100000 keys and lost 99% of them through in-place page
// writes must not keep walking near-empty leaves: nearly empty pages join
// their neighbours (leaves and interior pages), so a walk reads about as many
// pages as a rebuilt file of the keys left.
TEST_F(XbaseTest, ShrunkTagIsWalkedThroughFewPages) {
    constexpr int kRows = 100000, kKeep = 100;
    Field4info fi;
    fi.add("K", 'C', 8);
    Tag4info ti;
    ti.add("K", "K", ".NOT. DELETED()");
    const std::string b = path("shrink");
    const std::string cdx = b + ".cdx";
    code.accessMode = OPEN4DENY_RW;
    Data4 d;
    ASSERT_EQ(0, d.create(code, b.c_str(), fi, &ti)) << code.errorText();
    Field4 k(d, "K");
    char key[16];
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_EQ(0, d.appendStart());
        std::snprintf(key, sizeof key, "%08d", i);
        k.assign(key);
        ASSERT_EQ(0, d.append());
    }
    ASSERT_EQ(0, d.flush());
    auto walk = [&](std::vector<std::string>& keys) {
        keys.clear();
        EXPECT_EQ(0, d.close());
        EXPECT_EQ(0, d.open(code, b.c_str())) << code.errorText();
        EXPECT_EQ(0, d.select("K"));
        const std::uint64_t before = cdxPageReads();
        for (int rc = d.top(); rc == 0; rc = d.skip()) keys.push_back(Field4(d, "K").str());
        return cdxPageReads() - before;
    };
    std::vector<std::string> keys;
    const std::uint64_t fullWalk = walk(keys);
    ASSERT_EQ(static_cast<size_t>(kRows), keys.size());
    // delete all but every 100th record, flushed in batches small enough to
    // be written into the pages
    const ino_t inode = inodeOf(cdx);
    int pending = 0;
    for (long r = 1; r <= kRows; ++r) {
        if (r % kKeep == 1) continue;
        ASSERT_EQ(0, d.go(r));
        d.deleteRec();
        ASSERT_EQ(0, d.write());
        if (++pending == 400) {
            ASSERT_EQ(0, d.flush());
            pending = 0;
        }
    }
    ASSERT_EQ(0, d.flush());
    ASSERT_EQ(inode, inodeOf(cdx)) << "the deletes must go through page writes, not a rewrite";
    const std::uint64_t shrunkWalk = walk(keys);
    std::vector<std::string> want;
    for (int i = 1; i <= kRows; i += kKeep) {
        std::snprintf(key, sizeof key, "%08d", i);
        want.push_back(key);
    }
    ASSERT_EQ(want, keys);
    // the file agrees, and so does a rebuild, which sets the measure
    CdxInfo info;
    std::vector<CdxTagImage> onDisk;
    std::string why;
    ASSERT_EQ(0, cdxParse(readFile(cdx), onDisk, info, why)) << why;
    ASSERT_EQ(want.size(), onDisk[0].entries.size());
    ASSERT_EQ(0, d.reindex());
    const std::uint64_t rebuiltWalk = walk(keys);
    ASSERT_EQ(want, keys);
    EXPECT_LE(shrunkWalk, 2 * rebuiltWalk + 4) << "full " << fullWalk << " rebuilt " << rebuiltWalk;
    EXPECT_LT(shrunkWalk * 20, fullWalk);
    ASSERT_EQ(0, d.close());
}

}  // namespace
}  // namespace xbase
