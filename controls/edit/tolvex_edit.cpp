#include "controls/edit/tolvex_edit.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/message_box/tolvex_message_box.h"
#include "platform/system/locale.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/visual_manager.h"

namespace {

EditFeedback& Feedback() {
    static EditFeedback f;
    return f;
}

void Beep() {
    if (Feedback().beep) Feedback().beep();
    else if (wxTheApp) wxBell();
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool Printable(sys::UINT ch) { return ch >= 0x20 && ch != 0x7F; }

// The first character of a locale text, or the fallback.
char32_t FirstOf(sys::LCTYPE type, char32_t fallback) {
    const std::u32string s = ToU32(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, type));
    return s.empty() ? fallback : s[0];
}

}  // namespace

std::u32string ToU32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { ++i; continue; }
        if (i + n > s.size()) break;
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string FromU32(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void SetEditFeedback(EditFeedback feedback) { Feedback() = std::move(feedback); }

// ---- CTolvexEdit ---------------------------------------------------------------------------

CTolvexEdit::CTolvexEdit() = default;
CTolvexEdit::~CTolvexEdit() { DestroyWindow(); }

wxTextCtrl* CTolvexEdit::T() const { return wxDynamicCast(m_wx, wxTextCtrl); }

bool CTolvexEdit::Create(sys::DWORD style, const sys::RECT& rc, ui::Window* parent, sys::UINT id) {
    m_style = style;
    if (!parent || !parent->GetWx()) return CreateMessageOnly(parent, id);
    long wxStyle = 0;
    if (style & ui::ES_RIGHT) wxStyle |= wxTE_RIGHT;
    if (SendMessage(ui::WM_GETDLGCODE, 0, 0) & ui::DLGC_WANTALLKEYS) wxStyle |= wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB;
    auto* t = new wxTextCtrl(parent->GetWx(), static_cast<int>(id), wxEmptyString, wxPoint(rc.left, rc.top),
                             wxSize(rc.right - rc.left, rc.bottom - rc.top), wxStyle);
    if (!(style & ui::WS_VISIBLE)) t->Hide();
    if (!Attach(t, true, id)) return false;
    t->SetEditable(!(style & ui::ES_READONLY));
    t->Bind(wxEVT_TEXT_PASTE, [this](wxClipboardTextEvent&) { SendMessage(sys::WM_PASTE, 0, 0); });
    t->Bind(wxEVT_TEXT_CUT, [this](wxClipboardTextEvent&) { SendMessage(sys::WM_CUT, 0, 0); });
    ApplyThemeColors();
    return true;
}

bool CTolvexEdit::Subclass(sys::UINT id, ui::Window* parent) {
    wxWindow* c = parent && parent->GetWx() ? parent->GetWx()->FindWindow(static_cast<long>(id)) : nullptr;
    auto* t = wxDynamicCast(c, wxTextCtrl);
    if (!t || ui::Window::FromWx(t) || !Attach(t, false, id)) return false;
    if (!t->IsEditable()) m_style |= ui::ES_READONLY;
    t->Bind(wxEVT_TEXT_PASTE, [this](wxClipboardTextEvent&) { SendMessage(sys::WM_PASTE, 0, 0); });
    t->Bind(wxEVT_TEXT_CUT, [this](wxClipboardTextEvent&) { SendMessage(sys::WM_CUT, 0, 0); });
    ApplyThemeColors();
    return true;
}

std::u32string CTolvexEdit::GetText32() const { return T() ? ToU32(T()->GetValue().utf8_string()) : m_text; }
std::string CTolvexEdit::GetText() const { return FromU32(GetText32()); }

void CTolvexEdit::GetSel(int* start, int* end) const {
    if (T()) {
        long s = 0, e = 0;
        T()->GetSelection(&s, &e);
        *start = static_cast<int>(s);
        *end = static_cast<int>(e);
    } else {
        *start = m_selStart;
        *end = m_selEnd;
    }
}

void CTolvexEdit::SetSel(int start, int end) {
    const int len = static_cast<int>(GetText32().size());
    if (start == -1) start = end = len;  // no selection: the caret at the end
    if (end == -1 || end > len) end = len;
    start = std::clamp(start, 0, len);
    end = std::clamp(end, start, len);
    if (T()) T()->SetSelection(start, end);
    else {
        m_selStart = start;
        m_selEnd = end;
    }
}

void CTolvexEdit::Store(const std::u32string& text, int selStart, int selEnd, bool notify) {
    const bool changed = text != GetText32();
    if (T()) {
        if (changed) T()->ChangeValue(wxString::FromUTF8(FromU32(text)));
    } else {
        m_text = text;
    }
    SetSel(selStart, selEnd);
    if (notify && changed) NotifyParentCommand(ui::EN_CHANGE);
}

void CTolvexEdit::ReplaceSel(const std::u32string& text, bool) {
    std::u32string t = GetText32();
    int s = 0, e = 0;
    GetSel(&s, &e);
    s = std::clamp(s, 0, static_cast<int>(t.size()));
    e = std::clamp(e, s, static_cast<int>(t.size()));
    t.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), text);
    const int caret = s + static_cast<int>(text.size());
    Store(t, caret, caret, true);
}

