// Mode window sets: frames made by their kinds' creators into new sets that
// share the one data manager, the per-kind lookups and visits, and what
// closing the last frame means for the program.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "core/containers/shared_locked.h"
#include "products/tolvex/app/tolvex_app.h"
#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/options.h"
#include "platform/system/testing/temp_dir.h"

namespace {

struct FakeFrame : IModeInterface {
    explicit FakeFrame(ModeKind k, IModeInterface* inner = nullptr) : kind(k), embedded(inner) {}
    ModeKind GetModeKind() const override { return kind; }
    IModeInterface* GetEmbeddedBrowser() override { return embedded; }
    ModeKind kind;
    IModeInterface* embedded;
};

class ModeWindowSetTest : public ::testing::Test {
protected:
    sys::testing::TempDir home{"modesets"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_LOCALAPPDATA_DIR", (home / "local").c_str()},
                                {"TOLVEX_ROAMINGAPPDATA_DIR", (home / "data").c_str()},
                                {"XDG_DATA_HOME", (home / "data").c_str()},
                                {"TMPDIR", (home / "tmp").c_str()}};
    std::vector<std::unique_ptr<FakeFrame>> frames;
    CTolvexApp app;

    void SetUp() override {
        for (ModeKind kind : {ModeKind::Manage, ModeKind::View}) {
            RegisterModeFrameCreator(kind, [this, kind](ModeFrameParams& p, std::shared_ptr<CModeWindowSet>) {
                EXPECT_TRUE(p.options);  // the frame takes its own option set
                return Make(kind);
            });
        }
    }
    void TearDown() override {
        UnregisterModeFrameCreator(ModeKind::Manage);
        UnregisterModeFrameCreator(ModeKind::View);
    }

    FakeFrame* Make(ModeKind kind, IModeInterface* inner = nullptr) {
        frames.push_back(std::make_unique<FakeFrame>(kind, inner));
        return frames.back().get();
    }
    IModeInterface* Open(ModeKind kind, const std::string& base = (std::string("/catalog/one"))) {
        ModeFrameParams params(base, nullptr, std::make_unique<COptions>(kAppRegistryRoot));
        return kind == ModeKind::Manage ? app.CreateBrowserFrame(params) : app.CreateViewerFrame(params);
    }
    void SetRunInTray(int on) {
        auto global = app.GetGlobalOptions();
        SharedLocked<CGlobalOptions>::Lock(global)->RunInTray = on;
    }
};

TEST_F(ModeWindowSetTest, EachOpenMakesASetAndAllShareOneDataManager) {
    IModeInterface* first = Open(ModeKind::Manage, "/catalog/one");
    IModeInterface* second = Open(ModeKind::Manage, "/catalog/other");
    ASSERT_TRUE(first && second);
    const auto& sets = app.GetModeWindowSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->GetDataManager(), sets[1]->GetDataManager());
    EXPECT_EQ(sets[0]->GetDataManager(), app.GetDataManager());
    EXPECT_EQ(sets[0]->GetFrameKind(), kFrameKindBrowser);
    EXPECT_TRUE(sets[0]->HasBrowser());

    IModeInterface* viewer = Open(ModeKind::View);
    EXPECT_EQ(app.GetModeWindowSets().back()->GetFrameKind(), kFrameKindViewer);
    EXPECT_FALSE(app.GetModeWindowSets().back()->HasBrowser());

    // Closing one set's frame leaves the others and the data manager.
    CDataManager* dm = app.GetDataManager();
    EXPECT_FALSE(app.OnModeWindowClosed(first));
    app.CloseCatalogWhenUnused(dm);
    EXPECT_EQ(app.GetModeWindowSets().size(), 2u);
    EXPECT_EQ(app.GetDataManager(), dm);
    EXPECT_FALSE(app.OnModeWindowClosed(viewer));
}

TEST_F(ModeWindowSetTest, WithoutACreatorNothingIsMade) {
    UnregisterModeFrameCreator(ModeKind::View);
    EXPECT_EQ(Open(ModeKind::View), nullptr);
    EXPECT_TRUE(app.GetModeWindowSets().empty());
    EXPECT_EQ(app.GetDataManager(), nullptr);
}

