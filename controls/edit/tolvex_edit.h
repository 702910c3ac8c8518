// The themed single-line edit and its input behaviours: a behaviour decides
// what a keystroke, a paste, a text change and the loss of focus do. The
// numeric behaviour accepts only a number (sign, whole digits, decimals, a
// range, Up and Down steps, checks on focus loss); the alphanumeric one
// free text with forbidden (or allowed) characters and a maximum length,
// telling its parent when editing ends. Without a toolkit window the edit
// keeps its text and selection itself (so its rules run anywhere).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/window.h"

class wxTextCtrl;

// Sent (or posted) to the edit's notification window when editing ends:
// wParam 1 to take the text, 0 when cancelled; lParam the key that ended it
// (13 Enter, 27 Esc, 9 Tab) or 0 when the focus was lost.
inline constexpr sys::UINT WM_EDIT_END = 0x9005;

// What the user hears and sees when input is refused: a beep, the range
// message. Replaceable (tests, unattended runs).
struct EditFeedback {
    std::function<void()> beep;
    std::function<void(ui::Window* edit, const std::string& message)> message;
};
void SetEditFeedback(EditFeedback feedback);  // empty members: the defaults

class CTolvexEdit : public ui::Window {
public:
    class Behavior;
    class NumericBehavior;
    class AlphanumericBehavior;

    CTolvexEdit();
    ~CTolvexEdit() override;

    // A child edit of `parent` (ES_READONLY, ES_RIGHT honoured); without a
    // toolkit window on the parent, an edit of its own text.
    bool Create(sys::DWORD style, const sys::RECT& rc, ui::Window* parent, sys::UINT id);
    // Takes over control `id` of a dialog.
    bool Subclass(sys::UINT id, ui::Window* parent);

    // ---- the text, in characters -------------------------------------------
    std::u32string GetText32() const;
    std::string GetText() const;
    // WM_SETTEXT: the text is set, then validated (set again when the rules
    // change it); the parent hears EN_CHANGE.
    void SetWindowText(const std::string& text);
    void GetSel(int* start, int* end) const;
    void SetSel(int start, int end);  // -1, -1: none; 0, -1: all
    // Replaces the selection, caret after it.
    void ReplaceSel(const std::u32string& text, bool undoable = true);
    void ScrollCaret() {}
    sys::DWORD GetStyle() const { return m_style; }
    void SetReadOnly(bool on);
    // Takes the look's edit colours (background by state, text); run at
    // creation, on WM_SYSCOLORCHANGE and when the state changes. An edit
    // given its own background keeps it.
    void ApplyThemeColors();
    // The background and text colours ApplyThemeColors gives now.
    sys::COLORREF ThemeBackground() const;
    sys::COLORREF ThemeText() const;
    bool IsReadOnly() const { return (m_style & ui::ES_READONLY) != 0; }
    bool IsEnabledState() const { return m_enabled; }

    // ---- validation hooks -----------------------------------------------------
    virtual void Revalidate();
    virtual std::string BuildValidText();
    virtual sys::BOOL AcceptChar(sys::UINT ch);
    virtual sys::BOOL OverwriteWhenFull();

    // ---- the kit edit's own handling (the behaviours' defaults) --------------
    // Types `ch` into the selection (Backspace deletes); other control
    // characters go on to the toolkit.
    void DefaultChar(sys::UINT ch);
    // Delete removes the selection or the character after the caret; other
    // keys go on to the toolkit.
    void DefaultKeyDown(sys::UINT key);
    void DefaultKillFocus() {}
    // Pastes the clipboard's text into the selection.
    void DefaultPaste();

    // The user's actions, as messages (a toolkit window sends them too).
    void TypeChar(sys::UINT ch) { SendMessage(sys::WM_CHAR, ch, 1); }
    void PressKey(sys::UINT key) { SendMessage(sys::WM_KEYDOWN, key, 1); }
    void LoseFocus() { SendMessage(sys::WM_KILLFOCUS, 0, 0); }
    // Pastes `text` (the clipboard's when not given).
    void Paste(const std::string* text = nullptr);

    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;

protected:
    // Set by the default handling when the toolkit is to handle the current message.
    bool m_defaultPending = false;
    // A background of the edit's own, in place of the look's.
    bool m_ownBackground = false;
    // The behaviour of a ready-made edit (none for the plain one).
    virtual Behavior* GetBehavior() { return nullptr; }
    // The message the current message came as (for the default handling).
    sys::LRESULT OnSetText(const std::string& text);
    void OnPaste(const std::string* text);

private:
    friend class Behavior;
    wxTextCtrl* T() const;
    void Store(const std::u32string& text, int selStart, int selEnd, bool notify);

