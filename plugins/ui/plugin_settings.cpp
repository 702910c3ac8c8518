#include "plugins/ui/plugin_settings.h"

#include <wx/artprov.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/propdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

#include "platform/system/registry.h"
#include "platform/system/text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "plugins/plug_in.h"
#include "plugins/plugin_certification.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_quarantine.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_text.h"
#include "plugins/ui/modal_hook.h"

namespace {

// Control ids of the pages (template ids per kind below).
constexpr int kList = 6710, kSettings = 6711, kHelpButton = 6723, kUp = 6714, kDown = 6715, kFolder = 6716,
              kChangeFolder = 6717, kIgnoreExtensions = 6771;

struct KindPage {
    std::int32_t kind;
    unsigned templateId;
    int helpContext;
};
// In the sheet's order.
constexpr KindPage kPages[] = {{kKindDecoders, 6706, 711}, {kKindEncoders, 6707, 721}, {kKindArchives, 6702, 731},
                               {kKindCameras, 6705, 741},  {kKindCommands, 6704, 751}, {kKindPanes, 6709, 761},
                               {kKindFilters, 6772, 771}};

std::function<int(wxDialog*)> g_dialogHook;

wxString Text(unsigned id) { return wxString::FromUTF8(PlugInString(id)); }
wxString Wide(const std::u16string& s) { return wxString::FromUTF8(plugtext::ToNarrow(std::u16string_view(s))); }

// The plug-in's icon from its file, else the kind's generic one.
wxBitmap IconOf(const PlugIn* p, int size) {
    const std::vector<std::uint8_t> png = p ? p->GetIcon(size > 16) : std::vector<std::uint8_t>();
    if (!png.empty()) {
        wxMemoryInputStream in(png.data(), png.size());
        wxImage image(in, wxBITMAP_TYPE_PNG);
        if (image.IsOk()) return wxBitmap(image.Rescale(size, size, wxIMAGE_QUALITY_HIGH));
    }
    return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_OTHER, wxSize(size, size));
}

// "Certified", "CertifiedThirdParty", anything else.
wxString CertificationText(const PlugIn* p) {
    if (sys::EqualsNoCase(p->m_certification, "Certified")) return Text(6775);
    if (sys::EqualsNoCase(p->m_certification, "CertifiedThirdParty")) return Text(6774);
    return Text(6773);
}

// ---- one page of the sheet -----------------------------------------------------------------------

class PlugInPage : public wxPanel {
public:
    PlugInPage(wxWindow* sheet, const KindPage& kind, const PlugInHelpFunction& help)
        : m_kind(kind), m_help(help) {
        ui::res::LoadPanel(this, sheet, kind.templateId);
        m_list = wxDynamicCast(FindWindow(kList), wxListCtrl);
        if (!m_list) return;
        CPlugInManager& manager = PlugInManager();
        if (auto* folder = wxDynamicCast(FindWindow(kFolder), wxStaticText))
            folder->SetLabel(wxString::FromUTF8(manager.displayedFolder));
        m_list->EnableCheckBoxes(true);
        const bool formats = kind.kind == kKindArchives || kind.kind == kKindDecoders || kind.kind == kKindEncoders;
        const unsigned headers[] = {6730, 6768, 6777, 6732, 6734};
        const int widths[] = {125, 60, 125, 200, 160};
        m_columns = formats ? 5 : 3;
        for (int c = 0; c < m_columns; ++c) m_list->AppendColumn(Text(headers[c]), wxLIST_FORMAT_LEFT, widths[c]);
        m_images = std::make_unique<wxImageList>(16, 16, true, 0);
        m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
        m_plugIns = manager.GetPlugIns(kind.kind);
        for (PlugIn* p : m_plugIns) ReadSigner(p);
        if (formats) SortPlugIns();
        Fill();
        SizeColumns();
        if (auto* ignore = wxDynamicCast(FindWindow(kIgnoreExtensions), wxCheckBox))
            ignore->SetValue(manager.ignoreFileExtension != 0);
        if (!m_plugIns.empty()) {
            m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
        UpdateButtons();
        Bind(wxEVT_LIST_ITEM_CHECKED, &PlugInPage::OnChecked, this);
        Bind(wxEVT_LIST_ITEM_UNCHECKED, &PlugInPage::OnChecked, this);
        Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
        Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnSettings(); });
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSettings(); }, kSettings);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, kHelpButton);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(-1); }, kUp);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(1); }, kDown);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeFolder(); }, kChangeFolder);
        Bind(wxEVT_CHECKBOX, [](wxCommandEvent& e) { PlugInManager().ignoreFileExtension = e.IsChecked() ? 1 : 0; },
             kIgnoreExtensions);
        Bind(wxEVT_HELP, [this](wxHelpEvent& e) {
            if (!m_help) return;
            const int map[] = {6716, 701, kList, m_kind.helpContext, kUp, 712, kDown, 713, 0, 0};
            if (auto* w = wxDynamicCast(e.GetEventObject(), wxWindow)) m_help(w, 12, map);
        });
    }

    // The sheet's OK: every check box into its plug-in, the kind's cache stored.
    void Apply() {
        for (int i = 0; i < m_list->GetItemCount(); ++i) CarryCheck(i);
        PlugInManager().StoreInfoCache(m_kind.kind);
    }

    std::int32_t Kind() const { return m_kind.kind; }
    wxListCtrl* List() const { return m_list; }
    PlugIn* At(int item) const { return reinterpret_cast<PlugIn*>(m_list->GetItemData(item)); }