void CTolvexEdit::SetReadOnly(bool on) {
    if (on) m_style |= ui::ES_READONLY;
    else m_style &= ~ui::ES_READONLY;
    if (T()) T()->SetEditable(!on);
    ApplyThemeColors();
}

sys::COLORREF CTolvexEdit::ThemeBackground() const {
    const ui::VisualManager& vm = ui::GetVisualManager();
    if (!m_enabled) return vm.GetColor(ui::VisualManager::EditBackgroundDisabled);
    if (IsReadOnly()) return vm.GetColor(ui::VisualManager::EditBackgroundReadOnly);
    return vm.GetColor(ui::VisualManager::EditBackground);
}

sys::COLORREF CTolvexEdit::ThemeText() const {
    return ui::GetVisualManager().GetColor(m_enabled ? ui::VisualManager::EditText : ui::VisualManager::EditTextDisabled);
}

void CTolvexEdit::ApplyThemeColors() {
    if (!T()) return;
    auto wx = [](sys::COLORREF c) { return wxColour(sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)); };
    if (!m_ownBackground) T()->SetBackgroundColour(wx(ThemeBackground()));
    T()->SetForegroundColour(wx(ThemeText()));
    T()->Refresh();
}

void CTolvexEdit::SetWindowText(const std::string& text) {
    SendMessage(sys::WM_SETTEXT, 0, reinterpret_cast<sys::LPARAM>(text.c_str()));
}

void CTolvexEdit::Revalidate() {
    if (!GetSafeHwnd()) return;
    const std::string valid = BuildValidText();
    if (valid != GetText()) SetWindowText(valid);
}

std::string CTolvexEdit::BuildValidText() { return GetText(); }
sys::BOOL CTolvexEdit::AcceptChar(sys::UINT) { return sys::TRUE_; }
sys::BOOL CTolvexEdit::OverwriteWhenFull() { return sys::TRUE_; }

sys::LRESULT CTolvexEdit::OnSetText(const std::string& text) {
    Store(ToU32(text), 0, 0, true);
    const std::string valid = BuildValidText();
    if (valid != text) SetWindowText(valid);
    return sys::TRUE_;
}

void CTolvexEdit::OnPaste(const std::string* text) {
    int s = 0, e = 0;
    GetSel(&s, &e);
    if (text) ReplaceSel(ToU32(*text));
    else DefaultPaste();
    const std::string valid = BuildValidText();
    if (valid != GetText()) {
        SetWindowText(valid);
        SetSel(s, e);
        ScrollCaret();
    }
}

void CTolvexEdit::Paste(const std::string* text) {
    if (text) OnPaste(text);
    else SendMessage(sys::WM_PASTE, 0, 0);
}

