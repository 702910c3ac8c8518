#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "platform/xbase/cdx_build.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::readFile;
using test::XbaseTest;

// Names with duplicates and shared prefixes; ids from auto-increment.
class IndexTest : public XbaseTest {
protected:
    Data4 d;
    void SetUp() override {
        Field4info fi;
        fi.add("NAME", 'C', 20);
        fi.add("FOLDER", 'B', 8);
        fi.add("TAKEN", '7', 8);
        fi.add("ID", 'B', 8, 0, r4autoIncrement);
        Tag4info ti;
        ti.add("NAME", "UPPER(NAME)");
        ti.add("FLD_NAME", "STRZERO(FOLDER,10)+UPPER(NAME)");
        ti.add("TAKEN", "TAKEN");
        ti.add("ID_TAG", "ID", nullptr, r4unique);
        ti.add("ID_ND_TAG", "ID", ".NOT. DELETED()", r4unique);
        ti.add("DEL_TAG", "ID", "DELETED()");
        ti.add("NAME_D", "UPPER(NAME)", nullptr, 0, r4descending);
        ASSERT_EQ(0, d.create(code, path("idx").c_str(), fi, &ti)) << code.errorText();
        const char* names[] = {"apple", "Apricot", "banana", "apple", "cherry", "APPLE", "blueberry", "Äpfel"};
        int i = 0;
        for (const char* n : names) {
            ASSERT_EQ(0, d.appendStart());
            d.blank();
            Field4(d, "NAME").assign(n);
            Field4(d, "FOLDER").assignDouble(i % 3);
            char ts[32];
            std::snprintf(ts, sizeof ts, "202001%02d12:00:00.000", i + 1);
            Field4(d, "TAKEN").assign(ts);
            ASSERT_EQ(0, d.append());
            ++i;
        }
    }
    std::string name() { std::string s = Field4(d, "NAME").str(); s.erase(s.find_last_not_of(' ') + 1); return s; }
};

TEST_F(IndexTest, SeekAnswersOverTheTextLength) {
    ASSERT_EQ(0, d.select("NAME"));
    struct { const char* key; int answer; long rec; } cases[] = {
        {"APPLE", 0, 1},        // first of three duplicates, lowest record first
        {"AP", 0, 1},           // prefix
        {"APR", 0, 2},
        {"APPLEX", r4after, 2}, // not there: the next key
        {"B", 0, 3},
        {"BL", 0, 7},
        {"C", 0, 5},
        {"CHERRY", 0, 5},
        {"CHERRYZ", r4after, 8},  // 'Ä' upper-cased sorts after ASCII
        {"ÄPFEL", 0, 8},
        {"\xF0ZZ", r4eof, 0},
        {"", 0, 1},
        {"APPLE                                   too long", 0, 1},  // cut to the key length
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.answer, d.seek(c.key));
        if (c.answer == r4eof) EXPECT_TRUE(d.eof());
        else EXPECT_EQ(c.rec, d.recNo());
    }
    EXPECT_EQ(0, d.select(nullptr));
    EXPECT_EQ(r4noTag, d.seek("APPLE"));
    EXPECT_EQ(r4noTag, d.select("NO_SUCH"));
}

TEST_F(IndexTest, SeekNextWalksDuplicatesAndPrefixes) {
    ASSERT_EQ(0, d.select("NAME"));
    ASSERT_EQ(0, d.seek("APPLE"));
    std::vector<long> recs{d.recNo()};
    int rc;
    while ((rc = d.seekNext("APPLE")) == 0) recs.push_back(d.recNo());
    EXPECT_EQ((std::vector<long>{1, 4, 6}), recs);
    EXPECT_EQ(r4after, rc);
    EXPECT_EQ(2, d.recNo());  // positioned on the next key, "APRICOT"
    // prefix walk
    ASSERT_EQ(0, d.seek("B"));
    recs = {d.recNo()};
    while (d.seekNext("B") == 0) recs.push_back(d.recNo());
    EXPECT_EQ((std::vector<long>{3, 7}), recs);
    // seek-next from a non-matching record is a plain seek
    d.go(5);
    EXPECT_EQ(0, d.seekNext("AP"));
    EXPECT_EQ(1, d.recNo());
    // the last key: seek-next ends at eof
    ASSERT_EQ(0, d.seek("ÄPFEL"));
    EXPECT_EQ(r4eof, d.seekNext("ÄPFEL"));
}

