// The visual manager: draw and colour operations of a look, through which
// the docking art, the tab groups and the tool bars are drawn.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/window.h"

namespace ui {

class DC;

// Draw and colour operations of a look; the program installs its light or
// dark manager, the neutral default draws plain system colours.
class VisualManager {
public:
    enum ColorId { Background, Text, Caption, CaptionText, ActiveCaption, Border, TabBackground, TabSelected, ToolBarBackground,
                   TabText, ToolBarText, Highlight };
    virtual ~VisualManager() = default;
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
};

// The dark look: the same drawing over dark colours.
class DarkVisualManager : public VisualManager {
public:
    COLORREF GetColor(ColorId id) const override;
    bool IsDark() const override { return true; }
};
VisualManager& GetVisualManager();
// Installs a manager (null: the neutral one) and refreshes the docking art
// of every frame that uses it.
void SetVisualManager(std::unique_ptr<VisualManager> vm);

}  // namespace ui