private:
    void Fill() {
        m_list->DeleteAllItems();
        m_images->RemoveAll();
        for (std::size_t i = 0; i < m_plugIns.size(); ++i) {
            PlugIn* p = m_plugIns[i];
            const int image = m_images->Add(IconOf(p, 16));
            const long item = m_list->InsertItem(static_cast<long>(i), Wide(p->GetInfoText(0, 260)), image);
            m_list->SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(p));
            m_list->CheckItem(item, p->IsEnabled());
            m_list->SetItem(item, 1, CertificationText(p));
            for (int c = 2; c < m_columns; ++c) m_list->SetItem(item, c, Wide(p->GetInfoText(c, 260)));
        }
    }

    void SizeColumns() {
        if (m_plugIns.empty()) return;
        m_list->SetColumnWidth(0, wxLIST_AUTOSIZE);
        m_list->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
        for (int c = 2; c < m_columns; ++c) m_list->SetColumnWidth(c, wxLIST_AUTOSIZE);
    }

    void SortPlugIns() {
        std::stable_sort(m_plugIns.begin(), m_plugIns.end(), [](const PlugIn* a, const PlugIn* b) { return a->IsBefore(*b); });
    }

    int Focused() const { return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED)); }

    void CarryCheck(int item) {
        PlugIn* p = At(item);
        const bool on = m_list->IsItemChecked(item);
        if (p->IsEnabled() != on) {
            p->SetEnabled(on);
            PlugInManager().settingsChanged = 1;
        }
    }

    void OnChecked(wxListEvent& e) {
        CarryCheck(static_cast<int>(e.GetIndex()));
        UpdateButtons();
    }

    void UpdateButtons() {
        const int item = Focused();
        PlugIn* p = item >= 0 ? At(item) : nullptr;
        const std::uint16_t flags = p ? p->m_flags.load() : 0;
        const auto enable = [this](int id, bool on) {
            if (wxWindow* w = FindWindow(id)) w->Enable(on);
        };
        enable(kSettings, p && p->IsEnabled() && (flags & kPlugInHasDialog));
        enable(kHelpButton, p && p->IsEnabled() && (flags & kPlugInHasHelp));
        enable(kUp, item > 0);
        enable(kDown, item >= 0 && item < m_list->GetItemCount() - 1);
    }

    void OnSettings() {
        const int item = Focused();
        PlugIn* p = item >= 0 ? At(item) : nullptr;
        if (!p || !p->IsEnabled() || !(p->m_flags.load() & kPlugInHasDialog)) return;
        p->ShowPlugInDialog(this);
        p->ReloadInfo();
        for (int c = 2; c < m_columns; ++c) m_list->SetItem(item, c, Wide(p->GetInfoText(c, 260)));
    }

    void OnHelp() {
        const int item = Focused();
        PlugIn* p = item >= 0 ? At(item) : nullptr;
        if (p && p->IsEnabled() && (p->m_flags.load() & kPlugInHasHelp)) p->Help(this, 1, 0);
    }

    // Swaps the focused plug-in with its neighbour by priority, then sorts.
    void Move(int direction) {
        const int item = Focused();
        const int other = item + direction;
        if (item < 0 || other < 0 || other >= m_list->GetItemCount()) return;
        for (int i = 0; i < m_list->GetItemCount(); ++i) CarryCheck(i);
        PlugIn* p = At(item);
        PlugIn* q = At(other);
        p->m_priority = static_cast<std::uint16_t>(p->m_priority + direction);
        q->m_priority = static_cast<std::uint16_t>(q->m_priority - direction);
        SortPlugIns();
        Fill();
        const auto at = std::find(m_plugIns.begin(), m_plugIns.end(), p);
        const long moved = static_cast<long>(at - m_plugIns.begin());
        m_list->SetItemState(moved, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(moved);
        UpdateButtons();
    }

    void OnChangeFolder() {
        CPlugInManager& manager = PlugInManager();
        wxDirDialog picker(this, Text(6738), wxString::FromUTF8(manager.displayedFolder));
        if (RunPlugInModal(&picker) != wxID_OK) return;
        std::string folder = picker.GetPath().utf8_string();
        if (folder.empty() || folder.back() != '/') folder += '/';
        PlugInRegKey(kPlugInSettingsKey, true).SetString("PIFolderV2", folder);
        manager.displayedFolder = folder;
        if (auto* label = wxDynamicCast(FindWindow(kFolder), wxStaticText)) label->SetLabel(wxString::FromUTF8(folder));
        ui::MessageBox(nullptr, PlugInString(6739), PlugInString(6767), ui::MB_OK);
    }

    KindPage m_kind;
    PlugInHelpFunction m_help;
    wxListCtrl* m_list = nullptr;
    std::unique_ptr<wxImageList> m_images;
    std::vector<PlugIn*> m_plugIns;
    int m_columns = 3;
};