TEST_F(IndexTest, NumericAndDateTimeSeeks) {
    ASSERT_EQ(0, d.select("ID_TAG"));
    EXPECT_EQ(0, d.seek(5.0));
    EXPECT_EQ(5, d.recNo());
    EXPECT_EQ(0, d.seek("7"));  // decimal text on a numeric tag
    EXPECT_EQ(7, d.recNo());
    EXPECT_EQ(r4after, d.seek(4.5));
    EXPECT_EQ(5, d.recNo());
    EXPECT_EQ(r4eof, d.seek(99.0));
    EXPECT_EQ(0, d.seekNext(5.0));  // from eof: a plain seek
    EXPECT_EQ(5, d.recNo());
    ASSERT_EQ(0, d.select("TAKEN"));
    EXPECT_EQ(0, d.seek("2020010312:00:00.000"));
    EXPECT_EQ(3, d.recNo());
    EXPECT_EQ(r4after, d.seek("2020010312:00:00.001"));
    EXPECT_EQ(4, d.recNo());
    EXPECT_EQ(r4after, d.seek("20200102"));
    EXPECT_EQ(2, d.recNo());
    EXPECT_LT(d.seek("not a date"), 0);
}

TEST_F(IndexTest, ComposedKeysSeekByFolderPrefix) {
    ASSERT_EQ(0, d.select("FLD_NAME"));
    EXPECT_EQ(0, d.seek("0000000001"));
    std::vector<std::string> names{name()};
    while (d.seekNext("0000000001") == 0) names.push_back(name());
    EXPECT_EQ((std::vector<std::string>{"Apricot", "cherry", "Äpfel"}), names);
    EXPECT_EQ(0, d.seek("0000000002BANANA"));
    EXPECT_EQ(3, d.recNo());
}

TEST_F(IndexTest, TagOrderWalksAndDescendingTags) {
    ASSERT_EQ(0, d.select("NAME_D"));
    ASSERT_EQ(0, d.top());
    std::vector<std::string> names;
    do names.push_back(name()); while (d.skip() == 0);
    EXPECT_EQ((std::vector<std::string>{"Äpfel", "cherry", "blueberry", "banana", "Apricot", "APPLE", "apple", "apple"}), names);
    EXPECT_EQ(0, d.seek("B"));
    EXPECT_EQ("blueberry", name());
    EXPECT_EQ(0, d.bottom());
    EXPECT_EQ(r4bof, d.skip(1) == r4eof ? r4bof : 0);
    ASSERT_EQ(0, d.select("NAME"));
    ASSERT_EQ(0, d.bottom());
    EXPECT_EQ("Äpfel", name());
    EXPECT_EQ(0, d.skip(-2));
    EXPECT_EQ("blueberry", name());
    EXPECT_EQ(r4bof, d.skip(-10));
    EXPECT_EQ("apple", name());
}

TEST_F(IndexTest, UniqueViolationLeavesNoTrace) {
    const std::string dbf = readFile(path("idx.dbf")), fpt = readFile(path("idx.fpt")), cdx = readFile(path("idx.cdx"));
    d.autoIncrementDisable();
    // an append with a duplicate id
    ASSERT_EQ(0, d.appendStart());
    d.blank();
    Field4(d, "ID").assignDouble(3);
    Field4(d, "NAME").assign("dup");
    EXPECT_EQ(r4unique, d.append());
    EXPECT_EQ(8, d.recCount());
    // an edit to a duplicate id
    d.go(2);
    Field4(d, "ID").assignDouble(4);
    EXPECT_EQ(r4unique, d.write());
    EXPECT_EQ(2, Field4(d, "ID").getLong());  // the buffer is back to what is stored
    EXPECT_EQ(0, d.changed());
    EXPECT_EQ(dbf, readFile(path("idx.dbf")));
    EXPECT_EQ(cdx, readFile(path("idx.cdx")));
    // a recall that would duplicate a live id in the filtered unique tag
    d.go(3);
    d.deleteRec();
    ASSERT_EQ(0, d.write());
    d.appendStart();
    d.blank();
    Field4(d, "ID").assignDouble(3);
    EXPECT_EQ(r4unique, d.append());  // ID_TAG still holds the deleted 3
    ASSERT_EQ(0, d.select("ID_ND_TAG"));
    EXPECT_EQ(r4after, d.seek(3.0));
    ASSERT_EQ(0, d.select("DEL_TAG"));
    EXPECT_EQ(0, d.seek(3.0));
}

