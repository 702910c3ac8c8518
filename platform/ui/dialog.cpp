#include "platform/ui/dialog.h"

#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/ui/resources.h"

namespace ui {
namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook h;
    return h;
}

std::function<void(Dialog*)>& ModalHook() {
    static std::function<void(Dialog*)> h;
    return h;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

size_t Utf16Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;  // characters outside the BMP take two units
    }
    return n;
}

// The radio buttons of the group that starts with `first`.
std::vector<wxRadioButton*> RadioGroup(wxWindow* first) {
    std::vector<wxRadioButton*> group;
    auto* rb = dynamic_cast<wxRadioButton*>(first);
    if (!rb || !first->GetParent()) return group;
    const wxWindowList& kids = first->GetParent()->GetChildren();
    bool in = false;
    for (wxWindow* w : kids) {
        if (w == first) in = true;
        if (!in) continue;
        auto* r = dynamic_cast<wxRadioButton*>(w);
        if (!r) break;
        if (r != first && r->HasFlag(wxRB_GROUP)) break;
        group.push_back(r);
    }
    return group;
}

}  // namespace

// ---- data exchange -------------------------------------------------------------

void DataExchange::Fail(UINT id, const std::string& message) {
    if (m_failed) return;
    m_failed = true;
    m_failedId = id;
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    if (m_access) m_access->Focus(id);
}

void DDX_Text(DataExchange* dx, UINT id, std::string& value) {
    if (dx->failed()) return;
    dx->lastId = id;
    if (dx->m_bSaveAndValidate) dx->access()->GetText(id, &value);
    else dx->access()->SetText(id, value);
}

namespace {

// The common part of exchanging a number with an edit control: shows the
// text `shown` gives when loading the dialog; when saving, gives the
// control's trimmed text in `typed` and answers true, for the caller to parse.
template <class Shown>
bool ExchangeNumberText(DataExchange* dx, UINT id, Shown shown, std::string* typed) {
    if (dx->failed()) return false;
    dx->lastId = id;
    if (!dx->m_bSaveAndValidate) {
        dx->access()->SetText(id, shown());
        return false;
    }
    dx->access()->GetText(id, typed);
    *typed = Trim(*typed);
    return true;
}

}  // namespace

void DDX_Text(DataExchange* dx, UINT id, int& value) {
    std::string s;
    if (!ExchangeNumberText(dx, id, [&] { return std::to_string(value); }, &s)) return;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        dx->Fail(id, "Please enter an integer.");
        return;
    }
    value = static_cast<int>(v);
}

void DDX_Text(DataExchange* dx, UINT id, unsigned& value) {
    std::string s;
    if (!ExchangeNumberText(dx, id, [&] { return std::to_string(value); }, &s)) return;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    if (s.empty() || s[0] == '-' || *end != '\0' || errno == ERANGE || v > UINT32_MAX) {
        dx->Fail(id, "Please enter a positive integer.");
        return;
    }
    value = static_cast<unsigned>(v);
}

void DDX_Text(DataExchange* dx, UINT id, double& value) {
    const auto shown = [&] {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*g", 15, value);
        return std::string(buf);
    };
    std::string s;
    if (!ExchangeNumberText(dx, id, shown, &s)) return;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) {
        dx->Fail(id, "Please enter a number.");
        return;
    }
    value = v;
}

namespace {
void ValueExchange(DataExchange* dx, UINT id, ControlAccess::Value kind, int& v) {
    if (dx->failed()) return;
    dx->lastId = id;
    if (dx->m_bSaveAndValidate) dx->access()->GetValue(id, kind, &v);
    else dx->access()->SetValue(id, kind, v);
}
}  // namespace

void DDX_Check(DataExchange* dx, UINT id, int& value) { ValueExchange(dx, id, ControlAccess::Value::Check, value); }
void DDX_Radio(DataExchange* dx, UINT firstId, int& index) { ValueExchange(dx, firstId, ControlAccess::Value::Index, index); }
void DDX_CBIndex(DataExchange* dx, UINT id, int& index) { ValueExchange(dx, id, ControlAccess::Value::Index, index); }
void DDX_LBIndex(DataExchange* dx, UINT id, int& index) { ValueExchange(dx, id, ControlAccess::Value::Index, index); }
void DDX_Slider(DataExchange* dx, UINT id, int& pos) { ValueExchange(dx, id, ControlAccess::Value::Position, pos); }
void DDX_CBString(DataExchange* dx, UINT id, std::string& value) { DDX_Text(dx, id, value); }

