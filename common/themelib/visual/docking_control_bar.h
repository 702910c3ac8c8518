// The themed docking pane: the base of every pane of the program. It draws
// its own caption header in the current theme's colours with two caption
// buttons (close and the auto-hide pin), gives derived panes hooks to make
// and lay out their content and to see the mouse first, keeps its docking
// share ("LastPercent") in the registry, and tells its frame when it is
// shown or hidden and when the screen area it covers changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/window.h"

// Sent to a frame (SendMessage) when the screen area one of its panes covers
// changed: wParam a new RECT (screen coordinates) the receiver deletes (an
// empty rectangle: the pane covers none of its own), lParam the pane's handle.
inline constexpr sys::UINT WM_PANE_AREA_CHANGED = sys::WM_APP + 1204;
// Registered messages: a pane was shown or hidden (wParam the pane,
// lParam the show flag); a pane's close button was pressed (wParam 0,
// lParam the pane; a non-zero answer keeps the pane open).
extern const sys::UINT QEL_ON_SHOW_CONTROLBAR;
extern const sys::UINT BCGM_ON_PRESS_CLOSE_BUTTON;

// Caption-button hit codes.
inline constexpr int kCaptionHitPin = 9;
inline constexpr int kCaptionHitClose = 19;
inline constexpr int kCaptionHitMaximize = 26;
inline constexpr int kCaptionHitMinimize = 27;

// One caption button.
class CTolvexCaptionButton {
public:
    explicit CTolvexCaptionButton(int hit, int width, int gap) : m_hit(hit), m_width(width), m_gap(gap) {}
    virtual ~CTolvexCaptionButton() = default;
    // The tool tip by hit code (pin 16033, close 29249, maximize 29251 or
    // 29252 while maximized, minimize 29250 or 29252 while minimized).
    virtual std::string GetToolTipText(bool frameMaximized = false, bool frameMinimized = false) const;

    int m_hit;
    int m_width;
    int m_gap;
    bool m_hidden = false;
    int m_drawState = 0;
    sys::RECT m_rect{0, 0, 0, 0};
};

// The caption buttons of a caption strip, with hover tracking, pressing
// and tool tips.
class CTolvexCaptionButtons {
public:
    virtual ~CTolvexCaptionButtons() = default;
    void SetOwner(ui::Window* owner) { m_owner = owner; }
    void SetDrawObject(void* object) { m_drawObject = object; }
    void EnableLeaveTracking(bool on) { m_trackLeave = on; }
    // Draws every button; answers the leftmost x used.
    virtual int DrawButtons(ui::DC& dc, const sys::RECT& strip, sys::COLORREF glyph, sys::COLORREF hot, sys::COLORREF pressed);
    // Presses the hot button: its id, or -1.
    virtual int PressHot();
    // Releases: the id of the button released on while pressed, or -1.
    virtual int Release();
    virtual int OnMouseLeave();
    // The button base: one close button.
    virtual void CreateButtons();
    // The button under a point, or -1.
    virtual int HitTest(sys::POINT pt) const;
    CTolvexCaptionButton* FindButton(int id);
    // The hot button from a point; true when it changed.
    virtual bool UpdateHover(sys::POINT pt);
    virtual void Cancel();
    virtual void RedrawButton(CTolvexCaptionButton& b);
    void RedrawAll();
    // Right to left from the strip's right edge; hidden buttons take no room.
    virtual void LayoutButtons(const sys::RECT& strip);

    int GetHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    const sys::RECT& GetUnionRect() const { return m_union; }
    std::vector<std::unique_ptr<CTolvexCaptionButton>>& Buttons() { return m_buttons; }

protected:
    ui::Window* m_owner = nullptr;
    void* m_drawObject = nullptr;
    bool m_trackLeave = false;
    bool m_leaveTracking = false;
    int m_hot = -1;
    bool m_pressed = false;
    sys::RECT m_union{0, 0, 0, 0};
    std::vector<std::unique_ptr<CTolvexCaptionButton>> m_buttons;
};

class CTolvexDockingControlBar;

// The header strip of a themed pane with its close and pin buttons.
class CTabHeaderLayout : public CTolvexCaptionButtons {
public:
    explicit CTabHeaderLayout(CTolvexDockingControlBar* pane) : m_pane(pane) {}
    void CreateButtons() override;
    void RedrawButton(CTolvexCaptionButton& b) override;
    void LayoutButtons(const sys::RECT& strip) override;
    // Lays the header out over the caption rectangle and the window text.
    void Layout(const sys::RECT& caption, const std::string& text);

    sys::RECT m_windowRect{0, 0, 0, 0};
    sys::RECT m_headerRect{0, 0, 0, 0};
    int m_headerHeight = 0;
    bool m_hasText = false;

private:
    CTolvexDockingControlBar* m_pane;
};

// A content layout: moves and sizes the pane's children when it is resized.
class CContentLayout {
public:
    virtual ~CContentLayout() = default;
    virtual void Adjust(int cx, int cy) = 0;
};
// The static layout: children anchored by percentages of the size change.
class CStaticContentLayout : public CContentLayout {
public:
    void AddAnchor(ui::Window* child, int moveX, int moveY, int sizeX, int sizeY);
    void Adjust(int cx, int cy) override;

private:
    struct Anchor {
        ui::Window* child;
        int moveX, moveY, sizeX, sizeY;
        sys::RECT start;
    };
    std::vector<Anchor> m_anchors;
    int m_cx = -1, m_cy = -1;
};
using ContentLayoutFactory = std::function<std::unique_ptr<CContentLayout>()>;

