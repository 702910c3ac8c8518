// Thin control wrappers with the operations the code uses, over toolkit
// controls: made here with Create, or taken over from a dialog template with
// Subclass (taking over control `id` of a dialog or page). Indices and positions follow the common-control rules
// (CB_ERR / LB_ERR = -1 for "none" or failure).
#pragma once

#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

class wxTextCtrl;
class wxItemContainer;
class wxControlWithItems;
class wxSlider;
class wxGauge;
class wxSpinCtrl;
class wxAnyButton;

namespace ui {

inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

class Edit : public Window {
public:
    bool Create(DWORD style, const RECT& rc, Window* parent, UINT id, bool multiLine = false);
    bool Subclass(UINT id, Window* parent);
    std::string GetText() const;
    void SetText(const std::string& s);  // no EN_CHANGE, like WM_SETTEXT from code
    void SetSel(int start, int end);     // -1, -1: no selection; 0, -1: all
    void GetSel(int* start, int* end) const;
    void ReplaceSel(const std::string& s);
    void SetLimitText(UINT maxChars);
    void SetReadOnly(bool on = true);
    int GetLineCount() const;

private:
    wxTextCtrl* T() const;
};

class Button : public Window {
public:
    bool Subclass(UINT id, Window* parent);
    int GetCheck() const;  // check boxes and radio buttons: 0, 1 (2 indeterminate)
    void SetCheck(int state);
};

// Combo boxes and list boxes share their item operations.
class ItemControl : public Window {
public:
    bool Subclass(UINT id, Window* parent);
    int AddString(const std::string& s);
    int InsertString(int index, const std::string& s);  // -1: at the end
    int DeleteString(int index);  // answers the remaining count, or -1
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears; answers -1 for a bad index
    std::string GetText(int index) const;
    int FindStringExact(int startAfter, const std::string& s) const;  // case-insensitive
    int SelectString(int startAfter, const std::string& prefix);     // case-insensitive prefix
    bool SetItemData(int index, UINT_PTR data);
    UINT_PTR GetItemData(int index) const;

protected:
    wxItemContainer* C() const;
    std::vector<UINT_PTR> m_data;
};
class ComboBox : public ItemControl {
public:
    // style: CBS_DROPDOWNLIST (a choice) or an editable combo box.
    bool Create(bool dropDownList, const RECT& rc, Window* parent, UINT id);
};
class ListBox : public ItemControl {
public:
    bool Create(bool multiSelect, const RECT& rc, Window* parent, UINT id);
};

class SliderCtrl : public Window {
public:
    bool Create(bool vertical, const RECT& rc, Window* parent, UINT id);
    bool Subclass(UINT id, Window* parent);
    void SetRange(int minPos, int maxPos, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    int GetPos() const;
    void SetPos(int pos);  // clamped to the range
    void SetTicFreq(int freq);
};

class ProgressCtrl : public Window {
public:
    bool Create(const RECT& rc, Window* parent, UINT id);
    bool Subclass(UINT id, Window* parent);
    void SetRange32(int lower, int upper);
    int SetPos(int pos);  // answers the previous position
    int GetPos() const { return m_pos; }
    int SetStep(int step);
    int StepIt();  // wraps to the lower bound past the upper one

private:
    void Show();
    int m_lower = 0, m_upper = 100, m_pos = 0, m_step = 10;
};

class SpinButtonCtrl : public Window {
public:
    bool Create(const RECT& rc, Window* parent, UINT id);
    bool Subclass(UINT id, Window* parent);
    void SetRange32(int lower, int upper);
    int GetPos32(BOOL* error = nullptr) const;
    int SetPos32(int pos);
};

// Tool tips for windows.
class ToolTipCtrl {
public:
    void AddTool(Window* w, const std::string& text);
    void UpdateTipText(const std::string& text, Window* w) { AddTool(w, text); }
    void Activate(bool on);
};

// Equal-sized images drawn by index.
class ImageList {
public:
    bool Create(int cx, int cy);
    int Add(const wxBitmap& bmp);  // a strip is cut into images; answers the first index
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    bool Draw(DC& dc, int index, POINT pt) const;
    const wxBitmap& Get(int index) const { return m_images.at(static_cast<size_t>(index)); }
    void RemoveAll() { m_images.clear(); }

private:
    int m_cx = 0, m_cy = 0;
    std::vector<wxBitmap> m_images;
};

}  // namespace ui
