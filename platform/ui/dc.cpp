#include "platform/ui/dc.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <map>

#include "platform/ui/window.h"

namespace ui {
namespace {

wxColour Col(COLORREF c) { return wxColour(sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)); }

size_t PrevBoundary(std::string_view s, size_t n) {
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

const char* const kEllipsis = "...";

struct Para {
    std::string text;
    int mnemonic = -1;
};

Para StripPrefix(std::string_view s, UINT format) {
    Para p;
    if (format & DT_NOPREFIX) {
        p.text = std::string(s);
        return p;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                p.text += '&';
                ++i;
                continue;
            }
            if (i + 1 < s.size() && p.mnemonic < 0 && !(format & DT_HIDEPREFIX)) p.mnemonic = static_cast<int>(p.text.size());
            continue;
        }
        p.text += s[i];
    }
    return p;
}

// Longest head of `s` that fits with the ellipsis appended.
std::string EndEllipsis(std::string_view s, int width, const MeasureFn& measure, bool atWord) {
    size_t n = s.size();
    for (;;) {
        std::string cand = std::string(s.substr(0, n)) + kEllipsis;
        if (n == 0 || measure(cand) <= width) return cand;
        n = PrevBoundary(s, n - 1);
        if (atWord) {
            const size_t sp = s.substr(0, n).find_last_of(' ');
            n = sp == std::string_view::npos ? 0 : sp;
        }
    }
}

// Keeps the last path element and shortens what comes before it.
std::string PathEllipsis(std::string_view s, int width, const MeasureFn& measure) {
    const size_t slash = s.find_last_of("/\\");
    if (slash == std::string_view::npos || slash == 0) return EndEllipsis(s, width, measure, false);
    const std::string_view tail = s.substr(slash);
    size_t n = slash;
    for (;;) {
        std::string cand = std::string(s.substr(0, n)) + kEllipsis + std::string(tail);
        if (n == 0 || measure(cand) <= width) return cand;
        n = PrevBoundary(s, n - 1);
    }
}

}  // namespace

std::vector<TextLine> LayoutText(std::string_view text, UINT format, int width, const MeasureFn& measure) {
    std::vector<std::string> paras;
    std::string cur;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (format & DT_SINGLELINE) {
                cur += ' ';
            } else {
                paras.push_back(cur);
                cur.clear();
            }
            continue;
        }
        if (c == '\t' && (format & DT_EXPANDTABS)) {
            cur += "        ";
            continue;
        }
        cur += c;
    }
    paras.push_back(cur);

    std::vector<TextLine> out;
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && width > 0;
    for (const std::string& raw : paras) {
        Para p = StripPrefix(raw, format);
        std::vector<std::pair<size_t, size_t>> spans;  // [start, end) of p.text
        if (!wrap) {
            spans.emplace_back(0, p.text.size());
        } else {
            size_t start = 0;
            while (start <= p.text.size()) {
                size_t end = p.text.size();
                if (measure(std::string_view(p.text).substr(start)) > width) {
                    // Greedy: the longest run of whole words that fits; a word
                    // wider than the line stands alone.
                    size_t best = std::string::npos;
                    size_t pos = start;
                    for (;;) {
                        size_t sp = p.text.find(' ', pos);
                        if (sp == std::string::npos) break;
                        if (measure(std::string_view(p.text).substr(start, sp - start)) <= width) {
                            best = sp;
                            pos = sp + 1;
                        } else {
                            break;
                        }
                    }
                    if (best == std::string::npos) {
                        size_t sp = p.text.find(' ', start);
                        end = sp == std::string::npos ? p.text.size() : sp;
                    } else {
                        end = best;
                    }
                }
                spans.emplace_back(start, end);
                if (end >= p.text.size()) break;
                start = end;
                while (start < p.text.size() && p.text[start] == ' ') ++start;
                if (start >= p.text.size()) break;
            }
        }
        for (auto [s, e] : spans) {
            TextLine line;
            line.text = p.text.substr(s, e - s);
            if (p.mnemonic >= static_cast<int>(s) && p.mnemonic < static_cast<int>(e)) line.mnemonic = p.mnemonic - static_cast<int>(s);
            line.width = measure(line.text);
            if (width > 0 && line.width > width && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
                const std::string before = line.text;
                if (format & DT_PATH_ELLIPSIS) {
                    line.text = PathEllipsis(before, width, measure);
                } else {
                    line.text = EndEllipsis(before, width, measure, (format & DT_WORD_ELLIPSIS) != 0);
                }
                if (line.mnemonic >= 0 && (line.mnemonic >= static_cast<int>(line.text.size()) - 3 ||
                                           line.text.compare(0, static_cast<size_t>(line.mnemonic) + 1, before, 0,
                                                             static_cast<size_t>(line.mnemonic) + 1) != 0))
                    line.mnemonic = -1;
                line.width = measure(line.text);
            }
            out.push_back(std::move(line));
        }
    }
    return out;
}

