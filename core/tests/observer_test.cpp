#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/observer/observer.h"
#include "core/observer/update_kinds.h"
#include "core/observer/update_types.h"

namespace {

struct Recorder : Observer {
    explicit Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    std::int32_t Update(Observable* source, UpdateType* hint) override {
        (void)source;
        log->push_back(name + ":" + std::to_string(hint->kind));
        if (auto* cross = dynamic_cast<CrossModeUpdate*>(hint)) forwardedSeen.push_back(cross->forwarded);
        return 1;
    }
    std::string name;
    std::vector<std::string>* log;
    std::vector<int> forwardedSeen;
};

struct AnyKindCrossUpdate : CrossModeUpdate {
    explicit AnyKindCrossUpdate(std::int32_t k) : CrossModeUpdate(k) {}
    CrossModeUpdate* Clone() const override { return new AnyKindCrossUpdate(*this); }
};

TEST(ObservableTest, DeliversInAttachOrderAndDetachesFirstNode) {
    std::vector<std::string> log;
    Observable hub;
    UpdateType hint(UpdateKind::FolderChanged);
    EXPECT_EQ(hub.Notify(&hint), 1);  // nobody attached
    EXPECT_TRUE(log.empty());

    Recorder a("a", &log), b("b", &log);
    ASSERT_TRUE(hub.Attach(&a));
    ASSERT_TRUE(hub.Attach(&b));
    ASSERT_TRUE(hub.Attach(&a));
    hub.Notify(&hint);
    EXPECT_EQ(log, (std::vector<std::string>{"a:11", "b:11", "a:11"}));

    log.clear();
    EXPECT_TRUE(hub.Detach(&a));
    hub.Notify(&hint);
    EXPECT_EQ(log, (std::vector<std::string>{"b:11", "a:11"}));

    Recorder stranger("s", &log);
    EXPECT_FALSE(hub.Detach(&stranger));
    EXPECT_EQ(hub.GetObserverCount(), 2u);
    EXPECT_EQ(hub.DetachAll(), 1);
    EXPECT_EQ(hub.GetObserverCount(), 0u);
}

TEST(ObservableTest, ObserversMayChangeTheHubFromInsideUpdate) {
    std::vector<std::string> log;
    Observable hub;
    Recorder late("late", &log), victim("victim", &log);
    struct Meddler : Observer {
        Observable* hub;
        Observer* victim;
        Observer* late;
        int calls = 0;
        std::int32_t Update(Observable*, UpdateType* hint) override {
            if (++calls == 1) {
                EXPECT_TRUE(hub->Detach(this));
                EXPECT_TRUE(hub->Detach(victim));
                EXPECT_TRUE(hub->Attach(late));
                UpdateType nested(hint->kind + 1);
                hub->Notify(&nested);  // reaches only the observers still attached
            }
            return 1;
        }
    } meddler;
    meddler.hub = &hub;
    meddler.victim = &victim;
    meddler.late = &late;
    hub.Attach(&meddler);
    hub.Attach(&victim);
    UpdateType hint(UpdateKind::DirEntriesChanged);
    hub.Notify(&hint);
    // The nested notification reached "late"; the outer one skipped the
    // detached victim and did not reach the observer attached during it.
    EXPECT_EQ(log, (std::vector<std::string>{"late:16"}));
    log.clear();
    hub.Notify(&hint);
    EXPECT_EQ(log, (std::vector<std::string>{"late:15"}));
    EXPECT_EQ(meddler.calls, 1);
}

TEST(CrossModeFilterTest, ForwardsOnlyCrossModeKindsAndOnlyOnce) {
    for (std::int32_t kind = UpdateKind::First; kind <= UpdateKind::Last; ++kind) {
        std::vector<std::string> log;
        Observable first, second;
        CrossModeNotificationFilter toSecond(&second), toFirst(&first);
        Recorder one("one", &log), two("two", &log);
        first.Attach(&toSecond);
        first.Attach(&one);
        second.Attach(&toFirst);  // the two modes forward to each other
        second.Attach(&two);

        AnyKindCrossUpdate hint(kind);
        first.Notify(&hint);
        if (IsCrossModeKind(kind)) {
            EXPECT_EQ(log, (std::vector<std::string>{"two:" + std::to_string(kind), "one:" + std::to_string(kind)}))
                << kind;
            EXPECT_EQ(two.forwardedSeen, std::vector<int>{1});
            EXPECT_EQ(hint.forwarded, 0);  // the original is untouched
        } else {
            EXPECT_EQ(log, std::vector<std::string>{"one:" + std::to_string(kind)}) << kind;
        }
    }
}

TEST(CrossModeFilterTest, AnswersZeroWhenItDoesNotForward) {
    Observable other;
    CrossModeNotificationFilter filter(&other), lonely;
    OptionsUpdatedUT options(nullptr, 0x5, nullptr, nullptr);
    UpdateType bare(UpdateKind::OptionsUpdated);  // right kind, not a cross-mode object
    EXPECT_EQ(filter.Update(nullptr, &options), 1);
    EXPECT_EQ(lonely.Update(nullptr, &options), 0);
    EXPECT_EQ(filter.Update(nullptr, &bare), 0);
    options.forwarded = 1;
    EXPECT_EQ(filter.Update(nullptr, &options), 0);
}

TEST(UpdateKindsTest, TableNamesTheCarryingClass) {
    struct Case {
        std::int32_t kind;
        const char* className;
    };
    const Case cases[] = {
        {1, "TreeUT"}, {5, "BrowseFinishedTreeUT"}, {11, "FolderChangedUT"}, {14, "DirEntriesDeletedUT"},
        {19, "FoldersUpdatedUT"}, {21, ""}, {37, "OptionsUpdatedUT"}, {48, "CategoriesMergedUT"},
        {58, "COnlineChangeParms"}, {74, "COnlineChangeParms"}, {75, "COnlineChangeParms"},
        {76, "FileListSyncUT"}, {77, "CalendarDescriptionSyncUT"}, {78, "FolderTreeExpansionSyncUT"},
        {79, ""}, {82, "TreeUT"}, {83, "LabelsRefreshUT"}, {87, "PhotosListUT"},
        {UpdateKind::BatchThumbnail, "BPThumbnailUT"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(UpdateKindClassName(c.kind), nullptr) << c.kind;
        EXPECT_STREQ(UpdateKindClassName(c.kind), c.className) << c.kind;
    }
    EXPECT_EQ(UpdateKindClassName(0), nullptr);
    EXPECT_EQ(UpdateKindClassName(88), nullptr);
    EXPECT_TRUE(IsEveryFrameKind(45) && IsEveryFrameKind(46) && !IsEveryFrameKind(44));
}

class CountedEntry : public IDirEntry {
public:
    ~CountedEntry() override { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(UpdateTypesTest, EntryPayloadsHoldTheirOwnHandles) {
    CountedEntry::destroyed = 0;
    auto* raw = new CountedEntry;
    {
        CDirRefTable selection;
        selection.Add(DirEntryRefCountPtr(raw));
        {
            DirEntriesDeletedUT deleted(selection);
            FolderTreeExpansionSyncUT expanded(nullptr, selection.GetAt(0), 1);
            std::unique_ptr<CrossModeUpdate> copy(expanded.Clone());
            EXPECT_EQ(selection.GetAt(0).UseCount(), 5);  // table, payload table, two payload handles, the probe
            selection.RemoveAll();
        }
        EXPECT_EQ(CountedEntry::destroyed, 1);  // released with the last notification
    }
}

}  // namespace
