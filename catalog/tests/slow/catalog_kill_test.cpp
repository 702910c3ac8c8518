// Writers killed at random moments. A child process adds, edits and deletes
// folders and assets through its own catalog connection and reports each
// call to the parent through a pipe: before the call, and again once the
// call has returned success. The parent SIGKILLs it at a random moment,
// reconnects (the open repairs what the kill left) and checks the catalog
// against every acknowledged write: each is there, nothing else is, but the
// one call that was in flight, which may have gone in or not.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/tests/catalog_fixture.h"
#include "catalog/tests/slow/killed_writer.h"

namespace cat::test {
namespace {

constexpr int kRounds = 200;
// The kill comes at a moment drawn from this span after the fork: it covers
// the child's connect (and the repair it may run) and its first few dozen
// writes.
constexpr int kMaxLifeMicros = 40000;
constexpr std::uint64_t kRatingBit = 1ull << 25;

enum Op : std::uint8_t { kAddFolder, kEditFolder, kDeleteFolder, kAddAsset, kEditAsset, kDeleteAsset };

// One report of the writer, small enough for one atomic pipe write.
struct Report {
    std::uint32_t seq = 0;  // names and captions derive from it
    Op op = kAddAsset;
    Stage stage = kCalling;
    std::int64_t id = 0;      // the row worked on; for adds, the new row once done
    std::int64_t parent = 0;  // adds: the folder the new row goes into
    std::int32_t value = 0;   // the folder's sort or the asset's rating written; the answer of a failed call
};
static_assert(sizeof(Report) <= PIPE_BUF);

struct FolderState {
    std::int64_t parent = 0;
    std::string name;
    int sort = 0;
};
struct AssetState {
    std::int64_t folder = 0;
    std::string name;
    int rating = 0;
    std::string caption;
};

// What the catalog holds below the one root, as the acknowledged writes left it.
struct Model {
    std::int64_t top = 0;
    std::int64_t root = 0;
    std::map<std::int64_t, FolderState> folders;  // the top folder is not listed
    std::map<std::int64_t, AssetState> assets;