void DDV_MinMaxInt(DataExchange* dx, int value, int minVal, int maxVal) {
    if (dx->failed() || !dx->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal)
        dx->Fail(dx->lastId, "Enter an integer between " + std::to_string(minVal) + " and " + std::to_string(maxVal) + ".");
}

void DDV_MinMaxDouble(DataExchange* dx, double value, double minVal, double maxVal) {
    if (dx->failed() || !dx->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "Enter a number between %g and %g.", minVal, maxVal);
        dx->Fail(dx->lastId, buf);
    }
}

void DDV_MaxChars(DataExchange* dx, const std::string& value, int maxChars) {
    if (dx->failed() || !dx->m_bSaveAndValidate) return;
    if (Utf16Length(value) > static_cast<size_t>(maxChars))
        dx->Fail(dx->lastId, "Enter no more than " + std::to_string(maxChars) + " characters.");
}

// ---- message boxes ---------------------------------------------------------------

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(Window* owner, const std::string& text, const std::string& caption, UINT type) {
    if (Hook()) return Hook()(text, caption, type);
    long style = 0;
    switch (type & 0xF) {
        case MB_OKCANCEL: style = wxOK | wxCANCEL; break;
        case MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
        case MB_YESNO: style = wxYES_NO; break;
        case MB_RETRYCANCEL: style = wxOK | wxCANCEL; break;
        default: style = wxOK; break;
    }
    switch (type & 0xF0) {
        case MB_ICONERROR: style |= wxICON_ERROR; break;
        case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
        case MB_ICONWARNING: style |= wxICON_WARNING; break;
        case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
        default: break;
    }
    if (type & MB_DEFBUTTON2) style |= (style & wxYES_NO) ? wxNO_DEFAULT : wxCANCEL_DEFAULT;
    wxMessageDialog dlg(owner ? owner->GetWx() : nullptr, wxString::FromUTF8(text),
                        wxString::FromUTF8(caption.empty() ? std::string("Tolvex") : caption), style);
    if ((type & 0xF) == MB_RETRYCANCEL) dlg.SetOKCancelLabels("&Retry", "Cancel");
    switch (dlg.ShowModal()) {
        case wxID_OK: return (type & 0xF) == MB_RETRYCANCEL ? IDRETRY : IDOK;
        case wxID_YES: return IDYES;
        case wxID_NO: return IDNO;
        default: return IDCANCEL;
    }
}

int AfxMessageBox(const std::string& text, UINT type) { return MessageBox(nullptr, text, {}, type); }
int AfxMessageBox(UINT stringId, UINT type) { return MessageBox(nullptr, res::LoadString(stringId), {}, type); }

// ---- Dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(Dialog, Window)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

Dialog::Dialog(UINT templateId, Window* parent) : m_template(templateId), m_parentWnd(parent) {}
Dialog::~Dialog() = default;

void Dialog::SetModalHookForTesting(std::function<void(Dialog*)> hook) { ModalHook() = std::move(hook); }

wxDialog* Dialog::GetWxDialog() const { return dynamic_cast<wxDialog*>(m_wx); }

bool Dialog::Build(Window* parent) {
    if (m_hWnd) return false;
    if (parent) m_parentWnd = parent;
    auto* dlg = new wxDialog;
    if (!res::LoadDialog(dlg, m_parentWnd ? m_parentWnd->GetWx() : nullptr, m_template)) {
        delete dlg;
        return false;
    }
    Attach(dlg, true, m_template);
    if (m_parentWnd && !GetParent()) SetParent(m_parentWnd);
    SendMessage(sys::WM_INITDIALOG, 0, 0);
    return true;
}

LRESULT Dialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == sys::WM_INITDIALOG) return OnInitDialog();
    return Window::WindowProc(msg, wp, lp);
}