void CTolvexEdit::DefaultChar(sys::UINT ch) {
    if (IsReadOnly()) return;
    if (ch == ui::VK_BACK) {
        std::u32string t = GetText32();
        int s = 0, e = 0;
        GetSel(&s, &e);
        if (s == e && s > 0) --s;
        if (s < e) {
            t.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
            Store(t, s, s, true);
        }
        return;
    }
    if (Printable(ch)) {
        ReplaceSel(std::u32string(1, static_cast<char32_t>(ch)));
        return;
    }
    m_defaultPending = true;  // other control characters: the toolkit's handling
}

void CTolvexEdit::DefaultKeyDown(sys::UINT key) {
    if (key == ui::VK_DELETE) {
        if (IsReadOnly()) return;
        std::u32string t = GetText32();
        int s = 0, e = 0;
        GetSel(&s, &e);
        if (s == e && e < static_cast<int>(t.size())) ++e;
        if (s < e) {
            t.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
            Store(t, s, s, true);
        }
        return;
    }
    m_defaultPending = true;
}

void CTolvexEdit::DefaultPaste() {
    if (IsReadOnly()) return;
    if (const auto text = ui::GetClipboardText()) ReplaceSel(ToU32(*text));
}

sys::LRESULT CTolvexEdit::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    switch (msg) {
        case sys::WM_CHAR:
        case sys::WM_KEYDOWN:
        case sys::WM_KILLFOCUS: {
            Behavior* b = GetBehavior();
            if (!b) break;
            m_defaultPending = false;
            if (msg == sys::WM_CHAR) b->HandleChar(static_cast<sys::UINT>(wp), 1, 0);
            else if (msg == sys::WM_KEYDOWN) b->HandleKeyDown(static_cast<sys::UINT>(wp), 1, 0);
            else {
                b->HandleKillFocus(nullptr);
                m_defaultPending = true;
            }
            if (m_defaultPending) {
                m_defaultPending = false;
                return DefWindowProc(msg, wp, lp);
            }
            return 0;
        }
        case sys::WM_PASTE:
            if (Behavior* b = GetBehavior()) b->HandlePaste();
            else OnPaste(nullptr);
            return 0;
        case sys::WM_CUT: {
            int s = 0, e = 0;
            GetSel(&s, &e);
            if (s != e && !IsReadOnly()) {
                ui::TransferData d;
                d.text = FromU32(GetText32().substr(static_cast<size_t>(s), static_cast<size_t>(e - s)));
                ui::SetClipboard(d);
                ReplaceSel(U"", false);
            }
            return 0;
        }
        case ui::WM_CLEAR: {
            int s = 0, e = 0;
            GetSel(&s, &e);
            if (s != e) SendMessage(sys::WM_KEYDOWN, ui::VK_DELETE, 0);
            return 0;
        }
        case sys::WM_SETTEXT:
            return OnSetText(lp ? reinterpret_cast<const char*>(lp) : "");
        case sys::WM_ENABLE:
            m_enabled = wp != 0;
            SetReadOnly(!m_enabled);
            Invalidate(true);
            if (T()) T()->Enable(m_enabled);
            ApplyThemeColors();
            return 0;
        case ui::WM_SYSCOLORCHANGE:
            ApplyThemeColors();
            return 0;
        default:
            break;
    }
    return ui::Window::WindowProc(msg, wp, lp);
}

// ---- behaviours ---------------------------------------------------------------------------

void CTolvexEdit::Behavior::HandleKeyDown(sys::UINT key, sys::UINT, sys::UINT) { m_edit->DefaultKeyDown(key); }
void CTolvexEdit::Behavior::HandleKillFocus(ui::Window*) { m_edit->DefaultKillFocus(); }
void CTolvexEdit::Behavior::HandlePaste() { m_edit->OnPaste(nullptr); }

sys::BOOL CTolvexEdit::Behavior::ModifyFlags(std::uint32_t add, std::uint32_t remove) {
    const std::uint32_t flags = (m_flags & ~remove) | add;
    if (flags == m_flags) return sys::FALSE_;
    m_flags = flags;
    Revalidate();
    return sys::TRUE_;
}

// ---- numeric ----------------------------------------------------------------------------------

