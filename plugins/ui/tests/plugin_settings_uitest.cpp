// The plug-in manager's windows on a display: the settings sheet and its
// list pages over test plug-ins of every kind, what OK and Cancel leave
// behind, moving plug-ins in the order, the scan progress window, the
// quarantine dialog and the fault dialog; screenshots for people to look at.
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/propdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>

#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/widget_render.h"
#include "plugins/cx_plug_in.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/tests/plugin_test_env.h"
#include "plugins/ui/plugin_settings.h"

using namespace plugtest;

namespace {

// Shows a window the hook got instead of running it, and keeps its picture.
void Shoot(wxWindow* w, const std::string& name) {
    const wxImage shot = uitest::ShowAndRender(w);
    ASSERT_TRUE(shot.IsOk());
    const std::string out = std::string(TOLVEX_TEST_BUILD_DIR) + "/ui-test-" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG));
}

wxListCtrl* ListOf(wxWindow* page) { return wxDynamicCast(page->FindWindow(6710), wxListCtrl); }

class PlugInWindowsTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ui::res::SetLanguage(1033);
        InstallPlugInHostUi();
        ui::SetMessageBoxHook([this](const std::string& text, const std::string&, ui::UINT) {
            messages.push_back(text);
            return ui::IDOK;
        });
    }
    void TearDown() override {
        SetPlugInDialogHookForTesting(nullptr);
        ui::SetMessageBoxHook(nullptr);
        PlugInManager().CloseScanProgress();
        HostFixture::TearDown();
    }
    void LinkEveryKind() {
        Link("ID_TestWide.apl");
        Link("ID_TestNarrow.apl");
        for (const char* f : {"IE_TestWide.apl", "IE_TestNarrow.apl", "AM_TestWW.apl", "DC_Test.apl",
                              "CX_TestNarrowInvoke.apl", "CX_TestUnprefixed.apl", "PX_Test.apl", "IF_Test.apl"})
            Link(f, "kinds");
        std::filesystem::create_symlink(std::string(STANDARD_PLUGIN_DIR) + "/IE_QELStd.apl", plugins + "/IE_QELStd.apl");
    }
    static bool IgnoreValueWritten() {
        std::vector<std::uint8_t> bytes;
        return PlugInRegKey(kPlugInSettingsKey, false).Query("IgnoreFileExtension", &bytes);
    }
    std::vector<std::string> messages;
};

TEST_F(PlugInWindowsTest, SheetShowsAPagePerKindWithItsColumnsAndCertification) {
    LinkEveryKind();
    Start();
    struct Expected {
        const char* firstFile;  // decoders, encoders and archives are sorted; the others keep scan order
        int columns;
        int items;
    };
    std::vector<Expected> pages;
    std::vector<std::string> certification;
    bool ignoreBox = false;
    SetPlugInDialogHookForTesting([&](wxDialog* d) {
        auto* sheet = wxDynamicCast(d, wxPropertySheetDialog);
        if (!sheet) return wxID_CANCEL;
        wxBookCtrlBase* book = sheet->GetBookCtrl();
        for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
            wxListCtrl* list = ListOf(book->GetPage(i));
            if (!list) continue;
            pages.push_back({nullptr, list->GetColumnCount(), list->GetItemCount()});
            for (int item = 0; item < list->GetItemCount(); ++item)
                certification.push_back(list->GetItemText(item, 1).utf8_string());
        }
        ignoreBox = book->GetPage(0)->FindWindow(6771) != nullptr;
        book->SetSelection(0);
        Shoot(sheet, "plugin-settings-decoders");
        book->SetSelection(1);
        Shoot(sheet, "plugin-settings-encoders");
        sheet->Hide();
        return wxID_CANCEL;
    });
    EXPECT_EQ(ShowPlugInSettings(nullptr, nullptr, kKindAll), kSettingsCancelled);
    // Decoders, encoders, archives, cameras, commands, panes, filters.
    ASSERT_EQ(pages.size(), 7u);
    const int columns[] = {5, 5, 5, 3, 3, 3, 3};
    const int items[] = {2, 3, 1, 1, 2, 1, 1};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].columns, columns[i]);
        EXPECT_EQ(pages[i].items, items[i]);
    }
    EXPECT_TRUE(ignoreBox);
    // The test plug-ins are sealed by the build; the unsealed decoders are not.
    const std::string certified = PlugInString(6775), uncertified = PlugInString(6773);
    EXPECT_NE(std::find(certification.begin(), certification.end(), certified), certification.end());
    EXPECT_NE(std::find(certification.begin(), certification.end(), uncertified), certification.end());
}