    std::vector<std::int64_t> ChildFolders(std::int64_t parent) const {
        std::vector<std::int64_t> out;
        for (const auto& [id, f] : folders)
            if (f.parent == parent) out.push_back(id);
        return out;
    }
    std::vector<std::int64_t> AssetsIn(std::int64_t folder) const {
        std::vector<std::int64_t> out;
        for (const auto& [id, a] : assets)
            if (a.folder == folder) out.push_back(id);
        return out;
    }
    std::vector<std::int64_t> AllFolders() const {
        std::vector<std::int64_t> out{top};
        for (const auto& [id, f] : folders) out.push_back(id);
        return out;
    }
    void Apply(const Report& r) {
        switch (r.op) {
            case kAddFolder: folders[r.id] = {r.parent, FolderName(r.seq), 0}; break;
            case kEditFolder: folders[r.id].sort = r.value; break;
            case kDeleteFolder: folders.erase(r.id); break;
            case kAddAsset: assets[r.id] = {r.parent, AssetName(r.seq), r.value, ""}; break;
            case kEditAsset:
                assets[r.id].rating = r.value;
                assets[r.id].caption = Caption(r.seq);
                break;
            case kDeleteAsset: assets.erase(r.id); break;
        }
    }
    static std::string FolderName(std::uint32_t seq) { return "f" + std::to_string(seq); }
    static std::string AssetName(std::uint32_t seq) { return "a" + std::to_string(seq) + ".jpg"; }
    static std::string Caption(std::uint32_t seq) { return "caption " + std::to_string(seq); }
};

template <class Map>
std::vector<std::int64_t> Keys(const Map& m) {
    std::vector<std::int64_t> out;
    for (const auto& [id, v] : m) out.push_back(id);
    return out;
}

void Send(int fd, const Report& r) {
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

// The writer: runs in the child until it is killed.
[[noreturn]] void RunWriter(const std::string& path, int mode, Model model, std::uint32_t seq, unsigned seed, int fd) {
    CDBConnection conn;
    if (conn.Connect(path, mode) != DB_OK) ::_exit(2);
    CDBFolderInterface& folders = *conn.GetFolderInterface();
    CDBAssetInterface& assets = *conn.GetAssetInterface();
    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<std::int64_t>& ids) { return ids[rng() % ids.size()]; };
    for (int n = 0; n < 100000; ++n, ++seq) {
        Report r;
        r.seq = seq;
        const unsigned roll = rng() % 100;
        std::vector<std::int64_t> emptyFolders;
        for (const auto& [id, f] : model.folders)
            if (model.ChildFolders(id).empty() && model.AssetsIn(id).empty()) emptyFolders.push_back(id);
        if (model.assets.empty() || (roll < 35 && model.assets.size() < 60)) r.op = kAddAsset;
        else if (roll < 60) r.op = kEditAsset;
        else if (roll < 72) r.op = kDeleteAsset;
        else if (roll < 82) r.op = model.folders.size() < 12 ? kAddFolder : kEditAsset;
        else if (roll < 92) r.op = model.folders.empty() ? kAddFolder : kEditFolder;
        else r.op = emptyFolders.empty() ? kAddAsset : kDeleteFolder;

        int rc = DB_OK;
        switch (r.op) {
            case kAddFolder: {
                r.parent = pick(model.AllFolders());
                Send(fd, r);
                CDBFolderRec f;
                f.FOLD_RT_ID = model.root;
                f.NAME = Model::FolderName(seq);
                rc = folders.AddFolder(r.parent, &f);
                r.id = f.FOLDER_ID;
                break;
            }
            case kEditFolder: {
                r.id = pick(Keys(model.folders));
                r.value = static_cast<std::int32_t>(seq % 1000 + 1);
                Send(fd, r);
                CDBFolderRec f;
                if ((rc = folders.GetFolderInfo(r.id, &f)) == DB_OK) {
                    f.SORT = r.value;
                    rc = folders.EditFolder(&f);
                }
                break;
            }
            case kDeleteFolder:
                r.id = pick(emptyFolders);
                Send(fd, r);
                rc = folders.DeleteFolder(r.id, 0);
                break;
            case kAddAsset: {
                r.parent = pick(model.AllFolders());
                r.value = static_cast<std::int32_t>(seq % 5);
                Send(fd, r);
                CDBAssetRec a;
                a.FOLDER_ID = r.parent;
                a.FILE_TP_ID = 2;
                a.NAME = Model::AssetName(seq);
                a.RATING = r.value;
                rc = assets.AddAsset(&a);
                r.id = a.ASSET_ID;
                break;
            }
            case kEditAsset: {
                r.id = pick(Keys(model.assets));
                r.value = static_cast<std::int32_t>(seq % 5 + 1);
                Send(fd, r);
                CDBAssetRec a;
                std::uint64_t mask = AssetMask::DEFAULT_READ;
                if ((rc = assets.GetAssetInfo(r.id, mask, &a)) == DB_OK) {
                    a.RATING = r.value;
                    a.CAPTION = Model::Caption(seq);
                    a.FieldMask = AssetMask::CAPTION | kRatingBit;
                    rc = assets.EditAsset(&a);
                }
                break;
            }
            case kDeleteAsset:
                r.id = pick(Keys(model.assets));
                Send(fd, r);
                rc = assets.DeleteAsset(r.id, 0);
                break;
        }
        if (rc != DB_OK) {
            r.stage = kFailed;
            r.value = rc;
            Send(fd, r);
            ::_exit(3);
        }
        model.Apply(r);
        r.stage = kDone;
        Send(fd, r);
    }
    conn.Disconnect();
    ::_exit(0);
}

class CatalogKillTest : public CatalogTest {
protected:
    // Settles the call that was in flight from what the catalog holds.
    void Settle(const Report& r) {
        CDBFolderInterface& folders = *conn.GetFolderInterface();
        CDBAssetInterface& assets = *conn.GetAssetInterface();
        switch (r.op) {
            case kAddFolder: {
                CDBFolderList children;
                ASSERT_EQ(DB_OK, folders.GetChildFolders(r.parent, &children));
                for (std::int64_t id : children.Ids())
                    if (!model.folders.count(id) && children.Find(id)->NAME == Model::FolderName(r.seq)) {
                        Report done = r;
                        done.id = id;
                        model.Apply(done);
                        ++inFlightDone;
                    }
                break;
            }
            case kAddAsset: {
                CDBIDVector ids;
                ASSERT_EQ(DB_OK, assets.ListAssetIDsByKey("F_ID_TAG", r.parent, ids));
                for (std::int64_t id : ids) {
                    CDBAssetRec a;
                    std::uint64_t mask = AssetMask::DEFAULT_READ;
                    ASSERT_EQ(DB_OK, assets.GetAssetInfo(id, mask, &a));
                    if (!model.assets.count(id) && a.NAME == Model::AssetName(r.seq)) {
                        Report done = r;
                        done.id = id;
                        model.Apply(done);
                        ++inFlightDone;
                    }
                }
                break;
            }
            case kDeleteFolder:
            case kDeleteAsset: {
                CDBFolderRec f;
                CDBAssetRec a;
                std::uint64_t mask = AssetMask::DEFAULT_READ;
                const int rc = r.op == kDeleteFolder ? folders.GetFolderInfo(r.id, &f) : assets.GetAssetInfo(r.id, mask, &a);
                if (rc == DB_NOT_FOUND) {
                    model.Apply(r);
                    ++inFlightDone;
                } else {
                    ASSERT_EQ(DB_OK, rc) << "the row of a delete in flight";
                }
                break;
            }
            case kEditFolder: {
                CDBFolderRec f;
                ASSERT_EQ(DB_OK, folders.GetFolderInfo(r.id, &f));
                if (f.SORT == r.value && model.folders[r.id].sort != r.value) {
                    model.Apply(r);
                    ++inFlightDone;
                }
                break;
            }
            case kEditAsset: {
                CDBAssetRec a;
                std::uint64_t mask = AssetMask::DEFAULT_READ;
                ASSERT_EQ(DB_OK, assets.GetAssetInfo(r.id, mask, &a));
                if (a.CAPTION == Model::Caption(r.seq)) {
                    model.Apply(r);
                    ++inFlightDone;
                }
                break;
            }
        }
    }