CTolvexEdit::NumericBehavior::NumericBehavior(CTolvexEdit* edit, int maxWholeDigits, int maxDecimalPlaces)
    : Behavior(edit), m_maxWhole(std::abs(maxWholeDigits)), m_maxDecimals(maxDecimalPlaces) {
    if (maxWholeDigits < 0) m_flags |= NoNegative;
    m_negative = FirstOf(sys::LOCALE_SNEGATIVESIGN, U'-');
    m_point = FirstOf(sys::LOCALE_SDECIMAL, U'.');
    m_group = FirstOf(sys::LOCALE_STHOUSAND, U',');
}

std::u32string CTolvexEdit::NumericBehavior::StripToNumber(const std::u32string& text) const {
    std::u32string out;
    bool point = false, sign = false;
    for (char32_t c : text) {
        if (IsDigit(c)) out += c;
        else if (c == m_point && !point) {
            out += c;
            point = true;
        } else if (c == m_negative) sign = true;
    }
    if (sign) out.insert(out.begin(), m_negative);
    return out;
}

double CTolvexEdit::NumericBehavior::Read(const std::u32string& text) const {
    std::string ascii;
    for (char32_t c : text) {
        if (c == m_point) ascii += '.';
        else if (c == m_negative) ascii += '-';
        else if (c < 0x80) ascii += static_cast<char>(c);
        else break;
    }
    return ascii.empty() ? 0.0 : std::strtod(ascii.c_str(), nullptr);
}

double CTolvexEdit::NumericBehavior::GetValue() const { return Read(StripToNumber(m_edit->GetText32())); }

std::string CTolvexEdit::NumericBehavior::Format(double x, const char* fmt) const {
    char buf[512];
    if (fmt[1] == 'i') std::snprintf(buf, sizeof buf, "%i", static_cast<int>(std::trunc(x)));
    else std::snprintf(buf, sizeof buf, fmt, x);
    std::u32string s = ToU32(buf);
    for (char32_t& c : s) {
        if (c == U'.') c = m_point;
        else if (c == U'-') c = m_negative;
    }
    return FromU32(s);
}

std::string CTolvexEdit::NumericBehavior::BuildValidText() {
    const std::u32string text = m_edit->GetText32();
    std::u32string result;
    int whole = 0, decimals = 0, counted = 0;
    bool point = false;
    for (char32_t c : text) {
        if (c == m_negative && !(m_flags & NoNegative)) {
            result += c;
        } else if (IsDigit(c) && !point) {
            if (whole >= m_maxWhole) continue;
            result += c;
            ++whole;
            ++counted;
        } else if (IsDigit(c)) {
            if (decimals >= m_maxDecimals) break;
            result += c;
            ++decimals;
            ++counted;
        } else if (c == m_point && !point) {
            if (m_maxDecimals == 0) break;
            result += c;
            point = true;
            ++counted;
        }
    }
    const double v = Read(result);
    const char* fmt = m_maxDecimals == 0 ? "%i" : "%f";
    if (v < m_min) result = ToU32(Format(m_min, fmt));
    else if (v > m_max) result = ToU32(Format(m_max, fmt));
    if (m_maxDecimals > 0 && counted > 0 && ((m_flags & PadDecimalsAlways) || ((m_flags & PadDecimalsOnSet) && !m_adjusting))) {
        size_t p = result.find(m_point);
        if (p == std::u32string::npos) {
            if (result == std::u32string(1, m_negative)) result = U"0";
            result += m_point;
            p = result.size() - 1;
        }
        while (static_cast<int>(result.size() - p - 1) < m_maxDecimals) result += U'0';
    }
    return FromU32(StripToNumber(result));
}

void CTolvexEdit::NumericBehavior::ReapplyText() {
    int s = 0, e = 0;
    m_edit->GetSel(&s, &e);
    m_adjusting = true;
    const std::string valid = BuildValidText();
    if (valid != m_edit->GetText()) m_edit->SetWindowText(valid);
    m_adjusting = false;
    m_edit->SetSel(s, e);
}

