// The scan for writing catalog information into files: which files it keeps,
// which list they go into, and how it ends or stops.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalog/api/db_embed_scan.h"

namespace cat::test {
namespace {

constexpr int kDng = 7, kJpeg = 3, kCr2 = 9;

struct FakeEntry : IDirEntry {
    std::string path;
    DirEntryRefCountPtr parent, sidecar;
    int kind = 2, state = 0, format = kJpeg;
    bool unavailable = false, accepts = true, raw = false, holds = false;
    int* cleared = nullptr;
    void GetPathText(std::string& out, int) const override { out = path; }
    DirEntryRefCountPtr GetParent() const override { return parent; }
    bool IsFileUnavailable(int, int, int) const override { return unavailable; }
    int GetFolderKind() const override { return kind; }
    int GetEntryState() const override { return state; }
    bool AcceptsEmbeddedInfo(int, int) const override { return accepts; }
    int GetFormatId() const override { return format; }
    bool IsRAW() const override { return raw; }
    DirEntryRefCountPtr GetSidecarEntry() const override { return sidecar; }
    bool HoldsCatalogInfo() const override { return holds; }
    void ClearEmbedPending(int) override {
        if (cleared) ++*cleared;
    }
};

class FakeHost : public IDBEmbedScanHost {
public:
    bool GetOfflineEditList(CDBAssetList& out, int keyFlag, std::uint64_t mask, const CDBIDVector& fieldIds) override {
        EXPECT_EQ(1, keyFlag);
        EXPECT_EQ(kEmbedScanMask, mask);
        EXPECT_EQ(CDBIDVector{55}, fieldIds);
        for (const CDBAssetRec& a : assets) out.Add(a.ASSET_ID, std::make_unique<CDBAssetRec>(a));
        return true;
    }
    bool GetFolderRootRec(CDBFolderRootRec& rec) override {
        rec.ROOT_TYPE = rec.FOLD_RT_ID == 2 ? "Remote" : "Local";
        return rec.FOLD_RT_ID != 9;
    }
    DirEntryRefCountPtr GetDirEntryFromAsset(const CDBAssetRec& asset) override {
        auto it = entries.find(asset.FolderPath);
        return it == entries.end() ? DirEntryRefCountPtr() : it->second;
    }
    DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path) override {
        auto it = byPath.find(path);
        return it == byPath.end() ? DirEntryRefCountPtr() : it->second;
    }
    std::int64_t EmbedFieldID() override { return 55; }
    bool FormatHasCapability(int format, const sys::GUID& capability) override {
        EXPECT_EQ(0, std::memcmp(&capability, &kEmbedCapability, sizeof capability));
        return format == kJpeg || format == kDng;
    }
    int GetFormatIdFromExtension(const std::string& ext) override { return ext == "DNG" ? kDng : 0; }

    std::vector<CDBAssetRec> assets;
    std::map<std::string, DirEntryRefCountPtr> entries, byPath;
};

struct Recorder : sys::MessageTarget {
    sys::LRESULT HandleMessage(sys::UINT, sys::WPARAM, sys::LPARAM) override { return 0; }
};

class EmbedScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = sys::RegisterMessageTarget(&recorder);
        auto* folder = new FakeEntry;
        folder->path = "/photos";
        parent = DirEntryRefCountPtr(folder);
    }
    void TearDown() override { sys::UnregisterMessageTarget(window); }
    // A file in /photos of the root; setup changes its entry.
    FakeEntry* File(std::int64_t id, std::int64_t root, const std::string& name) {
        CDBAssetRec a;
        a.ASSET_ID = id;
        a.RootID = root;
        a.FolderPath = "/photos/";
        a.NAME = name;
        host.assets.push_back(a);
        auto* e = new FakeEntry;
        e->path = "/photos/" + name;
        e->parent = parent;
        e->cleared = &cleared;
        host.entries[e->path] = DirEntryRefCountPtr(e);
        return e;
    }
    std::vector<sys::UINT> Messages() {
        std::vector<sys::UINT> out;
        sys::MSG msg;
        while (sys::PeekMessage(&msg, window, 0, 0, sys::PM_REMOVE)) out.push_back(msg.message);
        return out;
    }
    static std::vector<std::string> Paths(const CDirRefTable& t) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < t.GetCount(); ++i) {
            std::string p;
            t.GetAt(i)->GetPathText(p, 0);
            out.push_back(p);
        }
        return out;
    }
    Recorder recorder;
    sys::HWND window = nullptr;
    FakeHost host;
    DirEntryRefCountPtr parent;
    CDirRefTable remote, local;
    int cleared = 0;
};

