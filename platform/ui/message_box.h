// The kit's message box: a modal box with an icon, an optional header line,
// the message, an optional check box (its state goes in and out through the
// caller's integer) and the buttons of a MB_ style; laid out with content
// and button-row margins in dialog layout units, and drawn by the visual
// manager (the message area and the button row apart).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

class wxDialog;
class wxCheckBox;

namespace ui {

inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_TOPMOST = 0x40000;

struct MessageBoxParams {
    Window* owner = nullptr;            // null: the active window (or none)
    std::string text;
    std::optional<std::string> caption;  // none: the program's name
    UINT style = MB_OK;
    bool showCheckBox = false;
    std::string checkText;
    int checkInitial = 0;                // non-zero shows the box ticked
    int* checkState = nullptr;           // receives 0, or the id of the closing button when ticked
    std::optional<std::string> headerText;
};

// The name a box without a caption shows (the program's name).
void SetApplicationName(const std::string& name);
const std::string& GetApplicationName();

// The active top-level window of the program, or null.
Window* GetActiveWindow();

class KitMessageBox : public Window {
public:
    explicit KitMessageBox(const MessageBoxParams& params);
    ~KitMessageBox() override;

    // The owner the box resolved when it was made: the given one, else the
    // active window's last active pop-up (or the active window), else none.
    Window* GetResolvedOwner() const { return m_owner; }
    // The window the modal box is owned by.
    void SetParentWindow(Window* parent) { m_parent = parent; }
    Window* GetParentWindow() const { return m_parent; }
    // Margins around icon, header and message (quarters of the average
    // character width and height) and around the button row (quarters of
    // the width, eighths of the height).
    void SetContentMargins(const RECT& r) { m_content = r; }
    void SetButtonMargins(const RECT& r) { m_buttons = r; }
    RECT GetContentMargins() const { return m_content; }
    RECT GetButtonMargins() const { return m_buttons; }

    // Shows the box modally; the id of the button that closed it.
    int DoModal();

    // The buttons the style gives, in their order.
    static std::vector<int> ButtonsOfStyle(UINT style);
    const MessageBoxParams& GetParams() const { return m_params; }

    // Called once the box is up (tests drive boxes with it).
    static void SetModalHookForTesting(std::function<void(KitMessageBox*)> hook);
    // What a user does: tick the check box, press a button.
    void SetCheck(bool ticked);
    bool IsCheckBoxShown() const;
    void PressButton(int id);
    std::vector<int> GetButtons() const { return ButtonsOfStyle(m_params.style); }
    wxDialog* GetWxDialog() const;

protected:
    // WM_ERASEBKGND: the kit box fills the message area and the button row
    // apart; derived boxes may draw otherwise. TRUE when painted.
    virtual BOOL OnEraseBkgnd(DC& dc);
    // The client rectangle of the button row.
    RECT GetButtonRowRect() const { return m_buttonRow; }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Build();
    void Finish(int id);

    MessageBoxParams m_params;
    Window* m_owner = nullptr;
    Window* m_parent = nullptr;
    RECT m_content{7, 7, 7, 7};
    RECT m_buttons{7, 7, 4, 4};
    RECT m_buttonRow{0, 0, 0, 0};
    wxCheckBox* m_check = nullptr;
    int m_result = IDCANCEL;
};

}  // namespace ui
