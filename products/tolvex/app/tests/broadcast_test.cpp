// Broadcasts of changed entries to the open frames: who receives them and in
// which order, the separate copies posted to each frame, the replacement done
// once, and the pause of folder watching around folder work.
#include <gtest/gtest.h>

#include "catalog/engine/db_update_notif.h"
#include "core/observer/observer.h"
#include "platform/system/testing/temp_dir.h"
#include "products/tolvex/app/tolvex_app.h"
#include "products/tolvex/options/options.h"

namespace {

struct Entry : IDirEntry {};

DirEntryRefCountPtr MakeEntry() { return DirEntryRefCountPtr(new Entry); }

struct Frame : IModeInterface, IBrowser {
    Frame(ModeKind k, std::string n, std::vector<std::string>* l) : kind(k), name(std::move(n)), log(l) {}
    ModeKind GetModeKind() const override { return kind; }
    IModeInterface* GetEmbeddedBrowser() override { return embedded; }
    IBrowser* GetBrowser() override { return kind == ModeKind::People ? nullptr : this; }

    void OnDirEntriesChanged(CDirRefTable&) override { log->push_back(name + " changed"); }
    void OnDirEntrySwapped(DirEntryRefCountPtr, DirEntryRefCountPtr) override { log->push_back(name + " swapped"); }
    void OnDirEntriesAdded(DirEntryRefCountPtr, CDirRefTable&, std::int32_t) override { log->push_back(name + " added"); }
    void OnDirEntriesDeleted(CDirRefTable&) override { log->push_back(name + " deleted"); }
    void OnDirEntriesReplaced(const CDirEntryReplacement&, std::int32_t* pending) override {
        // As the Manage browser does: the first one to see it pending replaces.
        if (kind == ModeKind::Manage && *pending) {
            *pending = 0;
            log->push_back(name + " replaced");
        }
        log->push_back(name + " told replaced");
    }
    void OnDirEntriesUpdated(CDirRefTable&) override {}
    bool StopWatchingFolder(const std::string&) override {
        if (throws) throw std::runtime_error("watcher");
        return watching;
    }
    void WatchFolder(const std::string&) override { log->push_back(name + " watches"); }
    void SaveAccelerators() override { log->push_back(name + " accelerators"); }
    bool PostTableMessage(unsigned message, std::unique_ptr<CDirRefTable> table) override {
        posted.emplace_back(message, std::move(table));
        return true;
    }
    Observable* GetHub() override { return &hub; }
    void SetNotificationHandlers(CDBNotificationHandlers* h) override { handlers = h; }
    bool HasFrameWindow() const override { return hasWindow; }
    void DeliverCatalogNotification(unsigned value, bool post) override {
        log->push_back(name + (post ? " posted " : " sent ") + std::to_string(value));
    }
    CDBNotificationHandlers* handlers = nullptr;
    bool hasWindow = true;

    ModeKind kind;
    std::string name;
    std::vector<std::string>* log;
    IModeInterface* embedded = nullptr;
    bool watching = false, throws = false;
    std::vector<std::pair<unsigned, std::unique_ptr<CDirRefTable>>> posted;
    Observable hub;
};

class BroadcastTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"broadcast"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_LOCALAPPDATA_DIR", (home / "local").c_str()},
                                {"TMPDIR", (home / "tmp").c_str()}};
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Frame>> frames;
    CTolvexApp app;
    Frame *manage1 = nullptr, *online = nullptr, *inner = nullptr, *viewer = nullptr, *manage2 = nullptr;

    Frame* Make(ModeKind kind, const std::string& name) {
        frames.push_back(std::make_unique<Frame>(kind, name, &log));
        return frames.back().get();
    }
    Frame* Open(ModeKind kind, const std::string& name) {
        RegisterModeFrameCreator(kind, [&](ModeFrameParams&, std::shared_ptr<CModeWindowSet>) { return Make(kind, name); });
        ModeFrameParams params("/catalog/one", nullptr, std::make_unique<COptions>(kAppRegistryRoot));
        IModeInterface* f = kind == ModeKind::Manage ? app.CreateBrowserFrame(params) : app.CreateViewerFrame(params);
        UnregisterModeFrameCreator(kind);
        return static_cast<Frame*>(f);
    }

    // Set 1: a Manage browser, an Online frame with its own browser, a
    // People frame; set 2: a viewer; set 3: a Manage browser.
    void SetUp() override {
        manage1 = Open(ModeKind::Manage, "manage1");
        inner = Make(ModeKind::Manage, "online-browser");
        online = Make(ModeKind::Online, "online");
        online->embedded = inner;
        app.GetModeWindowSets()[0]->AddMode(online);
        app.GetModeWindowSets()[0]->AddMode(Make(ModeKind::People, "people"));
        viewer = Open(ModeKind::View, "viewer");
        manage2 = Open(ModeKind::Manage, "manage2");
    }
};

