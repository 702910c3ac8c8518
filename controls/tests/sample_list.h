// A grouped list of photo-like entries for the tests and the benchmark:
// names, dates and sizes made from the item number, drawn as tiles in the
// thumbnail mode and as rows of three columns in the details mode, in
// colours the owner sets.
#pragma once

#include <wx/font.h>

#include <string>

#include "controls/grouped_list/grouping_list_ctrl.h"

class SampleList : public CGroupingListCtrl {
public:
    struct Colors {
        sys::COLORREF background = sys::RGB(255, 255, 255);
        sys::COLORREF text = sys::RGB(0, 0, 0);
        sys::COLORREF tile = sys::RGB(230, 230, 230);
        sys::COLORREF selected = sys::RGB(0, 120, 215);
        sys::COLORREF selectedText = sys::RGB(255, 255, 255);
        sys::COLORREF header = sys::RGB(200, 200, 200);
        sys::COLORREF headerText = sys::RGB(0, 0, 0);
    };

    // The texts of item `n` (its number over the whole table) in column 0, 1 or 2.
    static std::string CellText(int n, int column);
    static constexpr int kColumnWidths[3] = {220, 150, 90};
    static constexpr const char* kColumnNames[3] = {"Name", "Date", "Size"};

    // The three columns in the header; call once after Create.
    void AddColumns();
    void SetColors(const Colors& c);
    const Colors& GetColors() const { return m_colors; }
    // The item number of a table entry over the whole table (-1 for a header).
    int ItemNumber(int index) const;

    sys::COLORREF GetBackgroundColor() override { return m_colors.background; }
    sys::BOOL GetGroupText(int group, std::string* text) override;
    void DrawEntry(ui::DC* dc, sys::RECT* rc, int index) override;

private:
    Colors m_colors;
    wxFont m_font;
};
