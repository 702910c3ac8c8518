#include "controls/tests/sample_list.h"

#include <cstdio>

#include "platform/ui/dpi.h"

std::string SampleList::CellText(int n, int column) {
    char buf[64];
    switch (column) {
        case 0: std::snprintf(buf, sizeof buf, "IMG_%06d.jpg", n); break;
        case 1: std::snprintf(buf, sizeof buf, "2024-%02d-%02d %02d:%02d", 1 + n / 31 % 12, 1 + n % 31, n % 24, n % 60); break;
        default: std::snprintf(buf, sizeof buf, "%d KB", 900 + n % 7919); break;
    }
    return buf;
}

void SampleList::AddColumns() {
    for (int i = 0; i < 3; ++i) {
        ui::HDITEM h;
        h.mask = ui::HDI_WIDTH | ui::HDI_TEXT;
        h.cxy = ui::DpiScaleX(kColumnWidths[i]);
        h.text = kColumnNames[i];
        GetHeader().InsertItem(i, h);
    }
    m_font = ui::MakeFont(m_headerFont);
}

void SampleList::SetColors(const Colors& c) {
    m_colors = c;
    SetTocColors(c.background, c.text, c.selected, c.selected);
    RepaintAll();
}

int SampleList::ItemNumber(int index) const {
    if (!ValidEntry(index)) return -1;
    const Item_Tag& e = m_items[static_cast<size_t>(index)];
    if (e.nType != kEntryItem) return -1;
    return m_bGrouped ? index - (e.nOwner >= 0 ? m_items[static_cast<size_t>(e.nOwner)].nOwner + 1 : 0) : index;
}

sys::BOOL SampleList::GetGroupText(int group, std::string* text) {
    *text = "Day " + std::to_string(group + 1);
    return sys::TRUE_;
}

void SampleList::DrawEntry(ui::DC* dc, sys::RECT* rc, int index) {
    if (!m_font.IsOk()) m_font = ui::MakeFont(m_headerFont);
    const wxFont old = dc->SelectFont(m_font);
    dc->SetBkMode(ui::TRANSPARENT);
    const Item_Tag& e = m_items[static_cast<size_t>(index)];
    if (e.nType == kEntryHeader) {
        dc->FillSolidRect(*rc, m_colors.header);
        dc->SetTextColor(m_colors.headerText);
        std::string text;
        GetGroupText(e.nOwner, &text);
        text += "  (" + std::to_string(e.nCount) + ")";
        sys::RECT r{rc->left + ui::DpiScaleX(6), rc->top, rc->right, rc->bottom};
        dc->DrawText(text, &r, ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX);
    } else {
        const bool selected = (e.nState & kEntrySelected) != 0;
        const int n = ItemNumber(index);
        dc->SetTextColor(selected ? m_colors.selectedText : m_colors.text);
        if (m_nViewMode == 1 || m_nViewMode == 4) {
            // A row: the selection fills it, each column's text in its cell.
            if (selected) dc->FillSolidRect(*rc, m_colors.selected);
            int x = rc->left;
            for (int c = 0; c < 3; ++c) {
                const int w = ui::DpiScaleX(kColumnWidths[c]);
                sys::RECT r{x + ui::DpiScaleX(4), rc->top, x + w - ui::DpiScaleX(4), rc->bottom};
                dc->DrawText(CellText(n, c), &r, ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX);
                x += w;
            }
        } else {
            // A tile inside the margin, its name below the middle.
            const int m = GetItemMargin();
            sys::RECT r{rc->left + m, rc->top + m, rc->right - m, rc->bottom - m};
            dc->FillSolidRect(r, selected ? m_colors.selected : m_colors.tile);
            if (e.nState & kEntryCurrent) dc->FrameRect(r, m_colors.text);
            r.top = (r.top + r.bottom) / 2;
            dc->DrawText(CellText(n, 0), &r, ui::DT_SINGLELINE | ui::DT_CENTER | ui::DT_VCENTER | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX);
        }
    }
    dc->SelectFont(old);
}
