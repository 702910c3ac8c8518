#include "platform/ui/toolbar_customize.h"

#include <wx/checklst.h>
#include <wx/dialog.h>

#include <algorithm>

#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/tool_bar.h"

namespace ui {

namespace {
// The dialog template and its controls.
constexpr UINT kTemplate = 61441;
constexpr int kIdList = 1001;
constexpr int kIdUp = 1002;
constexpr int kIdDown = 1003;
constexpr int kIdSeparator = 1004;
constexpr int kIdRemove = 1005;
constexpr int kIdReset = 1006;
constexpr UINT kSeparatorText = 61442;
}  // namespace

ToolBarCustomizeDialog::ToolBarCustomizeDialog(ToolBar& bar) : m_bar(bar) {
    const std::vector<UINT> shown = bar.GetButtons();
    for (UINT cmd : shown) m_items.push_back(Item{cmd, true});
    for (UINT cmd : bar.GetAvailableButtons())
        if (cmd && std::find(shown.begin(), shown.end(), cmd) == shown.end()) m_items.push_back(Item{cmd, false});
}

ToolBarCustomizeDialog::~ToolBarCustomizeDialog() {
    if (m_dialog) m_dialog->Destroy();
}

std::string ToolBarCustomizeDialog::ItemLabel(size_t index) const {
    if (index >= m_items.size()) return {};
    if (m_items[index].cmd == 0) return res::LoadString(kSeparatorText);
    return res::LoadCommandString(m_items[index].cmd).tooltip;
}

bool ToolBarCustomizeDialog::MoveUp(size_t index) {
    if (index == 0 || index >= m_items.size()) return false;
    std::swap(m_items[index - 1], m_items[index]);
    Refill(static_cast<int>(index - 1));
    return true;
}

bool ToolBarCustomizeDialog::MoveDown(size_t index) {
    if (index + 1 >= m_items.size()) return false;
    std::swap(m_items[index], m_items[index + 1]);
    Refill(static_cast<int>(index + 1));
    return true;
}

bool ToolBarCustomizeDialog::SetShown(size_t index, bool shown) {
    if (index >= m_items.size()) return false;
    m_items[index].shown = shown;
    Refill(static_cast<int>(index));
    return true;
}

bool ToolBarCustomizeDialog::InsertSeparator(size_t index) {
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), Item{0, true});
    Refill(static_cast<int>(index));
    return true;
}

bool ToolBarCustomizeDialog::RemoveSeparator(size_t index) {
    if (index >= m_items.size() || m_items[index].cmd != 0) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    Refill(m_items.empty() ? -1 : static_cast<int>(std::min(index, m_items.size() - 1)));
    return true;
}

void ToolBarCustomizeDialog::Reset() {
    m_items.clear();
    for (UINT cmd : m_bar.GetAvailableButtons()) m_items.push_back(Item{cmd, true});
    Refill(0);
}

std::vector<UINT> ToolBarCustomizeDialog::GetResult() const {
    std::vector<UINT> out;
    for (const Item& it : m_items) {
        if (!it.shown) continue;
        if (it.cmd == 0 && (out.empty() || out.back() == 0)) continue;
        out.push_back(it.cmd);
    }
    if (!out.empty() && out.back() == 0) out.pop_back();
    return out;
}

bool ToolBarCustomizeDialog::Apply() {
    const std::vector<UINT> result = GetResult();
    if (result == m_bar.GetButtons()) return false;
    return m_bar.SetButtons(result);
}

int ToolBarCustomizeDialog::Selection() const {
    return m_list ? m_list->GetSelection() : wxNOT_FOUND;
}

void ToolBarCustomizeDialog::Refill(int select) {
    if (!m_list) return;
    m_list->Freeze();
    m_list->Clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_list->Append(wxString::FromUTF8(ItemLabel(i)));
        m_list->Check(static_cast<unsigned>(i), m_items[i].shown);
    }
    if (select >= 0 && static_cast<size_t>(select) < m_items.size()) m_list->SetSelection(select);
    m_list->Thaw();
}

bool ToolBarCustomizeDialog::Create(wxWindow* parent, const std::string& title) {
    if (m_dialog) return false;
    auto* dlg = new wxDialog;
    if (!res::LoadDialog(dlg, parent, kTemplate)) {
        delete dlg;
        return false;
    }
    m_dialog = dlg;
    m_list = dynamic_cast<wxCheckListBox*>(m_dialog->FindWindow(kIdList));
    if (!m_list) return false;
    if (!title.empty()) m_dialog->SetTitle(wxString::FromUTF8(title));

    m_list->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
        const unsigned i = static_cast<unsigned>(e.GetInt());
        if (i < m_items.size()) m_items[i].shown = m_list->IsChecked(i);
    });
    m_dialog->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        const int sel = Selection();
        switch (e.GetId()) {
            case kIdUp: if (sel != wxNOT_FOUND) MoveUp(static_cast<size_t>(sel)); return;
            case kIdDown: if (sel != wxNOT_FOUND) MoveDown(static_cast<size_t>(sel)); return;
            case kIdSeparator: InsertSeparator(sel == wxNOT_FOUND ? m_items.size() : static_cast<size_t>(sel)); return;
            case kIdRemove: if (sel != wxNOT_FOUND) RemoveSeparator(static_cast<size_t>(sel)); return;
            case kIdReset: Reset(); return;
            case wxID_OK:
                Apply();
                break;
            default: break;
        }
        e.Skip();  // OK and Cancel end the dialog
    });
    Refill(0);
    return true;
}

int ToolBarCustomizeDialog::DoModal(wxWindow* parent, const std::string& title) {
    if (!m_dialog && !Create(parent, title)) return IDCANCEL;
    // The frame hears when customisation starts and ends.
    const UINT mode = RegisterWindowMessage(kToolBarCustomizeMessage);
    ui::SendMessage(m_bar.GetFrameHwnd(), mode, TRUE_, 0);
    const int rc = m_dialog->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
    ui::SendMessage(m_bar.GetFrameHwnd(), mode, FALSE_, 0);
    return rc;
}

}  // namespace ui