// ---- the scan progress window ---------------------------------------------------------------------

wxDialog* g_scanWindow = nullptr;

void ShowScanProgress(PlugIn* p) {
    CPlugInManager& manager = PlugInManager();
    if (manager.quiet || !p) return;
    if (!g_scanWindow) {
        auto* dialog = new wxDialog;
        if (!ui::res::LoadDialog(dialog, static_cast<wxWindow*>(manager.scanProgressOwner), 6703)) {
            delete dialog;
            return;  // no window, the scan goes on
        }
        manager.scanProgressOwner = nullptr;
        if (auto* title = wxDynamicCast(dialog->FindWindow(6722), wxStaticText)) {
            wxString text = title->GetLabel();
            text.Replace("%1", Wide(plugtext::FromFixed(manager.hostInfo.m_product, 40)));
            title->SetLabel(text);
        }
        g_scanWindow = dialog;
    }
    g_scanWindow->Show();
    const std::string& path = p->m_path;
    const auto slash = path.find_last_of('/');
    if (auto* name = wxDynamicCast(g_scanWindow->FindWindow(6728), wxStaticText))
        name->SetLabel(wxString::FromUTF8(p->FileName()));
    if (auto* folder = wxDynamicCast(g_scanWindow->FindWindow(6727), wxStaticText))
        folder->SetLabel(wxString::FromUTF8(slash == std::string::npos ? std::string() : path.substr(0, slash)));
    if (auto* icon = wxDynamicCast(g_scanWindow->FindWindow(6721), wxStaticBitmap)) icon->SetBitmap(IconOf(p, 32));
    g_scanWindow->Layout();
    g_scanWindow->Update();
}

void CloseScanWindow() {
    if (!g_scanWindow) return;
    g_scanWindow->Destroy();
    g_scanWindow = nullptr;
}

// ---- the plug-in fault dialog -------------------------------------------------------------------

void ShowFaultDialog(PlugIn* p) {
    wxDialog dialog;
    if (!ui::res::LoadDialog(&dialog, nullptr, 6701)) return;
    if (auto* path = wxDynamicCast(dialog.FindWindow(6718), wxStaticText)) path->SetLabel(wxString::FromUTF8(p->m_path));
    if (auto* text = wxDynamicCast(dialog.FindWindow(6719), wxStaticText)) {
        wxString t = text->GetLabel();
        t.Replace("%1", Wide(plugtext::FromFixed(PlugInManager().hostInfo.m_product, 40)));
        text->SetLabel(t);
        text->Wrap(380);
    }
    if (auto* icon = wxDynamicCast(dialog.FindWindow(6721), wxStaticBitmap)) icon->SetBitmap(IconOf(p, 32));
    dialog.Fit();
    dialog.CentreOnParent();
    if (RunPlugInModal(&dialog) != wxID_OK) return;
    p->SetEnabled(false);
    p->Unload();
    auto* keep = wxDynamicCast(dialog.FindWindow(6720), wxCheckBox);
    if (keep && keep->GetValue()) PlugInManager().StoreInfoCache(kKindAll);
}

}  // namespace

void SetPlugInDialogHookForTesting(std::function<int(wxDialog*)> hook) { g_dialogHook = std::move(hook); }

int RunPlugInModal(wxDialog* dialog) { return g_dialogHook ? g_dialogHook(dialog) : dialog->ShowModal(); }

