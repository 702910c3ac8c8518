#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/threads/thread_lib.h"
#include "filesystem/browse/browse_scan_job.h"
#include "filesystem/entries/dir_entry.h"
#include "metadata/assets/asset.h"

namespace {

// What the window received, in order.
std::vector<std::string>& Posted() {
    static std::vector<std::string> posted;
    return posted;
}

const sys::HWND kWindow = reinterpret_cast<sys::HWND>(0x10);

class BrowseScanJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program starts the thread library first; so does this test.
        static const std::uint32_t started = ThreadLib_Init(16, 0x409);
        (void)started;
        Posted().clear();
        BrowseJobCallbacks cb;
        cb.browseFinished = [](sys::HWND, int code, void*) { Posted().push_back("browsed " + std::to_string(code)); };
        cb.browseFinishedTables = [](sys::HWND) { Posted().push_back("browsed tables"); };
        cb.progress = [](sys::HWND, int done, int total) {
            Posted().push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
        };
        cb.scanFinished = [](sys::HWND, CDirRefTable* table) {
            Posted().push_back("scanned " + std::to_string(table ? table->GetCount() : -1));
            delete table;
        };
        cb.entryScanned = [](sys::HWND, DirEntryRefCountPtr* entry) {
            Posted().push_back("entry " + (*entry)->GetFileName());
            delete entry;
        };
        SetBrowseJobCallbacks(cb);
    }
    void TearDown() override { SetBrowseJobCallbacks(BrowseJobCallbacks{}); }

    static DirEntryRefCountPtr Entry(const std::string& name) {
        return DirEntryRefCountPtr(new CDirEntry(
            RefCountPtr<CAsset>(new CAsset("/p/" + name, {}, {}, nullptr, false, false, "")), {}, nullptr));
    }
};

TEST_F(BrowseScanJobTest, BrowseThenScanReportsProgressAndFinishes) {
    CBrowseScanJobList list;
    auto* job = new CBrowseScanJob(nullptr, &list, 0, 2, {}, &kWindow, 0, 0, 1, 1);
    DirEntryRefCountPtr a = Entry("a.jpg"), b = Entry("b.jpg");
    CDirRefTable entries;
    entries.Add(a);
    entries.Add(b);
    entries.Add(a);  // the same entry twice counts once
    job->SetEntries(entries);
    EXPECT_EQ(job->GetTotal(), 2);
    job->BeginBrowse();
    EXPECT_EQ(job->GetState(), BJS_LISTING);
    job->EndBrowse(1);
    EXPECT_EQ(job->GetState(), BJS_LISTED);
    job->BeginScan();
    EXPECT_EQ(job->QueryEntry(a), 1);  // no hook installed
    job->EntryScanned(a, 1);
    job->EntryScanned(b, 1);
    job->EndScan();  // frees the job
    EXPECT_TRUE(list.Jobs().empty());
    const std::vector<std::string> expected = {"browsed 1", "progress 0/3", "entry a.jpg", "progress 1/2",
                                               "entry b.jpg", "progress 2/2", "scanned 3"};
    EXPECT_EQ(Posted(), expected);
    EXPECT_EQ(a.UseCount(), 3);  // twice in the table here and the local: posted copies were freed
}

TEST_F(BrowseScanJobTest, ACancelledJobPostsNothingMore) {
    struct Case {
        const char* what;
        bool byToken;
    };
    for (const Case& c : {Case{"cancel", false}, Case{"quit flag", true}}) {
        Posted().clear();
        RefCountPtr<CQuitFlag> token(new CQuitFlag);
        CBrowseScanJobList list;
        auto* job = new CBrowseScanJob(nullptr, &list, 0, 2, token, &kWindow, 0, 0, 1, 0);
        job->BeginBrowse();
        if (c.byToken)
            token->quit = 1;
        else
            job->Cancel();
        EXPECT_EQ(job->IsCancelled(), 1) << c.what;
        EXPECT_EQ(job->GetState(), BJS_CANCELLED);
        job->EndBrowse(1);
        job->BeginScan();
        EXPECT_EQ(job->GetState(), BJS_CANCELLED);
        job->EntryScanned(Entry("a.jpg"), 1);
        job->EndScan();
        EXPECT_TRUE(list.Jobs().empty()) << c.what;
        // Only the progress count of EntryScanned, never a finished message.
        for (const std::string& p : Posted()) EXPECT_EQ(p.rfind("progress", 0), 0u) << c.what << ": " << p;
    }
}

TEST_F(BrowseScanJobTest, OnlyTheLastJobToFinishScanningPostsTheEnd) {
    CBrowseScanJobList list;
    auto* first = new CBrowseScanJob(nullptr, &list, 0, 0, {}, &kWindow, 0, 0, 1, 0);
    auto* second = new CBrowseScanJob(nullptr, &list, 0, 0, {}, &kWindow, 0, 0, 1, 0);
    first->BeginScan();
    second->BeginScan();
    first->EndScan();
    EXPECT_EQ(std::count(Posted().begin(), Posted().end(), "scanned -1"), 0);
    second->EndScan();
    EXPECT_EQ(std::count(Posted().begin(), Posted().end(), "scanned -1"), 1);
    EXPECT_TRUE(list.Jobs().empty());
}

TEST_F(BrowseScanJobTest, ReleaseAfterBrowseWaitsForARunningScan) {
    CBrowseScanJobList list;
    auto* idle = new CBrowseScanJob(nullptr, &list, 0, 0, {}, nullptr, 1, 1, 0, 0);
    auto* scanning = new CBrowseScanJob(nullptr, &list, 0, 0, {}, nullptr, 1, 1, 0, 0);
    idle->BeginBrowse();
    scanning->BeginBrowse();
    scanning->BeginScan();
    idle->EndBrowse(1);
    scanning->EndBrowse(1);
    ASSERT_EQ(list.Jobs().size(), 1u);
    EXPECT_EQ(list.Jobs()[0], scanning);
    EXPECT_EQ(scanning->QueryScanStep(), 1);  // no window
    scanning->EndScan();
    EXPECT_TRUE(list.Jobs().empty());
    EXPECT_TRUE(Posted().empty());  // no window: nothing posted
}

}  // namespace