TEST_F(IndexTest, SkipAfterDeleteInFilteredTagContinuesFromTheOldKey) {
    ASSERT_EQ(0, d.select("ID_ND_TAG"));
    ASSERT_EQ(0, d.seek(3.0));
    d.deleteRec();
    ASSERT_EQ(0, d.write());  // leaves the filtered tag
    ASSERT_EQ(0, d.skip());
    EXPECT_EQ(4, Field4(d, "ID").getLong());
    ASSERT_EQ(0, d.seek(5.0));
    d.deleteRec();
    ASSERT_EQ(0, d.skip(-1));  // written by the move, then one back
    EXPECT_EQ(4, Field4(d, "ID").getLong());
    std::vector<long> live;
    d.top();
    do live.push_back(Field4(d, "ID").getLong()); while (d.skip() == 0);
    EXPECT_EQ((std::vector<long>{1, 2, 4, 6, 7, 8}), live);
    d.go(3);
    d.recall();
    d.write();
    EXPECT_EQ(0, d.seek(3.0));
}

TEST_F(IndexTest, TagSeekDoesNotMoveTheTable) {
    ASSERT_EQ(0, d.select("NAME"));
    d.go(5);
    Tag4 id(d, "ID_ND_TAG");
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(0, id.seek("3"));
    EXPECT_EQ(r4after, id.seek(3.5));
    EXPECT_EQ(r4eof, id.seek(100.0));
    EXPECT_EQ(5, d.recNo());
    EXPECT_STREQ("NAME", d.tagSelected().alias());
    Tag4 none;
    EXPECT_EQ(r4noTag, none.init(d, "NOPE"));
}

TEST_F(IndexTest, IndexSurvivesReopenAndReindex) {
    d.close();
    ASSERT_EQ(0, d.open(code, path("idx").c_str()));
    ASSERT_EQ(7, d.numTags());
    Tag4 t(d, "ID_ND_TAG");
    EXPECT_STREQ(".NOT. DELETED()", t.filter());
    EXPECT_EQ(r4unique, t.unique());
    EXPECT_EQ(r4descending, Tag4(d, "NAME_D").descending());
    ASSERT_EQ(0, d.select("NAME"));
    EXPECT_EQ(0, d.seek("CHERRY"));
    EXPECT_EQ(5, d.recNo());
    // the shared appends of the set-up went to the change journal after the pages
    EXPECT_NE(0u, readFile(path("idx.cdx")).size() % 512);
    auto walk = [&] {
        std::vector<long> w;
        for (int rc = d.top(); rc == 0; rc = d.skip()) w.push_back(d.recNo());
        return w;
    };
    const std::vector<long> before = walk();
    ASSERT_EQ(0, d.reindex());
    EXPECT_EQ(0u, readFile(path("idx.cdx")).size() % 512);  // folded into the pages
    EXPECT_EQ(before, walk());
    EXPECT_EQ(0, d.seek("CHERRY"));
}