TEST_F(PlugInWindowsTest, OkAndCancelLeaveWhatTheSheetPromises) {
    LinkEveryKind();
    std::filesystem::remove(plugins + "/DC_Test.apl");
    Start();
    bool called = false;
    SetPlugInDialogHookForTesting([&](wxDialog*) {
        called = true;
        return wxID_OK;
    });
    // The cameras' page alone, and no camera plug-in: nothing is shown.
    EXPECT_EQ(ShowPlugInSettings(nullptr, nullptr, kKindCameras), kSettingsNoPage);
    EXPECT_FALSE(called);

    struct Case {
        const char* name;
        bool uncheckFirst;  // the first decoder switched off
        bool toggleIgnore;  // the decoder page's "ignore file extensions"
        int answer;         // how the sheet ends
        int result;
        bool ignoreWritten;
    };
    const Case cases[] = {
        {"cancel after a plug-in was switched off", true, true, wxID_CANCEL, kSettingsCancelled, false},
        {"OK after only the extension box changed", false, true, wxID_OK, kSettingsClosed, true},
        {"OK after a plug-in was switched off", true, false, wxID_OK, kSettingsRestart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::RegDeleteValue(PlugInRegKey(kPlugInSettingsKey, true).Handle(), "IgnoreFileExtension");
        for (PlugIn* p : PlugInManager().GetAllPlugIns()) p->SetEnabled(true);
        PlugInManager().ignoreFileExtension = 0;
        PlugIn* switched = nullptr;
        SetPlugInDialogHookForTesting([&](wxDialog* d) {
            auto* sheet = wxDynamicCast(d, wxPropertySheetDialog);
            wxWindow* page = sheet->GetBookCtrl()->GetPage(0);
            wxListCtrl* list = ListOf(page);
            if (c.uncheckFirst) {
                switched = reinterpret_cast<PlugIn*>(list->GetItemData(0));
                list->CheckItem(0, false);
                uitest::SettleToolkit();
                // Switched off at once, before the sheet ends.
                EXPECT_FALSE(switched->IsEnabled());
            }
            if (c.toggleIgnore) {
                auto* box = wxDynamicCast(page->FindWindow(6771), wxCheckBox);
                box->SetValue(true);
                wxCommandEvent e(wxEVT_CHECKBOX, 6771);
                e.SetEventObject(box);
                e.SetInt(1);
                box->GetEventHandler()->ProcessEvent(e);
            }
            return c.answer;
        });
        EXPECT_EQ(ShowPlugInSettings(nullptr, nullptr, kKindAll), c.result);
        EXPECT_EQ(IgnoreValueWritten(), c.ignoreWritten);
        // Cancel does not switch the plug-in back on.
        if (switched) {
            EXPECT_FALSE(switched->IsEnabled());
        }
        EXPECT_EQ(PlugInManager().settingsChanged, c.result == kSettingsRestart ? 1u : 0u);
    }
}

TEST_F(PlugInWindowsTest, MovingCommandsSwapsPrioritiesAndSortsTheList) {
    LinkEveryKind();
    Start();
    std::vector<std::string> before, after;
    std::vector<bool> upEnabled;
    SetPlugInDialogHookForTesting([&](wxDialog* d) {
        auto* sheet = wxDynamicCast(d, wxPropertySheetDialog);
        // The commands' page alone.
        EXPECT_EQ(sheet->GetBookCtrl()->GetPageCount(), 1u);
        EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Commands");
        wxWindow* commands = sheet->GetBookCtrl()->GetPage(0);
        wxListCtrl* list = ListOf(commands);
        const auto names = [&] {
            std::vector<std::string> out;
            for (int i = 0; i < list->GetItemCount(); ++i)
                out.push_back(reinterpret_cast<PlugIn*>(list->GetItemData(i))->FileName());
            return out;
        };
        const auto press = [&](int id) {
            wxCommandEvent e(wxEVT_BUTTON, id);
            e.SetEventObject(commands->FindWindow(id));
            commands->GetEventHandler()->ProcessEvent(e);
        };
        before = names();
        upEnabled.push_back(commands->FindWindow(6714)->IsEnabled());  // first item focused
        press(6714);                                                    // up from the top: nothing
        EXPECT_EQ(names(), before);
        press(6715);  // down
        after = names();
        upEnabled.push_back(commands->FindWindow(6714)->IsEnabled());
        return wxID_CANCEL;
    });
    ShowPlugInSettings(nullptr, nullptr, kKindCommands);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(upEnabled, (std::vector<bool>{false, true}));  // the moved item is now the second
    const auto commands = PlugInManager().GetCommandPlugIns();
    ASSERT_EQ(commands.size(), 2u);
    // Scan order had both at one priority: the moved one is now one below the other.
    const PlugIn* moved = commands[0]->FileName() == before[0] ? commands[0] : commands[1];
    const PlugIn* other = moved == commands[0] ? commands[1] : commands[0];
    EXPECT_EQ(moved->m_priority, other->m_priority + 2);
}

TEST_F(PlugInWindowsTest, ScanProgressShowsEachFileUnlessQuiet) {
    LinkEveryKind();
    PlugInManagerParams params;
    params.productName = "Tolvex";
    params.quiet = 1;
    PlugInManager().InitPlugInManager(params, 1, 0);
    PlugInManager().EnableSilentQuarantine();
    PlugInManager().AddPlugInFolder(plugins);
    PlugInManager().ScanPlugInFolders(kKindAll);
    EXPECT_EQ(wxWindow::FindWindowById(6728), nullptr);  // quiet: never a window
    PlugInManager().ShutdownPlugInManager();

    params.quiet = 0;
    PlugInManager().InitPlugInManager(params, 1, 0);
    PlugInManager().EnableSilentQuarantine();
    PlugInManager().AddPlugInFolder(plugins);
    PlugInManager().ScanPlugInFolders(kKindAll);
    auto* name = wxDynamicCast(wxWindow::FindWindowById(6728), wxStaticText);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->GetLabel().EndsWith(".apl"));
    wxWindow* window = wxGetTopLevelParent(name);
    auto* title = wxDynamicCast(window->FindWindow(6722), wxStaticText);
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->GetLabel().Find("Tolvex"), wxNOT_FOUND);
    EXPECT_EQ(title->GetLabel().Find("%1"), wxNOT_FOUND);
    Shoot(window, "plugin-scan-progress");
    PlugInManager().CloseScanProgress();
    uitest::SettleToolkit();
    EXPECT_EQ(wxWindow::FindWindowById(6728), nullptr);
}

