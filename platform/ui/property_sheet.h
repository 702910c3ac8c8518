// Property sheets and wizards: pages made from panel templates of the
// resource library, activation and validation through the page's
// OnSetActive / OnKillActive, OK / Cancel / Apply, and the wizard's Back /
// Next / Finish with page skipping.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class wxBookCtrlBase;
class wxButton;

namespace ui {

inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int ID_WIZBACK = 0x3023;
inline constexpr int ID_WIZNEXT = 0x3024;
inline constexpr int ID_WIZFINISH = 0x3025;

class PropertySheet;

class PropertyPage : public Dialog {
public:
    // `templateId` names a wxPanel in the library; the caption is string
    // `captionId` (0: the template's own label).
    explicit PropertyPage(UINT templateId, UINT captionId = 0);

    virtual BOOL OnSetActive();   // first time: nothing; later: UpdateData(FALSE)
    virtual BOOL OnKillActive();  // UpdateData(TRUE)
    virtual BOOL OnApply();       // calls OnOK, clears the modified flag
    void OnOK() override {}
    void OnCancel() override {}
    virtual BOOL OnQueryCancel() { return TRUE_; }
    // 0: the next (previous) page, -1: stay, else the template id to go to.
    virtual LRESULT OnWizardNext() { return 0; }
    virtual LRESULT OnWizardBack() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE_; }

    void SetModified(BOOL on = TRUE_) { m_modified = on != 0; }
    bool IsModified() const { return m_modified; }
    PropertySheet* GetSheet() const { return m_sheet; }
    std::string GetCaption() const;

private:
    friend class PropertySheet;
    bool BuildPage(wxBookCtrlBase* book);
    PropertySheet* m_sheet = nullptr;
    UINT m_captionId;
    bool m_firstActive = true;
    bool m_modified = false;
};

class PropertySheet : public Window {
public:
    PropertySheet(const std::string& caption, Window* parent = nullptr, int startPage = 0);
    void AddPage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int i) const { return i >= 0 && i < GetPageCount() ? m_pages[i] : nullptr; }
    int GetActiveIndex() const { return m_active; }
    PropertyPage* GetActivePage() const { return GetPage(m_active); }
    bool SetActivePage(int index);

    void SetWizardMode() { m_wizard = true; }
    bool IsWizard() const { return m_wizard; }
    void SetWizardButtons(DWORD flags);
    DWORD GetWizardButtons() const { return m_wizButtons; }

    // IDOK, IDCANCEL or ID_WIZFINISH.
    INT_PTR DoModal();
    // Acts as the user pressing a button; FALSE when it is disabled or refused.
    BOOL PressButton(int button);

    static void SetModalHookForTesting(std::function<void(PropertySheet*)> hook);

private:
    void EndSheet(int result);
    int FindByTemplate(UINT id) const;
    std::string m_caption;
    Window* m_parentWnd;
    int m_start;
    int m_active = -1;
    bool m_wizard = false;
    DWORD m_wizButtons = PSWIZB_BACK | PSWIZB_NEXT;
    std::vector<PropertyPage*> m_pages;
    wxBookCtrlBase* m_book = nullptr;
    wxButton *m_back = nullptr, *m_next = nullptr, *m_finish = nullptr, *m_apply = nullptr;
    int m_result = IDCANCEL;
};

}  // namespace ui