TEST_F(XbaseTest, KeysUpTo240BytesAndNoLonger) {
    Field4info fi;
    fi.add("NAME", 'C', 254);
    Tag4info ok;
    ok.add("NAME", "LEFT(UPPER(NAME), 240)");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("k240").c_str(), fi, &ok));
    std::string longName(250, 'q');
    longName[239] = 'A';
    d.appendStart();
    Field4(d, "NAME").assign(longName.c_str());
    ASSERT_EQ(0, d.append());
    ASSERT_EQ(0, d.select("NAME"));
    EXPECT_EQ(0, d.seek(std::string(239, 'Q').append("A").c_str()));
    EXPECT_EQ(0, d.seek(std::string(239, 'Q').append("AZZZ").c_str()));  // beyond 240: cut
    d.close();
    Tag4info tooLong;
    tooLong.add("NAME", "UPPER(NAME)");
    Data4 e;
    code.safety = 0;
    EXPECT_EQ(e4index, e.create(code, path("k241").c_str(), fi, &tooLong));
}

TEST_F(XbaseTest, LargeTagRoundTripsThroughInteriorPages) {
    Field4info fi;
    fi.add("NAME", 'C', 60);
    fi.add("N", 'I', 4);
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ti.add("N", "N");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("big").c_str(), fi, &ti));
    ASSERT_EQ(0, d.lockAll());
    std::mt19937 rng(7);
    std::multimap<std::string, long> expect;
    for (int i = 1; i <= 5000; ++i) {
        d.appendStart();
        std::string s = "name " + std::to_string(rng() % 2000);
        Field4(d, "NAME").assign(s.c_str());
        Field4(d, "N").assignLong(static_cast<long>(rng() % 100000));
        ASSERT_EQ(0, d.append());
        std::string k = s;
        for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        expect.emplace(k, i);
    }
    ASSERT_EQ(0, d.unlock());
    ASSERT_EQ(0, d.close());
    ASSERT_GT(std::filesystem::file_size(path("big.cdx")), 40u * 512u);  // many pages
    ASSERT_EQ(0, d.open(code, path("big").c_str()));
    ASSERT_EQ(0, d.select("NAME"));
    ASSERT_EQ(0, d.top());
    for (auto it = expect.begin(); it != expect.end(); ++it) {
        ASSERT_EQ(it->second, d.recNo());
        d.skip();
    }
    EXPECT_TRUE(d.eof());
    ASSERT_EQ(0, d.select("N"));
    ASSERT_EQ(0, d.top());
    long prev = -1, n = 0;
    do {
        const long v = Field4(d, "N").getLong();
        ASSERT_LE(prev, v);
        prev = v;
        ++n;
    } while (d.skip() == 0);
    EXPECT_EQ(5000, n);
}