INT_PTR Dialog::DoModal() {
    if (!Build(m_parentWnd)) return -1;
    m_modal = true;
    m_result = IDCANCEL;
    wxDialog* dlg = GetWxDialog();
    if (ModalHook()) {
        auto hook = ModalHook();
        dlg->CallAfter([this, hook] { hook(this); });
    }
    const int r = dlg->ShowModal();
    m_modal = false;
    if (r == wxID_CANCEL && m_result == IDCANCEL) m_result = IDCANCEL;
    DestroyWindow();
    return m_result;
}

bool Dialog::Create(UINT templateId, Window* parent) {
    if (templateId) m_template = templateId;
    if (!Build(parent)) return false;
    if (m_wx) m_wx->Show();
    return true;
}

void Dialog::EndDialog(int result) {
    m_result = result;
    if (m_modal) {
        if (wxDialog* d = GetWxDialog()) d->EndModal(result);
    } else {
        DestroyWindow();
    }
}

BOOL Dialog::OnInitDialog() {
    UpdateData(FALSE_);
    return TRUE_;
}

BOOL Dialog::UpdateData(BOOL save) {
    DataExchange dx(GetControlAccess(), save != 0);
    DoDataExchange(&dx);
    return dx.failed() ? FALSE_ : TRUE_;
}

void Dialog::OnOK() {
    if (!UpdateData(TRUE_)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL Dialog::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = sys::LOWORD(wp);
    if (id == wxID_OK) id = IDOK;
    else if (id == wxID_CANCEL) id = IDCANCEL;
    return Window::OnCommand(sys::MAKEWPARAM(static_cast<WORD>(id), sys::HIWORD(wp)), lp);
}

bool Dialog::GetText(UINT id, std::string* out) { return GetDlgItemText(id, out); }
bool Dialog::SetText(UINT id, const std::string& s) {
    if (!m_wx) return false;
    wxWindow* c = m_wx->FindWindow(static_cast<long>(id));
    if (auto* ch = dynamic_cast<wxChoice*>(c)) {
        // Select the first item that starts with the text.
        for (unsigned i = 0; i < ch->GetCount(); ++i) {
            if (ch->GetString(i).utf8_string().rfind(s, 0) == 0) {
                ch->SetSelection(static_cast<int>(i));
                return true;
            }
        }
        ch->SetSelection(wxNOT_FOUND);
        return false;
    }
    return SetDlgItemText(id, s);
}

bool Dialog::GetValue(UINT id, Value kind, int* out) {
    if (!m_wx) return false;
    wxWindow* c = m_wx->FindWindow(static_cast<long>(id));
    if (!c) return false;
    if (auto* cb = dynamic_cast<wxCheckBox*>(c)) {
        *out = cb->Is3State() ? static_cast<int>(cb->Get3StateValue()) : (cb->GetValue() ? 1 : 0);
        return true;
    }
    if (auto* rb = dynamic_cast<wxRadioButton*>(c)) {
        if (kind == Value::Check) {
            *out = rb->GetValue() ? 1 : 0;
            return true;
        }
        auto group = RadioGroup(c);
        *out = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetValue()) *out = static_cast<int>(i);
        return true;
    }
    if (auto* box = dynamic_cast<wxRadioBox*>(c)) {
        *out = box->GetSelection();
        return true;
    }
    if (auto* ch = dynamic_cast<wxItemContainer*>(c)) {
        const int sel = ch->GetSelection();
        *out = sel == wxNOT_FOUND ? -1 : sel;
        return true;
    }
    if (auto* sl = dynamic_cast<wxSlider*>(c)) {
        *out = sl->GetValue();
        return true;
    }
    if (auto* sp = dynamic_cast<wxSpinCtrl*>(c)) {
        *out = sp->GetValue();
        return true;
    }
    return false;
}