    // The catalog holds exactly the model: each folder's sub-folders and
    // assets through the index tags, and each row's own fields.
    void Verify(int round) {
        SCOPED_TRACE("after kill " + std::to_string(round));
        CDBFolderInterface& folders = *conn.GetFolderInterface();
        CDBAssetInterface& assets = *conn.GetAssetInterface();
        for (std::int64_t folder : model.AllFolders()) {
            CDBFolderList children;
            ASSERT_EQ(DB_OK, folders.GetChildFolders(folder, &children));
            std::vector<std::int64_t> got = children.Ids();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(model.ChildFolders(folder), got) << "sub-folders of folder " << folder;
            CDBIDVector ids;
            ASSERT_EQ(DB_OK, assets.ListAssetIDsByKey("F_ID_TAG", folder, ids));
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(model.AssetsIn(folder), ids) << "assets of folder " << folder;
        }
        for (const auto& [id, want] : model.folders) {
            CDBFolderRec f;
            ASSERT_EQ(DB_OK, folders.GetFolderInfo(id, &f)) << "folder " << id;
            EXPECT_EQ(want.name, f.NAME);
            EXPECT_EQ(want.parent, f.PRNT_ID);
            EXPECT_EQ(want.sort, f.SORT);
        }
        for (const auto& [id, want] : model.assets) {
            CDBAssetRec a;
            std::uint64_t mask = AssetMask::DEFAULT_READ;
            ASSERT_EQ(DB_OK, assets.GetAssetInfo(id, mask, &a)) << "asset " << id;
            EXPECT_EQ(want.name, a.NAME);
            EXPECT_EQ(want.folder, a.FOLDER_ID);
            EXPECT_EQ(want.rating, a.RATING);
            EXPECT_EQ(want.caption, a.CAPTION);
        }
    }

    Model model;
    int inFlightDone = 0;
};

TEST_F(CatalogKillTest, EveryAcknowledgedWriteOutlivesTheKillsOfItsWriter) {
    CreateAndConnect();
    model.top = AddRoot();
    model.root = rootId;
    ASSERT_EQ(DB_OK, conn.Disconnect());

    std::mt19937 rng(20240611u);
    std::uint32_t seq = 1;
    int acknowledged = 0, killedBeforeAWrite = 0, finished = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Shared writers journal their index changes; exclusive ones keep
        // them in memory until the index is saved whole: both are killed.
        const unsigned seed = rng();
        std::vector<Report> reports;
        bool finishedByItself = false;
        const auto writer = [&](int fd) {
            RunWriter(catalogPath, round % 2 ? DB_MODE_EXCLUSIVE : DB_MODE_SHARED, model, seq, seed, fd);
        };
        ASSERT_TRUE(RunKilledWriter(rng, kMaxLifeMicros, writer, reports, finishedByItself)) << "round " << round;
        if (finishedByItself) ++finished;
        std::optional<Report> inFlight;
        ASSERT_TRUE(ReplayReports(reports, model, seq, acknowledged, inFlight,
                                  [](const Report& rep) {
                                      return "call " + std::to_string(int(rep.op)) + " on " + std::to_string(rep.id) +
                                             " answered " + std::to_string(rep.value);
                                  }));
        if (reports.empty()) ++killedBeforeAWrite;

        ASSERT_EQ(DB_OK, conn.Connect(catalogPath, DB_MODE_SHARED)) << "reconnecting after kill " << round;
        if (inFlight) Settle(*inFlight);
        Verify(round);
        ASSERT_FALSE(HasFatalFailure());
        if (HasFailure()) break;
        ASSERT_EQ(DB_OK, conn.Disconnect());
    }
    std::printf("%d kills: %d acknowledged writes, %d calls in flight went in, %d kills before the first call, %d "
                "writers finished; %zu folders and %zu assets at the end\n",
                kRounds, acknowledged, inFlightDone, killedBeforeAWrite, finished, model.folders.size(),
                model.assets.size());
}

}  // namespace
}  // namespace cat::test