class CTolvexDockingControlBar : public ui::Window, public ui::PaneHooks {
public:
    CTolvexDockingControlBar();
    ~CTolvexDockingControlBar() override;

    // Makes the pane in `frame`'s docking manager: `style` gives the side,
    // `paneStyle` what it may do, `tabbedStyle` whether it joins tab groups.
    virtual sys::BOOL Create(const std::string& caption, ui::FrameWnd* frame, const sys::RECT& rc, sys::BOOL hasGripper, sys::UINT id,
                        sys::DWORD style, sys::DWORD tabbedStyle = ui::PANE_TABS_REGULAR,
                        sys::DWORD paneStyle = ui::PANE_STYLE_ALL);
    // The pane with a dialog template (a panel of the resource library) as
    // its whole content, held by `dialog`.
    virtual sys::BOOL CreateWithDialog(const std::string& caption, ui::FrameWnd* frame, std::unique_ptr<ui::Window> dialog,
                                  sys::UINT templateId, sys::BOOL hasGripper, sys::UINT id, sys::DWORD style,
                                  sys::DWORD tabbedStyle = ui::PANE_TABS_REGULAR, sys::DWORD paneStyle = ui::PANE_STYLE_ALL);
    // Derived panes make their child windows here.
    virtual void OnPaneCreated() {}
    // Replaces the content layout: enabled with no factory, the static layout.
    virtual void EnableContentLayout(sys::BOOL enable, ContentLayoutFactory layout = nullptr);
    // Derived panes move their content here (WM_SIZE: 0, 0, width, height).
    virtual void RepositionContent(int /*x*/, int /*y*/, int /*cx*/, int /*cy*/) {}
    // Mouse hooks: non-zero when the derived pane handled the message.
    virtual sys::BOOL OnPaneLButtonDown(sys::UINT /*flags*/, sys::POINT* /*pt*/) { return sys::FALSE_; }
    virtual sys::BOOL OnPaneMouseMove(sys::UINT /*flags*/, sys::POINT* /*pt*/) { return sys::FALSE_; }
    virtual sys::BOOL OnPaneLButtonUp(sys::UINT /*flags*/, sys::POINT* /*pt*/) { return sys::FALSE_; }
    virtual sys::BOOL OnPaneContextMenu(sys::BOOL, ui::Window* /*window*/, sys::POINT* /*screenPt*/) { return sys::FALSE_; }

    // Draws the caption (derived panes may call it).
    virtual void DrawCaption(ui::DC& dc, const sys::RECT& caption, bool active);

    // The docking share: the kit's last-percentage value and its saved copy.
    int GetLastPercent() const { return m_lastPercent; }
    void SetLastPercent(int percent) { m_lastPercent = percent; }
    // "LastPercent" in the pane's registry section, then the kit's state.
    sys::BOOL LoadState(const std::string& profile = {}, int id = -1, int index = -1);
    sys::BOOL SaveState(const std::string& profile = {}, int id = -1, int index = -1);
    // The registry section LoadState and SaveState use.
    std::string StateSection(const std::string& profile, int id, int index) const;

    // Shows or hides the pane; the last percentage stays what it was.
    void ShowControlBar(bool show, bool delay = false, bool activate = false);
    // The close button's action.
    void OnPressCloseButton();
    bool IsAutoHideMode() const;
    bool CanAutoHideHere() const;
    // The frame that owns the pane.
    ui::FrameWnd* GetOwningFrame() const { return m_frame; }
    CTabHeaderLayout& GetHeader() { return m_header; }
    // WM_SHOWWINDOW's handling (derived panes' handlers call it too).
    void OnShowWindowNotifyParentBar(bool show);

    // PaneHooks.
    int GetCaptionHeight() const override;
    bool OnNcPaint(ui::DC& dc, const sys::RECT& caption, bool active) override;
    int HitTest(sys::POINT pt) const override;
    void OnPaneShown(bool shown) override;
    bool OnCaptionMouse(sys::UINT msg, sys::POINT pt) override;
    void OnSlideStep(const sys::RECT& screenArea) override;

    sys::BOOL m_bContentCreated = sys::FALSE_;
    sys::BOOL m_bDeferContent = sys::FALSE_;
    int m_savedLastPercent = 100;
    int m_savedVisibility = 0;

protected:
    sys::LRESULT WindowProc(sys::UINT msg, sys::WPARAM wp, sys::LPARAM lp) override;
    // The kit's pane operations the pane builds on.
    bool InTabGroup() const;
    bool FloatingAlone() const;
    void SendAreaChanged(const sys::RECT& area);

private:
    sys::BOOL CreatePane(const std::string& caption, ui::FrameWnd* frame, const sys::RECT& rc, sys::UINT id, sys::DWORD style,
                    sys::DWORD tabbedStyle, sys::DWORD paneStyle);
    void OnCreated();

    ui::FrameWnd* m_frame = nullptr;
    CTabHeaderLayout m_header;
    std::unique_ptr<ui::Window> m_dialog;
    sys::UINT m_dialogTemplate = 0;
    std::unique_ptr<CContentLayout> m_layout;
    int m_lastPercent = 100;
    std::string m_caption;
    sys::RECT m_lastCaption{0, 0, 0, 0};
};

// Where pane states are kept when no profile is given: "SOFTWARE\<key>\<profile>\".
void SetPaneStateRegistry(const std::string& registryKey, const std::string& profileName);