void CTolvexEdit::NumericBehavior::HandleChar(sys::UINT ch, sys::UINT, sys::UINT) {
    if (m_edit->IsReadOnly()) return;
    const std::u32string t = m_edit->GetText32();
    int s = 0, e = 0;
    m_edit->GetSel(&s, &e);
    const int len = static_cast<int>(t.size());
    const std::u32string n = StripToNumber(t);
    const char32_t c = static_cast<char32_t>(ch);
    auto overtype = [&](const std::u32string& with) {
        m_edit->SetSel(s, e == len ? e : s + 1);
        m_edit->ReplaceSel(with, true);
        m_edit->ScrollCaret();
    };
    const bool signFirst = !n.empty() && n[0] == m_negative;

    if (c == m_negative && !(m_flags & NoNegative)) {
        if (s == 0) {
            if (signFirst) overtype(std::u32string(1, c));
            else if (AcceptChar(ch)) m_edit->DefaultChar(ch);
            return;
        }
        if (!AcceptChar(ch)) return;
        // Anywhere else the sign toggles.
        if (signFirst) {
            m_edit->Store(t.substr(1), std::max(0, s - 1), std::max(0, e - 1), true);
        } else {
            m_edit->Store(std::u32string(1, m_negative) + t, s + 1, e + 1, true);
        }
        return;
    }
    if (c == m_point && m_maxDecimals > 0) {
        const size_t p = t.find(m_point);
        if (p != std::u32string::npos && !(static_cast<int>(p) >= s && static_cast<int>(p) < e)) {
            if (AcceptChar(ch)) m_edit->SetSel(static_cast<int>(p) + 1, static_cast<int>(p) + 1);
            return;
        }
        if (AcceptChar(ch)) m_edit->DefaultChar(ch);
        ReapplyText();
        return;
    }
    if (IsDigit(c)) {
        const size_t p = t.find(m_point);
        if (p != std::u32string::npos && static_cast<int>(p) < s) {
            const size_t np = n.find(m_point);
            const int decimals = np == std::u32string::npos ? 0 : static_cast<int>(n.size() - np - 1);
            if (decimals >= m_maxDecimals) {
                if (s <= static_cast<int>(p) + m_maxDecimals) overtype(std::u32string(1, c));
                return;
            }
            if (AcceptChar(ch)) m_edit->DefaultChar(ch);
            return;
        }
        const int neg = signFirst ? 1 : 0;
        if (s == m_maxWhole + neg) {
            if ((m_flags & DecimalAfterMaxWhole) && m_maxDecimals > 0) {
                m_edit->SetSel(s, e == len ? e : s + 2);
                m_edit->ReplaceSel(std::u32string{m_point, c}, true);
            }
            return;
        }
        const size_t np = n.find(m_point);
        const int wholeLen = static_cast<int>(np == std::u32string::npos ? n.size() : np);
        if (wholeLen >= m_maxWhole + neg) {
            if (AcceptChar(ch)) overtype(std::u32string(1, c));
            return;
        }
        if (AcceptChar(ch)) m_edit->DefaultChar(ch);
        ReapplyText();
        return;
    }
    if (!Printable(ch)) {
        if (AcceptChar(ch)) m_edit->DefaultChar(ch);
        ReapplyText();
    }
    // Any other printable character is ignored.
}

void CTolvexEdit::NumericBehavior::HandleKeyDown(sys::UINT key, sys::UINT repeat, sys::UINT keyFlags) {
    if (key == ui::VK_UP || key == ui::VK_DOWN) {
        std::u32string text = m_edit->GetText32();
        for (char32_t& c : text)
            if (c == m_point) c = U'.';
        double v = std::strtod(FromU32(text).c_str(), nullptr) + (key == ui::VK_UP ? m_step : -m_step);
        v = m_min > v ? m_min : std::min(v, m_max);
        const bool whole = (m_flags & StepWholeWithoutDecimals) && v == std::floor(v);
        m_edit->SetWindowText(Format(v, whole ? "%.0f" : "%f"));
        return;
    }
    if (key == ui::VK_DELETE) {
        int s = 0, e = 0;
        m_edit->GetSel(&s, &e);
        const bool toEnd = e == static_cast<int>(m_edit->GetText32().size());
        Behavior::HandleKeyDown(key, repeat, keyFlags);
        ReapplyText();
        if (toEnd) m_edit->SetSel(s, s);
        return;
    }
    Behavior::HandleKeyDown(key, repeat, keyFlags);
}