    bool m_enabled = true;
    sys::DWORD m_style = 0;
    std::u32string m_text;  // without a toolkit window
    int m_selStart = 0, m_selEnd = 0;
};

class CTolvexEdit::Behavior {
public:
    explicit Behavior(CTolvexEdit* edit) : m_edit(edit) {}
    virtual ~Behavior() = default;
    virtual std::string BuildValidText() = 0;
    virtual void HandleChar(sys::UINT ch, sys::UINT repeat, sys::UINT keyFlags) = 0;
    virtual void HandleKeyDown(sys::UINT key, sys::UINT repeat, sys::UINT keyFlags);
    virtual void HandleKillFocus(ui::Window* newFocus);
    virtual void HandlePaste();
    // Adds and removes flags; false when nothing changed (else the text is validated again).
    sys::BOOL ModifyFlags(std::uint32_t add, std::uint32_t remove);
    std::uint32_t GetFlags() const { return m_flags; }
    void Revalidate() { m_edit->Revalidate(); }
    sys::BOOL AcceptChar(sys::UINT ch) { return m_edit->AcceptChar(ch); }
    sys::BOOL OverwriteWhenFull() { return m_edit->OverwriteWhenFull(); }

protected:
    // The window end-of-edit messages go to: the notify window, else the parent.
    CTolvexEdit* m_edit;
    std::uint32_t m_flags = 0;
};

class CTolvexEdit::NumericBehavior : public CTolvexEdit::Behavior {
public:
    enum Flags : std::uint32_t {
        KillFocusBeepIfInvalid = 0x1,
        KillFocusBeepIfEmpty = 0x2,
        KillFocusFixIfInvalid = 0x4,
        KillFocusFixIfEmpty = 0x8,
        KillFocusRefocusIfInvalid = 0x10,
        KillFocusRefocusIfEmpty = 0x20,
        KillFocusMessageIfInvalid = 0x40,
        KillFocusMessageIfEmpty = 0x80,
        KillFocusPadWholeDigits = 0x100,
        KillFocusPadDecimals = 0x200,
        KillFocusNoPadIfEmpty = 0x400,
        KillFocusTrimLeadingZeros = 0x800,
        NoNegative = 0x1000,
        DecimalAfterMaxWhole = 0x2000,
        PadDecimalsAlways = 0x4000,
        PadDecimalsOnSet = 0x8000,
        StepWholeWithoutDecimals = 0x10000,
    };
    static constexpr std::uint32_t kKillFocusMask = 0xFFF;

    // A negative maxWholeDigits also refuses the negative sign.
    NumericBehavior(CTolvexEdit* edit, int maxWholeDigits, int maxDecimalPlaces);

    std::string BuildValidText() override;
    void HandleChar(sys::UINT ch, sys::UINT repeat, sys::UINT keyFlags) override;
    void HandleKeyDown(sys::UINT key, sys::UINT repeat, sys::UINT keyFlags) override;
    void HandleKillFocus(ui::Window* newFocus) override;
    virtual sys::BOOL IsValueInRange();
    virtual void ShowRangeMessage();

    void SetMaxWholeDigits(int n);
    void SetMaxDecimalPlaces(int n);
    void AllowNegative(sys::BOOL allow);
    void SetRange(double minimum, double maximum);
    void SetStep(double step) { m_step = step; }
    double GetValue() const;
    void ClampToRange();
    std::string FormatNumber(double x) const;
    // Keeps the digits, the first decimal point and one leading sign.
    std::u32string StripToNumber(const std::u32string& text) const;
    void GetSeparators(char32_t* decimalPoint, char32_t* groupSeparator) const;

    int GetMaxWholeDigits() const { return m_maxWhole; }
    int GetMaxDecimalPlaces() const { return m_maxDecimals; }
    double GetMinimum() const { return m_min; }
    double GetMaximum() const { return m_max; }
    char32_t GetDecimalPoint() const { return m_point; }

    // The common-controls edit's differences: without the refocus switch the
    // refocus flags do nothing; with the end message, WM_EDIT_END (0, 0) is
    // posted to the parent after every focus-loss check.
    bool m_refocus = true;
    bool m_postEditEnd = false;

private:
    // Validates the current text while keeping the selection.
    void ReapplyText();
    // The text as a number (the decimal point as the separator).
    double Read(const std::u32string& text) const;
    std::string Format(double x, const char* fmt) const;

    int m_maxWhole;
    int m_maxDecimals;
    char32_t m_negative = U'-';
    char32_t m_point = U'.';
    char32_t m_group = U',';
    double m_min = -1.7976931348623157e308;
    double m_max = 1.7976931348623157e308;
    double m_step = 1.0;
    bool m_adjusting = false;
};