TEST_F(BroadcastTest, BrowsersThenViewersReceiveEachBroadcast) {
    CDirRefTable table;
    table.Add(MakeEntry());
    app.BroadcastDirEntriesAdded(MakeEntry(), table, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"manage1 added", "online-browser added", "manage2 added", "viewer added"}));
    log.clear();
    app.BroadcastDirEntriesDeleted(table);
    app.BroadcastDirEntrySwapped(MakeEntry(), MakeEntry());
    EXPECT_EQ(log.size(), 8u);
}

TEST_F(BroadcastTest, OnlyTheFirstBrowserReplacesButEveryFrameIsTold) {
    app.BroadcastDirEntriesReplaced({MakeEntry(), MakeEntry()});
    EXPECT_EQ(log, (std::vector<std::string>{"manage1 replaced", "manage1 told replaced", "online-browser told replaced",
                                             "manage2 told replaced", "viewer told replaced"}));
}

TEST_F(BroadcastTest, EachFrameIsPostedItsOwnTable) {
    CDirRefTable table;
    DirEntryRefCountPtr a = MakeEntry(), b = MakeEntry();
    table.Add(a);
    table.Add(b);
    app.BroadcastDirEntriesToFrames(table, 0);
    app.BroadcastDirEntryUpdated(a);
    ASSERT_EQ(manage1->posted.size(), 2u);
    ASSERT_EQ(viewer->posted.size(), 2u);
    EXPECT_EQ(manage1->posted[0].first, kMsgDirEntriesChanged);
    EXPECT_EQ(manage1->posted[1].first, kMsgDirEntriesUpdated);
    EXPECT_NE(manage1->posted[0].second.get(), viewer->posted[0].second.get());
    manage1->posted[0].second->RemoveAt(0);  // one receiver empties its copy
    EXPECT_EQ(viewer->posted[0].second->GetCount(), 2);
    EXPECT_EQ(viewer->posted[0].second->GetAt(1).get(), b.get());
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(viewer->posted[1].second->GetAt(0).get(), a.get());
}

TEST_F(BroadcastTest, FolderWatchingPausesOnlyWhereItRan) {
    std::vector<IBrowser*> stopped;
    app.StopBrowserFolderWatching("/photos", stopped);
    EXPECT_TRUE(stopped.empty());
    app.ResumeBrowserFolderWatching("/photos", stopped);
    EXPECT_TRUE(log.empty());

    manage1->throws = true;  // a failing watcher does not stop the walk
    manage2->watching = true;
    inner->watching = true;  // the Online frame's browser is not a Manage frame: not asked
    app.StopBrowserFolderWatching("/photos", stopped);
    EXPECT_EQ(stopped, std::vector<IBrowser*>{manage2});
    app.ResumeBrowserFolderWatching("/photos", stopped);
    EXPECT_EQ(log, std::vector<std::string>{"manage2 watches"});
}

TEST_F(BroadcastTest, AcceleratorsAndHubNotificationsReachTheirFrames) {
    app.SaveAllFrameAccelerators();
    EXPECT_EQ(log, (std::vector<std::string>{"manage1 accelerators", "manage2 accelerators", "viewer accelerators"}));

    struct Counter : Observer {
        int told = 0;
        std::int32_t Update(Observable*, UpdateType*) override { return ++told; }
    };
    Counter onViewer, onOnline;
    viewer->hub.Attach(&onViewer);
    online->hub.Attach(&onOnline);
    UpdateType update(19);
    app.NotifyAllModeFrames(update);
    EXPECT_EQ(onViewer.told, 1);
    EXPECT_EQ(onOnline.told, 1);
}

}  // namespace

namespace {

TEST_F(BroadcastTest, CatalogChangesReachEveryConnectedFrameNewestFirst) {
    CDBNotificationHandlers handlers;
    for (Frame* f : {manage1, viewer, manage2}) {
        EXPECT_TRUE(handlers.AddFrame(f));
        f->SetNotificationHandlers(&handlers);
    }
    EXPECT_FALSE(handlers.AddFrame(viewer));  // once only
    manage1->hasWindow = false;               // skipped

    struct Case { int kind; unsigned flags; int delivery; std::vector<std::string> expected; };
    const Case cases[] = {
        {cat::NOTIFY_UPDATE, 5, 1, {"manage2 posted 5", "viewer posted 5"}},
        {cat::NOTIFY_UPDATE, 6, 0, {"manage2 sent 6", "viewer sent 6"}},
        {cat::NOTIFY_UPDATE, 0, 1, {}},  // no value: nothing to tell
    };
    for (const Case& c : cases) {
        log.clear();
        cat::CDBUpdateNotif n;
        n.flags = c.flags;
        n.delivery = c.delivery;
        EXPECT_EQ(handlers.OnCatalogNotification(&n), 1);
        EXPECT_EQ(log, c.expected) << c.flags;
    }
    log.clear();
    cat::CNotification other(cat::NOTIFY_UPDATE + 1);
    EXPECT_EQ(handlers.OnCatalogNotification(&other), 1);
    EXPECT_TRUE(log.empty());

    handlers.RemoveFrame(manage2);
    EXPECT_FALSE(handlers.ContainsFrame(manage2));
    EXPECT_TRUE(handlers.ContainsFrame(viewer));
}

}  // namespace
