// The tool-bar customisation dialog: which of the buttons a tool bar offers
// are shown, and in which order, with separators. OK applies the choice to
// the tool bar, whose saved state (ToolBar::SaveState) then carries it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/constants.h"

class wxDialog;
class wxCheckListBox;
class wxWindow;

namespace ui {

class ToolBar;

class ToolBarCustomizeDialog {
public:
    struct Item {
        UINT cmd = 0;  // 0: a separator
        bool shown = true;
        bool operator==(const Item&) const = default;
    };

    // Starts from the bar's buttons as shown, followed by the buttons its
    // definition offers that are hidden now (in definition order).
    explicit ToolBarCustomizeDialog(ToolBar& bar);
    ~ToolBarCustomizeDialog();
    ToolBarCustomizeDialog(const ToolBarCustomizeDialog&) = delete;
    ToolBarCustomizeDialog& operator=(const ToolBarCustomizeDialog&) = delete;

    const std::vector<Item>& GetItems() const { return m_items; }
    std::string ItemLabel(size_t index) const;

    // Editing; what the dialog's controls do too. False for an index out of
    // range or a move past either end.
    bool MoveUp(size_t index);
    bool MoveDown(size_t index);
    bool SetShown(size_t index, bool shown);
    // A separator before `index` (at the end when past it); removing works
    // on separators only (buttons are hidden instead).
    bool InsertSeparator(size_t index);
    bool RemoveSeparator(size_t index);
    // Back to the definition: its order, everything shown.
    void Reset();

    // The buttons that will show, in order; separators at either end or
    // next to each other are left out.
    std::vector<UINT> GetResult() const;
    // Shows the result on the tool bar; true when that changed it.
    bool Apply();

    // The window. DoModal answers IDOK (applied) or IDCANCEL.
    bool Create(wxWindow* parent, const std::string& title = {});
    int DoModal(wxWindow* parent, const std::string& title = {});
    wxDialog* GetWx() const { return m_dialog; }
    wxCheckListBox* GetList() const { return m_list; }

private:
    void Refill(int select);
    int Selection() const;

    ToolBar& m_bar;
    std::vector<Item> m_items;
    wxDialog* m_dialog = nullptr;
    wxCheckListBox* m_list = nullptr;
};

}  // namespace ui
