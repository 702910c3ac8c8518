// The labelled slider of every develop and edit adjustment: a label, a
// horizontal track with a round thumb and, at its right, a value box that
// turns into an edit field when clicked. Positions are whole numbers inside
// a range given as floats; a right click restores the default; every change
// is reported to the parent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/edit/tolvex_edit.h"
#include "controls/slider/fancy_slider_renderer.h"

// Sent to the parent (wParam the slider's handle).
inline constexpr sys::UINT WM_SLIDER_CHANGED = 0x432;  // lParam 0
inline constexpr sys::UINT WM_SLIDER_HOVER = 0x433;    // lParam the hover cookie
inline constexpr sys::UINT WM_SLIDER_ALTKEY = 0x434;
inline constexpr sys::UINT WM_SLIDER_ESCAPE = 0x435;
inline constexpr sys::UINT WM_SLIDER_BUTTONUP = 0x436;  // lParam the button-up cookie
inline constexpr float kKeepDefault = -999999.0f;

class CTolvexFancySlider : public ui::Window {
public:
    // The style record: id, value in the label, width, height, spare, value
    // box shown, one extra pixel.
    struct Style {
        int id, valueInLabel, width, height, spare, valueBoxShown, extraPixel;
    };
    // The record of a style id (width and height scaled); an unknown id gives
    // style 0 unscaled.
    static Style LookupStyle(int id);

    CTolvexFancySlider();
    ~CTolvexFancySlider() override;

    // A child window of `parent` (the placeholder's place).
    bool Create(const sys::RECT& rc, ui::Window* parent, sys::UINT id);

    void SetRange(const std::string& label, float minimum, float maximum, float defaultValue, sys::BOOL decimalMode);
    void InitSlider(int style = 0);
    void ResetRange(float minimum, float maximum, float defaultValue, const char* label = nullptr);
    virtual int GetPos();
    virtual void SetPos(int pos, sys::BOOL notify);
    void ResetToDefault();
    void GetIdealSize(sys::SIZE* size);
    void SetLayoutMode(int mode);
    void SetValueBoxWidth(int quarters);
    void SetTrackColors(const std::vector<sys::COLORREF>& colours);
    CTolvexFancySliderRenderer& GetRenderer() { return m_renderer; }
    void SetHighlighted(sys::BOOL highlighted);
    void CentreInWidth(int width);
    sys::BOOL HasFocus() const;
    sys::BOOL IsAltNotifyHeld() const;
    // The value edit while the value is typed (null otherwise).
    CAMSNumericEdit* GetValueEdit() const { return m_valueEdit.get(); }
    float GetDefaultValue() const { return m_default; }
    const Style& GetStyle() const { return m_style; }

    sys::BOOL PreTranslateMessage(ui::MSG* msg) override;
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;

    // Set directly by the owning panel.
    sys::BOOL m_notifyParent = sys::TRUE_;
    sys::BOOL m_resetOnRightClick = sys::TRUE_;
    sys::BOOL m_altNotify = sys::FALSE_;
    sys::BOOL m_hoverNotify = sys::FALSE_;
    int m_hoverCookie = 0;
    sys::BOOL m_buttonUpNotify = sys::FALSE_;
    int m_buttonUpCookie = 0;
    sys::COLORREF m_childColor = 0;
    sys::BOOL m_childColorOff = sys::FALSE_;
    int m_lineStep = 1;

private:
    void Layout();
    void CreateValueEdit();
    void UpdateFromEdit();
    void SetValueText(int pos);
    sys::LRESULT OnRendererPosition(sys::WPARAM wp, sys::LPARAM lp);
    void OnLButtonDown(sys::UINT flags, sys::POINT pt);
    void OnMouseMove();
    sys::BOOL OnMouseWheel(sys::UINT keyFlags, short delta);
    void OnEnable(bool enable);
    void OpenValueEdit();
    void Notify(sys::UINT msg, sys::LPARAM lp);
    void NotifyIfChanged();
    sys::RECT Client() const;

    CTolvexFancySliderRenderer m_renderer;
    std::unique_ptr<CAMSNumericEdit> m_valueEdit;
    float m_minimum = 0, m_maximum = 0, m_default = 10.0f;
    sys::BOOL m_decimalMode = sys::FALSE_;
    bool m_tracking = false;
    Style m_style;
    int m_lastNotified = -1;
    bool m_destroying = false;
    sys::RECT m_ownClient{0, 0, 0, 0};
};