TEST_F(PlugInWindowsTest, QuarantineDialogRemovesTheChosenFilesOnOk) {
    Start();
    PlugInQuarantineList().Apply(true, {"/photos/broken one.jpg", "/photos/broken two.tif", "/other/three.png"});
    struct Case {
        int answer;
        std::vector<std::string> left;
    };
    const Case cases[] = {{wxID_CANCEL, {"/photos/broken one.jpg", "/photos/broken two.tif", "/other/three.png"}},
                          {wxID_OK, {"/photos/broken one.jpg", "/other/three.png"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SetPlugInDialogHookForTesting([&](wxDialog* d) {
            auto* list = wxDynamicCast(d->FindWindow(6724), wxListCtrl);
            EXPECT_EQ(list->GetItemCount(), 3);
            EXPECT_EQ(list->GetItemText(1, 0), "broken two.tif");
            EXPECT_EQ(list->GetItemText(1, 1), "/photos");
            EXPECT_FALSE(d->FindWindow(6725)->IsEnabled());  // nothing chosen yet
            list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            EXPECT_TRUE(d->FindWindow(6725)->IsEnabled());
            if (c.answer == wxID_OK) Shoot(d, "plugin-quarantine");
            wxCommandEvent e(wxEVT_BUTTON, 6725);
            e.SetEventObject(d->FindWindow(6725));
            d->FindWindow(6725)->GetEventHandler()->ProcessEvent(e);
            EXPECT_EQ(list->GetItemCount(), 2);
            d->Hide();
            return c.answer;
        });
        EXPECT_EQ(ShowQuarantineDialog(nullptr), c.answer);
        PlugInQuarantineList().Start();
        EXPECT_EQ(PlugInQuarantineList().Files(), c.left);
    }
}

TEST_F(PlugInWindowsTest, FaultDialogSwitchesThePlugInOff) {
    Link("CX_TestNarrowInvoke.apl", "kinds");
    Start();
    PlugInManager().DisableSilentQuarantine();
    CX_PlugIn* command = PlugInManager().GetCommandPlugIns().front();
    ASSERT_TRUE(command->IsEnabled());
    struct Case {
        int answer;
        bool enabledAfter;
    };
    for (const Case& c : {Case{wxID_CANCEL, true}, Case{wxID_OK, false}}) {
        SCOPED_TRACE(c.answer);
        bool shown = false;
        SetPlugInDialogHookForTesting([&](wxDialog* d) {
            shown = true;
            auto* path = wxDynamicCast(d->FindWindow(6718), wxStaticText);
            EXPECT_TRUE(path && path->GetLabel().EndsWith("CX_TestNarrowInvoke.apl"));
            if (c.answer == wxID_OK) Shoot(d, "plugin-fault");
            d->Hide();
            return c.answer;
        });
        PlugInManager().showFaultDialog(command);
        EXPECT_TRUE(shown);
        EXPECT_EQ(command->IsEnabled(), c.enabledAfter);
    }
}

}  // namespace
