// The option set: groups created once on first request and only then, what
// SaveAll and RestoreDefaults write, sets over one root, and handles shared
// across threads.
#include <thread>
#include <vector>

#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/options.h"
#include "products/tolvex/options/tests/options_fixture.h"

namespace {

using opttest::kRoot;

class OptionSetTest : public opttest::OptionsHome {};

TEST_F(OptionSetTest, AGroupIsCreatedAndLoadedOnceWhateverTheRequests) {
    COptions set(kRoot);
    auto a = set.GetDisplayOptions();
    Put("MaskOverlayAlpha", 10);  // written after the first Load
    auto b = set.GetDisplayOptions();
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_EQ(a.UseCount(), 3);
    SharedLocked<CDisplayOptions>::Lock lock(b);
    EXPECT_EQ(lock->MaskOverlayAlpha, 75);
}

TEST_F(OptionSetTest, ASetWritesOnlyTheGroupsItWasAskedFor) {
    {
        COptions set(kRoot);
        set.SaveAll();
        EXPECT_TRUE(Values().empty());
    }
    EXPECT_TRUE(Values().empty());  // nor when it goes

    COptions set(kRoot);
    set.GetMoveCopyOptions();
    set.SaveAll();
    const auto written = Values();
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(written.count("MoveCopyScrollUnison"), 1u);
}

TEST_F(OptionSetTest, RestoreDefaultsResetsInMemoryAndTheCallerSaves) {
    Put("Dither8", 0);
    Put("StretchWallpaper", 0);
    Put("MoveCopyTab", 3);
    COptions set(kRoot);
    set.RestoreDefaults();
    // Only the colour-management group stores its defaults at once.
    for (const auto& [name, bytes] : Values()) {
        if (name.rfind("ColorMgt-", 0) == 0) continue;
        EXPECT_TRUE(name == "Dither8" || name == "StretchWallpaper" || name == "MoveCopyTab") << name;
    }
    EXPECT_EQ(Dword("Dither8"), 0u);

    set.SaveAll();
    EXPECT_EQ(Dword("Dither8"), 1u);
    EXPECT_EQ(Dword("StretchWallpaper"), 1u);
    EXPECT_EQ(Dword("MoveCopyTab"), 3u);  // its reset keeps the loaded value
    EXPECT_EQ(Dword("ConfirmDelete"), 1u);
    EXPECT_EQ(Text("ThumbCachePath"), (home / "data/QEL Systems/Tolvex/Cache").string());
    EXPECT_EQ(Text("GammaVal"), "1.000000");
}

TEST_F(OptionSetTest, TwoSetsSeeEachOthersChangesOnlyAfterASaveAndAFreshLoad) {
    COptions first(kRoot);
    COptions second(kRoot);
    auto mine = first.GetFileOperationOptions();
    auto theirs = second.GetFileOperationOptions();
    SharedLocked<CFileOperationOptions>::Lock(mine)->ConfirmDelete = 0;
    first.SaveAll();
    EXPECT_EQ(SharedLocked<CFileOperationOptions>::Lock(theirs)->ConfirmDelete, 1);
    COptions third(kRoot);
    auto fresh = third.GetFileOperationOptions();
    EXPECT_EQ(SharedLocked<CFileOperationOptions>::Lock(fresh)->ConfirmDelete, 0);
    fresh.Release();
    theirs.Release();
    mine.Release();
}

TEST_F(OptionSetTest, HandlesAreCopiedOnAnyThreadAndTheLockIsReentrant) {
    COptions set(kRoot);
    auto handle = set.GetGenericOptions();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([handle] {
            for (int i = 0; i < 2000; ++i) {
                SharedLocked<CGenericOptions> copy = handle;
                SharedLocked<CGenericOptions>::Lock outer(copy);
                SharedLocked<CGenericOptions>::Lock inner(handle);  // same thread, same group
                outer->StretchWallpaper = inner->StretchWallpaper + 1;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(handle.UseCount(), 2);  // the set's and ours
    EXPECT_EQ(SharedLocked<CGenericOptions>::Lock(handle)->StretchWallpaper, 1 + 4 * 2000);
}

}  // namespace