// Rebuilding writes the index anew from the records, one pass over them per
// batch of tags that fits the sort memory: every tag, on every kind of key
// (fields, upper-cased and cut text with and without plain ASCII, composed
// keys, numbers, date-times, filters, descending), walks as the index the
// writes kept did, here with a pass per tag, and after a reopen.
TEST_F(XbaseTest, IndexWrittenFromTheRecordsEqualsTheOneTheWritesKept) {
    Field4info fi;
    fi.add("NAME", 'C', 30);
    fi.add("N", 'B', 8);
    fi.add("I", 'I', 4);
    fi.add("TS", '7', 8);
    fi.add("ID", 'B', 8, 0, r4autoIncrement);
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ti.add("NAME5", "LEFT(UPPER(NAME), 5)");
    ti.add("RAW", "NAME");
    ti.add("COMP", "STRZERO(I, 10) + UPPER(NAME)");
    ti.add("N", "N");
    ti.add("TS", "TS");
    ti.add("ID_TAG", "ID", nullptr, r4unique);
    ti.add("ID_ND_TAG", "ID", ".NOT. DELETED()", r4unique);
    ti.add("BIG_I", "I", "I > 500");
    ti.add("NAME_D", "UPPER(NAME)", nullptr, 0, r4descending);
    Data4 d;
    code.accessMode = OPEN4DENY_RW;
    ASSERT_EQ(0, d.create(code, path("rb").c_str(), fi, &ti)) << code.errorText();
    std::mt19937 rng(12);
    const char* stems[] = {"apple", "Apple", "éclair", "zebra", "Zoë", "banana split", "b"};
    auto fill = [&] {
        Field4(d, "NAME").assign((std::string(stems[rng() % 7]) + " " + std::to_string(rng() % 300)).c_str());
        Field4(d, "N").assignDouble(static_cast<double>(static_cast<int>(rng() % 2001) - 1000) / 8);
        Field4(d, "I").assignLong(static_cast<long>(rng() % 1000));
        char ts[32];
        std::snprintf(ts, sizeof ts, "2021%02d%02d%02d:%02d:00.000", 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28),
                      static_cast<int>(rng() % 24), static_cast<int>(rng() % 60));
        Field4(d, "TS").assign(ts);
    };
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        fill();
        ASSERT_EQ(0, d.append());
    }
    for (int i = 0; i < 700; ++i) {
        ASSERT_EQ(0, d.go(1 + static_cast<long>(rng() % 3000)));
        if (i % 3 == 0) {
            d.deleteRec();
        } else {
            fill();
        }
        ASSERT_EQ(0, d.write());
        if (i % 100 == 0) {
            ASSERT_EQ(0, d.flush());
        }
    }
    auto walks = [&] {
        std::vector<std::vector<long>> all;
        for (int t = 0; t < d.numTags(); ++t) {
            EXPECT_EQ(0, d.select(d.tag(t)));
            std::vector<long> w;
            for (int rc = d.top(); rc == 0; rc = d.skip()) w.push_back(d.recNo());
            all.push_back(std::move(w));
        }
        return all;
    };
    const auto kept = walks();
    code.memSizeSortPool = 1;  // a pass over the records per tag
    ASSERT_EQ(0, d.reindex());
    const auto rebuilt = walks();
    for (int t = 0; t < d.numTags(); ++t) EXPECT_EQ(kept[static_cast<size_t>(t)], rebuilt[static_cast<size_t>(t)]) << d.tag(t).alias();
    ASSERT_EQ(0, d.close());
    ASSERT_EQ(0, d.open(code, path("rb").c_str()));
    EXPECT_EQ(kept, walks());
}

// A unique tag made from records that share keys: r4uniqueContinue keeps the
// lowest record of each key; r4unique refuses, and the index file the table
// had is left as it was.
TEST_F(XbaseTest, UniqueTagsBuiltFromRecordsThatShareKeys) {
    Field4info fi;
    fi.add("K", 'I', 4);
    Tag4info ti;
    ti.add("K", "K");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("u").c_str(), fi, &ti));
    const long keys[] = {5, 3, 5, 1, 3, 5};
    for (long k : keys) {
        ASSERT_EQ(0, d.appendStart());
        Field4(d, "K").assignLong(k);
        ASSERT_EQ(0, d.append());
    }
    ASSERT_EQ(0, d.flush());
    const std::string before = readFile(path("u.cdx"));
    Tag4info refused;
    refused.add("K", "K", nullptr, r4unique);
    code.errOpen = 0;
    EXPECT_EQ(r4unique, d.indexCreate(refused));
    EXPECT_EQ(before, readFile(path("u.cdx")));
    ASSERT_EQ(0, d.select("K"));
    EXPECT_EQ(0, d.seek(3.0));
    EXPECT_EQ(2, d.recNo());
    Tag4info first;
    first.add("K", "K", nullptr, r4uniqueContinue);
    ASSERT_EQ(0, d.indexCreate(first));
    ASSERT_EQ(0, d.select("K"));
    std::vector<long> walk;
    for (int rc = d.top(); rc == 0; rc = d.skip()) walk.push_back(d.recNo());
    EXPECT_EQ((std::vector<long>{4, 2, 1}), walk);
}