// ---- fonts ---------------------------------------------------------------------

wxFont MakeFont(const FontDesc& d) {
    static const std::map<std::string, std::string> kFaces = {
        {"Arial", "Liberation Sans"},        {"Helvetica", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"Segoe UI", "DejaVu Sans"},          {"Tahoma", "DejaVu Sans"},
        {"MS Shell Dlg", "DejaVu Sans"},      {"MS Shell Dlg 2", "DejaVu Sans"},
        {"Microsoft Sans Serif", "DejaVu Sans"}, {"Verdana", "DejaVu Sans"},
    };
    wxFontInfo info;
    if (d.height < 0) {
        info = wxFontInfo(wxSize(0, -d.height));
    } else if (d.height > 0) {
        info = wxFontInfo(wxSize(0, std::max(1, d.height * 4 / 5)));  // cell height includes the leading
    } else {
        info = wxFontInfo(wxNORMAL_FONT->GetPointSize());
    }
    std::string face = d.faceName.empty() ? "DejaVu Sans" : d.faceName;
    if (auto it = kFaces.find(face); it != kFaces.end()) face = it->second;
    info.FaceName(wxString::FromUTF8(face))
        .Weight(std::clamp(d.weight, 1, 1000))
        .Italic(d.italic)
        .Underlined(d.underline)
        .Strikethrough(d.strikeOut);
    return wxFont(info);
}

FontDesc DescribeFont(const wxFont& f) {
    FontDesc d;
    if (!f.IsOk()) return d;
    d.height = -f.GetPixelSize().y;
    d.weight = f.GetNumericWeight();
    d.italic = f.GetStyle() == wxFONTSTYLE_ITALIC;
    d.underline = f.GetUnderlined();
    d.strikeOut = f.GetStrikethrough();
    d.faceName = f.GetFaceName().utf8_string();
    return d;
}

FontDesc DefaultGuiFont() {
    FontDesc d;
    d.height = -12;
    d.faceName = "DejaVu Sans";
    return d;
}

// ---- DC ------------------------------------------------------------------------

void DC::Apply() {
    if (!m_dc) return;
    // Only what differs: a graphics DC makes its text font again on every
    // change of the text colour.
    const wxColour text = Col(m_text), bk = Col(m_bk);
    const int mode = m_bkMode == OPAQUE ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT;
    if (m_dc->GetTextForeground() != text) m_dc->SetTextForeground(text);
    if (m_dc->GetTextBackground() != bk) m_dc->SetTextBackground(bk);
    if (m_dc->GetBackgroundMode() != mode) m_dc->SetBackgroundMode(mode);
}

COLORREF DC::SetTextColor(COLORREF c) {
    std::swap(c, m_text);
    Apply();
    return c;
}

COLORREF DC::SetBkColor(COLORREF c) {
    std::swap(c, m_bk);
    Apply();
    return c;
}

int DC::SetBkMode(int mode) {
    std::swap(mode, m_bkMode);
    Apply();
    return mode;
}

wxFont DC::SelectFont(const wxFont& f) {
    if (!m_dc) return wxFont();
    wxFont old = m_dc->GetFont();
    if (old.GetRefData() != f.GetRefData()) m_dc->SetFont(f);
    return old;
}