int ShowPlugInSettings(wxWindow* owner, PlugInHelpFunction help, std::int32_t kinds) {
    CPlugInManager& manager = PlugInManager();
    wxPropertySheetDialog sheet(owner, wxID_ANY, Text(6767));
    sheet.CreateButtons(wxOK | wxCANCEL | wxHELP);
    std::vector<PlugInPage*> pages;
    for (const KindPage& k : kPages) {
        if (!(kinds & k.kind)) continue;
        if (k.kind == kKindCameras && manager.GetCameraPlugIns().empty()) continue;
        auto* page = new PlugInPage(sheet.GetBookCtrl(), k, help);
        sheet.GetBookCtrl()->AddPage(page, wxString::FromUTF8(ui::res::LoadTemplateCaption(k.templateId)));
        pages.push_back(page);
    }
    if (pages.empty()) return kSettingsNoPage;
    sheet.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        if (help) help(&sheet, 1, reinterpret_cast<const void*>(700));
    }, wxID_HELP);
    sheet.LayoutDialog();
    sheet.CentreOnParent();
    manager.settingsChanged = 0;
    const std::uint8_t ignoreBefore = manager.ignoreFileExtension;
    const int result = RunPlugInModal(&sheet);
    if (result == wxID_OK)
        for (PlugInPage* page : pages) page->Apply();
    for (std::int32_t kind : {kKindArchives, kKindCameras, kKindDecoders, kKindEncoders, kKindFilters})
        manager.SortPlugIns(kind);
    if (result == wxID_OK) {
        if (manager.ignoreFileExtension != ignoreBefore)
            PlugInRegKey(kPlugInSettingsKey, true).SetBinary("IgnoreFileExtension", &manager.ignoreFileExtension, 1);
        if (manager.settingsChanged) return kSettingsRestart;
    }
    manager.settingsChanged = 0;
    if (result == wxID_OK) return kSettingsClosed;
    return result == wxID_CANCEL ? kSettingsCancelled : kSettingsFailed;
}

int ShowQuarantineDialog(wxWindow* owner) {
    PlugInQuarantine& quarantine = PlugInQuarantineList();
    quarantine.Start();  // the list as the registry holds it now
    wxDialog dialog;
    if (!ui::res::LoadDialog(&dialog, owner, 6700)) return -1;
    auto* list = wxDynamicCast(dialog.FindWindow(6724), wxListCtrl);
    auto* remove = dialog.FindWindow(6725);
    auto* enable = wxDynamicCast(dialog.FindWindow(6726), wxCheckBox);
    if (!list || !remove || !enable) return -1;
    list->AppendColumn(Text(6769), wxLIST_FORMAT_LEFT, 100);
    list->AppendColumn(Text(6770), wxLIST_FORMAT_LEFT, 100);
    std::vector<std::string> files = quarantine.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto slash = files[i].find_last_of('/');
        const long item = list->InsertItem(static_cast<long>(i), wxString::FromUTF8(plugtext::FileNameOf(files[i])));
        list->SetItem(item, 1, wxString::FromUTF8(slash == std::string::npos ? std::string() : files[i].substr(0, slash)));
    }
    if (!files.empty()) {
        list->SetColumnWidth(0, wxLIST_AUTOSIZE);
        list->SetColumnWidth(1, wxLIST_AUTOSIZE);
    }
    enable->SetValue(quarantine.IsEnabled());
    const auto update = [&] { remove->Enable(list->GetSelectedItemCount() > 0); };
    update();
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent&) { update(); });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [&](wxListEvent&) { update(); });
    remove->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        for (long item; (item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0;) {
            list->DeleteItem(item);
            files.erase(files.begin() + item);
        }
        update();
    });
    dialog.CentreOnParent();
    const int result = RunPlugInModal(&dialog);
    if (result == wxID_OK) quarantine.Apply(enable->GetValue(), files);
    return result;
}

void ShowQuarantine(wxWindow* owner) { ShowQuarantineDialog(owner); }

void InstallPlugInHostUi() {
    SetPlugInStringLoader(ui::res::TryLoadString);
    CPlugInManager& manager = PlugInManager();
    manager.askUser = [](unsigned caption, unsigned text) {
        return ui::MessageBox(nullptr, PlugInString(text), PlugInString(caption), ui::MB_YESNO | ui::MB_ICONWARNING) ==
               ui::IDYES;
    };
    PlugInQuarantineList().SetPrompt([](const std::string& caption, const std::string& text) {
        return ui::MessageBox(nullptr, text, caption, ui::MB_YESNO | ui::MB_ICONERROR) == ui::IDYES;
    });
    manager.showFaultDialog = ShowFaultDialog;
    manager.scanProgress = ShowScanProgress;
    manager.closeScanProgress = CloseScanWindow;
}
