// Dialogs from resource templates, data exchange between members and
// controls, message boxes and the common dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

class wxDialog;

namespace ui {

// How data exchange reaches the controls; the dialog's own implementation
// goes to its toolkit controls, tests may give another.
class ControlAccess {
public:
    enum class Value { Check, Index, Position };
    virtual ~ControlAccess() = default;
    virtual bool GetText(UINT id, std::string* out) = 0;
    virtual bool SetText(UINT id, const std::string& s) = 0;
    virtual bool GetValue(UINT id, Value kind, int* out) = 0;
    virtual bool SetValue(UINT id, Value kind, int v) = 0;
    virtual void Focus(UINT) {}
};

class DataExchange {
public:
    DataExchange(ControlAccess* access, bool save) : m_bSaveAndValidate(save), m_access(access) {}
    bool m_bSaveAndValidate;
    ControlAccess* access() const { return m_access; }
    // Validation failed: tells the user, focuses the control, stops the exchange.
    void Fail(UINT id, const std::string& message);
    bool failed() const { return m_failed; }
    UINT failedId() const { return m_failedId; }
    UINT lastId = 0;

private:
    ControlAccess* m_access;
    bool m_failed = false;
    UINT m_failedId = 0;
};

void DDX_Text(DataExchange* dx, UINT id, std::string& value);
void DDX_Text(DataExchange* dx, UINT id, int& value);
void DDX_Text(DataExchange* dx, UINT id, unsigned& value);
void DDX_Text(DataExchange* dx, UINT id, double& value);
void DDX_Check(DataExchange* dx, UINT id, int& value);
void DDX_Radio(DataExchange* dx, UINT firstId, int& index);  // index in the radio group, -1 none
void DDX_CBIndex(DataExchange* dx, UINT id, int& index);
void DDX_CBString(DataExchange* dx, UINT id, std::string& value);
void DDX_LBIndex(DataExchange* dx, UINT id, int& index);
void DDX_Slider(DataExchange* dx, UINT id, int& pos);
// Validators run after their DDX call, on save only.
void DDV_MinMaxInt(DataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxDouble(DataExchange* dx, double value, double minVal, double maxVal);
void DDV_MaxChars(DataExchange* dx, const std::string& value, int maxChars);  // UTF-16 units

// Message boxes.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
// Replaces the toolkit's box (tests, unattended runs); null restores it.
void SetMessageBoxHook(MessageBoxHook hook);
int MessageBox(Window* owner, const std::string& text, const std::string& caption, UINT type);
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
int AfxMessageBox(UINT stringId, UINT type = MB_OK);

class Dialog : public Window, protected ControlAccess {
public:
    explicit Dialog(UINT templateId = 0, Window* parent = nullptr);
    ~Dialog() override;

    // Modal: IDOK, IDCANCEL or the EndDialog value; -1 when the template is missing.
    virtual INT_PTR DoModal();
    // Modeless.
    bool Create(UINT templateId = 0, Window* parent = nullptr);
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(DataExchange*) {}
    BOOL UpdateData(BOOL saveAndValidate = TRUE_);
    virtual void OnOK();
    virtual void OnCancel();

    UINT GetTemplateId() const { return m_template; }
    wxDialog* GetWxDialog() const;
    ControlAccess* GetControlAccess() { return this; }

    // Called inside DoModal once the dialog is up (tests drive dialogs with it).
    static void SetModalHookForTesting(std::function<void(Dialog*)> hook);

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnClose() { OnCancel(); }
    // ControlAccess over the toolkit controls.
    bool GetText(UINT id, std::string* out) override;
    bool SetText(UINT id, const std::string& s) override;
    bool GetValue(UINT id, Value kind, int* out) override;
    bool SetValue(UINT id, Value kind, int v) override;
    void Focus(UINT id) override;

    DECLARE_MESSAGE_MAP()

private:
    bool Build(Window* parent);
    UINT m_template;
    Window* m_parentWnd;
    bool m_modal = false;
    int m_result = IDCANCEL;
};

// Common dialogs.
class FileDialog {
public:
    // filter: "JPEG files (*.jpg)|*.jpg;*.jpeg|All files (*.*)|*.*||"
    FileDialog(bool open, const std::string& defExt = {}, const std::string& fileName = {}, DWORD flags = 0,
               const std::string& filter = {}, Window* parent = nullptr);
    INT_PTR DoModal();
    std::string GetPathName() const { return m_paths.empty() ? std::string() : m_paths.front(); }
    const std::vector<std::string>& GetPathNames() const { return m_paths; }
    static constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
    static constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
    static constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

private:
    bool m_open;
    std::string m_defExt, m_fileName, m_filter;
    DWORD m_flags;
    Window* m_parent;
    std::vector<std::string> m_paths;
};
// The filter in toolkit form ("a|b|c|d"), from the "a|b|c|d||" form.
std::string ToolkitFilter(const std::string& filter);

class FolderDialog {
public:
    FolderDialog(const std::string& title, const std::string& start, Window* parent = nullptr);
    INT_PTR DoModal();
    std::string GetPath() const { return m_path; }

private:
    std::string m_title, m_path;
    Window* m_parent;
};

class ColorDialog {
public:
    explicit ColorDialog(COLORREF initial = 0, Window* parent = nullptr) : m_color(initial), m_parent(parent) {}
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color;
    Window* m_parent;
};

class FontDialog {
public:
    explicit FontDialog(const FontDesc& initial, Window* parent = nullptr) : m_font(initial), m_parent(parent) {}
    INT_PTR DoModal();
    const FontDesc& GetFont() const { return m_font; }

private:
    FontDesc m_font;
    Window* m_parent;
};

}  // namespace ui
