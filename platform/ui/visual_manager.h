// The visual manager: the one program-wide drawing object through which the
// docking art, the tab groups and the tool bars are drawn, with the kit's
// table of global colours (its counterparts of the system colours) and the
// kit's program-wide settings. The program installs its own manager class;
// the neutral default draws in the global colours.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/window.h"

namespace ui {

class DC;

// The kit's global colours: what kit drawing uses where a system colour
// would do. Filled from the system colours, or by the installed manager.
struct GlobalColors {
    COLORREF barFace, barShadow, barDkShadow, barLight, barHilite, barText;
    COLORREF btnFace, btnShadow, btnDkShadow, btnLight, btnHilite, btnText;
    COLORREF windowFrame, hilite, textHilite, barWindow, window, windowText, prompt, grayedText;
    COLORREF captionText, menuText, activeCaption, inactiveCaption, activeCaptionGradient, inactiveCaptionGradient;
    COLORREF activeBorder, inactiveBorder, inactiveCaptionText, hotText, hotLinkText;
};
GlobalColors& GetGlobalColors();
// The global colours of the current system colours.
GlobalColors SystemGlobalColors();
// Whether the display can show themed colours: more than 8 bits per pixel
// and no high-contrast system scheme.
bool ThemedColorsPossible();

// Switches of the kit that the installed manager sets.
struct KitSettings {
    bool officeXpColors = true;          // the XP colour scheme in the Office colour computation
    bool minimumSizes = false;           // panes, mini frames and containers keep a minimum size
    bool smartDocking = false;           // docking guides while a pane is dragged
    bool resetControlBarRegions = false;
    bool autoHideButtons = true;
    int splitterTrackInset = 1;          // inset of a splitter's tracking rectangle
    int splitterWidth = 4;               // between docked panes
    int hoverDelayShow = 0, hoverDelayHide = 0;  // of the dock manager, in ms
    bool proportionalContainerResize = false;
    SIZE dragThreshold{0, 0};            // a docked pane floats only beyond this move
    // Docking guides drawn from the program's images (empty: the kit's own).
    struct Guides {
        UINT firstImage = 0, baseImage = 0;
        SIZE size{0, 0};
        int centralGroup = 0;
        COLORREF tone1 = 0, tone2 = 0;
        bool on = false;
    } guides;
};
KitSettings& GetKitSettings();

// Draw and colour operations of a look.
class VisualManager {
public:
    enum ColorId { Background, Text, Caption, CaptionText, ActiveCaption, Border, TabBackground, TabSelected, ToolBarBackground,
                   TabText, ToolBarText, Highlight, EditBackground, EditText, EditBackgroundReadOnly,
                   EditBackgroundDisabled, EditTextDisabled };
    virtual ~VisualManager() = default;
    // The kit's colour refresh: run when the manager is made and on every
    // change of the system colours or the theme.
    virtual void RefreshStyle();
    // Fills the kit's global colours (base: from the system colours).
    virtual void UpdateGlobalColors();
    virtual COLORREF GetColor(ColorId id) const;
    virtual int GetCaptionHeight() const;
    // Pixels per step of the auto-hide slide (0: at once).
    virtual int GetSlideStep() const;
    virtual bool IsDark() const { return false; }
    virtual void DrawPaneCaption(class DC& dc, const RECT& rc, const std::string& caption, bool active);
    virtual void DrawPaneBackground(class DC& dc, const RECT& rc);
    virtual void DrawTab(class DC& dc, const RECT& rc, const std::string& text, bool selected);
    virtual void DrawToolBarBackground(class DC& dc, const RECT& rc);
    virtual void DrawTabAreaBackground(class DC& dc, const RECT& rc);
    virtual void DrawSash(class DC& dc, const RECT& rc);
    virtual void DrawPaneBorder(class DC& dc, const RECT& rc);
    // A dialog's background (the dialog asking may be given).
    virtual void DrawDialogBackground(class DC& dc, const RECT& rc, const Window* dialog = nullptr);

    // Questions the kit asks its manager (the kit's answers here).
    virtual bool RedrawTabWindowOnActivate() const { return false; }
    virtual int GetTabWindowInitialValue() const { return -1; }
    virtual int GetKitOffset() const { return 0; }
    virtual int GetDockingGuideStyle() const { return 1; }
    virtual bool DockingGuideQuestion() const { return GetDockingGuideStyle() != 3 && GetDockingGuideStyle() != 4; }
    virtual bool DrawsScrollBars() const { return false; }
    virtual int GetCustomizeButtonSize() const;
    virtual bool DrawsOnePixelFrame() const { return true; }
};

VisualManager& GetVisualManager();
// Installs a manager (null: the neutral one), runs its colour refresh and
// redraws the docking art of every frame.
void SetVisualManager(std::unique_ptr<VisualManager> vm);
// Registers the class of the program's manager: the current manager goes,
// and the first GetVisualManager() makes one of the class (and refreshes it).
using VisualManagerFactory = std::function<std::unique_ptr<VisualManager>()>;
void SetDefaultVisualManagerClass(VisualManagerFactory factory);
// After a refresh of the current manager: tool bars take its colours and
// every frame's docking art is drawn again.
void RedrawVisuals();

}  // namespace ui
