// The catalog layer's windows on a display: the unable-to-connect dialog
// with the code it was given and its link, and the layer's boxes and dialog
// asked for from a worker thread, shown on the user-interface thread.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <atomic>
#include <thread>

#include "catalog/ui/catalog_ui.h"
#include "catalog/ui/unable_to_connect_dialog.h"
#include "platform/ui/app.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/widget_render.h"

namespace {

void Shoot(wxWindow* w, const std::string& name) {
    const wxImage shot = uitest::ShowAndRender(w);
    ASSERT_TRUE(shot.IsOk());
    const std::string out = std::string(TOLVEX_TEST_BUILD_DIR) + "/ui-test-" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG));
}

// Pumps the toolkit and our queues until `done` or about five seconds.
template <typename Done>
bool PumpUntil(Done done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        uitest::SettleToolkit();
        wxMilliSleep(10);
    }
    return done();
}

class CatalogWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::res::SetLanguage(1033);
        CUnableToConnectToDatabaseDialog::SetLinkOpenerForTesting([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
    }
    void TearDown() override {
        ui::Dialog::SetModalHookForTesting(nullptr);
        ui::SetMessageBoxHook(nullptr);
        CUnableToConnectToDatabaseDialog::SetLinkOpenerForTesting(nullptr);
        catui::RemoveCatalogWindows();
    }
    std::vector<std::string> opened;
};

TEST(UnableToConnectMessage, TheCodeTakesTheOneIntegerPlaceholder) {
    struct Case {
        const char* format;
        int code;
        const char* expected;
    } cases[] = {
        {"The catalog could not be opened (error %d).", 613, "The catalog could not be opened (error 613)."},
        {"%i and %d", 7, "7 and %d"},  // only the first placeholder is the code
        {"100%% sure: %u", 1019, "100% sure: 1019"},
        {"%s is not a number: %d", 5, "%s is not a number: 5"},  // nothing is read for %s
        {"no placeholder", 9, "no placeholder"},
        {"trailing %", 9, "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(CUnableToConnectToDatabaseDialog::FormatMessage(c.format, c.code), c.expected);
    }
}

TEST_F(CatalogWindowsTest, TheDialogShowsTheCodeAndItsLinkOpensTheTargetAndLeavesItOpen) {
    std::string message, linkUrl;
    bool stillOpenAfterLink = false;
    ui::Dialog::SetModalHookForTesting([&](ui::Dialog* d) {
        wxDialog* w = d->GetWxDialog();
        auto* text = wxDynamicCast(w->FindWindow(CUnableToConnectToDatabaseDialog::kMessageText), wxStaticText);
        auto* link = wxDynamicCast(w->FindWindow(CUnableToConnectToDatabaseDialog::kLink), wxHyperlinkCtrl);
        ASSERT_TRUE(text && link);
        message = text->GetLabel().utf8_string();
        linkUrl = link->GetURL().utf8_string();
        Shoot(w, "catalog-unable-to-connect");
        // A click on the link, then Enter while it has the focus.
        wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
        link->GetEventHandler()->ProcessEvent(click);
        link->SetFocus();
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(link);
        link->GetEventHandler()->ProcessEvent(enter);
        stillOpenAfterLink = w->IsModal();
        d->EndDialog(ui::IDOK);
    });
    CUnableToConnectToDatabaseDialog dialog(613, "https://help.example/catalog");
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_NE(message.find("613"), std::string::npos) << message;
    EXPECT_EQ(message.find("%d"), std::string::npos) << message;
    EXPECT_EQ(linkUrl, "https://help.example/catalog");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://help.example/catalog", "https://help.example/catalog"}));
    EXPECT_TRUE(stillOpenAfterLink);
}

TEST_F(CatalogWindowsTest, WindowsAskedForFromAWorkerOpenOnTheUserInterfaceThread) {
    cat::CCatalogCallbacks table;
    catui::AddCatalogWindows(table);
    ASSERT_TRUE(table.ShowMessageBox && table.RunUnableToConnectDialog && table.GetConnectionHelpLink);
    EXPECT_EQ(table.GetConnectionHelpLink(), ui::res::LoadString(29726));
    EXPECT_FALSE(table.GetConnectionHelpLink().empty());

    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<std::string> boxes;
    std::vector<bool> boxOnUiThread;
    ui::SetMessageBoxHook([&](const std::string& text, const std::string&, ui::UINT) {
        boxes.push_back(text);
        boxOnUiThread.push_back(std::this_thread::get_id() == uiThread);
        return ui::IDOK;
    });
    int dialogCode = 0;
    bool dialogOnUiThread = false;
    ui::Dialog::SetModalHookForTesting([&](ui::Dialog* d) {
        dialogOnUiThread = std::this_thread::get_id() == uiThread;
        std::string text;
        d->GetDlgItemText(CUnableToConnectToDatabaseDialog::kMessageText, &text);
        dialogCode = text.find("1019") != std::string::npos ? 1019 : -1;
        d->EndDialog(ui::IDOK);
    });

    // A box from the worker does not wait for the user; the dialog does, and
    // brings back the answer.
    std::atomic<int> dialogAnswer{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        table.ShowMessageBox(nullptr, "Database crash\nCall: GetAssetID\n", cat::kMessageOk);
        dialogAnswer = table.RunUnableToConnectDialog(1019, "https://help.example/catalog");
        workerDone = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return workerDone.load() && !boxes.empty(); }));
    worker.join();
    EXPECT_EQ(dialogAnswer.load(), cat::kDialogOk);
    EXPECT_TRUE(dialogOnUiThread);
    EXPECT_EQ(dialogCode, 1019);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Database crash\nCall: GetAssetID\n");
    EXPECT_TRUE(boxOnUiThread[0]);

    // On the user-interface thread itself the box is shown at once.
    table.ShowMessageBox(nullptr, "direct", cat::kMessageOk);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxOnUiThread[1]);

    // Once the windows are gone a worker's box and dialog show nothing.
    catui::RemoveCatalogWindows();
    int boxAnswer = -1, lateDialog = -1;
    std::thread late([&] {
        boxAnswer = table.ShowMessageBox(nullptr, "late", cat::kMessageOk);
        lateDialog = table.RunUnableToConnectDialog(613, "");
    });
    late.join();
    EXPECT_EQ(0, boxAnswer);
    EXPECT_EQ(cat::kDialogCancel, lateDialog);
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
