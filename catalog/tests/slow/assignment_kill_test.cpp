// Writers of assignments killed at random moments. A child process assigns
// assets to categories and keywords and takes them off again through its
// own catalog connection, and reports each call to the parent through a
// pipe: before the call, and again once the call has answered success. The
// parent SIGKILLs it at a random moment, reconnects (the open repairs what
// the kill left) and checks every category's and keyword's assignments,
// through each of the tags that hold them, against the acknowledged calls:
// each is there and nothing else is, but the pairs of the one call that was
// in flight, which may have gone in or not.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tests/catalog_fixture.h"
#include "catalog/tests/slow/killed_writer.h"

namespace cat::test {
namespace {

constexpr int kRounds = 150;
constexpr int kMaxLifeMicros = 40000;
constexpr int kAssets = 8;
constexpr int kGroups = 4;

enum Kind : std::uint8_t { kCategory, kKeyword };
enum Op : std::uint8_t { kAssign, kRemove, kRemoveAll };

// One report of the writer, small enough for one atomic pipe write.
struct Report {
    std::uint32_t seq = 0;
    Kind kind = kCategory;
    Op op = kAssign;
    Stage stage = kCalling;
    std::int32_t count = 0;  // assets in the call; the answer of a failed call
    std::int64_t group = 0;  // kRemoveAll: none
    std::int64_t assets[3] = {0, 0, 0};
};
static_assert(sizeof(Report) <= PIPE_BUF);

using Pairs = std::set<std::pair<std::int64_t, std::int64_t>>;  // (group, asset)

struct Model {
    std::vector<std::int64_t> assets, categories, keywords;
    Pairs pairs[2];

    const std::vector<std::int64_t>& Groups(Kind k) const { return k == kCategory ? categories : keywords; }
    void Apply(const Report& r) {
        Pairs& p = pairs[r.kind];
        for (int i = 0; i < r.count; ++i) {
            if (r.op == kAssign) p.insert({r.group, r.assets[i]});
            else if (r.op == kRemove) p.erase({r.group, r.assets[i]});
            else
                for (std::int64_t g : Groups(r.kind)) p.erase({g, r.assets[i]});
        }
    }
};

CDBAssetJoinTable* Joins(CDBTableManager* tm, Kind k) {
    return k == kCategory ? static_cast<CDBAssetJoinTable*>(tm->JoinCategoryAssetTable())
                          : static_cast<CDBAssetJoinTable*>(tm->JoinKeywordAssetTable());
}

void Send(int fd, const Report& r) {
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void RunWriter(const std::string& path, int mode, const Model& model, std::uint32_t seq, unsigned seed,
                            int fd) {
    CDBConnection conn;
    if (conn.Connect(path, mode) != DB_OK) ::_exit(2);
    CDBTableManager* tm = conn.Core()->TableManager();
    std::mt19937 rng(seed);
    for (int n = 0; n < 100000; ++n, ++seq) {
        Report r;
        r.seq = seq;
        r.kind = rng() % 2 ? kCategory : kKeyword;
        const unsigned roll = rng() % 10;
        r.op = roll < 6 ? kAssign : (roll < 9 ? kRemove : kRemoveAll);
        const auto& groups = model.Groups(r.kind);
        r.group = r.op == kRemoveAll ? 0 : groups[rng() % groups.size()];
        r.count = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < r.count; ++i) r.assets[i] = model.assets[rng() % model.assets.size()];
        Send(fd, r);
        CDBAssetJoinTable* joins = Joins(tm, r.kind);
        int rc;
        if (r.op == kAssign) rc = joins->AddRecords(r.group, r.assets, r.count);
        else if (r.op == kRemove) rc = joins->RemoveAssets(r.group, r.assets, r.count);
        else rc = joins->RemoveAllOfAssets(r.assets, r.count);
        if (rc != DB_OK) {
            r.stage = kFailed;
            r.count = rc;
            Send(fd, r);
            ::_exit(3);
        }
        r.stage = kDone;
        Send(fd, r);
    }
    conn.Disconnect();
    ::_exit(0);
}

class AssignmentKillTest : public CatalogTest {
protected:
    CDBTableManager* T() { return conn.Core()->TableManager(); }

    // What the catalog holds, through the pair tag of each group.
    Pairs Held(Kind k) {
        Pairs out;
        for (std::int64_t g : model.Groups(k)) {
            CDBIDVector ids;
            EXPECT_EQ(DB_OK, Joins(T(), k)->GetGroupAssetIDs(g, ids));
            for (std::int64_t a : ids) out.insert({g, a});
        }
        return out;
    }