void DC::FillSolidRect(const RECT& rc, COLORREF c) {
    if (!m_dc || rc.right <= rc.left || rc.bottom <= rc.top) return;
    m_dc->SetPen(*wxTRANSPARENT_PEN);
    m_dc->SetBrush(wxBrush(Col(c)));
    m_dc->DrawRectangle(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    m_bk = c;  // as the GDI helper does
    Apply();
}

void DC::FrameRect(const RECT& rc, COLORREF c) { Draw3dRect(rc, c, c); }

void DC::Draw3dRect(const RECT& rc, COLORREF tl, COLORREF br) {
    const COLORREF keep = m_bk;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    FillSolidRect(RECT{rc.left, rc.top, rc.right - 1, rc.top + 1}, tl);
    FillSolidRect(RECT{rc.left, rc.top, rc.left + 1, rc.bottom - 1}, tl);
    FillSolidRect(RECT{rc.left + w - 1, rc.top, rc.right, rc.bottom}, br);
    FillSolidRect(RECT{rc.left, rc.top + h - 1, rc.right, rc.bottom}, br);
    m_bk = keep;
    Apply();
}

void DC::SetPen(COLORREF c, int width) {
    m_penColor = c;
    m_penWidth = width;
}

void DC::LineTo(int x, int y) {
    if (m_dc) {
        m_dc->SetPen(wxPen(Col(m_penColor), m_penWidth));
        m_dc->DrawLine(m_pos.x, m_pos.y, x, y);  // the end point is not drawn, as in GDI
    }
    m_pos = POINT{x, y};
}

void DC::Ellipse(const RECT& rc, COLORREF fill, COLORREF outline) {
    if (!m_dc) return;
    m_dc->SetPen(wxPen(Col(outline)));
    m_dc->SetBrush(wxBrush(Col(fill)));
    m_dc->DrawEllipse(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

SIZE DC::GetTextExtent(std::string_view s) {
    if (!m_dc) return SIZE{0, 0};
    wxCoord w = 0, h = 0;
    m_dc->GetTextExtent(wxString::FromUTF8(s.data(), s.size()), &w, &h);
    return SIZE{w, h};
}

int DC::GetTextHeight() {
    if (!m_dc) return 0;
    // Measured once per font: asking the toolkit costs a text layout.
    const wxFont font = m_dc->GetFont();
    if (m_lineHeight < 0 || font.GetRefData() != m_lineHeightFont.GetRefData()) {
        m_lineHeight = m_dc->GetCharHeight();
        m_lineHeightFont = font;
    }
    return m_lineHeight;
}

namespace {
// One line drawn as it is: no line breaks, no tabs to expand, no prefix
// characters to take out.
bool IsPlainLine(std::string_view s, UINT format) {
    if (s.find_first_of("\r\n") != std::string_view::npos) return false;
    if ((format & DT_EXPANDTABS) && s.find('\t') != std::string_view::npos) return false;
    return (format & DT_NOPREFIX) || s.find('&') == std::string_view::npos;
}
}  // namespace

int DC::DrawText(std::string_view s, RECT* rc, UINT format) {
    if (!m_dc || !rc) return 0;
    const int boxW = rc->right - rc->left;
    if ((format & DT_SINGLELINE) && !(format & DT_CALCRECT) && IsPlainLine(s, format)) {
        // The common case of list cells and labels: one measure, and no clip
        // when the text lies inside the box.
        const wxString text = wxString::FromUTF8(s.data(), s.size());
        wxCoord w = 0, h = 0;
        m_dc->GetTextExtent(text, &w, &h);
        if (w <= boxW) {
            const int lineH = GetTextHeight();
            int y = rc->top;
            if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
            else if (format & DT_BOTTOM) y = rc->bottom - lineH;
            int x = rc->left;
            if (format & DT_CENTER) x = rc->left + (boxW - w) / 2;
            else if (format & DT_RIGHT) x = rc->right - w;
            std::unique_ptr<wxDCClipper> clip;
            if (!(format & DT_NOCLIP) && (y < rc->top || y + lineH > rc->bottom))
                clip = std::make_unique<wxDCClipper>(*m_dc, wxRect(rc->left, rc->top, boxW, rc->bottom - rc->top));
            Apply();
            m_dc->DrawText(text, x, y);
            return lineH;
        }
    }
    auto measure = [this](std::string_view t) { return static_cast<int>(GetTextExtent(t).cx); };
    const int layoutW = (format & DT_CALCRECT) && !(format & DT_WORDBREAK) ? 0 : boxW;
    std::vector<TextLine> lines = LayoutText(s, format, layoutW, measure);
    const int lineH = GetTextHeight();
    const int total = lineH * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int maxW = 0;
        for (auto& l : lines) maxW = std::max(maxW, l.width);
        if (!(format & DT_WORDBREAK) || maxW > boxW) rc->right = rc->left + maxW;
        rc->bottom = rc->top + total;
        return total;
    }
    int y = rc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
        else if (format & DT_BOTTOM) y = rc->bottom - lineH;
    }
    std::unique_ptr<wxDCClipper> clip;
    if (!(format & DT_NOCLIP)) clip = std::make_unique<wxDCClipper>(*m_dc, wxRect(rc->left, rc->top, boxW, rc->bottom - rc->top));
    Apply();
    for (const auto& l : lines) {
        int x = rc->left;
        if (format & DT_CENTER) x = rc->left + (boxW - l.width) / 2;
        else if (format & DT_RIGHT) x = rc->right - l.width;
        m_dc->DrawText(wxString::FromUTF8(l.text), x, y);
        if (l.mnemonic >= 0) {
            const std::string_view t(l.text);
            size_t end = static_cast<size_t>(l.mnemonic) + 1;
            while (end < t.size() && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) ++end;
            const int x0 = x + measure(t.substr(0, static_cast<size_t>(l.mnemonic)));
            const int x1 = x + measure(t.substr(0, end));
            m_dc->SetPen(wxPen(Col(m_text)));
            m_dc->DrawLine(x0, y + lineH - 2, x1, y + lineH - 2);
        }
        y += lineH;
    }
    return total;
}

void DC::TextOut(int x, int y, std::string_view s) {
    if (!m_dc) return;
    Apply();
    m_dc->DrawText(wxString::FromUTF8(s.data(), s.size()), x, y);
}

namespace {

// Applies a bitwise raster operation on destination pixels through a bitmap
// round trip; answers false when the DC cannot give its pixels back.
bool RasterOp(wxDC* dc, int x, int y, int w, int h, const std::function<void(unsigned char* d, const unsigned char* s)>& op,
              const wxImage* src, int sx, int sy) {
    wxRect r(x, y, w, h);
    wxBitmap area = dc->GetAsBitmap(&r);
    if (!area.IsOk()) return false;
    wxImage img = area.ConvertToImage();
    if (img.HasAlpha()) img.ClearAlpha();
    unsigned char* d = img.GetData();
    for (int row = 0; row < img.GetHeight(); ++row) {
        for (int col = 0; col < img.GetWidth(); ++col) {
            unsigned char* px = d + (static_cast<size_t>(row) * img.GetWidth() + col) * 3;
            const unsigned char* sp = nullptr;
            unsigned char tmp[3] = {0, 0, 0};
            if (src) {
                const int ix = sx + col, iy = sy + row;
                if (ix >= 0 && iy >= 0 && ix < src->GetWidth() && iy < src->GetHeight()) {
                    sp = src->GetData() + (static_cast<size_t>(iy) * src->GetWidth() + ix) * 3;
                } else {
                    sp = tmp;
                }
            }
            op(px, sp);
        }
    }
    dc->DrawBitmap(wxBitmap(img), x, y, false);
    return true;
}

}  // namespace

BOOL DC::BitBlt(int x, int y, int w, int h, DC* src, int sx, int sy, DWORD rop) {
    if (!m_dc || w <= 0 || h <= 0) return FALSE_;
    switch (rop) {
        case SRCCOPY:
            if (!src || !src->m_dc) return FALSE_;
            return m_dc->Blit(x, y, w, h, src->m_dc, sx, sy, wxCOPY) ? TRUE_ : FALSE_;
        case BLACKNESS: FillSolidRect(RECT{x, y, x + w, y + h}, 0); return TRUE_;
        case WHITENESS: FillSolidRect(RECT{x, y, x + w, y + h}, 0xFFFFFF); return TRUE_;
        case DSTINVERT:
            return RasterOp(m_dc, x, y, w, h, [](unsigned char* d, const unsigned char*) {
                for (int i = 0; i < 3; ++i) d[i] = static_cast<unsigned char>(~d[i]);
            }, nullptr, 0, 0) ? TRUE_ : FALSE_;
        default: break;
    }
    if (!src || !src->m_dc) return FALSE_;
    wxRect sr(sx, sy, w, h);
    wxBitmap sb = src->m_dc->GetAsBitmap(&sr);
    if (!sb.IsOk()) return FALSE_;
    wxImage si = sb.ConvertToImage();
    std::function<void(unsigned char*, const unsigned char*)> op;
    switch (rop) {
        case SRCINVERT: op = [](unsigned char* d, const unsigned char* s) { for (int i = 0; i < 3; ++i) d[i] ^= s[i]; }; break;
        case SRCAND: op = [](unsigned char* d, const unsigned char* s) { for (int i = 0; i < 3; ++i) d[i] &= s[i]; }; break;
        case SRCPAINT: op = [](unsigned char* d, const unsigned char* s) { for (int i = 0; i < 3; ++i) d[i] |= s[i]; }; break;
        default: return FALSE_;
    }
    return RasterOp(m_dc, x, y, w, h, op, &si, 0, 0) ? TRUE_ : FALSE_;
}

BOOL DC::PatBlt(int x, int y, int w, int h, COLORREF c, DWORD rop) {
    if (!m_dc || w <= 0 || h <= 0) return FALSE_;
    if (rop == PATCOPY) {
        const COLORREF keep = m_bk;
        FillSolidRect(RECT{x, y, x + w, y + h}, c);
        m_bk = keep;
        Apply();
        return TRUE_;
    }
    if (rop == PATINVERT) {
        const unsigned char rgb[3] = {sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)};
        return RasterOp(m_dc, x, y, w, h, [&](unsigned char* d, const unsigned char*) {
            for (int i = 0; i < 3; ++i) d[i] ^= rgb[i];
        }, nullptr, 0, 0) ? TRUE_ : FALSE_;
    }
    if (rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS) return BitBlt(x, y, w, h, nullptr, 0, 0, rop);
    return FALSE_;
}

