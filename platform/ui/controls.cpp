#include "platform/ui/controls.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <algorithm>

namespace ui {
namespace {

wxWindow* FindChild(UINT id, Window* parent) {
    return parent && parent->GetWx() ? parent->GetWx()->FindWindow(static_cast<long>(id)) : nullptr;
}

bool Take(Window& self, UINT id, Window* parent) {
    wxWindow* c = FindChild(id, parent);
    if (!c || Window::FromWx(c)) return false;  // missing, or already someone's
    return self.Attach(c, false, id);
}

wxPoint Pos(const RECT& rc) { return wxPoint(rc.left, rc.top); }
wxSize Size(const RECT& rc) { return wxSize(rc.right - rc.left, rc.bottom - rc.top); }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// ---- Edit -------------------------------------------------------------------------------

bool Edit::Create(DWORD style, const RECT& rc, Window* parent, UINT id, bool multiLine) {
    if (!parent || !parent->GetWx()) return false;
    auto* t = new wxTextCtrl(parent->GetWx(), static_cast<int>(id), wxEmptyString, Pos(rc), Size(rc), multiLine ? wxTE_MULTILINE : 0);
    if (!(style & WS_VISIBLE)) t->Hide();
    return Attach(t, true, id);
}

bool Edit::Subclass(UINT id, Window* parent) { return dynamic_cast<wxTextCtrl*>(FindChild(id, parent)) && Take(*this, id, parent); }

wxTextCtrl* Edit::T() const { return dynamic_cast<wxTextCtrl*>(m_wx); }

std::string Edit::GetText() const { return T() ? T()->GetValue().utf8_string() : std::string(); }
void Edit::SetText(const std::string& s) {
    if (T()) T()->ChangeValue(wxString::FromUTF8(s));
}
void Edit::SetSel(int start, int end) {
    if (!T()) return;
    if (start == -1) {
        T()->SetInsertionPointEnd();
        return;
    }
    T()->SetSelection(start, end);
}
void Edit::GetSel(int* start, int* end) const {
    long s = 0, e = 0;
    if (T()) T()->GetSelection(&s, &e);
    *start = static_cast<int>(s);
    *end = static_cast<int>(e);
}
void Edit::ReplaceSel(const std::string& s) {
    if (T()) T()->WriteText(wxString::FromUTF8(s));
}
void Edit::SetLimitText(UINT maxChars) {
    if (T()) T()->SetMaxLength(maxChars);
}
void Edit::SetReadOnly(bool on) {
    if (T()) T()->SetEditable(!on);
}
int Edit::GetLineCount() const { return T() ? T()->GetNumberOfLines() : 0; }

// ---- Button -----------------------------------------------------------------------------

bool Button::Subclass(UINT id, Window* parent) { return Take(*this, id, parent); }

int Button::GetCheck() const {
    if (auto* c = dynamic_cast<wxCheckBox*>(m_wx)) return c->Is3State() ? static_cast<int>(c->Get3StateValue()) : (c->GetValue() ? 1 : 0);
    if (auto* r = dynamic_cast<wxRadioButton*>(m_wx)) return r->GetValue() ? 1 : 0;
    return 0;
}

void Button::SetCheck(int state) {
    if (auto* c = dynamic_cast<wxCheckBox*>(m_wx)) {
        if (c->Is3State()) c->Set3StateValue(static_cast<wxCheckBoxState>(std::clamp(state, 0, 2)));
        else c->SetValue(state != 0);
    } else if (auto* r = dynamic_cast<wxRadioButton*>(m_wx)) {
        r->SetValue(state != 0);
    }
}

// ---- combo and list boxes ---------------------------------------------------------------

bool ItemControl::Subclass(UINT id, Window* parent) {
    wxWindow* c = FindChild(id, parent);
    if (!dynamic_cast<wxItemContainer*>(c) || !Take(*this, id, parent)) return false;
    m_data.assign(static_cast<size_t>(GetCount()), 0);
    return true;
}

wxItemContainer* ItemControl::C() const { return dynamic_cast<wxItemContainer*>(m_wx); }

int ItemControl::AddString(const std::string& s) { return InsertString(-1, s); }

int ItemControl::InsertString(int index, const std::string& s) {
    wxItemContainer* c = C();
    if (!c) return CB_ERR;
    const int n = static_cast<int>(c->GetCount());
    if (index < 0 || index > n) index = n;
    c->Insert(wxString::FromUTF8(s), static_cast<unsigned>(index));
    m_data.insert(m_data.begin() + index, 0);
    return index;
}

int ItemControl::DeleteString(int index) {
    wxItemContainer* c = C();
    if (!c || index < 0 || index >= static_cast<int>(c->GetCount())) return CB_ERR;
    c->Delete(static_cast<unsigned>(index));
    m_data.erase(m_data.begin() + index);
    return static_cast<int>(c->GetCount());
}

void ItemControl::ResetContent() {
    if (C()) C()->Clear();
    m_data.clear();
}

int ItemControl::GetCount() const { return C() ? static_cast<int>(C()->GetCount()) : 0; }

int ItemControl::GetCurSel() const {
    if (!C()) return CB_ERR;
    const int s = C()->GetSelection();
    return s == wxNOT_FOUND ? CB_ERR : s;
}

int ItemControl::SetCurSel(int index) {
    wxItemContainer* c = C();
    if (!c) return CB_ERR;
    if (index < 0 || index >= static_cast<int>(c->GetCount())) {
        c->SetSelection(wxNOT_FOUND);
        return CB_ERR;
    }
    c->SetSelection(index);
    return index;
}

std::string ItemControl::GetText(int index) const {
    if (!C() || index < 0 || index >= GetCount()) return {};
    return C()->GetString(static_cast<unsigned>(index)).utf8_string();
}

int ItemControl::FindStringExact(int startAfter, const std::string& s) const {
    const int n = GetCount();
    const std::string want = Lower(s);
    for (int k = 1; k <= n; ++k) {
        const int i = (startAfter + k) % n;  // searches the whole list, wrapping
        if (i >= 0 && Lower(GetText(i)) == want) return i;
    }
    return CB_ERR;
}

int ItemControl::SelectString(int startAfter, const std::string& prefix) {
    const int n = GetCount();
    const std::string want = Lower(prefix);
    for (int k = 1; k <= n; ++k) {
        const int i = ((startAfter + k) % n + n) % n;
        if (Lower(GetText(i)).rfind(want, 0) == 0) return SetCurSel(i);
    }
    return CB_ERR;
}

bool ItemControl::SetItemData(int index, UINT_PTR data) {
    if (index < 0 || index >= static_cast<int>(m_data.size())) return false;
    m_data[static_cast<size_t>(index)] = data;
    return true;
}

UINT_PTR ItemControl::GetItemData(int index) const {
    return index >= 0 && index < static_cast<int>(m_data.size()) ? m_data[static_cast<size_t>(index)] : 0;
}

bool ComboBox::Create(bool dropDownList, const RECT& rc, Window* parent, UINT id) {
    if (!parent || !parent->GetWx()) return false;
    wxWindow* w;
    if (dropDownList) w = new wxChoice(parent->GetWx(), static_cast<int>(id), Pos(rc), Size(rc));
    else w = new wxComboBox(parent->GetWx(), static_cast<int>(id), wxEmptyString, Pos(rc), Size(rc));
    m_data.clear();
    return Attach(w, true, id);
}

bool ListBox::Create(bool multiSelect, const RECT& rc, Window* parent, UINT id) {
    if (!parent || !parent->GetWx()) return false;
    auto* w = new wxListBox(parent->GetWx(), static_cast<int>(id), Pos(rc), Size(rc), 0, nullptr,
                            multiSelect ? wxLB_EXTENDED : wxLB_SINGLE);
    m_data.clear();
    return Attach(w, true, id);
}

// ---- slider, progress, spin ---------------------------------------------------------------

bool SliderCtrl::Create(bool vertical, const RECT& rc, Window* parent, UINT id) {
    if (!parent || !parent->GetWx()) return false;
    auto* s = new wxSlider(parent->GetWx(), static_cast<int>(id), 0, 0, 100, Pos(rc), Size(rc),
                           vertical ? wxSL_VERTICAL : wxSL_HORIZONTAL);
    return Attach(s, true, id);
}
bool SliderCtrl::Subclass(UINT id, Window* parent) { return dynamic_cast<wxSlider*>(FindChild(id, parent)) && Take(*this, id, parent); }
void SliderCtrl::SetRange(int minPos, int maxPos, bool) {
    if (auto* s = dynamic_cast<wxSlider*>(m_wx)) s->SetRange(minPos, std::max(minPos, maxPos));
}
int SliderCtrl::GetRangeMin() const { auto* s = dynamic_cast<wxSlider*>(m_wx); return s ? s->GetMin() : 0; }
int SliderCtrl::GetRangeMax() const { auto* s = dynamic_cast<wxSlider*>(m_wx); return s ? s->GetMax() : 0; }
int SliderCtrl::GetPos() const { auto* s = dynamic_cast<wxSlider*>(m_wx); return s ? s->GetValue() : 0; }
void SliderCtrl::SetPos(int pos) {
    if (auto* s = dynamic_cast<wxSlider*>(m_wx)) s->SetValue(std::clamp(pos, s->GetMin(), s->GetMax()));
}
void SliderCtrl::SetTicFreq(int freq) {
    if (auto* s = dynamic_cast<wxSlider*>(m_wx)) s->SetTickFreq(freq);
}

bool ProgressCtrl::Create(const RECT& rc, Window* parent, UINT id) {
    if (!parent || !parent->GetWx()) return false;
    return Attach(new wxGauge(parent->GetWx(), static_cast<int>(id), 100, Pos(rc), Size(rc)), true, id);
}
bool ProgressCtrl::Subclass(UINT id, Window* parent) { return dynamic_cast<wxGauge*>(FindChild(id, parent)) && Take(*this, id, parent); }
void ProgressCtrl::Show() {
    if (auto* g = dynamic_cast<wxGauge*>(m_wx)) {
        g->SetRange(std::max(1, m_upper - m_lower));
        g->SetValue(std::clamp(m_pos - m_lower, 0, std::max(1, m_upper - m_lower)));
    }
}
void ProgressCtrl::SetRange32(int lower, int upper) {
    m_lower = lower;
    m_upper = std::max(lower, upper);
    m_pos = std::clamp(m_pos, m_lower, m_upper);
    Show();
}
int ProgressCtrl::SetPos(int pos) {
    const int old = m_pos;
    m_pos = std::clamp(pos, m_lower, m_upper);
    Show();
    return old;
}
int ProgressCtrl::SetStep(int step) {
    std::swap(step, m_step);
    return step;
}
int ProgressCtrl::StepIt() {
    const int old = m_pos;
    m_pos += m_step;
    if (m_pos > m_upper) m_pos = m_lower + (m_pos - m_upper);
    m_pos = std::clamp(m_pos, m_lower, m_upper);
    Show();
    return old;
}

bool SpinButtonCtrl::Create(const RECT& rc, Window* parent, UINT id) {
    if (!parent || !parent->GetWx()) return false;
    return Attach(new wxSpinCtrl(parent->GetWx(), static_cast<int>(id), wxEmptyString, Pos(rc), Size(rc)), true, id);
}
bool SpinButtonCtrl::Subclass(UINT id, Window* parent) { return dynamic_cast<wxSpinCtrl*>(FindChild(id, parent)) && Take(*this, id, parent); }
void SpinButtonCtrl::SetRange32(int lower, int upper) {
    if (auto* s = dynamic_cast<wxSpinCtrl*>(m_wx)) s->SetRange(std::min(lower, upper), std::max(lower, upper));
}
int SpinButtonCtrl::GetPos32(BOOL* error) const {
    auto* s = dynamic_cast<wxSpinCtrl*>(m_wx);
    if (error) *error = s ? FALSE_ : TRUE_;
    return s ? s->GetValue() : 0;
}
int SpinButtonCtrl::SetPos32(int pos) {
    auto* s = dynamic_cast<wxSpinCtrl*>(m_wx);
    if (!s) return 0;
    const int old = s->GetValue();
    s->SetValue(std::clamp(pos, s->GetMin(), s->GetMax()));
    return old;
}

// ---- tool tips and image lists ----------------------------------------------------------------

void ToolTipCtrl::AddTool(Window* w, const std::string& text) {
    if (w && w->GetWx()) w->GetWx()->SetToolTip(wxString::FromUTF8(text));
}
void ToolTipCtrl::Activate(bool on) { wxToolTip::Enable(on); }

bool ImageList::Create(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return false;
    m_cx = cx;
    m_cy = cy;
    m_images.clear();
    return true;
}

int ImageList::Add(const wxBitmap& bmp) {
    if (!bmp.IsOk() || m_cx <= 0 || bmp.GetHeight() < m_cy || bmp.GetWidth() < m_cx) return -1;
    const int first = GetImageCount();
    for (int x = 0; x + m_cx <= bmp.GetWidth(); x += m_cx) m_images.push_back(bmp.GetSubBitmap(wxRect(x, 0, m_cx, m_cy)));
    return first;
}

bool ImageList::Draw(DC& dc, int index, POINT pt) const {
    if (index < 0 || index >= GetImageCount()) return false;
    dc.DrawBitmap(m_images[static_cast<size_t>(index)], pt.x, pt.y);
    return true;
}

}  // namespace ui