    // The call in flight may have gone in for any of its pairs.
    void Settle(const Report& r) {
        const Pairs held = Held(r.kind);
        Pairs& want = model.pairs[r.kind];
        for (int i = 0; i < r.count; ++i)
            for (std::int64_t g : model.Groups(r.kind)) {
                if (r.op != kRemoveAll && g != r.group) continue;
                const std::pair<std::int64_t, std::int64_t> p{g, r.assets[i]};
                if (held.count(p)) want.insert(p);
                else want.erase(p);
            }
    }

    // Every tag of the join tables tells the same as the model.
    void Verify(int round) {
        SCOPED_TRACE("after kill " + std::to_string(round));
        for (Kind k : {kCategory, kKeyword}) {
            EXPECT_EQ(model.pairs[k], Held(k)) << "pair tag, kind " << int(k);
            Pairs byGroup;
            std::size_t rowCount = 0;
            for (std::int64_t g : model.Groups(k)) {
                CDBJoinCategoryAssetTable::List rows;
                CDBJoinKeywordAssetTable::List kwRows;
                if (k == kCategory) ASSERT_EQ(DB_OK, T()->JoinCategoryAssetTable()->GetCategoryJoinList(g, rows));
                else ASSERT_EQ(DB_OK, T()->JoinKeywordAssetTable()->GetKeywordJoinList(g, kwRows));
                for (std::size_t i = 0; i < rows.Count(); ++i) byGroup.insert({g, rows.At(i)->ASSET_ID});
                for (std::size_t i = 0; i < kwRows.Count(); ++i) byGroup.insert({g, kwRows.At(i)->ASSET_ID});
                rowCount += rows.Count() + kwRows.Count();
            }
            EXPECT_EQ(model.pairs[k], byGroup) << "group tag, kind " << int(k);
            EXPECT_EQ(byGroup.size(), rowCount) << "one live row per pair, kind " << int(k);
            for (std::int64_t a : model.assets) {
                int joined = 0;
                ASSERT_EQ(DB_OK, Joins(T(), k)->IsAssetJoined(a, joined));
                const bool any = std::any_of(model.pairs[k].begin(), model.pairs[k].end(),
                                             [&](const auto& p) { return p.second == a; });
                EXPECT_EQ(any ? 1 : 0, joined) << "asset tag, kind " << int(k) << ", asset " << a;
            }
        }
    }

    Model model;
    int inFlightSettled = 0;
};

TEST_F(AssignmentKillTest, EveryAcknowledgedAssignmentOutlivesTheKillsOfItsWriter) {
    CreateAndConnect();
    const std::int64_t top = AddRoot();
    for (int i = 0; i < kAssets; ++i) model.assets.push_back(AddAsset(top, "a" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < kGroups; ++i) {
        int created = 0;
        std::int64_t id = 0;
        ASSERT_EQ(DB_OK, T()->CategoryTable()->FindOrCreatePath("Root\\c" + std::to_string(i), true, 0, created, id));
        model.categories.push_back(id);
        ASSERT_EQ(DB_OK, T()->KeywordTable()->FindOrCreatePath("k" + std::to_string(i), true, created, id));
        model.keywords.push_back(id);
    }
    ASSERT_EQ(DB_OK, conn.Disconnect());

    std::mt19937 rng(20250101u);
    std::uint32_t seq = 1;
    int acknowledged = 0, killedBeforeAWrite = 0;
    for (int round = 0; round < kRounds; ++round) {
        const unsigned seed = rng();
        std::vector<Report> reports;
        bool finishedByItself = false;
        const auto writer = [&](int fd) {
            RunWriter(catalogPath, round % 2 ? DB_MODE_EXCLUSIVE : DB_MODE_SHARED, model, seq, seed, fd);
        };
        ASSERT_TRUE(RunKilledWriter(rng, kMaxLifeMicros, writer, reports, finishedByItself)) << "round " << round;
        std::optional<Report> inFlight;
        ASSERT_TRUE(ReplayReports(reports, model, seq, acknowledged, inFlight,
                                  [](const Report& rep) {
                                      return "call " + std::to_string(int(rep.op)) + " answered " +
                                             std::to_string(rep.count);
                                  }));
        if (reports.empty()) ++killedBeforeAWrite;

        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED)) << "reconnecting after kill " << round;
        for (CDBTableBase* t : T()->OrganisingTables()) ASSERT_TRUE(t->IsOpen()) << t->TableName();
        if (inFlight) {
            Settle(*inFlight);
            ++inFlightSettled;
        }
        Verify(round);
        ASSERT_FALSE(HasFatalFailure());
        if (HasFailure()) break;
        ASSERT_EQ(DB_OK, conn.Disconnect());
    }
    std::printf("%d kills: %d acknowledged calls, %d in flight, %d kills before the first call; %zu category and %zu "
                "keyword assignments at the end\n",
                kRounds, acknowledged, inFlightSettled, killedBeforeAWrite, model.pairs[kCategory].size(),
                model.pairs[kKeyword].size());
}

}  // namespace
}  // namespace cat::test