BOOL DC::PatBltPattern(int x, int y, int w, int h, const MonoPattern& p, DWORD rop) {
    if (!m_dc || w <= 0 || h <= 0 || p.width <= 0 || p.height <= 0 || (rop != PATCOPY && rop != PATINVERT))
        return FALSE_;
    wxRect r(x, y, w, h);
    wxBitmap area = m_dc->GetAsBitmap(&r);
    if (!area.IsOk()) return FALSE_;
    wxImage img = area.ConvertToImage();
    if (img.HasAlpha()) img.ClearAlpha();
    const COLORREF colours[2] = {m_text, m_bk};
    unsigned char* d = img.GetData();
    for (int row = 0; row < img.GetHeight(); ++row) {
        for (int col = 0; col < img.GetWidth(); ++col) {
            const COLORREF c = colours[p.Bit(((x + col) % p.width + p.width) % p.width, ((y + row) % p.height + p.height) % p.height)];
            const unsigned char rgb[3] = {sys::GetRValue(c), sys::GetGValue(c), sys::GetBValue(c)};
            unsigned char* px = d + (static_cast<size_t>(row) * img.GetWidth() + col) * 3;
            for (int i = 0; i < 3; ++i) px[i] = rop == PATINVERT ? static_cast<unsigned char>(px[i] ^ rgb[i]) : rgb[i];
        }
    }
    m_dc->DrawBitmap(wxBitmap(img), x, y, false);
    return TRUE_;
}