class CTolvexEdit::AlphanumericBehavior : public CTolvexEdit::Behavior {
public:
    AlphanumericBehavior(CTolvexEdit* edit, int maxChars, const std::u32string& characters, int listsInvalid,
                         int overwriteWhenFull);
    std::string BuildValidText() override;
    void HandleChar(sys::UINT ch, sys::UINT repeat, sys::UINT keyFlags) override;
    void HandleKeyDown(sys::UINT key, sys::UINT repeat, sys::UINT keyFlags) override;
    void HandleKillFocus(ui::Window* newFocus) override;
    void SetCharacters(const std::u32string& characters, int listsInvalid);
    void SetMaxChars(int n) { m_maxChars = n; }
    int GetOverwriteWhenFull() const { return m_overwrite; }
    // Where end-of-edit messages go (null: the parent).
    void SetNotifyWindow(ui::Window* w) { m_notify = w; }
    ui::Window* NotifyWindow() const;

private:
    bool Forbidden(char32_t ch) const;
    ui::Window* m_notify = nullptr;
    int m_maxChars;
    int m_listsInvalid;
    int m_overwrite;
    std::u32string m_chars;
};

class CTolvexNumericEdit : public CTolvexEdit {
public:
    explicit CTolvexNumericEdit(int maxWholeDigits = 9, int maxDecimalPlaces = 4)
        : m_behavior(this, maxWholeDigits, maxDecimalPlaces) {}
    NumericBehavior& Numeric() { return m_behavior; }
    std::string BuildValidText() override { return m_behavior.BuildValidText(); }

protected:
    Behavior* GetBehavior() override { return &m_behavior; }
    NumericBehavior m_behavior;
};

class CTolvexIntegerEdit : public CTolvexNumericEdit {
public:
    CTolvexIntegerEdit() : CTolvexNumericEdit(9, 0) {}
};

class CTolvexAlphanumericEdit : public CTolvexEdit {
public:
    // The forbidden characters every user starts with.
    static const std::u32string kDefaultForbidden;  // % ' * " + ? > < : backslash
    // The characters file names may not hold.
    static const std::u32string kFileNameForbidden;  // \ / : * ? " < > |
    CTolvexAlphanumericEdit(int maxChars = 0, const std::u32string& characters = kDefaultForbidden, int listsInvalid = 1,
                            int overwriteWhenFull = 1)
        : m_behavior(this, maxChars, characters, listsInvalid, overwriteWhenFull) {}
    AlphanumericBehavior& Alphanumeric() { return m_behavior; }
    std::string BuildValidText() override { return m_behavior.BuildValidText(); }
    sys::BOOL OverwriteWhenFull() override { return m_behavior.GetOverwriteWhenFull(); }
    sys::BOOL PreTranslateMessage(ui::MSG* msg) override;
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;

protected:
    Behavior* GetBehavior() override { return &m_behavior; }
    AlphanumericBehavior m_behavior;
};

// The plain number filter of the resize and crop dialogs: letters and most
// punctuation are refused; "." and "-" by option and position.
class CQELNumEdit : public CTolvexEdit {
public:
    static constexpr sys::UINT kAllowDecimal = 0x1;
    static constexpr sys::UINT kAllowNegative = 0x2;
    explicit CQELNumEdit(sys::UINT options = 0) { SetOptions(options); }
    void SetOptions(sys::UINT options) {
        m_allowDecimal = (options & kAllowDecimal) != 0;
        m_allowNegative = (options & kAllowNegative) != 0;
    }
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;

private:
    void OnChar(sys::UINT ch);
    bool m_allowDecimal = false, m_allowNegative = false;
};

// The numeric edits of the common controls that the fancy slider types into.
class CAMSNumericEdit : public CTolvexNumericEdit {
public:
    CAMSNumericEdit(int maxWholeDigits = 9, int maxDecimalPlaces = 4) : CTolvexNumericEdit(maxWholeDigits, maxDecimalPlaces) {
        m_behavior.m_postEditEnd = true;
    }
    // Replaces the background colour and repaints.
    void SetBackgroundColor(sys::COLORREF c);
    sys::COLORREF GetBackgroundColor() const { return m_background; }

private:
    sys::COLORREF m_background = 0xFFFFFF;
};
class CAMSIntegerEdit : public CAMSNumericEdit {
public:
    explicit CAMSIntegerEdit(int maxWholeDigits = 9) : CAMSNumericEdit(maxWholeDigits, 0) {}
};

// UTF-8 and characters.
std::u32string ToU32(const std::string& s);
std::string FromU32(const std::u32string& s);