TEST_F(EmbedScanTest, FilesThatCanTakeTheInformationAreSortedByTheirRoot) {
    File(1, 1, "plain.jpg");
    File(2, 2, "remote.jpg");
    File(3, 0, "no-root.jpg");                // passed over
    File(4, 1, "gone.jpg")->unavailable = true;
    File(5, 1, "done.jpg")->holds = true;      // holds it already
    File(6, 1, "photo.xmp");                   // a sidecar itself
    FakeEntry* dng = File(7, 1, "raw.dng");
    dng->raw = true;
    dng->format = kDng;                         // a DNG takes it like any file
    FakeEntry* cr2 = File(8, 1, "raw.cr2");
    cr2->raw = true;
    cr2->format = kCr2;                         // another raw file goes through its sidecar
    auto* side = new FakeEntry;
    side->holds = true;
    cr2->sidecar = DirEntryRefCountPtr(side);
    FakeEntry* cr2b = File(10, 1, "raw2.cr2");
    cr2b->raw = true;
    cr2b->format = kCr2;                        // ... whose sidecar lacks it: kept
    File(11, 9, "lost-root.jpg");               // its root cannot be read
    File(12, 1, "refuses.jpg")->accepts = false;
    CDBEmbedScanContext context{nullptr, &remote, &local, &host, window};
    ASSERT_TRUE(ScanForEmbedding(&context));
    EXPECT_EQ((std::vector<std::string>{"/photos/plain.jpg", "/photos/raw.dng", "/photos/raw2.cr2"}), Paths(local));
    EXPECT_EQ((std::vector<std::string>{"/photos/remote.jpg"}), Paths(remote));
    EXPECT_EQ(1, cleared);  // the sidecar's pending state
    EXPECT_EQ((std::vector<sys::UINT>{kEmbedScanEnded}), Messages());
}

TEST_F(EmbedScanTest, FoldersOfSomeKindsAndEmptyCatalogsAndStops) {
    FakeEntry* odd = File(1, 1, "x.jpg");
    auto* special = new FakeEntry;
    special->kind = 4;
    odd->parent = DirEntryRefCountPtr(special);
    CDBEmbedScanContext context{nullptr, &remote, &local, &host, window};
    ASSERT_TRUE(ScanForEmbedding(&context));
    EXPECT_EQ(0, local.GetCount());
    EXPECT_EQ(1, cleared);
    Messages();

    FakeHost empty;
    CDBEmbedScanContext none{nullptr, &remote, &local, &empty, window};
    EXPECT_TRUE(ScanForEmbedding(&none));
    EXPECT_EQ((std::vector<sys::UINT>{kEmbedScanEnded}), Messages());

    volatile std::int32_t stop = 1;
    File(2, 1, "y.jpg");
    CDBEmbedScanContext stopped{&stop, &remote, &local, &host, window};
    EXPECT_FALSE(ScanForEmbedding(&stopped));
    EXPECT_EQ(0, local.GetCount());
    EXPECT_EQ((std::vector<sys::UINT>{kEmbedScanStopped}), Messages());
    EXPECT_FALSE(ScanForEmbedding(nullptr));
    EXPECT_EQ("/", NormalizeFolderPath("/"));
    EXPECT_EQ("C:\\", NormalizeFolderPath("C:\\"));
    EXPECT_EQ("/a/b", NormalizeFolderPath("/a/b/"));
}

}  // namespace
}  // namespace cat::test