void CTolvexEdit::NumericBehavior::HandleKillFocus(ui::Window* newFocus) {
    Behavior::HandleKillFocus(newFocus);
    const std::u32string before = StripToNumber(m_edit->GetText32());
    std::u32string text = before;
    bool checks = true;
    if ((m_flags & KillFocusTrimLeadingZeros) && !text.empty()) {
        const bool sign = text[0] == m_negative;
        if (sign) text.erase(0, 1);
        while (!text.empty() && text[0] == U'0') text.erase(0, 1);
        if (text.empty() || text[0] == m_point) text.insert(text.begin(), U'0');
        if (sign) text.insert(text.begin(), m_negative);
    } else if (!(m_flags & kKillFocusMask) || (text.empty() && (m_flags & KillFocusNoPadIfEmpty))) {
        checks = false;
    }
    if (checks) {
        if ((m_flags & KillFocusPadDecimals) && m_maxDecimals > 0) {
            size_t p = text.find(m_point);
            if (p == std::u32string::npos) {
                if (text.empty() || text == std::u32string(1, m_negative)) text = U"0";
                text += m_point;
                p = text.size() - 1;
            }
            while (static_cast<int>(text.size() - p - 1) < m_maxDecimals) text += U'0';
        }
        if ((m_flags & KillFocusPadWholeDigits) && m_maxWhole > 0) {
            const size_t from = !text.empty() && text[0] == m_negative ? 1 : 0;
            const size_t p = text.find(m_point);
            int whole = static_cast<int>((p == std::u32string::npos ? text.size() : p) - from);
            while (whole++ < m_maxWhole) text.insert(text.begin() + static_cast<std::ptrdiff_t>(from), U'0');
        }
        if (text != before) {
            int s = 0, e = 0;
            m_edit->GetSel(&s, &e);
            m_edit->SetWindowText(FromU32(text));
            m_edit->SetSel(s, e);
        }
        const bool refocusAllowed = m_refocus;
        if (!text.empty()) {
            if (!IsValueInRange()) {
                if (m_flags & KillFocusBeepIfInvalid) Beep();
                if (m_flags & KillFocusFixIfInvalid) ClampToRange();
                if ((m_flags & KillFocusMessageIfInvalid) && (m_flags & KillFocusRefocusIfInvalid)) ShowRangeMessage();
                if ((m_flags & KillFocusRefocusIfInvalid) && refocusAllowed) m_edit->SetFocus();
            }
        } else {
            if (m_flags & KillFocusBeepIfEmpty) Beep();
            if (m_flags & KillFocusFixIfEmpty) ClampToRange();
            if ((m_flags & KillFocusMessageIfEmpty) && (m_flags & KillFocusRefocusIfEmpty)) ShowRangeMessage();
            if ((m_flags & KillFocusRefocusIfEmpty) && refocusAllowed) m_edit->SetFocus();
        }
    }
    if (m_postEditEnd)
        if (ui::Window* parent = m_edit->GetParent()) parent->PostMessage(WM_EDIT_END, 0, 0);
}

sys::BOOL CTolvexEdit::NumericBehavior::IsValueInRange() {
    const double v = GetValue();
    return m_min <= v && v <= m_max ? sys::TRUE_ : sys::FALSE_;
}

void CTolvexEdit::NumericBehavior::ClampToRange() {
    if (m_edit->GetText32().empty()) m_edit->SetWindowText("0");
    else Revalidate();
    const double v = GetValue();
    if (v < m_min) m_edit->SetWindowText(FormatNumber(m_min));
    else if (v > m_max) m_edit->SetWindowText(FormatNumber(m_max));
}

std::string CTolvexEdit::NumericBehavior::FormatNumber(double x) const {
    std::u32string s = ToU32(Format(x, "%lf"));
    while (!s.empty() && s.back() == U'0' && s.find(m_point) != std::u32string::npos) s.pop_back();
    if (!s.empty() && s.back() == m_point) s.pop_back();
    return FromU32(s);
}