BOOL DC::AlphaBlend(int x, int y, int w, int h, const wxBitmap& src, int sx, int sy, int sw, int sh, BYTE constAlpha,
                    bool perPixel) {
    if (!m_dc || !src.IsOk() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE_;
    if (sx < 0 || sy < 0 || sx + sw > src.GetWidth() || sy + sh > src.GetHeight()) return FALSE_;
    wxImage img = src.ConvertToImage().GetSubImage(wxRect(sx, sy, sw, sh));
    if (!img.HasAlpha() || !perPixel) img.InitAlpha();
    if (!perPixel) std::fill(img.GetAlpha(), img.GetAlpha() + static_cast<size_t>(sw) * sh, 255);
    if (w != sw || h != sh) img.Rescale(w, h, wxIMAGE_QUALITY_BILINEAR);
    unsigned char* a = img.GetAlpha();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) a[i] = static_cast<unsigned char>(a[i] * constAlpha / 255);
    m_dc->DrawBitmap(wxBitmap(img, 32), x, y, true);
    return TRUE_;
}

void DrawParentBackground(Window* child, DC& dc, const RECT& rc) {
    if (!child) return;
    RECT area = rc;
    wxWindow* w = child->GetWx();
    for (Window* p = child->GetParent(); p && w; p = p->GetParent()) {
        const wxPoint at = w->GetPosition();
        area = RECT{area.left + at.x, area.top + at.y, area.right + at.x, area.bottom + at.y};
        if (p->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(&area)) != 0) return;
        w = p->GetWx();
    }
    wxWindow* parent = child->GetWx() ? child->GetWx()->GetParent() : nullptr;
    const wxColour c = parent ? parent->GetBackgroundColour() : wxColour(255, 255, 255);
    dc.FillSolidRect(RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top}, sys::RGB(c.Red(), c.Green(), c.Blue()));
}