TEST_F(ModeWindowSetTest, CollectorsTakeTheFirstFrameOfTheirKindPerSet) {
    IModeInterface* viewer = Open(ModeKind::View);
    auto& viewerSet = *app.GetModeWindowSets().front();
    viewerSet.AddMode(Make(ModeKind::Photos));
    IModeInterface* browser = Open(ModeKind::Manage);
    auto& browserSet = *app.GetModeWindowSets().back();
    FakeFrame* inner = Make(ModeKind::Manage);
    browserSet.AddMode(Make(ModeKind::Online, inner));

    std::vector<IModeInterface*> out;
    GetAllModeBrowsersOnly(app.GetModeWindowSets(), out);
    EXPECT_EQ(out, std::vector<IModeInterface*>{browser});
    out.clear();
    GetAllViewers(app.GetModeWindowSets(), out);
    EXPECT_EQ(out, std::vector<IModeInterface*>{viewer});
    out.clear();
    GetAllModeBrowsers(app.GetModeWindowSets(), out);
    EXPECT_EQ(out, (std::vector<IModeInterface*>{browser, inner}));

    // Every frame once, kinds in their fixed order.
    std::vector<ModeKind> seen;
    app.ForEachModeInterface([&](IModeInterface* f) {
        seen.push_back(f->GetModeKind());
        return false;
    });
    EXPECT_EQ(seen, (std::vector<ModeKind>{ModeKind::View, ModeKind::Online, ModeKind::Photos, ModeKind::Manage}));
}

TEST_F(ModeWindowSetTest, VisitsStopAtTheFirstFalse) {
    EXPECT_TRUE(app.ForEachViewer([](IModeInterface*) -> bool { ADD_FAILURE(); return true; }));
    for (int i = 0; i < 3; ++i) Open(ModeKind::View);
    struct Case { int falseAt; bool result; int calls; };
    for (const Case c : {Case{2, false, 2}, Case{1, false, 1}, Case{0, true, 3}}) {
        int calls = 0;
        const bool r = app.ForEachViewer([&](IModeInterface*) { return ++calls != c.falseAt; });
        EXPECT_EQ(r, c.result) << c.falseAt;
        EXPECT_EQ(calls, c.calls) << c.falseAt;
    }
    EXPECT_THROW(app.ForEachViewer(CTolvexApp::FrameVisitor()), std::bad_function_call);
}

TEST_F(ModeWindowSetTest, ClosingTheLastFrameEndsTheProgramUnlessItRunsInTheTray) {
    struct Case { int runInTray; bool ends; };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SetRunInTray(c.runInTray);
        IModeInterface* frame = Open(ModeKind::Manage);
        CDataManager* dm = app.GetDataManager();
        EXPECT_EQ(app.OnModeWindowClosed(frame), c.ends) << c.runInTray;
        EXPECT_TRUE(app.GetModeWindowSets().empty());
        app.CloseCatalogWhenUnused(dm);
        // A later open makes a new set over the same data manager.
        IModeInterface* again = Open(ModeKind::Manage);
        EXPECT_EQ(app.GetDataManager(), dm);
        app.OnModeWindowClosed(again);
    }
}

TEST_F(ModeWindowSetTest, ASetWithoutActionScriptsHasNoActionServices) {
    Open(ModeKind::Manage);
    const auto& set = *app.GetModeWindowSets().front();
    EXPECT_FALSE(set.GetActionsController());
    EXPECT_FALSE(set.GetActionCategoryManager());
    EXPECT_FALSE(set.GetActionScriptManager());
    EXPECT_TRUE(app.GetActionsCategoryManagerFactory()->mutex);
}

TEST(ModeFrameParamsTest, DataManagerSettingsDefaults) {
    const DataManagerSettings s;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s.ratio2), 0x3EF0A3D6u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s.ratio1), std::bit_cast<std::uint32_t>(0.39f));
    EXPECT_EQ(std::tie(s.value1, s.value2, s.value3), std::make_tuple(0, 1, 1));
}

}  // namespace