void CTolvexEdit::NumericBehavior::ShowRangeMessage() {
    const std::string format = ui::res::LoadString(17369);
    const std::string lo = FormatNumber(m_min), hi = FormatNumber(m_max);
    // The format takes the minimum and the maximum as two texts.
    std::string message;
    size_t arg = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && arg < 2) {
            message += arg++ == 0 ? lo : hi;
            ++i;
        } else {
            message += format[i];
        }
    }
    if (Feedback().message) Feedback().message(m_edit, message);
    else TolvexMessageBox(m_edit, message.c_str(), nullptr, ui::MB_ICONWARNING);
}

void CTolvexEdit::NumericBehavior::SetMaxWholeDigits(int n) {
    const int whole = std::abs(n);
    const std::uint32_t flags = n < 0 ? (m_flags | NoNegative) : (m_flags & ~static_cast<std::uint32_t>(NoNegative));
    if (whole == m_maxWhole && flags == m_flags) return;
    m_maxWhole = whole;
    m_flags = flags;
    Revalidate();
}

void CTolvexEdit::NumericBehavior::SetMaxDecimalPlaces(int n) {
    if (n == m_maxDecimals) return;
    m_maxDecimals = n;
    Revalidate();
}

void CTolvexEdit::NumericBehavior::AllowNegative(sys::BOOL allow) {
    if (allow) ModifyFlags(0, NoNegative);
    else ModifyFlags(NoNegative, 0);
}

void CTolvexEdit::NumericBehavior::SetRange(double minimum, double maximum) {
    m_min = minimum;
    m_max = maximum;
    Revalidate();
}

void CTolvexEdit::NumericBehavior::GetSeparators(char32_t* decimalPoint, char32_t* groupSeparator) const {
    if (decimalPoint) *decimalPoint = m_point;
    if (groupSeparator) *groupSeparator = m_group;
}

// ---- alphanumeric ---------------------------------------------------------------------------

const std::u32string CTolvexAlphanumericEdit::kDefaultForbidden = U"%'*\"+?><:\\";
const std::u32string CTolvexAlphanumericEdit::kFileNameForbidden = U"\\/:*?\"<>|";

CTolvexEdit::AlphanumericBehavior::AlphanumericBehavior(CTolvexEdit* edit, int maxChars, const std::u32string& characters,
                                                        int listsInvalid, int overwriteWhenFull)
    : Behavior(edit), m_maxChars(maxChars), m_listsInvalid(listsInvalid), m_overwrite(overwriteWhenFull), m_chars(characters) {}

bool CTolvexEdit::AlphanumericBehavior::Forbidden(char32_t ch) const {
    if (m_chars.empty()) return false;
    const bool listed = m_chars.find(ch) != std::u32string::npos;
    return m_listsInvalid ? listed : !listed;
}

void CTolvexEdit::AlphanumericBehavior::SetCharacters(const std::u32string& characters, int listsInvalid) {
    m_listsInvalid = listsInvalid;
    if (characters == m_chars) return;
    m_chars = characters;
    Revalidate();
}

std::string CTolvexEdit::AlphanumericBehavior::BuildValidText() {
    std::u32string t = m_edit->GetText32();
    if (m_maxChars > 0 && static_cast<int>(t.size()) > m_maxChars) t.resize(static_cast<size_t>(m_maxChars));
    if (m_chars.empty()) return FromU32(t);
    for (size_t i = t.size(); i-- > 0;)
        if (Forbidden(t[i])) t.erase(i, 1);
    return FromU32(t);
}

void CTolvexEdit::AlphanumericBehavior::HandleChar(sys::UINT ch, sys::UINT, sys::UINT) {
    if (m_edit->IsReadOnly()) return;
    const char32_t c = static_cast<char32_t>(ch);
    if (Printable(ch) && Forbidden(c)) {
        Beep();
        return;
    }
    const std::u32string t = m_edit->GetText32();
    if (m_maxChars != 0 && static_cast<int>(t.size()) == m_maxChars && Printable(ch)) {
        int s = 0, e = 0;
        m_edit->GetSel(&s, &e);
        if (s < m_maxChars && AcceptChar(ch)) {
            if (s != e) {
                m_edit->ReplaceSel(std::u32string(1, c), true);
            } else if (OverwriteWhenFull()) {
                m_edit->SetSel(s, s + 1);
                m_edit->ReplaceSel(std::u32string(1, c), true);
                m_edit->ScrollCaret();
            }
        }
        return;
    }
    if (AcceptChar(ch)) m_edit->DefaultChar(ch);
}