// Random inserts, edits, deletes and seeks against std::multimap.
TEST_F(XbaseTest, DifferentialAgainstMultimap) {
    Field4info fi;
    fi.add("K", 'C', 6);
    fi.add("V", 'I', 4);
    Tag4info ti;
    ti.add("K", "K", ".NOT. DELETED()");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("diff").c_str(), fi, &ti));
    std::multimap<std::string, long> live;  // key -> record
    std::map<long, std::string> byRec;
    std::mt19937 rng(12345);
    auto randomKey = [&] { return std::string(1, static_cast<char>('a' + rng() % 6)) + std::to_string(rng() % 40); };
    auto pad = [](std::string s) { s.resize(6, ' '); return s; };
    ASSERT_EQ(0, d.select("K"));
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 4 || byRec.empty()) {
            const std::string k = randomKey();
            d.appendStart();
            d.blank();
            Field4(d, "K").assign(k.c_str());
            ASSERT_EQ(0, d.append());
            live.emplace(pad(k), d.recNo());
            byRec[d.recNo()] = pad(k);
        } else if (op < 6) {
            auto it = std::next(byRec.begin(), static_cast<long>(rng() % byRec.size()));
            const long rec = it->first;
            const std::string k = randomKey();
            ASSERT_EQ(0, d.go(rec));
            Field4(d, "K").assign(k.c_str());
            ASSERT_EQ(0, d.write());
            auto range = live.equal_range(it->second);
            for (auto l = range.first; l != range.second; ++l)
                if (l->second == rec) { live.erase(l); break; }
            live.emplace(pad(k), rec);
            it->second = pad(k);
        } else if (op < 7) {
            auto it = std::next(byRec.begin(), static_cast<long>(rng() % byRec.size()));
            ASSERT_EQ(0, d.go(it->first));
            d.deleteRec();
            ASSERT_EQ(0, d.write());
            auto range = live.equal_range(it->second);
            for (auto l = range.first; l != range.second; ++l)
                if (l->second == it->first) { live.erase(l); break; }
            byRec.erase(it);
        } else {
            const std::string k = randomKey().substr(0, 1 + rng() % 3);
            const int rc = d.seek(k.c_str());
            auto lb = live.lower_bound(k);
            // among equal keys the lowest record comes first
            if (lb == live.end()) {
                ASSERT_EQ(r4eof, rc) << k;
            } else {
                long best = lb->second;
                for (auto l = lb; l != live.end() && l->first == lb->first; ++l) best = std::min(best, l->second);
                ASSERT_EQ(lb->first.compare(0, k.size(), k) == 0 ? 0 : r4after, rc) << k;
                ASSERT_EQ(best, d.recNo()) << k;
            }
        }
    }
    // full walk equals the model
    std::vector<std::pair<std::string, long>> want(live.begin(), live.end());
    std::sort(want.begin(), want.end());
    std::vector<std::pair<std::string, long>> got;
    for (int rc = d.top(); rc == 0; rc = d.skip()) got.push_back({Field4(d, "K").str(), d.recNo()});
    EXPECT_EQ(want, got);
    // and after a reopen (the file image)
    d.close();
    ASSERT_EQ(0, d.open(code, path("diff").c_str()));
    d.select("K");
    got.clear();
    for (int rc = d.top(); rc == 0; rc = d.skip()) got.push_back({Field4(d, "K").str(), d.recNo()});
    EXPECT_EQ(want, got);
}

TEST(CdxFile, HostileImagesAreRefusedWithAReason) {
    std::vector<CdxTagImage> tags;
    CdxInfo info;
    std::string why;
    EXPECT_EQ(e4index, cdxParse("", tags, info, why));
    EXPECT_EQ(e4index, cdxParse(std::string(1536, '\0'), tags, info, why));
    EXPECT_FALSE(why.empty());
    // a root pointing at itself through the leaf chain
    CdxTagImage t;
    t.name = "A";
    t.expr = "A";
    t.keyLen = 4;
    for (std::uint32_t i = 1; i <= 400; ++i) t.entries.push_back({std::to_string(10000 + i).substr(1), i});
    std::string img = cdxBuild({&t}, {false}, 400, 1);
    ASSERT_EQ(0, cdxParse(img, tags, info, why)) << why;
    ASSERT_EQ(1u, tags.size());
    EXPECT_EQ(t.entries.size(), tags[0].entries.size());
    std::mt19937 rng(1);
    for (int i = 0; i < 300; ++i) {
        std::string bad = img;
        for (int k = 0; k < 8; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        (void)cdxParse(bad, tags, info, why);  // no crash, no endless loop
    }
}

}  // namespace
}  // namespace xbase
