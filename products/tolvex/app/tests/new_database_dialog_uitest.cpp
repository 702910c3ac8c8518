// The New catalog dialog: the name made into a catalog file name, the path
// from folder and name, and OK refusing empty and taken names and offering to
// make a missing folder.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <filesystem>
#include <fstream>

#include "platform/system/testing/temp_dir.h"
#include "platform/ui/tests/widget_render.h"
#include "products/tolvex/app/new_database_dialog.h"
#include "platform/ui/resources.h"

namespace {

namespace fs = std::filesystem;

TEST(NewCatalogName, TheExtensionEndsTheName) {
    struct Case { const char* name; const char* expected; };
    for (const Case c : {Case{"Photos", "Photos.dbin"}, Case{"Photos.dbin", "Photos.dbin"},
                         Case{"Photos.dbin.old", "Photos.dbin.old.dbin"}, Case{"", ".dbin"},
                         Case{"a.DBIN", "a.DBIN.dbin"}}) {
        EXPECT_EQ(CNewDatabaseDlg::AddCatalogExtension(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(CNewDatabaseDlg::JoinCatalogPath("/data/Catalogs/", "Photos.dbin"), "/data/Catalogs/Photos.dbin");
    EXPECT_EQ(CNewDatabaseDlg::JoinCatalogPath("/data/Catalogs", "Photos.dbin"), "/data/Catalogs/Photos.dbin");
    EXPECT_EQ(CNewDatabaseDlg::JoinCatalogPath("//server/share", "Photos.dbin"), "//server/share/Photos.dbin");
}

class NewCatalogDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ui::res::SetLanguage(1033); }
    void TearDown() override {
        ui::Dialog::SetModalHookForTesting(nullptr);
        ui::SetMessageBoxHook(nullptr);
    }
    sys::testing::TempDir dir{"newcatalog"};
    std::vector<std::string> boxes;
    int answer = ui::IDYES;

    // Runs the dialog with the name and folder typed in and OK pressed once;
    // the dialog's result (IDCANCEL when OK left it open).
    int Run(CNewDatabaseDlg& dlg, const std::string& name, const std::string& folder) {
        ui::SetMessageBoxHook([this](const std::string& text, const std::string&, ui::UINT) {
            boxes.push_back(text);
            return answer;
        });
        ui::Dialog::SetModalHookForTesting([&](ui::Dialog* d) {
            d->SetDlgItemText(CNewDatabaseDlg::kNameEdit, name);
            d->SetDlgItemText(CNewDatabaseDlg::kFolderEdit, folder);
            auto* self = static_cast<CNewDatabaseDlg*>(d);
            self->OnOK();
            if (self->GetCatalogFile().empty()) d->EndDialog(ui::IDCANCEL);  // OK left it open
        });
        return static_cast<int>(dlg.DoModal());
    }
};

TEST_F(NewCatalogDialogTest, OkClosesOnlyOnAFreeUsableName) {
    const std::string folder = dir.path().string();
    std::ofstream(dir / "Taken.dbin") << "x";
    struct Case { const char* name; int result; std::size_t boxes; };
    for (const Case c : {Case{"  ", ui::IDCANCEL, 0}, Case{"a/b", ui::IDCANCEL, 1}, Case{"Taken", ui::IDCANCEL, 1},
                         Case{" Photos ", ui::IDOK, 0}}) {
        boxes.clear();
        CNewDatabaseDlg dlg;
        EXPECT_EQ(Run(dlg, c.name, folder + "/"), c.result) << c.name;
        EXPECT_EQ(boxes.size(), c.boxes) << c.name;
        if (c.result == ui::IDOK) {
            EXPECT_EQ(dlg.GetCatalogFile(), folder + "/Photos.dbin");
        }
    }
}

TEST_F(NewCatalogDialogTest, AMissingFolderIsOfferedAndMadeOnYes) {
    const fs::path missing = dir / "new" / "deeper";
    for (int a : {ui::IDNO, ui::IDYES}) {
        answer = a;
        boxes.clear();
        CNewDatabaseDlg dlg;
        EXPECT_EQ(Run(dlg, "Photos", missing.string()), ui::IDOK);  // it closes either way
        EXPECT_EQ(boxes.size(), 1u);  // the question
        EXPECT_EQ(fs::is_directory(missing), a == ui::IDYES);
    }
}

TEST_F(NewCatalogDialogTest, Screenshot) {
    CNewDatabaseDlg dlg;
    dlg.m_folder = "/home/user/.local/state/QEL Systems/Catalogs/110Rir";
    ui::Dialog::SetModalHookForTesting([](ui::Dialog* d) {
        d->SetDlgItemText(CNewDatabaseDlg::kNameEdit, "Holidays");
        const wxImage shot = uitest::ShowAndRender(d->GetWxDialog());
        ASSERT_TRUE(shot.IsOk());
        shot.SaveFile(wxString::FromUTF8(std::string(TOLVEX_TEST_BUILD_DIR) + "/ui-test-new-catalog.png"),
                      wxBITMAP_TYPE_PNG);
        d->EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

}  // namespace