COLORREF GradientColorAt(COLORREF a, COLORREF b, int i, int n) {
    if (n <= 0) return a;
    auto ch = [&](int shift) {
        const long long ca = static_cast<long long>((a >> shift) & 0xFF) << 8;
        const long long cb = static_cast<long long>((b >> shift) & 0xFF) << 8;
        return static_cast<COLORREF>(((ca + (cb - ca) * i / n) >> 8) & 0xFF) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

BOOL DC::GradientFill(const RECT& rc, COLORREF a, COLORREF b, bool horizontal) {
    if (!m_dc) return FALSE_;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return TRUE_;
    const int n = horizontal ? w : h;
    m_dc->SetBrush(*wxTRANSPARENT_BRUSH);
    for (int i = 0; i < n; ++i) {
        m_dc->SetPen(wxPen(Col(GradientColorAt(a, b, i, n))));
        if (horizontal) m_dc->DrawLine(rc.left + i, rc.top, rc.left + i, rc.bottom);
        else m_dc->DrawLine(rc.left, rc.top + i, rc.right, rc.top + i);
    }
    return TRUE_;
}

void DC::DrawBitmap(const wxBitmap& bmp, int x, int y) {
    if (m_dc && bmp.IsOk()) m_dc->DrawBitmap(bmp, x, y, true);
}

int DC::SaveDC() {
    m_saved.push_back(Saved{m_text, m_bk, m_bkMode, m_dc ? m_dc->GetFont() : wxFont(), m_clipped, m_clip});
    return static_cast<int>(m_saved.size());
}

bool DC::RestoreDC(int level) {
    if (m_saved.empty()) return false;
    size_t idx = level < 0 ? m_saved.size() + static_cast<size_t>(level) : static_cast<size_t>(level) - 1;
    if (idx >= m_saved.size()) return false;
    Saved s = m_saved[idx];
    m_saved.resize(idx);
    m_text = s.text;
    m_bk = s.bk;
    m_bkMode = s.bkMode;
    if (m_dc) {
        if (s.font.IsOk()) m_dc->SetFont(s.font);
        m_dc->DestroyClippingRegion();
        if (s.clipped) m_dc->SetClippingRegion(s.clip.left, s.clip.top, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top);
    }
    m_clipped = s.clipped;
    m_clip = s.clip;
    Apply();
    return true;
}

void DC::IntersectClipRect(const RECT& rc) {
    RECT r = rc;
    if (m_clipped) {
        r.left = std::max(r.left, m_clip.left);
        r.top = std::max(r.top, m_clip.top);
        r.right = std::min(r.right, m_clip.right);
        r.bottom = std::min(r.bottom, m_clip.bottom);
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
    }
    SelectClipRect(&r);
}

void DC::SelectClipRect(const RECT* rc) {
    if (m_dc) m_dc->DestroyClippingRegion();
    m_clipped = rc != nullptr;
    if (rc) {
        m_clip = *rc;
        if (m_dc) m_dc->SetClippingRegion(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    }
}

RECT DC::GetClipBox() const {
    if (m_clipped) return m_clip;
    if (!m_dc) return RECT{0, 0, 0, 0};
    wxSize s = m_dc->GetSize();
    return RECT{0, 0, s.x, s.y};
}

// ---- concrete DCs ----------------------------------------------------------------

PaintDC::PaintDC(Window* w) {
    if (w && w->GetWx()) {
        m_own = std::make_unique<wxPaintDC>(w->GetWx());
        m_dc = m_own.get();
        m_dc->SetFont(w->GetWx()->GetFont());
        Apply();
    }
}
PaintDC::~PaintDC() = default;

ClientDC::ClientDC(Window* w) {
    if (w && w->GetWx()) {
        m_own = std::make_unique<wxClientDC>(w->GetWx());
        m_dc = m_own.get();
        m_dc->SetFont(w->GetWx()->GetFont());
        Apply();
    }
}
ClientDC::~ClientDC() = default;

MemoryDC::MemoryDC(int width, int height, COLORREF fill) : m_bmp(std::max(1, width), std::max(1, height), 24) {
    auto* mdc = new wxMemoryDC(m_bmp);
    m_own.reset(mdc);
    m_dc = mdc;
    m_dc->SetFont(MakeFont(DefaultGuiFont()));
    m_dc->SetBackground(wxBrush(Col(fill)));
    m_dc->Clear();
    Apply();
}
MemoryDC::~MemoryDC() = default;

const wxBitmap& MemoryDC::Bitmap() {
    static_cast<wxMemoryDC*>(m_own.get())->SelectObject(wxNullBitmap);
    static_cast<wxMemoryDC*>(m_own.get())->SelectObject(m_bmp);
    return m_bmp;
}

wxImage MemoryDC::ToImage() {
    auto* mdc = static_cast<wxMemoryDC*>(m_own.get());
    mdc->SelectObject(wxNullBitmap);
    wxImage img = m_bmp.ConvertToImage();
    mdc->SelectObject(m_bmp);
    return img;
}

// ---- BGRA bridge -----------------------------------------------------------------

wxImage ImageFromBgra(const BgraBuffer& src) {
    if (!src.bits || src.width <= 0 || src.height <= 0) return wxImage();
    wxImage img(src.width, src.height, false);
    img.InitAlpha();
    unsigned char* rgb = img.GetData();
    unsigned char* alpha = img.GetAlpha();
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* row = src.bits + src.stride * y;
        for (int x = 0; x < src.width; ++x) {
            const std::uint8_t* p = row + 4 * x;
            const unsigned a = p[3];
            const size_t i = static_cast<size_t>(y) * src.width + x;
            unsigned b = p[0], g = p[1], r = p[2];
            if (src.premultiplied) {
                if (a == 0) {
                    r = g = b = 0;
                } else if (a < 255) {
                    r = std::min(255u, (r * 255 + a / 2) / a);
                    g = std::min(255u, (g * 255 + a / 2) / a);
                    b = std::min(255u, (b * 255 + a / 2) / a);
                }
            }
            rgb[i * 3] = static_cast<unsigned char>(r);
            rgb[i * 3 + 1] = static_cast<unsigned char>(g);
            rgb[i * 3 + 2] = static_cast<unsigned char>(b);
            alpha[i] = static_cast<unsigned char>(a);
        }
    }
    return img;
}

bool ImageToBgra(const wxImage& img, const BgraBuffer& dst) {
    if (!img.IsOk() || !dst.bits || img.GetWidth() != dst.width || img.GetHeight() != dst.height) return false;
    const unsigned char* rgb = img.GetData();
    const unsigned char* alpha = img.HasAlpha() ? img.GetAlpha() : nullptr;
    for (int y = 0; y < dst.height; ++y) {
        std::uint8_t* row = dst.bits + dst.stride * y;
        for (int x = 0; x < dst.width; ++x) {
            const size_t i = static_cast<size_t>(y) * dst.width + x;
            const unsigned a = alpha ? alpha[i] : 255;
            unsigned r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
            if (dst.premultiplied && a < 255) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            std::uint8_t* p = row + 4 * x;
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return true;
}

wxBitmap BitmapFromBgra(const BgraBuffer& src) {
    wxImage img = ImageFromBgra(src);
    return img.IsOk() ? wxBitmap(img, 32) : wxBitmap();
}

bool BitmapToBgra(const wxBitmap& bmp, const BgraBuffer& dst) {
    if (!bmp.IsOk()) return false;
    return ImageToBgra(bmp.ConvertToImage(), dst);
}

}  // namespace ui
