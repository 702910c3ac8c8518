#include "platform/ui/property_sheet.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>

#include "platform/ui/resources.h"

namespace ui {
namespace {
std::function<void(PropertySheet*)>& SheetHook() {
    static std::function<void(PropertySheet*)> h;
    return h;
}
}  // namespace

// ---- PropertyPage --------------------------------------------------------------------

PropertyPage::PropertyPage(UINT templateId, UINT captionId) : Dialog(templateId), m_captionId(captionId) {}

std::string PropertyPage::GetCaption() const {
    if (m_captionId) return res::LoadString(m_captionId);
    return m_wx ? m_wx->GetLabel().utf8_string() : std::string();
}

bool PropertyPage::BuildPage(wxBookCtrlBase* book) {
    if (m_hWnd) return true;
    auto* panel = new wxPanel;
    if (!res::LoadPanel(panel, book, GetTemplateId())) {
        delete panel;
        return false;
    }
    Attach(panel, false, GetTemplateId());
    SendMessage(sys::WM_INITDIALOG, 0, 0);
    return true;
}

BOOL PropertyPage::OnSetActive() {
    if (m_firstActive) {
        m_firstActive = false;
        return TRUE_;
    }
    UpdateData(FALSE_);
    return TRUE_;
}

BOOL PropertyPage::OnKillActive() { return UpdateData(TRUE_); }

BOOL PropertyPage::OnApply() {
    OnOK();
    m_modified = false;
    return TRUE_;
}

// ---- PropertySheet -------------------------------------------------------------------

PropertySheet::PropertySheet(const std::string& caption, Window* parent, int startPage)
    : m_caption(caption), m_parentWnd(parent), m_start(startPage) {}

void PropertySheet::SetModalHookForTesting(std::function<void(PropertySheet*)> hook) { SheetHook() = std::move(hook); }

void PropertySheet::AddPage(PropertyPage* page) {
    if (!page) return;
    page->m_sheet = this;
    m_pages.push_back(page);
}

int PropertySheet::FindByTemplate(UINT id) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i]->GetTemplateId() == id) return i;
    return -1;
}

bool PropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount() || !m_book) return false;
    if (index == m_active) return true;
    if (PropertyPage* cur = GetActivePage(); cur && !cur->OnKillActive()) return false;
    PropertyPage* next = m_pages[index];
    if (!next->BuildPage(m_book)) return false;
    if (m_book->FindPage(next->GetWx()) == wxNOT_FOUND) {
        // Pages join the book in sheet order.
        int at = 0;
        for (int i = 0; i < index; ++i)
            if (m_pages[i]->GetWx() && m_book->FindPage(m_pages[i]->GetWx()) != wxNOT_FOUND) ++at;
        m_book->InsertPage(static_cast<size_t>(at), next->GetWx(), wxString::FromUTF8(next->GetCaption()));
    }
    const int previous = m_active;
    m_active = index;
    if (!next->OnSetActive()) {
        m_active = previous;
        return false;
    }
    m_book->ChangeSelection(static_cast<size_t>(m_book->FindPage(next->GetWx())));
    if (m_wizard) SetWizardButtons(m_wizButtons);
    return true;
}

void PropertySheet::SetWizardButtons(DWORD flags) {
    m_wizButtons = flags;
    if (!m_wizard || !m_back) return;
    m_back->Enable((flags & PSWIZB_BACK) != 0);
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    m_next->Show(!finish);
    m_next->Enable((flags & PSWIZB_NEXT) != 0);
    m_finish->Show(finish);
    m_finish->Enable((flags & PSWIZB_FINISH) != 0);
    m_finish->GetParent()->Layout();
}

void PropertySheet::EndSheet(int result) {
    m_result = result;
    if (auto* d = dynamic_cast<wxDialog*>(m_wx)) d->EndModal(result);
}