ui::Window* CTolvexEdit::AlphanumericBehavior::NotifyWindow() const { return m_notify ? m_notify : m_edit->GetParent(); }

void CTolvexEdit::AlphanumericBehavior::HandleKeyDown(sys::UINT key, sys::UINT repeat, sys::UINT keyFlags) {
    if (key == ui::VK_RETURN || key == ui::VK_ESCAPE) {
        if (ui::Window* w = NotifyWindow())
            w->SendMessage(WM_EDIT_END, key == ui::VK_RETURN ? 1 : 0, static_cast<sys::LPARAM>(key));
        return;
    }
    Behavior::HandleKeyDown(key, repeat, keyFlags);
}

void CTolvexEdit::AlphanumericBehavior::HandleKillFocus(ui::Window* newFocus) {
    Behavior::HandleKillFocus(newFocus);
    // The shell's auto-complete list has no counterpart here: losing the
    // focus always ends the edit.
    if (ui::Window* w = NotifyWindow()) w->SendMessage(WM_EDIT_END, 1, 0);
}

sys::BOOL CTolvexAlphanumericEdit::PreTranslateMessage(ui::MSG* msg) {
    if (msg->message == sys::WM_KEYDOWN && msg->wParam == ui::VK_TAB) {
        if (ui::Window* w = m_behavior.NotifyWindow()) w->PostMessage(WM_EDIT_END, 1, 9);
        return sys::TRUE_;
    }
    return CTolvexEdit::PreTranslateMessage(msg);
}

sys::LRESULT CTolvexAlphanumericEdit::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    if (msg == ui::WM_GETDLGCODE) return ui::DLGC_WANTALLKEYS;
    return CTolvexEdit::WindowProc(msg, wp, lp);
}

// ---- the plain number filter ----------------------------------------------------------------

sys::LRESULT CQELNumEdit::WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) {
    if (msg == sys::WM_CHAR) {
        m_defaultPending = false;
        OnChar(static_cast<sys::UINT>(wp));
        if (m_defaultPending) {
            m_defaultPending = false;
            return DefWindowProc(msg, wp, lp);
        }
        return 0;
    }
    return CTolvexEdit::WindowProc(msg, wp, lp);
}

void CQELNumEdit::OnChar(sys::UINT ch) {
    static const std::u32string kRefused = U"`~!@#$%^&*()_+|=\\qwertyuiop[]asdfghjkl;'zxcvbnm,/QWERTYUIOP{}ASDFGHJKL:/ZXCVBNM<>?/";
    const char32_t c = static_cast<char32_t>(ch);
    if (kRefused.find(c) != std::u32string::npos || (c == U'.' && !m_allowDecimal) || (c == U'-' && !m_allowNegative)) return;
    const std::u32string t = GetText32();
    int s = 0, e = 0;
    GetSel(&s, &e);
    std::u32string outside = t.substr(0, static_cast<size_t>(s)) + t.substr(static_cast<size_t>(e));
    const bool sign = outside.find_first_of(U"+-") != std::u32string::npos;
    const bool point = outside.find(U'.') != std::u32string::npos;
    if (c == U'+' || c == U'-') {
        if (s == 0 && !sign) DefaultChar(ch);
        return;
    }
    if (c == U'.') {
        if (!point) DefaultChar(ch);
        return;
    }
    DefaultChar(ch);
}

void CAMSNumericEdit::SetBackgroundColor(sys::COLORREF c) {
    m_background = c;
    m_ownBackground = true;
    if (GetWx()) GetWx()->SetBackgroundColour(wxColour(sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)));
    Invalidate(true);
}