bool Dialog::SetValue(UINT id, Value kind, int v) {
    if (!m_wx) return false;
    wxWindow* c = m_wx->FindWindow(static_cast<long>(id));
    if (!c) return false;
    if (auto* cb = dynamic_cast<wxCheckBox*>(c)) {
        if (cb->Is3State()) cb->Set3StateValue(static_cast<wxCheckBoxState>(std::clamp(v, 0, 2)));
        else cb->SetValue(v != 0);
        return true;
    }
    if (auto* rb = dynamic_cast<wxRadioButton*>(c)) {
        if (kind == Value::Check) {
            rb->SetValue(v != 0);
            return true;
        }
        auto group = RadioGroup(c);
        for (size_t i = 0; i < group.size(); ++i) group[i]->SetValue(static_cast<int>(i) == v);
        return true;
    }
    if (auto* box = dynamic_cast<wxRadioBox*>(c)) {
        if (v >= 0 && v < static_cast<int>(box->GetCount())) box->SetSelection(v);
        return true;
    }
    if (auto* ch = dynamic_cast<wxItemContainer*>(c)) {
        ch->SetSelection(v >= 0 && v < static_cast<int>(ch->GetCount()) ? v : wxNOT_FOUND);
        return true;
    }
    if (auto* sl = dynamic_cast<wxSlider*>(c)) {
        sl->SetValue(v);
        return true;
    }
    if (auto* sp = dynamic_cast<wxSpinCtrl*>(c)) {
        sp->SetValue(v);
        return true;
    }
    return false;
}

void Dialog::Focus(UINT id) {
    if (!m_wx) return;
    if (wxWindow* c = m_wx->FindWindow(static_cast<long>(id))) {
        c->SetFocus();
        if (auto* t = dynamic_cast<wxTextCtrl*>(c)) t->SelectAll();
    }
}

// ---- common dialogs ----------------------------------------------------------------

std::string ToolkitFilter(const std::string& filter) {
    std::string f = filter;
    while (!f.empty() && f.back() == '|') f.pop_back();
    return f;
}

FileDialog::FileDialog(bool open, const std::string& defExt, const std::string& fileName, DWORD flags,
                       const std::string& filter, Window* parent)
    : m_open(open), m_defExt(defExt), m_fileName(fileName), m_filter(filter), m_flags(flags), m_parent(parent) {}

INT_PTR FileDialog::DoModal() {
    long style = m_open ? wxFD_OPEN : wxFD_SAVE;
    if (m_flags & OFN_OVERWRITEPROMPT) style |= wxFD_OVERWRITE_PROMPT;
    if (m_flags & OFN_ALLOWMULTISELECT) style |= wxFD_MULTIPLE;
    if (m_flags & OFN_FILEMUSTEXIST) style |= wxFD_FILE_MUST_EXIST;
    const std::string f = ToolkitFilter(m_filter);
    wxFileDialog dlg(m_parent ? m_parent->GetWx() : nullptr, wxFileSelectorPromptStr, wxEmptyString,
                     wxString::FromUTF8(m_fileName), f.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString::FromUTF8(f),
                     style);
    if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
    m_paths.clear();
    wxArrayString paths;
    if (style & wxFD_MULTIPLE) dlg.GetPaths(paths);
    else paths.Add(dlg.GetPath());
    for (const auto& p : paths) {
        std::string s = p.utf8_string();
        if (!m_open && !m_defExt.empty() && std::filesystem::path(s).extension().empty()) s += "." + m_defExt;
        m_paths.push_back(s);
    }
    return IDOK;
}

FolderDialog::FolderDialog(const std::string& title, const std::string& start, Window* parent)
    : m_title(title), m_path(start), m_parent(parent) {}

INT_PTR FolderDialog::DoModal() {
    wxDirDialog dlg(m_parent ? m_parent->GetWx() : nullptr, wxString::FromUTF8(m_title), wxString::FromUTF8(m_path));
    if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
    m_path = dlg.GetPath().utf8_string();
    return IDOK;
}

INT_PTR ColorDialog::DoModal() {
    wxColourData data;
    data.SetColour(wxColour(sys::GetRValue(m_color), sys::GetGValue(m_color), sys::GetBValue(m_color)));
    wxColourDialog dlg(m_parent ? m_parent->GetWx() : nullptr, &data);
    if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
    const wxColour c = dlg.GetColourData().GetColour();
    m_color = sys::RGB(c.Red(), c.Green(), c.Blue());
    return IDOK;
}

INT_PTR FontDialog::DoModal() {
    wxFontData data;
    data.SetInitialFont(MakeFont(m_font));
    wxFontDialog dlg(m_parent ? m_parent->GetWx() : nullptr, data);
    if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
    m_font = DescribeFont(dlg.GetFontData().GetChosenFont());
    return IDOK;
}

}  // namespace ui