BOOL PropertySheet::PressButton(int button) {
    PropertyPage* page = GetActivePage();
    switch (button) {
        case PSBTN_NEXT: {
            if (!m_wizard || !page || !(m_wizButtons & PSWIZB_NEXT)) return FALSE_;
            const LRESULT r = page->OnWizardNext();
            if (r == -1) return FALSE_;
            const int to = r == 0 ? m_active + 1 : FindByTemplate(static_cast<UINT>(r));
            return SetActivePage(to) ? TRUE_ : FALSE_;
        }
        case PSBTN_BACK: {
            if (!m_wizard || !page || !(m_wizButtons & PSWIZB_BACK)) return FALSE_;
            const LRESULT r = page->OnWizardBack();
            if (r == -1) return FALSE_;
            const int to = r == 0 ? m_active - 1 : FindByTemplate(static_cast<UINT>(r));
            return SetActivePage(to) ? TRUE_ : FALSE_;
        }
        case PSBTN_FINISH:
            if (!m_wizard || !page || !(m_wizButtons & PSWIZB_FINISH)) return FALSE_;
            if (!page->OnKillActive() || !page->OnWizardFinish()) return FALSE_;
            EndSheet(ID_WIZFINISH);
            return TRUE_;
        case PSBTN_OK:
        case PSBTN_APPLYNOW: {
            if (m_wizard) return FALSE_;
            if (page && !page->OnKillActive()) return FALSE_;
            for (PropertyPage* p : m_pages)
                if (p->GetSafeHwnd() && (button == PSBTN_OK || p->IsModified()) && !p->OnApply()) return FALSE_;
            if (button == PSBTN_OK) EndSheet(IDOK);
            return TRUE_;
        }
        case PSBTN_CANCEL:
            if (page && !page->OnQueryCancel()) return FALSE_;
            for (PropertyPage* p : m_pages)
                if (p->GetSafeHwnd()) p->OnCancel();
            EndSheet(IDCANCEL);
            return TRUE_;
        default: return FALSE_;
    }
}

INT_PTR PropertySheet::DoModal() {
    if (m_pages.empty()) return -1;
    auto* dlg = new wxDialog(m_parentWnd ? m_parentWnd->GetWx() : nullptr, wxID_ANY, wxString::FromUTF8(m_caption),
                             wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    Attach(dlg, true, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (m_wizard) m_book = new wxSimplebook(dlg, wxID_ANY);
    else m_book = new wxNotebook(dlg, wxID_ANY);
    top->Add(m_book, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto add = [&](int id, const char* label, int button) {
        auto* b = new wxButton(dlg, id, label);
        b->Bind(wxEVT_BUTTON, [this, button](wxCommandEvent&) { PressButton(button); });
        buttons->Add(b, 0, wxALL, 4);
        return b;
    };
    if (m_wizard) {
        m_back = add(ID_WIZBACK, "< &Back", PSBTN_BACK);
        m_next = add(ID_WIZNEXT, "&Next >", PSBTN_NEXT);
        m_finish = add(ID_WIZFINISH, "&Finish", PSBTN_FINISH);
        add(wxID_CANCEL, "Cancel", PSBTN_CANCEL);
    } else {
        add(wxID_OK, "OK", PSBTN_OK);
        add(wxID_CANCEL, "Cancel", PSBTN_CANCEL);
        m_apply = add(wxID_APPLY, "&Apply", PSBTN_APPLYNOW);
    }
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    dlg->SetSizer(top);
    if (!SetActivePage(std::clamp(m_start, 0, GetPageCount() - 1)) && !SetActivePage(0)) {
        DestroyWindow();
        return -1;
    }
    top->Fit(dlg);
    dlg->SetEscapeId(wxID_NONE);
    dlg->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { PressButton(PSBTN_CANCEL); });
    if (SheetHook()) {
        auto hook = SheetHook();
        dlg->CallAfter([this, hook] { hook(this); });
    }
    m_result = IDCANCEL;
    dlg->ShowModal();
    // Pages die with the sheet's window; their objects stay with the caller.
    for (PropertyPage* p : m_pages)
        if (p->GetSafeHwnd()) p->DestroyWindow();
    m_book = nullptr;
    m_back = m_next = m_finish = m_apply = nullptr;
    m_active = -1;
    DestroyWindow();
    return m_result;
}

}  // namespace ui
