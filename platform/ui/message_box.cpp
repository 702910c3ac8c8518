#include "platform/ui/message_box.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/ui/dc.h"
#include "platform/ui/dock_art.h"
#include "platform/ui/visual_manager.h"

namespace ui {
namespace {

std::string& AppName() {
    static std::string name = "Tolvex Photo Editor";
    return name;
}

std::function<void(KitMessageBox*)>& ModalHook() {
    static std::function<void(KitMessageBox*)> h;
    return h;
}

wxString Label(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "&Abort";
        case IDRETRY: return "&Retry";
        case IDIGNORE: return "&Ignore";
        case IDYES: return "&Yes";
        case IDNO: return "&No";
        default: return "?";
    }
}

}  // namespace

void SetApplicationName(const std::string& name) { AppName() = name; }
const std::string& GetApplicationName() { return AppName(); }

Window* GetActiveWindow() {
    for (wxWindow* w = wxGetActiveWindow(); w; w = w->GetParent())
        if (Window* ours = Window::FromWx(w)) return ours;
    return nullptr;
}

KitMessageBox::KitMessageBox(const MessageBoxParams& params) : m_params(params) {
    m_owner = params.owner ? params.owner : GetActiveWindow();
    m_parent = m_owner;
}

KitMessageBox::~KitMessageBox() { DestroyWindow(); }

std::vector<int> KitMessageBox::ButtonsOfStyle(UINT style) {
    switch (style & 0xF) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

void KitMessageBox::SetModalHookForTesting(std::function<void(KitMessageBox*)> hook) { ModalHook() = std::move(hook); }

wxDialog* KitMessageBox::GetWxDialog() const { return wxDynamicCast(m_wx, wxDialog); }

void KitMessageBox::Build() {
    long style = wxDEFAULT_DIALOG_STYLE & ~wxCLOSE_BOX;
    const std::vector<int> buttons = ButtonsOfStyle(m_params.style);
    const bool canCancel = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end() || buttons.size() == 1;
    if (canCancel) style |= wxCLOSE_BOX;
    if (m_params.style & MB_TOPMOST) style |= wxSTAY_ON_TOP;
    auto* dlg = new wxDialog(m_parent ? m_parent->GetWx() : nullptr, wxID_ANY,
                             wxString::FromUTF8(m_params.caption ? *m_params.caption : AppName()), wxDefaultPosition,
                             wxDefaultSize, style);
    dlg->SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxColour text = ToWx(GetVisualManager().GetColor(VisualManager::Text));
    dlg->SetForegroundColour(text);
    Attach(dlg, true, 0);

    const int cw = dlg->GetCharWidth(), ch = dlg->GetCharHeight();
    auto hx = [&](LONG units) { return static_cast<int>(units * cw / 4); };
    auto vy = [&](LONG units) { return static_cast<int>(units * ch / 4); };
    auto vy8 = [&](LONG units) { return static_cast<int>(units * ch / 8); };

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(wxHORIZONTAL);
    wxArtID art;
    switch (m_params.style & 0xF0) {
        case MB_ICONERROR: art = wxART_ERROR; break;
        case MB_ICONQUESTION: art = wxART_QUESTION; break;
        case MB_ICONWARNING: art = wxART_WARNING; break;
        case MB_ICONINFORMATION: art = wxART_INFORMATION; break;
        default: break;
    }
    if (!art.empty()) content->Add(new wxStaticBitmap(dlg, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
                                   wxRIGHT, hx(m_content.left));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    if (m_params.headerText) {
        auto* header = new wxStaticText(dlg, wxID_ANY, wxString::FromUTF8(*m_params.headerText));
        header->SetFont(header->GetFont().Bold().Larger());
        header->SetForegroundColour(text);
        texts->Add(header, 0, wxBOTTOM, vy(m_content.top));
    }
    auto* message = new wxStaticText(dlg, wxID_ANY, wxString::FromUTF8(m_params.text));
    message->SetForegroundColour(text);
    message->Wrap(cw * 60);
    texts->Add(message, 0);
    if (m_params.showCheckBox) {
        m_check = new wxCheckBox(dlg, wxID_ANY, wxString::FromUTF8(m_params.checkText));
        m_check->SetForegroundColour(text);
        m_check->SetValue(m_params.checkInitial != 0);
        texts->Add(m_check, 0, wxTOP, vy(m_content.top));
    }
    content->Add(texts, 1, wxEXPAND);
    top->Add(content, 1, wxEXPAND | wxLEFT | wxRIGHT, hx(m_content.left));
    top->InsertSpacer(0, vy(m_content.top));
    top->AddSpacer(vy(m_content.bottom));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    for (int id : buttons) {
        auto* b = new wxButton(dlg, id, Label(id));
        b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { Finish(id); });
        row->Add(b, 0, wxLEFT, hx(m_buttons.left));
        if (id == buttons.front()) b->SetDefault();
    }
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, vy8(m_buttons.top));
    dlg->SetSizerAndFit(top);
    const wxSize size = dlg->GetClientSize();
    const int rowTop = size.y - row->GetSize().y - 2 * vy8(m_buttons.top);
    m_buttonRow = RECT{0, rowTop, size.x, size.y};
    dlg->Bind(wxEVT_CLOSE_WINDOW, [this, buttons, canCancel](wxCloseEvent& e) {
        if (!canCancel) {
            e.Veto();
            return;
        }
        Finish(buttons.size() == 1 ? buttons.front() : IDCANCEL);
    });
    dlg->CentreOnParent();
}

void KitMessageBox::Finish(int id) {
    m_result = id;
    if (m_params.checkState && m_params.showCheckBox) {
        *m_params.checkState = 0;
        if (m_check && m_check->GetValue()) *m_params.checkState = id;
    }
    if (wxDialog* d = GetWxDialog(); d && d->IsModal()) d->EndModal(id);
}

int KitMessageBox::DoModal() {
    Build();
    wxDialog* dlg = GetWxDialog();
    if (!dlg) return -1;
    if (ModalHook()) {
        auto hook = ModalHook();
        dlg->CallAfter([this, hook] { hook(this); });
    }
    dlg->ShowModal();
    const int r = m_result;
    DestroyWindow();
    return r;
}

void KitMessageBox::SetCheck(bool ticked) {
    if (m_check) m_check->SetValue(ticked);
}

bool KitMessageBox::IsCheckBoxShown() const { return m_check != nullptr; }

void KitMessageBox::PressButton(int id) {
    const std::vector<int> b = GetButtons();
    if (std::find(b.begin(), b.end(), id) != b.end()) Finish(id);
}

BOOL KitMessageBox::OnEraseBkgnd(DC& dc) {
    RECT rc{0, 0, 0, 0};
    GetClientRect(&rc);
    RECT message = rc;
    message.bottom = m_buttonRow.top;
    dc.FillSolidRect(message, GetGlobalColors().window);
    RECT buttons = rc;
    buttons.top = m_buttonRow.top;
    GetVisualManager().DrawDialogBackground(dc, buttons, this);
    return TRUE_;
}

LRESULT KitMessageBox::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == sys::WM_PAINT) {
        PaintDC dc(this);
        if (dc.IsValid()) OnEraseBkgnd(dc);
        return 0;
    }
    return Window::WindowProc(msg, wp, lp);
}

}  // namespace ui
