// The integration groups: the sync root folder block, the sibling viewer's
// own key, and which office documents the program opens itself.
#include <cstring>

#include "products/tolvex/options/integration_options.h"
#include "products/tolvex/options/options.h"
#include "products/tolvex/options/tests/options_fixture.h"

namespace {

using opttest::kRoot;

class IntegrationOptionsTest : public opttest::OptionsHome {};

TEST_F(IntegrationOptionsTest, TheSyncRootFolderIsAnOpaqueBlockAndNoneIsOneZeroByte) {
    {
        CTolvexSyncOptions s(kRoot);
        s.Load();
        EXPECT_TRUE(s.RootFolder.empty());
        EXPECT_EQ(s.ShowRootOnFolderTree, 1);
        s.ServerName = "nas";
    }
    EXPECT_EQ(Values().at("TolvexSyncRootFolderPIDL"), std::string(1, '\0'));
    EXPECT_EQ(Text("TolvexSyncServerName"), "nas");
    const std::vector<std::uint8_t> block = {4, 0, 'a', 'b', 0, 0};
    {
        CTolvexSyncOptions s(kRoot);
        s.Load();
        EXPECT_TRUE(s.RootFolder.empty());
        s.RootFolder = block;
    }
    CTolvexSyncOptions s(kRoot);
    s.Load();
    EXPECT_EQ(s.RootFolder, block);
    EXPECT_EQ(s.ServerName, "nas");
}

TEST_F(IntegrationOptionsTest, TheSiblingViewerKeepsItsOwnKeyAndIsWrittenOnlyBySave) {
    const char* names[] = {"Enable", "ThumbEnable", "ThumbMode", "ThumbSize", "ShowInfo", "ThumbOriginal"};
    const sys::DWORD defaults[] = {1, 1, 0, 1, 1, 0};
    {
        CGlimraOptions g;
        g.Load();
        g.ThumbMode = 4;
    }
    EXPECT_TRUE(Values(kGlimraKeyPath).empty());  // deleting never writes
    {
        COptions set(kRoot);
        auto g = set.GetGlimraOptions();
        SharedLocked<CGlimraOptions>::Lock(g)->ThumbMode = 4;
        set.SaveAll();
        g.Release();
    }
    auto stored = Values(kGlimraKeyPath);
    for (int i = 0; i < 6; ++i) {
        sys::DWORD v = 0;
        std::memcpy(&v, stored.at(names[i]).data(), 4);
        EXPECT_EQ(v, i == 2 ? 4u : defaults[i]) << names[i];
    }
    EXPECT_EQ(Values().count("ThumbMode"), 0u);
    CGlimraOptions g;
    g.Load();
    g.SetDefaults();
    EXPECT_EQ(g.ThumbMode, 0);
}

TEST_F(IntegrationOptionsTest, ADocumentGroupOpensInsideWhenItsBitIsSetAndTheDecoderHandlesIt) {
    Put("MsShellFileTypeFlags", 5);
    CMsShellOptions shell(kRoot);  // no shell document decoder here: nothing handled
    ASSERT_EQ(shell.DocumentGroups.size(), 6u);
    for (const MsShellDocumentGroup& g : shell.DocumentGroups) EXPECT_EQ(g.state, 0) << g.name;
    EXPECT_EQ(shell.DocumentGroups[0].name, "Word documents");

    const char16_t* exts[] = {u".doc", u".PPTX", u".xlsx"};
    MsShellSettingsEntry entries[3] = {};
    for (int i = 0; i < 3; ++i) {
        entries[i].extension = exts[i];
        entries[i].text = u"document";
        entries[i].value1 = i;
    }
    shell.SetFileTypes({3, entries});
    shell.ComputeStates();
    ASSERT_EQ(shell.FileTypes.size(), 3u);
    EXPECT_EQ(shell.FileTypes[1].extension, ".PPTX");
    const int states[] = {1, 0, 1, 0, 0, 0};  // bits 1 and 4 set; 2 clear
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shell.DocumentGroups[i].state, states[i]) << i;
    EXPECT_EQ(shell.DocumentGroups[1].extensions[2].handled, 1);  // .xlsx, bit clear
    EXPECT_EQ(shell.StateForExtension(".doc"), 1);
    EXPECT_EQ(shell.StateForExtension(".xlsx"), 0);
    EXPECT_EQ(shell.StateForExtension(".DOC"), -1);   // exact comparison
    EXPECT_EQ(shell.StateForExtension(".docx"), -1);  // not reported by the decoder

    shell.Load();  // flags again; the states stay as they were
    EXPECT_EQ(shell.FileTypeFlags, 5);
    EXPECT_EQ(shell.DocumentGroups[0].state, 1);
}

TEST_F(IntegrationOptionsTest, RestoreDefaultsLeavesTheShellGroupAlone) {
    Put("MsShellFileTypeFlags", 5);
    COptions set(kRoot);
    auto shell = set.GetMsShellOptions();
    set.RestoreDefaults();
    EXPECT_EQ(SharedLocked<CMsShellOptions>::Lock(shell)->FileTypeFlags, 5);
    shell.Release();
}

}  // namespace
