#include "common/themelib/model/theme_elements.h"

#include "common/themelib/model/color_scheme.h"
#include "common/themelib/model/colour_operations.h"
#include "platform/system/syscolors.h"

namespace Theme {
namespace {

// ---- the notation of the tables --------------------------------------------------------------

constexpr sys::COLORREF Rgb(unsigned rrggbb) {
    return sys::RGB(static_cast<sys::BYTE>(rrggbb >> 16), static_cast<sys::BYTE>(rrggbb >> 8),
                    static_cast<sys::BYTE>(rrggbb));
}
constexpr ColorSource HexSource(unsigned rrggbb) { return {ColorSource::Kind::Constant, Rgb(rrggbb), 0, nullptr}; }
constexpr ColorSource SlotSource(int n) { return {ColorSource::Kind::Scheme, 0, n, nullptr}; }
constexpr ColorSource Key(const char* k) { return {ColorSource::Kind::Key, 0, 0, k}; }

constexpr ColorDefault Plain(ColorSource s) {
    ColorDefault d;
    d.a = s;
    return d;
}
// #RRGGBB
constexpr ColorDefault Hex(unsigned rrggbb) { return Plain(HexSource(rrggbb)); }
// SchemeColor(n), read when the defaults are set.
constexpr ColorDefault Slot(int n) { return Plain(SlotSource(n)); }
// A copy of a key set before.
constexpr ColorDefault Copy(const char* key) { return Plain(Key(key)); }
constexpr ColorSource AsSource(ColorSource s) { return s; }
constexpr ColorSource AsSource(ColorDefault d) { return d.a; }
template <class S>
constexpr ColorDefault Darken(S s, double ratio) {
    ColorDefault d = Plain(AsSource(s));
    d.op = ColorDefault::Op::Darken;
    d.amount = ratio;
    return d;
}
template <class S>
constexpr ColorDefault Lighten(S s, double ratio) {
    ColorDefault d = Plain(AsSource(s));
    d.op = ColorDefault::Op::Lighten;
    d.amount = ratio;
    return d;
}
template <class S>
constexpr ColorDefault Lightness(S s, double l) {
    ColorDefault d = Plain(AsSource(s));
    d.op = ColorDefault::Op::Lightness;
    d.amount = l;
    return d;
}
template <class S>
constexpr ColorDefault ScaleByMode(S s, int percentLight, int percentDark) {
    ColorDefault d = Plain(AsSource(s));
    d.op = ColorDefault::Op::ScaleByMode;
    d.percentLight = percentLight;
    d.percentDark = percentDark;
    return d;
}
template <class A, class B>
constexpr ColorDefault Interpolate(A a, B b, double t) {
    ColorDefault d = Plain(AsSource(a));
    d.op = ColorDefault::Op::Interpolate;
    d.b = AsSource(b);
    d.amount = t;
    return d;
}
constexpr ColorDefault SysColor(int index) {
    ColorDefault d;
    d.op = ColorDefault::Op::SystemColor;
    d.sysIndex = index;
    return d;
}

constexpr bool kBaseStep = true;
constexpr bool kNoBaseStep = false;
struct NoneTag {
    constexpr operator std::span<const KeyDefault>() const { return {}; }
    constexpr operator std::span<const ChildClass>() const { return {}; }
    constexpr operator std::span<const char* const>() const { return {}; }
};
constexpr NoneTag None{};

// ---- the element classes, each after its children --------------------------------------------

constexpr KeyDefault kTreeViewKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"Hilite", Hex(0x404040)},
    {"Line", Hex(0x3F3F3F)},
    {"Background", Hex(0x252525)},
};
constexpr ElementClass kTreeView{"Theme::TreeView", kBaseStep, kTreeViewKeys, None, None};

constexpr KeyDefault kScrollBarThumbKeys[] = {
    {"Normal", Lighten(Slot(290), 0.2)},
    {"Normal2", Slot(290)},
    {"Normal3", Darken(Key("Normal"), 0.4)},
    {"Hovered", Lighten(Slot(291), 0.2)},
    {"Hovered2", Slot(291)},
    {"Hovered3", Darken(Key("Hovered"), 0.4)},
    {"Pressed", Lighten(Slot(292), 0.2)},
    {"Pressed2", Slot(292)},
    {"Pressed3", Darken(Key("Pressed"), 0.4)},
    {"Border", Hex(0x000000)},
};
constexpr ElementClass kScrollBarThumb{"Theme::ScrollBar::Thumb", kBaseStep, kScrollBarThumbKeys, None, None};

constexpr KeyDefault kScrollBarArrowsKeys[] = {
    {"Normal", Slot(294)},
    {"Hovered", Lighten(Slot(294), 0.1)},
    {"HoveredOuterBorder", Darken(Key("Hovered"), 0.5)},
    {"HoveredInnerBorder", Lighten(Key("Hovered"), 0.2)},
    {"Pressed", Darken(Slot(294), 0.1)},
    {"PressedOuterBorder", Darken(Key("Pressed"), 0.5)},
    {"PressedInnerBorder", Lighten(Key("Pressed"), 0.2)},
    {"Arrow", Slot(297)},
    {"ArrowPressed", Slot(297)},
    {"ArrowHovered", Slot(297)},
};
constexpr ElementClass kScrollBarArrows{"Theme::ScrollBar::Arrows", kBaseStep, kScrollBarArrowsKeys, None, None};

constexpr KeyDefault kScrollBarKeys[] = {
    {"Background2", Slot(294)},
    {"Background", Darken(Key("Background2"), 0.3)},
};
constexpr ChildClass kScrollBarChildren[] = {{"Thumb", &kScrollBarThumb}, {"Arrows", &kScrollBarArrows}};
constexpr ElementClass kScrollBar{"Theme::ScrollBar", kBaseStep, kScrollBarKeys, kScrollBarChildren, None};

constexpr KeyDefault kTitleCaptionKeys[] = {
    {"TextActive", Hex(0xCDCDCD)},
    {"TextInactive", Darken(Hex(0xCDCDCD), 0.2)},
};
constexpr ElementClass kTitleCaption{"Theme::TitleCaption", kBaseStep, kTitleCaptionKeys, None, None};

constexpr KeyDefault kDockingControlBarCaptionKeys[] = {
    {"TextActiveFocused", Hex(0x0000FF)},
    {"TextActive", Hex(0xFFFFFF)},
    {"TextInactive", Hex(0xCDCDCD)},
    {"TabActive", Lighten(Slot(82), 0.8)},
    {"TabActive2", Lighten(Slot(83), 0.4)},
    {"TabInactive", Lighten(Slot(82), 0.4)},
    {"TabInactive2", Slot(83)},
    {"TabActiveFocused", Lighten(Hex(0x648FB4), 0.4)},
    {"TabActiveFocused2", Slot(80)},
    {"Background", Darken(Key("TabInactive"), 0.2)},
    {"Background2", Darken(Key("TabInactive2"), 0.2)},
    {"BackgroundLineBottom", Darken(Key("TabInactive2"), 0.3)},
    {"TabBackground", Darken(Key("TabInactive2"), 0.1)},
    {"TabBackground2", Darken(Key("TabInactive2"), 0.2)},
    {"TabBackgroundLineTop", Lighten(Key("TabBackground"), 0.4)},
    {"TabBackgroundLineBottom", Lighten(Key("TabBackground"), 0.4)},
    {"Border", Lighten(Key("TabInactive2"), 0.4)},
    {"BorderActive", Hex(0xFF0000)},
};
constexpr const char* kDockingControlBarCaptionBrushes[] = {"TabBackgroundLineBottom"};
constexpr ElementClass kDockingControlBarCaption{"Theme::DockingControlBar::Caption", kBaseStep, kDockingControlBarCaptionKeys, None, kDockingControlBarCaptionBrushes};

constexpr KeyDefault kDockingControlBarSliderKeys[] = {
    {"Background", Hex(0x363636)},
};
constexpr ElementClass kDockingControlBarSlider{"Theme::DockingControlBar::Slider", kBaseStep, kDockingControlBarSliderKeys, None, None};

constexpr KeyDefault kDockingControlBarKeys[] = {
    {"FrameActive", Hex(0x648FB4)},
    {"FrameInactive", Lighten(Slot(82), 0.2)},
    {"FrameBorder", Darken(Slot(83), 0.4)},
    {"Background", Hex(0x252525)},
    {"Separator", Slot(2)},
    {"Border", Hex(0x363636)},
    {"AutoHideBackground0", Hex(0x363636)},
    {"AutoHideBackground1", Hex(0x363636)},
    {"ToolbarBackground0", Hex(0x363636)},
    {"ToolbarBackground1", Hex(0x363636)},
};
constexpr ChildClass kDockingControlBarChildren[] = {{"Caption", &kDockingControlBarCaption}, {"Slider", &kDockingControlBarSlider}};
constexpr const char* kDockingControlBarBrushes[] = {"Background"};
constexpr ElementClass kDockingControlBar{"Theme::DockingControlBar", kBaseStep, kDockingControlBarKeys, kDockingControlBarChildren, kDockingControlBarBrushes};

constexpr KeyDefault kListViewHeaderKeys[] = {
    {"Background", Hex(0x2D2D2D)},
    {"BackgroundPressed", Hex(0x555555)},
    {"BackgroundHilite", Hex(0x555555)},
    {"Text", Hex(0xCDCDCD)},
    {"TextPressed", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0xCDCDCD)},
    {"Border", Hex(0xCDCDCD)},
    {"BorderPressed", Hex(0xCDCDCD)},
    {"BorderHilite", Hex(0xCDCDCD)},
};
constexpr ElementClass kListViewHeader{"Theme::ListView::Header", kBaseStep, kListViewHeaderKeys, None, None};

constexpr ChildClass kListViewChildren[] = {{"Header", &kListViewHeader}};
constexpr ElementClass kListView{"Theme::ListView", kBaseStep, None, kListViewChildren, None};

constexpr KeyDefault kListBoxItemKeys[] = {
    {"Background", Hex(0x3A3A3A)},
    {"BackgroundSelected", Hex(0x555555)},
    {"BackgroundHilite", Hex(0x555555)},
    {"Text", Hex(0xCDCDCD)},
    {"TextSelected", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0xCDCDCD)},
    {"DIBItemHighlight", Slot(315)},
};
constexpr ElementClass kListBoxItem{"Theme::ListBox::Item", kBaseStep, kListBoxItemKeys, None, None};

constexpr KeyDefault kListBoxKeys[] = {
    {"Background", Hex(0x3A3A3A)},
    {"Border", Slot(176)},
    {"BorderFocus", Hex(0x648FB4)},
    {"BorderDisabled", Slot(83)},
};
constexpr ChildClass kListBoxChildren[] = {{"Item", &kListBoxItem}};
constexpr ElementClass kListBox{"Theme::ListBox", kBaseStep, kListBoxKeys, kListBoxChildren, None};

constexpr KeyDefault kButtonRadioKeys[] = {
    {"Ellipse", Lighten(Hex(0xCDCDCD), 0.5)},
    {"EllipseHilite", Copy("Ellipse")},
    {"EllipsePushed", Copy("Ellipse")},
    {"EllipseDisabled", Darken(Key("Ellipse"), 0.3)},
    {"Border", Copy("Ellipse")},
    {"BorderPushed", Copy("Border")},
    {"BorderHilite", Copy("Border")},
    {"BorderDisabled", Copy("EllipseDisabled")},
    {"Background", Slot(165)},
    {"BackgroundPushed", Lighten(Key("Background"), 0.55)},
    {"BackgroundHilite", Lighten(Key("Background"), 0.35)},
    {"BackgroundDisabled", Copy("Background")},
};
constexpr ElementClass kButtonRadio{"Theme::Button::Radio", kBaseStep, kButtonRadioKeys, None, None};

constexpr KeyDefault kButtonPushKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"TextPushed", Lighten(Key("Text"), 0.55)},
    {"TextChecked", Copy("TextPushed")},
    {"TextHilite", Lighten(Key("Text"), 0.35)},
    {"TextDisabled", Darken(Key("Text"), 0.8)},
    {"Border", Darken(Slot(165), 0.75)},
    {"BorderPushed", Copy("Border")},
    {"BorderChecked", Copy("BorderPushed")},
    {"BorderHilite", Copy("Border")},
    {"BorderDisabled", Copy("Border")},
    {"Background", Slot(165)},
    {"BackgroundPushed", Lighten(Key("Background"), 0.55)},
    {"BackgroundChecked", Copy("BackgroundPushed")},
    {"BackgroundHilite", Lighten(Key("Background"), 0.35)},
    {"BackgroundDisabled", Copy("Background")},
};
constexpr const char* kButtonPushBrushes[] = {"Background", "BackgroundChecked", "BackgroundPushed", "BackgroundHilite", "BackgroundDisabled"};
constexpr ElementClass kButtonPush{"Theme::Button::Push", kBaseStep, kButtonPushKeys, None, kButtonPushBrushes};

constexpr KeyDefault kButtonFlatKeys[] = {
    {"Border", Hex(0x648FB4)},
};
constexpr ElementClass kButtonFlat{"Theme::Button::Flat", kNoBaseStep, kButtonFlatKeys, None, None};

constexpr KeyDefault kButtonCheckKeys[] = {
    {"Check", Lighten(Hex(0xCDCDCD), 0.5)},
    {"CheckPushed", Copy("Check")},
    {"CheckHilite", Copy("Check")},
    {"CheckDisabled", Darken(Key("Check"), 0.8)},
    {"Border", Copy("Check")},
    {"BorderPushed", Copy("Border")},
    {"BorderHilite", Copy("Border")},
    {"BorderDisabled", Copy("Border")},
    {"Background", Slot(165)},
    {"BackgroundPushed", Lighten(Key("Background"), 0.55)},
    {"BackgroundHilite", Lighten(Key("Background"), 0.35)},
    {"BackgroundDisabled", Copy("Background")},
};
constexpr ElementClass kButtonCheck{"Theme::Button::Check", kBaseStep, kButtonCheckKeys, None, None};

constexpr ChildClass kButtonChildren[] = {{"Radio", &kButtonRadio}, {"Push", &kButtonPush}, {"ColorPush", &kButtonPush}, {"CancelPush", &kButtonPush}, {"CommitPush", &kButtonPush}, {"Flat", &kButtonFlat}, {"Check", &kButtonCheck}};
constexpr ElementClass kButton{"Theme::Button", kBaseStep, None, kButtonChildren, None};

constexpr KeyDefault kComboBoxButtonKeys[] = {
    {"Border", Slot(0)},
    {"Top", Slot(178)},
    {"Bottom", Slot(179)},
    {"Arrow", Slot(289)},
};
constexpr ElementClass kComboBoxButton{"Theme::ComboBox::Button", kBaseStep, kComboBoxButtonKeys, None, None};

constexpr KeyDefault kComboBoxListBoxKeys[] = {
    {"Border", Slot(176)},
    {"BorderFocus", Hex(0x648FB4)},
    {"BorderDisabled", Slot(83)},
};
constexpr ElementClass kComboBoxListBox{"Theme::ComboBox::ListBox", kBaseStep, kComboBoxListBoxKeys, None, None};

constexpr KeyDefault kComboBoxKeys[] = {
    {"Text", Slot(175)},
    {"TextActiveHilite", Lighten(Slot(175), 0.3)},
    {"TextActive", Copy("TextActiveHilite")},
    {"TextHilite", Copy("TextActiveHilite")},
    {"TextDisabled", Slot(177)},
    {"TextPrompt", Hex(0x808080)},
    {"Border", Slot(176)},
    {"BorderFocus", Hex(0x648FB4)},
    {"BorderDisabled", Slot(83)},
    {"BorderHoverFlat", Slot(83)},
    {"BorderHover", Slot(83)},
    {"Background", Slot(174)},
    {"BackgroundDisabled", Darken(Key("Background"), 0.3)},
    {"BackgroundActiveHilite", Lighten(Slot(174), 0.3)},
    {"BackgroundActive", Copy("BackgroundActiveHilite")},
    {"BackgroundHilite", Copy("BackgroundActiveHilite")},
    {"Separator", Slot(316)},
};
constexpr ChildClass kComboBoxChildren[] = {{"Button", &kComboBoxButton}, {"ListBox", &kComboBoxListBox}};
constexpr ElementClass kComboBox{"Theme::ComboBox", kBaseStep, kComboBoxKeys, kComboBoxChildren, None};

constexpr KeyDefault kEditPanelGroupKeys[] = {
    {"Background", Hex(0x555555)},
    {"BackgroundInactive", Hex(0x252525)},
};
constexpr const char* kEditPanelGroupBrushes[] = {"Background", "BackgroundInactive"};
constexpr ElementClass kEditPanelGroup{"Theme::EditPanel::Group", kBaseStep, kEditPanelGroupKeys, None, kEditPanelGroupBrushes};

constexpr KeyDefault kEditPanelTabKeys[] = {
    {"Background", Hex(0x252525)},
    {"BackgroundInactive", Hex(0x555555)},
};
constexpr ElementClass kEditPanelTab{"Theme::EditPanel::Tab", kBaseStep, kEditPanelTabKeys, None, kEditPanelGroupBrushes};

constexpr KeyDefault kEditPanelButtonKeys[] = {
    {"Top", Slot(194)},
    {"Bottom", Slot(195)},
};
constexpr ElementClass kEditPanelButton{"Theme::EditPanel::Button", kBaseStep, kEditPanelButtonKeys, None, None};

constexpr KeyDefault kEditPanelSliderKeys[] = {
    {"Background", Slot(99)},
    {"Border", Slot(100)},
};
constexpr ElementClass kEditPanelSlider{"Theme::EditPanel::Slider", kBaseStep, kEditPanelSliderKeys, None, None};

constexpr KeyDefault kEditPanelKeys[] = {
    {"Background", Hex(0x1C1C1C)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
    {"Border", Hex(0x2D2D2D)},
    {"Heading", Hex(0xFFFFFF)},
};
constexpr ChildClass kEditPanelChildren[] = {{"Group", &kEditPanelGroup}, {"Tab", &kEditPanelTab}, {"Button", &kEditPanelButton}, {"Slider", &kEditPanelSlider}};
constexpr ElementClass kEditPanel{"Theme::EditPanel", kBaseStep, kEditPanelKeys, kEditPanelChildren, kDockingControlBarBrushes};

constexpr KeyDefault kTaskGroupKeys[] = {
    {"Background0", Hex(0x252525)},
    {"Background1", Hex(0x252525)},
    {"BackgroundGroup0", Hex(0x252525)},
    {"BackgroundGroup1", Hex(0x252525)},
    {"Caption0", Hex(0x363636)},
    {"Caption1", Hex(0x363636)},
    {"BorderDark", Hex(0x141414)},
    {"BorderLight", Hex(0x2D2D2D)},
    {"Text", Hex(0xEBEBEB)},
    {"TextHeader", Hex(0xA8A8A8)},
    {"TextHot", Hex(0x648FB4)},
    {"TextDisabled", Hex(0x7A7A7A)},
};
constexpr ElementClass kTaskGroup{"Theme::TaskGroup", kBaseStep, kTaskGroupKeys, None, None};

constexpr KeyDefault kToolBarButtonKeys[] = {
    {"Border", Lighten(Hex(0x363636), 0.6)},
    {"Background0", Hex(0x363636)},
    {"Background1", Hex(0x363636)},
    {"Highlight0", Lighten(Key("Background0"), 0.3)},
    {"Highlight1", Copy("Highlight0")},
    {"Checked0", Darken(Key("Background0"), 0.4)},
    {"Checked1", Copy("Checked0")},
    {"CheckedHighlight0", Lighten(Key("Checked0"), 0.1)},
    {"CheckedHighlight1", Copy("CheckedHighlight0")},
    {"Pressed0", Copy("Checked0")},
    {"Pressed1", Copy("Pressed0")},
    {"PressedHighlight0", Copy("Pressed0")},
    {"PressedHighlight1", Copy("Pressed1")},
};
constexpr ElementClass kToolBarButton{"Theme::ToolBar::Button", kBaseStep, kToolBarButtonKeys, None, None};

constexpr KeyDefault kToolBarMenuKeys[] = {
    {"Background", Hex(0x2D2D2D)},
    {"BackgroundHighlight", Hex(0x648FB4)},
    {"Background0", Hex(0x363636)},
    {"Background1", Hex(0x252525)},
    {"Border", Hex(0x363636)},
    {"ControlBorder", Hex(0x648FB4)},
    {"Highlight0", Hex(0x648FB4)},
    {"Highlight1", Hex(0x648FB4)},
    {"Checked0", Hex(0x648FB4)},
    {"Checked1", Hex(0x648FB4)},
    {"CheckedHighlight0", Interpolate(Key("Checked0"), Hex(0x000000), 0.9)},
    {"CheckedHighlight1", Interpolate(Key("Checked1"), Hex(0x000000), 0.9)},
    {"Pressed0", Interpolate(Key("Highlight0"), Hex(0x000000), 0.9)},
    {"Pressed1", Interpolate(Key("Highlight1"), Hex(0x000000), 0.9)},
    {"PressedHighlight0", Copy("Pressed0")},
    {"PressedHighlight1", Copy("Pressed1")},
};
constexpr ElementClass kToolBarMenu{"Theme::ToolBar::Menu", kBaseStep, kToolBarMenuKeys, None, None};

constexpr ElementClass kToolBarModes{"Theme::ToolBar::Modes", kBaseStep, kToolBarMenuKeys, None, None};

constexpr KeyDefault kToolBarKeys[] = {
    {"Background", Hex(0x2D2D2D)},
    {"Border", Hex(0x454545)},
    {"Background0", Hex(0x363636)},
    {"Background1", Hex(0x363636)},
    {"FloatBorder", Hex(0x648FB4)},
    {"Text", Hex(0xCDCDCD)},
    {"TextDisabled", Hex(0x7A7A7A)},
    {"Separator", Hex(0x454545)},
    {"Gripper", Hex(0xA1A1A1)},
    {"GripperBackground", Hex(0x2D2D2D)},
    {"Dropdown", Hex(0xA1A1A1)},
    {"BackgroundHighlight0", Hex(0x363636)},
    {"BackgroundHighlight1", Hex(0x252525)},
    {"BackgroundPressed0", Hex(0x363636)},
    {"BackgroundPressed1", Hex(0x252525)},
};
constexpr ChildClass kToolBarChildren[] = {{"Button", &kToolBarButton}, {"Menu", &kToolBarMenu}, {"Modes", &kToolBarModes}};
constexpr ElementClass kToolBar{"Theme::ToolBar", kBaseStep, kToolBarKeys, kToolBarChildren, kDockingControlBarBrushes};

constexpr KeyDefault kFrameCaptionButtonKeys[] = {
    {"Inactive", Slot(82)},
    {"Inactive2", Slot(82)},
    {"Highlight", Hex(0x648FB4)},
    {"Highlight2", Hex(0x648FB4)},
    {"Pressed", Hex(0x648FB4)},
    {"Pressed2", Hex(0x648FB4)},
};
constexpr ElementClass kFrameCaptionButton{"Theme::Frame::Caption::Button", kBaseStep, kFrameCaptionButtonKeys, None, None};

constexpr KeyDefault kFrameCaptionKeys[] = {
    {"Background", Slot(82)},
};
constexpr ChildClass kFrameCaptionChildren[] = {{"Button", &kFrameCaptionButton}, {"ButtonClose", &kFrameCaptionButton}, {"PaneButton", &kFrameCaptionButton}, {"PaneClose", &kFrameCaptionButton}, {"AppButton", &kFrameCaptionButton}, {"AppClose", &kFrameCaptionButton}};
constexpr ElementClass kFrameCaption{"Theme::Frame::Caption", kNoBaseStep, kFrameCaptionKeys, kFrameCaptionChildren, kDockingControlBarBrushes};

constexpr KeyDefault kFrameKeys[] = {
    {"Frame", Slot(82)},
    {"Accent", Hex(0x648FB4)},
    {"AccentText", ScaleByMode(Key("Accent"), 75, 140)},
    {"ShadowBaseActive", Copy("Accent")},
    {"ActiveBorder", Copy("AccentText")},
    {"InactiveBorder", Lightness(Key("ActiveBorder"), 0.4)},
    {"DlgArea", Hex(0x252525)},
};
constexpr ChildClass kFrameChildren[] = {{"Caption", &kFrameCaption}};
constexpr ElementClass kFrame{"Theme::Frame", kBaseStep, kFrameKeys, kFrameChildren, None};

constexpr KeyDefault kTabCtrlFilterSheetKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
    {"TextInactive", Interpolate(Key("Text"), Hex(0x555555), 0.5)},
    {"Border", Hex(0x2D2D2D)},
    {"BorderShadow", Interpolate(Key("Border"), Key("TextInactive"), 0.25)},
};
constexpr ElementClass kTabCtrlFilterSheet{"Theme::TabCtrl::FilterSheet", kBaseStep, kTabCtrlFilterSheetKeys, None, None};

constexpr KeyDefault kTabCtrlKeys[] = {
    {"TextInactive", Hex(0xCDCDCD)},
};
constexpr ChildClass kTabCtrlChildren[] = {{"FilterSheet", &kTabCtrlFilterSheet}};
constexpr ElementClass kTabCtrl{"Theme::TabCtrl", kBaseStep, kTabCtrlKeys, kTabCtrlChildren, None};

constexpr KeyDefault kGlobalsKeys[] = {
    {"BarFace", Hex(0x2D2D2D)},
    {"BtnFace", Hex(0x2D2D2D)},
    {"BarShadow", Hex(0x080808)},
    {"BtnShadow", Hex(0x080808)},
    {"BarDkShadow", Hex(0x1D1D1D)},
    {"BtnDkShadow", Hex(0x1D1D1D)},
    {"BarLight", Hex(0x313131)},
    {"BtnLight", Hex(0x313131)},
    {"BarHilite", Hex(0x363636)},
    {"BtnHilite", Hex(0x363636)},
    {"BarText", Hex(0xCDCDCD)},
    {"BtnText", Hex(0xCDCDCD)},
    {"BarWindow", Hex(0x606060)},
    {"Window", Hex(0x606060)},
    {"WindowText", Hex(0xD0D0D0)},
    {"Prompt", Hex(0x808080)},
    {"GrayedText", Hex(0x808080)},
    {"ActiveCaption", Hex(0x739CC0)},
    {"HotText", Hex(0x0000FF)},
    {"HotLinkText", Hex(0xFF00FF)},
    {"ColorLabel1", Hex(0xD52A31)},
    {"ColorLabel2", Hex(0xFBB03B)},
    {"ColorLabel3", Hex(0x009245)},
    {"ColorLabel4", Hex(0x0071BC)},
    {"ColorLabel5", Hex(0x93278F)},
    {"ColorLabelOther", Hex(0xFFFFFF)},
    {"WindowFrame", SysColor(sys::COLOR_WINDOWFRAME)},
    {"Hilite", SysColor(sys::COLOR_HIGHLIGHT)},
    {"TextHilite", SysColor(sys::COLOR_HIGHLIGHTTEXT)},
    {"CaptionText", SysColor(sys::COLOR_CAPTIONTEXT)},
    {"MenuText", SysColor(sys::COLOR_MENUTEXT)},
    {"InactiveCaption", SysColor(sys::COLOR_INACTIVECAPTION)},
    {"ActiveCaptionGradient", SysColor(sys::COLOR_GRADIENTACTIVECAPTION)},
    {"InactiveCaptionGradient", SysColor(sys::COLOR_GRADIENTINACTIVECAPTION)},
    {"ActiveBorder", SysColor(sys::COLOR_ACTIVEBORDER)},
    {"InactiveBorder", SysColor(sys::COLOR_INACTIVEBORDER)},
    {"InactiveCaptionText", SysColor(sys::COLOR_INACTIVECAPTIONTEXT)},
};
constexpr ElementClass kGlobals{"Theme::Globals", kBaseStep, kGlobalsKeys, None, None};

constexpr KeyDefault kDialogGroupKeys[] = {
    {"Border", Darken(Hex(0xCDCDCD), 0.3)},
    {"Text", Copy("Border")},
};
constexpr ElementClass kDialogGroup{"Theme::Dialog::Group", kBaseStep, kDialogGroupKeys, None, None};

constexpr KeyDefault kDialogCaptionKeys[] = {
    {"Background", Hex(0x1D1D1D)},
};
constexpr ElementClass kDialogCaption{"Theme::Dialog::Caption", kBaseStep, kDialogCaptionKeys, None, kDockingControlBarBrushes};

constexpr KeyDefault kDialogErrorKeys[] = {
    {"Text", Hex(0x4169E1)},
};
constexpr ElementClass kDialogError{"Theme::Dialog::Error", kBaseStep, kDialogErrorKeys, None, None};

constexpr KeyDefault kDialogKeys[] = {
    {"ButtonArea", Hex(0x252525)},
    {"SeparatorTop", Hex(0x141414)},
    {"SeparatorBottom", Hex(0x2D2D2D)},
    {"Background", Hex(0x555555)},
};
constexpr ChildClass kDialogChildren[] = {{"Group", &kDialogGroup}, {"Caption", &kDialogCaption}, {"Error", &kDialogError}};
constexpr ElementClass kDialog{"Theme::Dialog", kBaseStep, kDialogKeys, kDialogChildren, None};

constexpr KeyDefault kPaneFaceDetectionThumbnailControlThumbnailKeys[] = {
    {"Border", Hex(0x747474)},
    {"Background", Hex(0x393939)},
    {"BackgroundHovered", Hex(0x64646E)},
    {"BackgroundSpecial", Hex(0xA1A1A1)},
    {"BackgroundSelectedActive", Hex(0x5C5C5C)},
    {"BackgroundSelectedInactive", Hex(0x5C5C5C)},
    {"Text", Hex(0xCDCDCD)},
    {"SelectedText", Hex(0x000000)},
    {"SelectedTextInactive", Hex(0x000000)},
    {"SuggestionConfirmCheck", Hex(0x086F08)},
    {"SuggestionConfirmCheckHovered", Hex(0x28AF28)},
    {"SuggestionDeny", Hex(0xAF2626)},
    {"SuggestionDenyHovered", Hex(0xFF2626)},
};
constexpr ElementClass kPaneFaceDetectionThumbnailControlThumbnail{"Theme::Pane::FaceDetection::ThumbnailControl::Thumbnail", kBaseStep, kPaneFaceDetectionThumbnailControlThumbnailKeys, None, None};

constexpr ChildClass kPaneFaceDetectionThumbnailControlChildren[] = {{"Thumbnail", &kPaneFaceDetectionThumbnailControlThumbnail}};
constexpr ElementClass kPaneFaceDetectionThumbnailControl{"Theme::Pane::FaceDetection::ThumbnailControl", kBaseStep, kDockingControlBarSliderKeys, kPaneFaceDetectionThumbnailControlChildren, None};

constexpr ChildClass kPaneFaceDetectionChildren[] = {{"ThumbnailControl", &kPaneFaceDetectionThumbnailControl}};
constexpr ElementClass kPaneFaceDetection{"Theme::Pane::FaceDetection", kBaseStep, None, kPaneFaceDetectionChildren, None};

constexpr KeyDefault kPaneNavigationKeys[] = {
    {"Background", Hex(0x252525)},
};
constexpr ElementClass kPaneNavigation{"Theme::Pane::Navigation", kBaseStep, kPaneNavigationKeys, None, None};

constexpr KeyDefault kPaneLayersItemKeys[] = {
    {"Background", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"Outline", Hex(0xFFFFFF)},
    {"OutlineTarget", Hex(0xFF0000)},
    {"Border", Hex(0xDCDCDC)},
    {"BorderActive", Hex(0x648FB4)},
    {"BackgroundSelected", Hex(0x464646)},
};
constexpr const char* kPaneLayersItemBrushes[] = {"Background", "BackgroundSelected"};
constexpr ElementClass kPaneLayersItem{"Theme::Pane::Layers::Item", kBaseStep, kPaneLayersItemKeys, None, kPaneLayersItemBrushes};

constexpr KeyDefault kPaneLayersSettingsKeys[] = {
    {"Background", Hex(0x555555)},
    {"BackgroundInactive", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
};
constexpr ElementClass kPaneLayersSettings{"Theme::Pane::Layers::Settings", kBaseStep, kPaneLayersSettingsKeys, None, kEditPanelGroupBrushes};

constexpr KeyDefault kPaneLayersButtonsKeys[] = {
    {"Background", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
};
constexpr ElementClass kPaneLayersButtons{"Theme::Pane::Layers::Buttons", kBaseStep, kPaneLayersButtonsKeys, None, kDockingControlBarBrushes};

constexpr ElementClass kPaneLayersBlending{"Theme::Pane::Layers::Blending", kBaseStep, kPaneNavigationKeys, None, None};

constexpr ChildClass kPaneLayersChildren[] = {{"Item", &kPaneLayersItem}, {"Settings", &kPaneLayersSettings}, {"Buttons", &kPaneLayersButtons}, {"Blending", &kPaneLayersBlending}};
constexpr ElementClass kPaneLayers{"Theme::Pane::Layers", kBaseStep, kPaneNavigationKeys, kPaneLayersChildren, kDockingControlBarBrushes};

constexpr ElementClass kPaneDevelopGroup{"Theme::Pane::Develop::Group", kBaseStep, kEditPanelGroupKeys, None, kEditPanelGroupBrushes};

constexpr ElementClass kPaneDevelopTab{"Theme::Pane::Develop::Tab", kBaseStep, kEditPanelTabKeys, None, kEditPanelGroupBrushes};

constexpr KeyDefault kPaneDevelopKeys[] = {
    {"Background", Hex(0x1C1C1C)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
    {"Border", Hex(0x2D2D2D)},
    {"ActiveIndicator", Hex(0x648FB4)},
};
constexpr ChildClass kPaneDevelopChildren[] = {{"Group", &kPaneDevelopGroup}, {"Tab", &kPaneDevelopTab}};
constexpr ElementClass kPaneDevelop{"Theme::Pane::Develop", kBaseStep, kPaneDevelopKeys, kPaneDevelopChildren, kDockingControlBarBrushes};

constexpr KeyDefault kPaneActionsListViewKeys[] = {
    {"Hilite", Hex(0x648FB4)},
    {"Text", Hex(0xFFFFFF)},
    {"Recording", Hex(0xC80000)},
};
constexpr ElementClass kPaneActionsListView{"Theme::Pane::Actions::ListView", kBaseStep, kPaneActionsListViewKeys, None, None};

constexpr ElementClass kPaneActionsButtonBar{"Theme::Pane::Actions::ButtonBar", kBaseStep, kPaneLayersSettingsKeys, None, kDockingControlBarBrushes};

constexpr KeyDefault kPaneActionsKeys[] = {
    {"Background", Hex(0x2D2D2D)},
    {"Border", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
};
constexpr ChildClass kPaneActionsChildren[] = {{"ListView", &kPaneActionsListView}, {"ButtonBar", &kPaneActionsButtonBar}};
constexpr ElementClass kPaneActions{"Theme::Pane::Actions", kBaseStep, kPaneActionsKeys, kPaneActionsChildren, None};

constexpr KeyDefault kPaneSnapshotsGroupKeys[] = {
    {"Background", Hex(0x555555)},
    {"BackgroundInactive", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
    {"BorderLight", Hex(0x2D2D2D)},
    {"BorderDark", Hex(0x141414)},
};
constexpr ElementClass kPaneSnapshotsGroup{"Theme::Pane::Snapshots::Group", kBaseStep, kPaneSnapshotsGroupKeys, None, kEditPanelGroupBrushes};

constexpr ChildClass kPaneSnapshotsChildren[] = {{"Group", &kPaneSnapshotsGroup}};
constexpr ElementClass kPaneSnapshots{"Theme::Pane::Snapshots", kBaseStep, kPaneNavigationKeys, kPaneSnapshotsChildren, kDockingControlBarBrushes};

constexpr KeyDefault kPaneCollectionsListViewKeys[] = {
    {"BackgroundSelected1", Hex(0x808080)},
    {"BackgroundSelected2", Hex(0x404040)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0x648FB4)},
    {"TextSelected", Hex(0x4F678D)},
    {"Line", Hex(0x3F3F3F)},
};
constexpr ElementClass kPaneCollectionsListView{"Theme::Pane::Collections::ListView", kBaseStep, kPaneCollectionsListViewKeys, None, None};

constexpr KeyDefault kPaneCollectionsTargetKeys[] = {
    {"Background", Hex(0x648FB4)},
    {"Border", Hex(0xFFFFFF)},
};
constexpr ElementClass kPaneCollectionsTarget{"Theme::Pane::Collections::Target", kBaseStep, kPaneCollectionsTargetKeys, None, None};

constexpr ChildClass kPaneCollectionsChildren[] = {{"ListView", &kPaneCollectionsListView}, {"Target", &kPaneCollectionsTarget}};
constexpr ElementClass kPaneCollections{"Theme::Pane::Collections", kBaseStep, kPaneNavigationKeys, kPaneCollectionsChildren, None};

constexpr KeyDefault kPaneCatalogListViewHeaderKeys[] = {
    {"Background1", Hex(0x363636)},
    {"Background2", Hex(0x2E2E2E)},
    {"BackgroundHighlight1", Hex(0x363636)},
    {"BackgroundHighlight2", Hex(0x2E2E2E)},
    {"BackgroundPressed1", Hex(0x363636)},
    {"BackgroundPressed2", Hex(0x2E2E2E)},
    {"Focus1", Hex(0xA1A1A1)},
    {"Focus2", Hex(0x363636)},
    {"Text", Hex(0xA1A1A1)},
};
constexpr ElementClass kPaneCatalogListViewHeader{"Theme::Pane::Catalog::ListView::Header", kBaseStep, kPaneCatalogListViewHeaderKeys, None, None};

constexpr KeyDefault kPaneCatalogListViewKeys[] = {
    {"BackgroundSelected1", Hex(0x808080)},
    {"BackgroundSelected2", Hex(0x404040)},
    {"BackgroundSelectedNoFocus1", Hex(0x808080)},
    {"BackgroundSelectedNoFocus2", Hex(0x404040)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0x648FB4)},
    {"TextSelected", Hex(0x4F678D)},
    {"Line", Hex(0x3F3F3F)},
};
constexpr ChildClass kPaneCatalogListViewChildren[] = {{"Header", &kPaneCatalogListViewHeader}};
constexpr ElementClass kPaneCatalogListView{"Theme::Pane::Catalog::ListView", kBaseStep, kPaneCatalogListViewKeys, kPaneCatalogListViewChildren, None};

constexpr ChildClass kPaneCatalogChildren[] = {{"ListView", &kPaneCatalogListView}};
constexpr ElementClass kPaneCatalog{"Theme::Pane::Catalog", kBaseStep, kPaneNavigationKeys, kPaneCatalogChildren, None};

constexpr ElementClass kPaneFoldersListView{"Theme::Pane::Folders::ListView", kBaseStep, kPaneCollectionsListViewKeys, None, None};

constexpr ChildClass kPaneFoldersChildren[] = {{"ListView", &kPaneFoldersListView}};
constexpr ElementClass kPaneFolders{"Theme::Pane::Folders", kBaseStep, kPaneNavigationKeys, kPaneFoldersChildren, None};

constexpr KeyDefault kPaneCalendarEventListCellKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0x648FB4)},
    {"TextSelected", Hex(0xCDCDCD)},
    {"Line", Hex(0x3F3F3F)},
    {"Background1", Hex(0x363636)},
    {"Background2", Hex(0x363636)},
    {"BackgroundSelected1", Hex(0x648FB4)},
    {"BackgroundSelected2", Hex(0x648FB4)},
    {"BackgroundSelectedNoFocus1", Hex(0x5A5A5A)},
    {"BackgroundSelectedNoFocus2", Hex(0x5A5A5A)},
    {"Focus1", Hex(0xA1A1A1)},
    {"Focus2", Hex(0x252525)},
};
constexpr ElementClass kPaneCalendarEventListCell{"Theme::Pane::Calendar::EventList::Cell", kBaseStep, kPaneCalendarEventListCellKeys, None, None};

constexpr KeyDefault kPaneCalendarEventListHeaderKeys[] = {
    {"Background1", Hex(0x363636)},
    {"Background2", Hex(0x2E2E2E)},
    {"Text", Hex(0xA1A1A1)},
    {"TextHilite", Hex(0x648FB4)},
};
constexpr ElementClass kPaneCalendarEventListHeader{"Theme::Pane::Calendar::EventList::Header", kBaseStep, kPaneCalendarEventListHeaderKeys, None, None};

constexpr ChildClass kPaneCalendarEventListChildren[] = {{"Cell", &kPaneCalendarEventListCell}, {"Header", &kPaneCalendarEventListHeader}};
constexpr ElementClass kPaneCalendarEventList{"Theme::Pane::Calendar::EventList", kBaseStep, None, kPaneCalendarEventListChildren, None};

constexpr KeyDefault kPaneCalendarGroupingTableOfContentsKeys[] = {
    {"Background", Hex(0x363636)},
    {"Disabled", Hex(0xACA899)},
    {"Dark", Hex(0xFFFFFF)},
    {"DarkHilite", Hex(0x625BA2)},
    {"Light", Hex(0xECE9D8)},
    {"LightHilite", Hex(0x656D82)},
};
constexpr ElementClass kPaneCalendarGroupingTableOfContents{"Theme::Pane::Calendar::Grouping::TableOfContents", kBaseStep, kPaneCalendarGroupingTableOfContentsKeys, None, None};

constexpr KeyDefault kPaneCalendarGroupingButtonKeys[] = {
    {"Background", Hex(0x252525)},
    {"Foreground", Hex(0x9E9D9D)},
    {"ForegroundHilite", Hex(0x648FB4)},
    {"Text", Hex(0xFFFFFF)},
    {"TextDisabled", Hex(0xFFFFFF)},
};
constexpr ElementClass kPaneCalendarGroupingButton{"Theme::Pane::Calendar::Grouping::Button", kBaseStep, kPaneCalendarGroupingButtonKeys, None, None};

constexpr KeyDefault kPaneCalendarGroupingKeys[] = {
    {"Background", Hex(0x252525)},
    {"BackgroundHilite", Hex(0x5A5A5A)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0x648FB4)},
};
constexpr ChildClass kPaneCalendarGroupingChildren[] = {{"TableOfContents", &kPaneCalendarGroupingTableOfContents}, {"Button", &kPaneCalendarGroupingButton}};
constexpr ElementClass kPaneCalendarGrouping{"Theme::Pane::Calendar::Grouping", kBaseStep, kPaneCalendarGroupingKeys, kPaneCalendarGroupingChildren, None};

constexpr KeyDefault kPaneCalendarViewCellKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"TextNoImage", Hex(0x808080)},
    {"TextCount", Hex(0xCDCDCD)},
    {"Background", Hex(0x363636)},
    {"BackgroundSelected", Hex(0x648FB4)},
    {"BackgroundSelectedNoFocus", Hex(0x5A5A5A)},
    {"Border", Hex(0x363636)},
};
constexpr ElementClass kPaneCalendarViewCell{"Theme::Pane::Calendar::View::Cell", kBaseStep, kPaneCalendarViewCellKeys, None, None};

constexpr KeyDefault kPaneCalendarViewHeaderKeys[] = {
    {"Background", Hex(0x363636)},
    {"Background1", Hex(0x648FB4)},
    {"Background2", Hex(0x648FB4)},
};
constexpr ElementClass kPaneCalendarViewHeader{"Theme::Pane::Calendar::View::Header", kBaseStep, kPaneCalendarViewHeaderKeys, None, None};

constexpr ChildClass kPaneCalendarViewChildren[] = {{"Cell", &kPaneCalendarViewCell}, {"Header", &kPaneCalendarViewHeader}};
constexpr ElementClass kPaneCalendarView{"Theme::Pane::Calendar::View", kBaseStep, None, kPaneCalendarViewChildren, None};

constexpr KeyDefault kPaneCalendarComboBoxKeys[] = {
    {"Background", Hex(0x363636)},
    {"Border", Hex(0x454545)},
    {"BorderHilite", Hex(0x648FB4)},
    {"Foreground1", Hex(0x363636)},
    {"Foreground2", Hex(0x252525)},
    {"ForegroundHilite1", Hex(0x648FB4)},
    {"ForegroundHilite2", Hex(0x648FB4)},
    {"Text", Hex(0xCDCDCD)},
};
constexpr ElementClass kPaneCalendarComboBox{"Theme::Pane::Calendar::ComboBox", kBaseStep, kPaneCalendarComboBoxKeys, None, None};

constexpr ChildClass kPaneCalendarChildren[] = {{"EventList", &kPaneCalendarEventList}, {"Grouping", &kPaneCalendarGrouping}, {"View", &kPaneCalendarView}, {"ComboBox", &kPaneCalendarComboBox}};
constexpr ElementClass kPaneCalendar{"Theme::Pane::Calendar", kBaseStep, kPaneNavigationKeys, kPaneCalendarChildren, None};

constexpr ElementClass kPanePropertiesGroupListViewHeader{"Theme::Pane::Properties::Group::ListView::Header", kBaseStep, kPaneCatalogListViewHeaderKeys, None, None};

constexpr ChildClass kPanePropertiesGroupListViewChildren[] = {{"Header", &kPanePropertiesGroupListViewHeader}};
constexpr ElementClass kPanePropertiesGroupListView{"Theme::Pane::Properties::Group::ListView", kBaseStep, kPaneCatalogListViewKeys, kPanePropertiesGroupListViewChildren, None};

constexpr KeyDefault kPanePropertiesGroupKeys[] = {
    {"Background", Hex(0x252525)},
    {"BorderLight", Hex(0x2D2D2D)},
    {"BorderDark", Hex(0x000000)},
    {"HeaderText", Hex(0xC6C6C6)},
};
constexpr ChildClass kPanePropertiesGroupChildren[] = {{"ListView", &kPanePropertiesGroupListView}};
constexpr ElementClass kPanePropertiesGroup{"Theme::Pane::Properties::Group", kBaseStep, kPanePropertiesGroupKeys, kPanePropertiesGroupChildren, None};

constexpr KeyDefault kPanePropertiesTabKeys[] = {
    {"Background", Hex(0x252525)},
    {"Border", Hex(0x555555)},
    {"ActiveText", Hex(0xFFFFFF)},
    {"InactiveText", Hex(0xCDCDCD)},
    {"BackgroundInactive", Hex(0x141414)},
};
constexpr ElementClass kPanePropertiesTab{"Theme::Pane::Properties::Tab", kBaseStep, kPanePropertiesTabKeys, None, None};

constexpr KeyDefault kPanePropertiesControlKeys[] = {
    {"Background", Hex(0x252525)},
    {"BackgroundFocused", Hex(0x555555)},
    {"ModifiedBackground", Hex(0x648FB4)},
    {"Border", Hex(0x555555)},
    {"Text", Hex(0xFFFFFF)},
    {"TextOrganizerApplied", Hex(0xFFFFFF)},
    {"TextOrganizerNotApplied", Hex(0xAAAAAA)},
};
constexpr ElementClass kPanePropertiesControl{"Theme::Pane::Properties::Control", kBaseStep, kPanePropertiesControlKeys, None, None};

constexpr KeyDefault kPanePropertiesKeys[] = {
    {"Background", Hex(0x1D1D1D)},
    {"Text", Hex(0xA7A7A7)},
    {"Divider", Hex(0x363636)},
    {"DividerMoving", Hex(0x808080)},
};
constexpr ChildClass kPanePropertiesChildren[] = {{"Group", &kPanePropertiesGroup}, {"Tab", &kPanePropertiesTab}, {"Control", &kPanePropertiesControl}};
constexpr ElementClass kPaneProperties{"Theme::Pane::Properties", kBaseStep, kPanePropertiesKeys, kPanePropertiesChildren, None};

constexpr KeyDefault kPaneBurnbasketFolderTreeKeys[] = {
    {"Background", Hex(0x393939)},
    {"Text", Hex(0xCDCDCD)},
    {"HotText", Hex(0xCDCDCD)},
    {"BackgroundActiveSelected", Hex(0x808080)},
    {"BackgroundSelected", Hex(0x808080)},
};
constexpr ElementClass kPaneBurnbasketFolderTree{"Theme::Pane::Burnbasket::FolderTree", kBaseStep, kPaneBurnbasketFolderTreeKeys, None, None};

constexpr KeyDefault kPaneBurnbasketSpaceUsedBarKeys[] = {
    {"GreenTop", Hex(0x84EE57)},
    {"GreenBottom", Hex(0x32FF32)},
    {"YellowTop", Hex(0xE1E146)},
    {"YellowBottom", Hex(0xFAFA32)},
    {"RedTop", Hex(0xE41717)},
    {"RedBottom", Hex(0xFA3232)},
    {"Background", Hex(0xE4E4E4)},
    {"Border", Hex(0xFFFFFF)},
    {"BarText", Hex(0xFFFFFF)},
};
constexpr ElementClass kPaneBurnbasketSpaceUsedBar{"Theme::Pane::Burnbasket::SpaceUsedBar", kBaseStep, kPaneBurnbasketSpaceUsedBarKeys, None, None};

constexpr KeyDefault kPaneBurnbasketToolBarKeys[] = {
    {"Background0", Hex(0x252525)},
    {"Background1", Hex(0x252525)},
};
constexpr ElementClass kPaneBurnbasketToolBar{"Theme::Pane::Burnbasket::ToolBar", kBaseStep, kPaneBurnbasketToolBarKeys, None, None};

constexpr KeyDefault kPaneBurnbasketKeys[] = {
    {"Splitter", Hex(0xFFFFFF)},
    {"Background", Hex(0x252525)},
};
constexpr ChildClass kPaneBurnbasketChildren[] = {{"FolderTree", &kPaneBurnbasketFolderTree}, {"SpaceUsedBar", &kPaneBurnbasketSpaceUsedBar}, {"ToolBar", &kPaneBurnbasketToolBar}};
constexpr ElementClass kPaneBurnbasket{"Theme::Pane::Burnbasket", kBaseStep, kPaneBurnbasketKeys, kPaneBurnbasketChildren, None};

constexpr KeyDefault kPaneInfoPaletteKeys[] = {
    {"HeaderTop", Hex(0x141414)},
    {"HeaderBottom", Hex(0x252525)},
    {"FooterTop", Hex(0x212121)},
    {"FooterBottom", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"TextLight", Hex(0xCDCDCD)},
    {"Border", Hex(0x141414)},
    {"Background", Hex(0x272727)},
    {"LineSeperator1", Hex(0x444444)},
    {"LineShadow1", Hex(0x1F1F1F)},
    {"LineSeperator2", Hex(0x141414)},
    {"LineShadow2", Hex(0x363636)},
};
constexpr ElementClass kPaneInfoPalette{"Theme::Pane::InfoPalette", kBaseStep, kPaneInfoPaletteKeys, None, None};

constexpr KeyDefault kPaneVaultoraFileTreeKeys[] = {
    {"Line", Hex(0x3F3F3F)},
    {"Background", Hex(0x252525)},
    {"SelectedItemTop", Hex(0x808080)},
    {"SelectedItemBottom", Hex(0x404040)},
    {"SelectedItemNoFocus", Hex(0x808080)},
    {"HeaderTop", Hex(0x363636)},
    {"HeaderBottom", Hex(0x2E2E2E)},
    {"HeaderTopSelected", Hex(0xA1A1A1)},
    {"HeaderBottomSelected", Hex(0x363636)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
};
constexpr ElementClass kPaneVaultoraFileTree{"Theme::Pane::Vaultora::FileTree", kBaseStep, kPaneVaultoraFileTreeKeys, None, None};

constexpr KeyDefault kPaneVaultoraKeys[] = {
    {"InactiveText", Hex(0xCDCDCD)},
    {"Background", Hex(0x252525)},
    {"BottomBar", Hex(0x363636)},
};
constexpr ChildClass kPaneVaultoraChildren[] = {{"FileTree", &kPaneVaultoraFileTree}};
constexpr ElementClass kPaneVaultora{"Theme::Pane::Vaultora", kBaseStep, kPaneVaultoraKeys, kPaneVaultoraChildren, None};

constexpr KeyDefault kPanePreviewKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"BackgroundTop", Hex(0x252525)},
    {"BackgroundBottom", Hex(0x252525)},
};
constexpr ElementClass kPanePreview{"Theme::Pane::Preview", kBaseStep, kPanePreviewKeys, None, None};

constexpr KeyDefault kPaneSelectiveBrowsingHeaderKeys[] = {
    {"Text", Hex(0xCDCDCD)},
};
constexpr ElementClass kPaneSelectiveBrowsingHeader{"Theme::Pane::SelectiveBrowsing::Header", kNoBaseStep, kPaneSelectiveBrowsingHeaderKeys, None, None};

constexpr KeyDefault kPaneSelectiveBrowsingTreeKeys[] = {
    {"Arrow", Hex(0xCDCDCD)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
    {"TextHotSelected", Hex(0x4F678D)},
    {"TextDisabled", Hex(0x808080)},
    {"Line", Hex(0x3F3F3F)},
    {"Background", Hex(0x252525)},
    {"SelectedBackground", Hex(0x808080)},
    {"HeaderBackgroundHigh", Hex(0x363636)},
    {"HeaderBackgroundLow", Hex(0x2E2E2E)},
    {"HeaderText", Hex(0xA1A1A1)},
    {"HeaderTextHot", Hex(0x648FB4)},
};
constexpr ElementClass kPaneSelectiveBrowsingTree{"Theme::Pane::SelectiveBrowsing::Tree", kNoBaseStep, kPaneSelectiveBrowsingTreeKeys, None, None};

constexpr KeyDefault kPaneSelectiveBrowsingKeys[] = {
    {"Background", Hex(0x363636)},
    {"Border", Hex(0x363636)},
    {"SplitterLeft", Hex(0x363636)},
    {"SplitterRight", Hex(0x363636)},
};
constexpr ChildClass kPaneSelectiveBrowsingChildren[] = {{"Header", &kPaneSelectiveBrowsingHeader}, {"Tree", &kPaneSelectiveBrowsingTree}};
constexpr ElementClass kPaneSelectiveBrowsing{"Theme::Pane::SelectiveBrowsing", kNoBaseStep, kPaneSelectiveBrowsingKeys, kPaneSelectiveBrowsingChildren, None};

constexpr KeyDefault kPaneGroupTableOfContentsButtonKeys[] = {
    {"Dark", Hex(0xFFFFFF)},
    {"Light", Hex(0xECE9D8)},
    {"HotDark", Hex(0x625BA2)},
    {"HotLight", Hex(0x656D82)},
    {"Disabled", Hex(0xACA899)},
    {"Background", Hex(0x363636)},
};
constexpr ElementClass kPaneGroupTableOfContentsButton{"Theme::Pane::GroupTableOfContents::Button", kNoBaseStep, kPaneGroupTableOfContentsButtonKeys, None, None};

constexpr KeyDefault kPaneGroupTableOfContentsKeys[] = {
    {"Background", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
    {"TextHighlight", Hex(0x5A5A5A)},
};
constexpr ChildClass kPaneGroupTableOfContentsChildren[] = {{"Button", &kPaneGroupTableOfContentsButton}};
constexpr ElementClass kPaneGroupTableOfContents{"Theme::Pane::GroupTableOfContents", kNoBaseStep, kPaneGroupTableOfContentsKeys, kPaneGroupTableOfContentsChildren, None};

constexpr KeyDefault kPanePhotosTimelineItemKeys[] = {
    {"Background", Hex(0x393939)},
    {"BackgroundHover", Hex(0x5C5C5C)},
    {"BackgroundSelected", Hex(0x787878)},
    {"Text", Hex(0xCDCDCD)},
    {"HighlightText", Hex(0x648FB4)},
    {"PercentBackground", Hex(0x648FB4)},
    {"PercentSelectedBackground", Hex(0x648FB4)},
};
constexpr ElementClass kPanePhotosTimelineItem{"Theme::Pane::PhotosTimeline::Item", kNoBaseStep, kPanePhotosTimelineItemKeys, None, None};

constexpr ChildClass kPanePhotosTimelineChildren[] = {{"Item", &kPanePhotosTimelineItem}};
constexpr ElementClass kPanePhotosTimeline{"Theme::Pane::PhotosTimeline", kNoBaseStep, kPaneNavigationKeys, kPanePhotosTimelineChildren, None};

constexpr KeyDefault kPaneSearchGroupHeaderKeys[] = {
    {"BackgroundTop", Hex(0x363636)},
    {"BackgroundBottom", Hex(0x363636)},
    {"Text", Hex(0xA1A1A1)},
    {"TextHot", Hex(0x648FB4)},
};
constexpr ElementClass kPaneSearchGroupHeader{"Theme::Pane::Search::Group::Header", kBaseStep, kPaneSearchGroupHeaderKeys, None, None};

constexpr KeyDefault kPaneSearchGroupKeys[] = {
    {"BackgroundTop", Hex(0x252525)},
    {"BackgroundBottom", Hex(0x252525)},
    {"Text", Hex(0xA1A1A1)},
    {"TextHot", Hex(0x648FB4)},
};
constexpr ChildClass kPaneSearchGroupChildren[] = {{"Header", &kPaneSearchGroupHeader}};
constexpr ElementClass kPaneSearchGroup{"Theme::Pane::Search::Group", kBaseStep, kPaneSearchGroupKeys, kPaneSearchGroupChildren, None};

constexpr KeyDefault kPaneSearchControlKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"Background", Hex(0x252525)},
};
constexpr ElementClass kPaneSearchControl{"Theme::Pane::Search::Control", kBaseStep, kPaneSearchControlKeys, None, None};

constexpr KeyDefault kPaneSearchKeys[] = {
    {"Background", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHot", Hex(0x648FB4)},
};
constexpr ChildClass kPaneSearchChildren[] = {{"Group", &kPaneSearchGroup}, {"Control", &kPaneSearchControl}};
constexpr ElementClass kPaneSearch{"Theme::Pane::Search", kBaseStep, kPaneSearchKeys, kPaneSearchChildren, None};

constexpr KeyDefault kPanePageViewThumbnailKeys[] = {
    {"Border", Hex(0x747474)},
    {"Background", Hex(0x393939)},
    {"BackgroundHovered", Hex(0x64646E)},
    {"BackgroundSpecial", Hex(0xA1A1A1)},
    {"BackgroundSelectedActive", Hex(0x5C5C5C)},
    {"BackgroundSelectedInactive", Hex(0x5C5C5C)},
    {"Text", Hex(0xCDCDCD)},
    {"SelectedText", Hex(0x000000)},
    {"SelectedTextInactive", Hex(0x000000)},
};
constexpr ElementClass kPanePageViewThumbnail{"Theme::Pane::PageView::Thumbnail", kBaseStep, kPanePageViewThumbnailKeys, None, None};

constexpr ChildClass kPanePageViewChildren[] = {{"Thumbnail", &kPanePageViewThumbnail}};
constexpr ElementClass kPanePageView{"Theme::Pane::PageView", kBaseStep, kDockingControlBarSliderKeys, kPanePageViewChildren, None};

constexpr KeyDefault kPaneKeys[] = {
    {"Background", Hex(0x1D1D1D)},
    {"Border", Hex(0x363636)},
};
constexpr ChildClass kPaneChildren[] = {{"FaceDetection", &kPaneFaceDetection}, {"Navigation", &kPaneNavigation}, {"Layers", &kPaneLayers}, {"Develop", &kPaneDevelop}, {"Actions", &kPaneActions}, {"Snapshots", &kPaneSnapshots}, {"Collections", &kPaneCollections}, {"Catalog", &kPaneCatalog}, {"Folders", &kPaneFolders}, {"Calendar", &kPaneCalendar}, {"Properties", &kPaneProperties}, {"Burnbasket", &kPaneBurnbasket}, {"InfoPalette", &kPaneInfoPalette}, {"Vaultora", &kPaneVaultora}, {"Preview", &kPanePreview}, {"SelectiveBrowsing", &kPaneSelectiveBrowsing}, {"GroupTableOfContents", &kPaneGroupTableOfContents}, {"PhotosTimeline", &kPanePhotosTimeline}, {"Search", &kPaneSearch}, {"PageView", &kPanePageView}};
constexpr ElementClass kPane{"Theme::Pane", kBaseStep, kPaneKeys, kPaneChildren, None};

constexpr KeyDefault kEditKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"TextDisabled", Slot(177)},
    {"TextReadOnly", Copy("TextDisabled")},
    {"Border", Slot(176)},
    {"BorderFocus", Hex(0x648FB4)},
    {"BorderDisabled", Slot(83)},
    {"Background", Hex(0x1C1C1C)},
    {"BackgroundDisabled", Darken(Key("Background"), 0.3)},
    {"BackgroundReadOnly", Copy("BackgroundDisabled")},
    {"ComboBoxEditBackground", Hex(0x252525)},
    {"ComboBoxEditBackgroundDisabled", Hex(0x252525)},
};
constexpr const char* kEditBrushes[] = {"Background", "BackgroundDisabled", "BackgroundReadOnly", "ComboBoxEditBackground", "ComboBoxEditBackgroundDisabled"};
constexpr ElementClass kEdit{"Theme::Edit", kBaseStep, kEditKeys, None, kEditBrushes};

constexpr KeyDefault kBreadcrumbButtonKeys[] = {
    {"Background", Hex(0x1C1C1C)},
    {"BackgroundHilite", Hex(0x648FB4)},
    {"BackgroundSelected", Hex(0x648FB4)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHilite", Hex(0xCDCDCD)},
    {"TextSelected", Hex(0xCDCDCD)},
    {"TextDisabled", Slot(177)},
};
constexpr ElementClass kBreadcrumbButton{"Theme::Breadcrumb::Button", kBaseStep, kBreadcrumbButtonKeys, None, None};

constexpr KeyDefault kBreadcrumbArrowKeys[] = {
    {"Background", Hex(0x1C1C1C)},
    {"BackgroundHilite", Hex(0x648FB4)},
    {"BackgroundSelected", Hex(0x648FB4)},
    {"Arrow", Hex(0xCDCDCD)},
    {"ArrowHilite", Hex(0xCDCDCD)},
    {"ArrowSelected", Hex(0xCDCDCD)},
    {"ArrowDisabled", Slot(177)},
};
constexpr ElementClass kBreadcrumbArrow{"Theme::Breadcrumb::Arrow", kBaseStep, kBreadcrumbArrowKeys, None, None};

constexpr KeyDefault kBreadcrumbKeys[] = {
    {"Background", Hex(0x1C1C1C)},
    {"Text", Hex(0xCDCDCD)},
    {"TextDisabled", Slot(177)},
    {"Border", Slot(161)},
};
constexpr ChildClass kBreadcrumbChildren[] = {{"Button", &kBreadcrumbButton}, {"Arrow", &kBreadcrumbArrow}};
constexpr ElementClass kBreadcrumb{"Theme::Breadcrumb", kBaseStep, kBreadcrumbKeys, kBreadcrumbChildren, None};

constexpr KeyDefault kSliderChannelKeys[] = {
    {"Line", Slot(294)},
    {"Track", Lighten(Key("Line"), 0.1)},
    {"Selection", Lighten(Key("Line"), 0.2)},
    {"Background", Lighten(Slot(290), 0.2)},
    {"Border", Darken(Slot(290), 0.2)},
    {"Tick", Hex(0xFFFFFF)},
    {"TickDisabled", Hex(0x7A7A7A)},
};
constexpr ElementClass kSliderChannel{"Theme::Slider::Channel", kBaseStep, kSliderChannelKeys, None, None};

constexpr KeyDefault kSliderThumbKeys[] = {
    {"Line", Darken(Slot(290), 0.4)},
    {"LineHilite", Lighten(Slot(290), 0.2)},
    {"LinePressed", Lighten(Slot(292), 0.2)},
    {"LineDisabled", Darken(Slot(290), 0.8)},
    {"Background", Lighten(Slot(290), 0.2)},
    {"BackgroundHilite", Lighten(Slot(291), 0.2)},
    {"BackgroundPressed", Lighten(Slot(292), 0.2)},
    {"BackgroundDisabled", Darken(Slot(290), 0.2)},
};
constexpr ElementClass kSliderThumb{"Theme::Slider::Thumb", kBaseStep, kSliderThumbKeys, None, None};

constexpr ChildClass kSliderChildren[] = {{"Channel", &kSliderChannel}, {"Thumb", &kSliderThumb}};
constexpr ElementClass kSlider{"Theme::Slider", kBaseStep, None, kSliderChildren, None};

constexpr KeyDefault kThickSliderChannelVerticalVerticalGreyKeys[] = {
    {"BackgroundGradient1", Hex(0xE2E2E2)},
    {"BackgroundGradient2", Hex(0x2C2C2C)},
};
constexpr ElementClass kThickSliderChannelVerticalVerticalGrey{"Theme::ThickSlider::ChannelVertical::VerticalGrey", kBaseStep, kThickSliderChannelVerticalVerticalGreyKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalLumBlackKeys[] = {
    {"BackgroundGradient1", Hex(0x2C2C2C)},
    {"BackgroundGradient2", Hex(0x2C2C2C)},
};
constexpr ElementClass kThickSliderChannelVerticalLumBlack{"Theme::ThickSlider::ChannelVertical::LumBlack", kBaseStep, kThickSliderChannelVerticalLumBlackKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalLumWhiteKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0xFFFFFF)},
};
constexpr ElementClass kThickSliderChannelVerticalLumWhite{"Theme::ThickSlider::ChannelVertical::LumWhite", kBaseStep, kThickSliderChannelVerticalLumWhiteKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalLumHighLightKeys[] = {
    {"BackgroundGradient1", Hex(0xBFBFBF)},
    {"BackgroundGradient2", Hex(0xBFBFBF)},
};
constexpr ElementClass kThickSliderChannelVerticalLumHighLight{"Theme::ThickSlider::ChannelVertical::LumHighLight", kBaseStep, kThickSliderChannelVerticalLumHighLightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalLumMidToneKeys[] = {
    {"BackgroundGradient1", Hex(0x7F7F7F)},
    {"BackgroundGradient2", Hex(0x7F7F7F)},
};
constexpr ElementClass kThickSliderChannelVerticalLumMidTone{"Theme::ThickSlider::ChannelVertical::LumMidTone", kBaseStep, kThickSliderChannelVerticalLumMidToneKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalLumShadowKeys[] = {
    {"BackgroundGradient1", Hex(0x4A4A4A)},
    {"BackgroundGradient2", Hex(0x4A4A4A)},
};
constexpr ElementClass kThickSliderChannelVerticalLumShadow{"Theme::ThickSlider::ChannelVertical::LumShadow", kBaseStep, kThickSliderChannelVerticalLumShadowKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalRedSatKeys[] = {
    {"BackgroundGradient1", Hex(0xE71818)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalRedSat{"Theme::ThickSlider::ChannelVertical::RedSat", kBaseStep, kThickSliderChannelVerticalRedSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalOrangeSatKeys[] = {
    {"BackgroundGradient1", Hex(0xFCA400)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalOrangeSat{"Theme::ThickSlider::ChannelVertical::OrangeSat", kBaseStep, kThickSliderChannelVerticalOrangeSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalYellowSatKeys[] = {
    {"BackgroundGradient1", Hex(0xF8F807)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalYellowSat{"Theme::ThickSlider::ChannelVertical::YellowSat", kBaseStep, kThickSliderChannelVerticalYellowSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalGreenSatKeys[] = {
    {"BackgroundGradient1", Hex(0x12ED12)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalGreenSat{"Theme::ThickSlider::ChannelVertical::GreenSat", kBaseStep, kThickSliderChannelVerticalGreenSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalAquaSatKeys[] = {
    {"BackgroundGradient1", Hex(0x06F9F9)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalAquaSat{"Theme::ThickSlider::ChannelVertical::AquaSat", kBaseStep, kThickSliderChannelVerticalAquaSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalBlueSatKeys[] = {
    {"BackgroundGradient1", Hex(0x0909F5)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalBlueSat{"Theme::ThickSlider::ChannelVertical::BlueSat", kBaseStep, kThickSliderChannelVerticalBlueSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalPurpleSatKeys[] = {
    {"BackgroundGradient1", Hex(0x800680)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalPurpleSat{"Theme::ThickSlider::ChannelVertical::PurpleSat", kBaseStep, kThickSliderChannelVerticalPurpleSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalMagentaSatKeys[] = {
    {"BackgroundGradient1", Hex(0xF906F9)},
    {"BackgroundGradient2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalMagentaSat{"Theme::ThickSlider::ChannelVertical::MagentaSat", kBaseStep, kThickSliderChannelVerticalMagentaSatKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalRedBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0xFF0000)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalRedBright{"Theme::ThickSlider::ChannelVertical::RedBright", kBaseStep, kThickSliderChannelVerticalRedBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalOrangeBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0xFCA400)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalOrangeBright{"Theme::ThickSlider::ChannelVertical::OrangeBright", kBaseStep, kThickSliderChannelVerticalOrangeBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalYellowBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0xF8F807)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalYellowBright{"Theme::ThickSlider::ChannelVertical::YellowBright", kBaseStep, kThickSliderChannelVerticalYellowBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalGreenBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0x00FF00)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalGreenBright{"Theme::ThickSlider::ChannelVertical::GreenBright", kBaseStep, kThickSliderChannelVerticalGreenBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalAquaBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0x00C8C8)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalAquaBright{"Theme::ThickSlider::ChannelVertical::AquaBright", kBaseStep, kThickSliderChannelVerticalAquaBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalBlueBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0x0000FF)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalBlueBright{"Theme::ThickSlider::ChannelVertical::BlueBright", kBaseStep, kThickSliderChannelVerticalBlueBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalPurpleBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0xB300DC)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalPurpleBright{"Theme::ThickSlider::ChannelVertical::PurpleBright", kBaseStep, kThickSliderChannelVerticalPurpleBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalMagentaBrightKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0xDC0055)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalMagentaBright{"Theme::ThickSlider::ChannelVertical::MagentaBright", kBaseStep, kThickSliderChannelVerticalMagentaBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalRedHue{"Theme::ThickSlider::ChannelVertical::RedHue", kBaseStep, kThickSliderChannelVerticalRedBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalOrangeHue{"Theme::ThickSlider::ChannelVertical::OrangeHue", kBaseStep, kThickSliderChannelVerticalOrangeBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalYellowHue{"Theme::ThickSlider::ChannelVertical::YellowHue", kBaseStep, kThickSliderChannelVerticalYellowBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalGreenHue{"Theme::ThickSlider::ChannelVertical::GreenHue", kBaseStep, kThickSliderChannelVerticalGreenBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalAquaHue{"Theme::ThickSlider::ChannelVertical::AquaHue", kBaseStep, kThickSliderChannelVerticalAquaBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalBlueHue{"Theme::ThickSlider::ChannelVertical::BlueHue", kBaseStep, kThickSliderChannelVerticalBlueBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalPurpleHue{"Theme::ThickSlider::ChannelVertical::PurpleHue", kBaseStep, kThickSliderChannelVerticalPurpleBrightKeys, None, None};

constexpr ElementClass kThickSliderChannelVerticalMagentaHue{"Theme::ThickSlider::ChannelVertical::MagentaHue", kBaseStep, kThickSliderChannelVerticalMagentaBrightKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalHueTallKeys[] = {
    {"BackgroundGradient1", Hex(0x0000FF)},
    {"BackgroundGradient2", Hex(0x00FF00)},
    {"BackgroundGradient3", Hex(0xFF0000)},
};
constexpr ElementClass kThickSliderChannelVerticalHueTall{"Theme::ThickSlider::ChannelVertical::HueTall", kBaseStep, kThickSliderChannelVerticalHueTallKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalVibranceTallKeys[] = {
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0x7F7F7F)},
    {"BackgroundGradient3", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelVerticalVibranceTall{"Theme::ThickSlider::ChannelVertical::VibranceTall", kBaseStep, kThickSliderChannelVerticalVibranceTallKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalSaturationTallKeys[] = {
    {"BackgroundGradient1", Hex(0x0000FF)},
    {"BackgroundGradient2", Hex(0x00FF00)},
    {"BackgroundGradient3", Hex(0xFF0000)},
    {"FadeOverlayColor1", Hex(0x8A7676)},
    {"FadeOverlayColor2", Hex(0x8A7676)},
};
constexpr ElementClass kThickSliderChannelVerticalSaturationTall{"Theme::ThickSlider::ChannelVertical::SaturationTall", kBaseStep, kThickSliderChannelVerticalSaturationTallKeys, None, None};

constexpr KeyDefault kThickSliderChannelVerticalKeys[] = {
    {"Border", Hex(0x181818)},
};
constexpr ChildClass kThickSliderChannelVerticalChildren[] = {{"VerticalGrey", &kThickSliderChannelVerticalVerticalGrey}, {"LumBlack", &kThickSliderChannelVerticalLumBlack}, {"LumWhite", &kThickSliderChannelVerticalLumWhite}, {"LumHighLight", &kThickSliderChannelVerticalLumHighLight}, {"LumMidTone", &kThickSliderChannelVerticalLumMidTone}, {"LumShadow", &kThickSliderChannelVerticalLumShadow}, {"RedSat", &kThickSliderChannelVerticalRedSat}, {"OrangeSat", &kThickSliderChannelVerticalOrangeSat}, {"YellowSat", &kThickSliderChannelVerticalYellowSat}, {"GreenSat", &kThickSliderChannelVerticalGreenSat}, {"AquaSat", &kThickSliderChannelVerticalAquaSat}, {"BlueSat", &kThickSliderChannelVerticalBlueSat}, {"PurpleSat", &kThickSliderChannelVerticalPurpleSat}, {"MagentaSat", &kThickSliderChannelVerticalMagentaSat}, {"RedBright", &kThickSliderChannelVerticalRedBright}, {"OrangeBright", &kThickSliderChannelVerticalOrangeBright}, {"YellowBright", &kThickSliderChannelVerticalYellowBright}, {"GreenBright", &kThickSliderChannelVerticalGreenBright}, {"AquaBright", &kThickSliderChannelVerticalAquaBright}, {"BlueBright", &kThickSliderChannelVerticalBlueBright}, {"PurpleBright", &kThickSliderChannelVerticalPurpleBright}, {"MagentaBright", &kThickSliderChannelVerticalMagentaBright}, {"RedHue", &kThickSliderChannelVerticalRedHue}, {"OrangeHue", &kThickSliderChannelVerticalOrangeHue}, {"YellowHue", &kThickSliderChannelVerticalYellowHue}, {"GreenHue", &kThickSliderChannelVerticalGreenHue}, {"AquaHue", &kThickSliderChannelVerticalAquaHue}, {"BlueHue", &kThickSliderChannelVerticalBlueHue}, {"PurpleHue", &kThickSliderChannelVerticalPurpleHue}, {"MagentaHue", &kThickSliderChannelVerticalMagentaHue}, {"HueTall", &kThickSliderChannelVerticalHueTall}, {"VibranceTall", &kThickSliderChannelVerticalVibranceTall}, {"SaturationTall", &kThickSliderChannelVerticalSaturationTall}};
constexpr ElementClass kThickSliderChannelVertical{"Theme::ThickSlider::ChannelVertical", kBaseStep, kThickSliderChannelVerticalKeys, kThickSliderChannelVerticalChildren, None};

constexpr KeyDefault kThickSliderChannelHorizontalKeys[] = {
    {"LeftBackgroundGradient1", Hex(0xFEFEFE)},
    {"LeftBackgroundGradient2", Hex(0x6C6C6C)},
    {"RightBackgroundGradient1", Hex(0x676B6E)},
    {"RightBackgroundGradient2", Hex(0x57595B)},
    {"Divider", Hex(0xD7D7D7)},
    {"ShadowLower", Hex(0x000000)},
};
constexpr ElementClass kThickSliderChannelHorizontal{"Theme::ThickSlider::ChannelHorizontal", kNoBaseStep, kThickSliderChannelHorizontalKeys, None, None};

constexpr KeyDefault kThickSliderThumbVerticalKeys[] = {
    {"Border", Hex(0x000000)},
    {"ActiveBorder", Hex(0x000000)},
    {"BackgroundGradient1", Hex(0xFFFFFF)},
    {"BackgroundGradient2", Hex(0x666666)},
    {"BackgroundActiveGradient1", Hex(0xFF0000)},
    {"BackgroundActiveGradient2", Hex(0x600000)},
};
constexpr ElementClass kThickSliderThumbVertical{"Theme::ThickSlider::ThumbVertical", kBaseStep, kThickSliderThumbVerticalKeys, None, None};

constexpr KeyDefault kThickSliderThumbHorizontalKeys[] = {
    {"Border", Hex(0x121212)},
    {"Background", Hex(0x121212)},
    {"ActiveBorder", Hex(0x000000)},
    {"ActiveBackground", Hex(0xFF0000)},
};
constexpr ElementClass kThickSliderThumbHorizontal{"Theme::ThickSlider::ThumbHorizontal", kBaseStep, kThickSliderThumbHorizontalKeys, None, None};

constexpr KeyDefault kThickSliderKeys[] = {
    {"ShadowStart", Hex(0x000000)},
    {"ShadowEnd", Hex(0x000000)},
};
constexpr ChildClass kThickSliderChildren[] = {{"ChannelVertical", &kThickSliderChannelVertical}, {"ChannelHorizontal", &kThickSliderChannelHorizontal}, {"ThumbVertical", &kThickSliderThumbVertical}, {"ThumbHorizontal", &kThickSliderThumbHorizontal}};
constexpr ElementClass kThickSlider{"Theme::ThickSlider", kBaseStep, kThickSliderKeys, kThickSliderChildren, None};

constexpr KeyDefault kStatusBarKeys[] = {
    {"Background", Hex(0x363636)},
    {"Text", Hex(0xCDCDCD)},
    {"Divider", Hex(0x9F9F9F)},
};
constexpr ElementClass kStatusBar{"Theme::StatusBar", kBaseStep, kStatusBarKeys, None, None};

constexpr KeyDefault kNumericalEditKeys[] = {
    {"Text", Hex(0x000000)},
    {"Background", Hex(0xECECEC)},
    {"Prompt", Hex(0xFFFFFF)},
    {"Border", Hex(0x000000)},
    {"BorderFocused", Hex(0xC80000)},
};
constexpr ElementClass kNumericalEdit{"Theme::NumericalEdit", kBaseStep, kNumericalEditKeys, None, None};

constexpr KeyDefault kFileListControllerTableOfContentsButtonKeys[] = {
    {"Dark", Hex(0xFFFFFF)},
    {"Light", Hex(0xECE9D8)},
    {"HotDark", Slot(96)},
    {"HotLight", Hex(0x656D82)},
    {"Disabled", Hex(0xACA899)},
    {"Background", Hex(0x363636)},
};
constexpr ElementClass kFileListControllerTableOfContentsButton{"Theme::FileListController::TableOfContents::Button", kBaseStep, kFileListControllerTableOfContentsButtonKeys, None, None};

constexpr ChildClass kFileListControllerTableOfContentsChildren[] = {{"Button", &kFileListControllerTableOfContentsButton}};
constexpr ElementClass kFileListControllerTableOfContents{"Theme::FileListController::TableOfContents", kBaseStep, kPaneGroupTableOfContentsKeys, kFileListControllerTableOfContentsChildren, None};

constexpr KeyDefault kFileListControllerGroupKeys[] = {
    {"Text", Hex(0xA1A1A1)},
    {"HeaderBackgroundTop", Slot(107)},
    {"HeaderBackgroundBottom", Slot(108)},
};
constexpr ElementClass kFileListControllerGroup{"Theme::FileListController::Group", kBaseStep, kFileListControllerGroupKeys, None, None};

constexpr KeyDefault kFileListControllerThumbnailKeys[] = {
    {"SelectedText", Hex(0x000000)},
    {"SelectedTextInactive", Hex(0x000000)},
    {"ListBackground", Hex(0x252525)},
    {"Border", Hex(0x747474)},
    {"Background", Hex(0x393939)},
    {"BackgroundHovered", Hex(0x64646E)},
    {"BackgroundSpecial", Hex(0xA1A1A1)},
    {"BackgroundSelectedActive", Hex(0x5C5C5C)},
    {"BackgroundSelectedInactive", Hex(0x5C5C5C)},
    {"ImageHighlight", Slot(19)},
    {"ImageFormatBlend", Slot(18)},
    {"Grid", Slot(21)},
};
constexpr ElementClass kFileListControllerThumbnail{"Theme::FileListController::Thumbnail", kBaseStep, kFileListControllerThumbnailKeys, None, None};

constexpr KeyDefault kFileListControllerHeaderKeys[] = {
    {"Text", Hex(0xA1A1A1)},
    {"BackgroundTop", Slot(107)},
    {"BackgroundBottom", Slot(108)},
    {"Divider", Slot(106)},
};
constexpr ElementClass kFileListControllerHeader{"Theme::FileListController::Header", kBaseStep, kFileListControllerHeaderKeys, None, None};

constexpr KeyDefault kFileListControllerThumbnailInfoKeys[] = {
    {"BackgroundTop", Slot(170)},
    {"BackgroundBottom", Slot(171)},
    {"Text", Slot(172)},
};
constexpr ElementClass kFileListControllerThumbnailInfo{"Theme::FileListController::ThumbnailInfo", kBaseStep, kFileListControllerThumbnailInfoKeys, None, None};

constexpr KeyDefault kFileListControllerKeys[] = {
    {"Background", Slot(232)},
    {"SlideText", Hex(0xCDCDCD)},
    {"LabelText", Hex(0xCDCDCD)},
    {"ColumnSortHightlgiht", Slot(20)},
};
constexpr ChildClass kFileListControllerChildren[] = {{"TableOfContents", &kFileListControllerTableOfContents}, {"Group", &kFileListControllerGroup}, {"Thumbnail", &kFileListControllerThumbnail}, {"Header", &kFileListControllerHeader}, {"ThumbnailInfo", &kFileListControllerThumbnailInfo}};
constexpr ElementClass kFileListController{"Theme::FileListController", kBaseStep, kFileListControllerKeys, kFileListControllerChildren, None};

constexpr KeyDefault kLabelKeys[] = {
    {"BackgroundLo", Hex(0x555555)},
    {"BackgroundHigh", Hex(0x555555)},
    {"Text", Hex(0xA7A7A7)},
    {"3DHiLiteColor", Hex(0xFFFFFF)},
};
constexpr ElementClass kLabel{"Theme::Label", kBaseStep, kLabelKeys, None, None};

constexpr KeyDefault kMsgBoxKeys[] = {
    {"Background", Hex(0x555555)},
};
constexpr ElementClass kMsgBox{"Theme::MsgBox", kBaseStep, kMsgBoxKeys, None, None};

constexpr ElementClass kHistogram{"Theme::Histogram", kBaseStep, kPanePreviewKeys, None, None};

constexpr KeyDefault kReportChartPieChartKeys[] = {
    {"Data1", Hex(0xFFFFFF)},
    {"Data2", Hex(0xFFFFFF)},
    {"Data3", Hex(0xFFFFFF)},
    {"Data4", Hex(0xFFFFFF)},
    {"Data5", Hex(0xFFFFFF)},
    {"Data6", Hex(0xFFFFFF)},
    {"Data7", Hex(0xFFFFFF)},
    {"Data8", Hex(0xFFFFFF)},
    {"Data9", Hex(0xFFFFFF)},
    {"Data10", Hex(0xFFFFFF)},
};
constexpr ElementClass kReportChartPieChart{"Theme::ReportChart::PieChart", kBaseStep, kReportChartPieChartKeys, None, None};

constexpr KeyDefault kReportChartBarChartKeys[] = {
    {"Bar", Hex(0xFFFFFF)},
};
constexpr ElementClass kReportChartBarChart{"Theme::ReportChart::BarChart", kBaseStep, kReportChartBarChartKeys, None, None};

constexpr ChildClass kReportChartChildren[] = {{"PieChart", &kReportChartPieChart}, {"BarChart", &kReportChartBarChart}};
constexpr ElementClass kReportChart{"Theme::ReportChart", kBaseStep, None, kReportChartChildren, None};

constexpr KeyDefault kModesManageFilterCaptionKeys[] = {
    {"Text", Slot(231)},
    {"BackgroundTop", Slot(230)},
    {"BackgroundBottom", Slot(230)},
};
constexpr ElementClass kModesManageFilterCaption{"Theme::Modes::Manage::FilterCaption", kBaseStep, kModesManageFilterCaptionKeys, None, None};

constexpr KeyDefault kModesManageQuickSearchKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"TextDisabled", Slot(177)},
    {"Border", Slot(176)},
    {"BorderHot", Slot(142)},
    {"Background", Slot(174)},
};
constexpr ElementClass kModesManageQuickSearch{"Theme::Modes::Manage::QuickSearch", kBaseStep, kModesManageQuickSearchKeys, None, None};

constexpr KeyDefault kModesManageSliderKeys[] = {
    {"Background", Slot(99)},
    {"ChannelBackground", Slot(99)},
    {"ChannelBorder", Slot(100)},
};
constexpr ElementClass kModesManageSlider{"Theme::Modes::Manage::Slider", kBaseStep, kModesManageSliderKeys, None, None};

constexpr KeyDefault kModesManagePathBoxButtonKeys[] = {
    {"RefreshBackground", Slot(174)},
    {"RefreshBackgroundFocused", Slot(174)},
    {"RefreshBorderHot", Slot(142)},
};
constexpr ElementClass kModesManagePathBoxButton{"Theme::Modes::Manage::PathBox::Button", kNoBaseStep, kModesManagePathBoxButtonKeys, None, None};

constexpr KeyDefault kModesManagePathBoxKeys[] = {
    {"Text", Slot(175)},
    {"Border", Slot(176)},
    {"BorderHot", Slot(142)},
    {"Background", Slot(174)},
};
constexpr ChildClass kModesManagePathBoxChildren[] = {{"Button", &kModesManagePathBoxButton}};
constexpr ElementClass kModesManagePathBox{"Theme::Modes::Manage::PathBox", kBaseStep, kModesManagePathBoxKeys, kModesManagePathBoxChildren, None};

constexpr KeyDefault kModesManageTopToolbarKeys[] = {
    {"Background", Hex(0x2D2D2D)},
};
constexpr ElementClass kModesManageTopToolbar{"Theme::Modes::Manage::TopToolbar", kBaseStep, kModesManageTopToolbarKeys, None, None};

constexpr ElementClass kModesManageBottomToolbar{"Theme::Modes::Manage::BottomToolbar", kBaseStep, kModesManageTopToolbarKeys, None, None};

constexpr ChildClass kModesManageChildren[] = {{"FilterCaption", &kModesManageFilterCaption}, {"QuickSearch", &kModesManageQuickSearch}, {"Slider", &kModesManageSlider}, {"PathBox", &kModesManagePathBox}, {"TopToolbar", &kModesManageTopToolbar}, {"BottomToolbar", &kModesManageBottomToolbar}};
constexpr ElementClass kModesManage{"Theme::Modes::Manage", kBaseStep, None, kModesManageChildren, None};

constexpr KeyDefault kModesViewToolbarZoomKeys[] = {
    {"Background", Slot(158)},
    {"Border", Slot(100)},
    {"EditBackground", Hex(0x555555)},
    {"EditText", Hex(0xCDCDCD)},
    {"Channel", Slot(99)},
};
constexpr ElementClass kModesViewToolbarZoom{"Theme::Modes::View::Toolbar::Zoom", kBaseStep, kModesViewToolbarZoomKeys, None, None};

constexpr KeyDefault kModesViewToolbarKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"Background", Slot(158)},
};
constexpr ChildClass kModesViewToolbarChildren[] = {{"Zoom", &kModesViewToolbarZoom}};
constexpr ElementClass kModesViewToolbar{"Theme::Modes::View::Toolbar", kBaseStep, kModesViewToolbarKeys, kModesViewToolbarChildren, None};

constexpr KeyDefault kModesViewHistogramKeys[] = {
    {"BackgroundTop", Slot(197)},
    {"BackgroundBottom", Slot(198)},
    {"Text", Hex(0xCDCDCD)},
    {"Background", Slot(200)},
};
constexpr ElementClass kModesViewHistogram{"Theme::Modes::View::Histogram", kBaseStep, kModesViewHistogramKeys, None, None};

constexpr KeyDefault kModesViewMagnifyKeys[] = {
    {"BackgroundTop", Slot(202)},
    {"BackgroundBottom", Slot(203)},
    {"Border", Slot(204)},
    {"Text", Hex(0xCDCDCD)},
};
constexpr ElementClass kModesViewMagnify{"Theme::Modes::View::Magnify", kBaseStep, kModesViewMagnifyKeys, None, None};

constexpr KeyDefault kModesViewSurveyKeys[] = {
    {"BackgroundTop", Slot(207)},
    {"BackgroundBottom", Slot(208)},
};
constexpr ElementClass kModesViewSurvey{"Theme::Modes::View::Survey", kBaseStep, kModesViewSurveyKeys, None, None};

constexpr KeyDefault kModesViewKeys[] = {
    {"Background", Slot(173)},
};
constexpr ChildClass kModesViewChildren[] = {{"Toolbar", &kModesViewToolbar}, {"Histogram", &kModesViewHistogram}, {"Magnify", &kModesViewMagnify}, {"Survey", &kModesViewSurvey}};
constexpr ElementClass kModesView{"Theme::Modes::View", kBaseStep, kModesViewKeys, kModesViewChildren, None};

constexpr ElementClass kModesPhotosListThumbnailInfoTip{"Theme::Modes::Photos::List::Thumbnail::InfoTip", kNoBaseStep, kFileListControllerThumbnailInfoKeys, None, None};

constexpr KeyDefault kModesPhotosListThumbnailKeys[] = {
    {"Border", Hex(0x747474)},
    {"BorderSelected", Hex(0x6A6A6A)},
    {"Background", Hex(0x393939)},
    {"BackgroundHovered", Hex(0x64646E)},
    {"BackgroundSpecial", Hex(0xA1A1A1)},
    {"BackgroundSelectedActive", Hex(0x5C5C5C)},
    {"BackgroundSelectedInactive", Hex(0x5C5C5C)},
    {"SlideText", Hex(0xCDCDCD)},
    {"LabelText", Hex(0xCDCDCD)},
    {"SelectedText", Hex(0x000000)},
    {"SelectedTextInactive", Hex(0x000000)},
    {"TextSelected", Hex(0x000000)},
    {"TextInactive", Hex(0x000000)},
};
constexpr ChildClass kModesPhotosListThumbnailChildren[] = {{"InfoTip", &kModesPhotosListThumbnailInfoTip}};
constexpr ElementClass kModesPhotosListThumbnail{"Theme::Modes::Photos::List::Thumbnail", kNoBaseStep, kModesPhotosListThumbnailKeys, kModesPhotosListThumbnailChildren, None};

constexpr KeyDefault kModesPhotosListHeaderKeys[] = {
    {"BackgroundTop", Slot(107)},
    {"BackgroundBottom", Slot(108)},
    {"Divider", Slot(106)},
    {"Text", Hex(0xA1A1A1)},
};
constexpr ElementClass kModesPhotosListHeader{"Theme::Modes::Photos::List::Header", kNoBaseStep, kModesPhotosListHeaderKeys, None, None};

constexpr KeyDefault kModesPhotosListKeys[] = {
    {"Background", Hex(0x252525)},
    {"Text", Hex(0xCDCDCD)},
    {"TextHighlight", Hex(0x648FB4)},
    {"BackgroundHighlight", Hex(0x5A5A5A)},
};
constexpr ChildClass kModesPhotosListChildren[] = {{"Thumbnail", &kModesPhotosListThumbnail}, {"Header", &kModesPhotosListHeader}};
constexpr ElementClass kModesPhotosList{"Theme::Modes::Photos::List", kNoBaseStep, kModesPhotosListKeys, kModesPhotosListChildren, None};

constexpr ElementClass kModesPhotosBottomToolbar{"Theme::Modes::Photos::BottomToolbar", kNoBaseStep, kModesManageTopToolbarKeys, None, None};

constexpr KeyDefault kModesPhotosKeys[] = {
    {"Border", Hex(0x363636)},
    {"Background", Slot(173)},
};
constexpr ChildClass kModesPhotosChildren[] = {{"List", &kModesPhotosList}, {"BottomToolbar", &kModesPhotosBottomToolbar}};
constexpr ElementClass kModesPhotos{"Theme::Modes::Photos", kBaseStep, kModesPhotosKeys, kModesPhotosChildren, None};

constexpr KeyDefault kModesOnlineTransferBarKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"Background", Hex(0xFF0000)},
};
constexpr ElementClass kModesOnlineTransferBar{"Theme::Modes::Online::TransferBar", kNoBaseStep, kModesOnlineTransferBarKeys, None, None};

constexpr ChildClass kModesOnlineChildren[] = {{"TransferBar", &kModesOnlineTransferBar}};
constexpr ElementClass kModesOnline{"Theme::Modes::Online", kBaseStep, None, kModesOnlineChildren, None};

constexpr ChildClass kModesChildren[] = {{"Manage", &kModesManage}, {"View", &kModesView}, {"Photos", &kModesPhotos}, {"Online", &kModesOnline}};
constexpr ElementClass kModes{"Theme::Modes", kBaseStep, None, kModesChildren, None};

constexpr KeyDefault kImageCompareImageViewKeys[] = {
    {"BackgroundTop", Hex(0x252525)},
    {"BackgroundBottom", Hex(0x363636)},
    {"Selected", Hex(0x5C5C5C)},
};
constexpr ElementClass kImageCompareImageView{"Theme::ImageCompare::ImageView", kNoBaseStep, kImageCompareImageViewKeys, None, None};

constexpr KeyDefault kImageCompareHistogramKeys[] = {
    {"BackgroundTop", Hex(0x363636)},
    {"BackgroundBottom", Hex(0x363636)},
};
constexpr ElementClass kImageCompareHistogram{"Theme::ImageCompare::Histogram", kNoBaseStep, kImageCompareHistogramKeys, None, None};

constexpr KeyDefault kImageCompareFileListThumbnailKeys[] = {
    {"Text", Hex(0xCDCDCD)},
    {"SelectedText", Hex(0x000000)},
    {"ListBackground", Hex(0x252525)},
    {"SelectedActive", Hex(0x5C5C5C)},
    {"Background", Hex(0x393939)},
    {"Border", Hex(0x747474)},
};
constexpr ElementClass kImageCompareFileListThumbnail{"Theme::ImageCompare::FileList::Thumbnail", kNoBaseStep, kImageCompareFileListThumbnailKeys, None, None};

constexpr ElementClass kImageCompareFileListToolbar{"Theme::ImageCompare::FileList::Toolbar", kNoBaseStep, kPaneLayersButtonsKeys, None, None};

constexpr ChildClass kImageCompareFileListChildren[] = {{"Thumbnail", &kImageCompareFileListThumbnail}, {"Toolbar", &kImageCompareFileListToolbar}};
constexpr ElementClass kImageCompareFileList{"Theme::ImageCompare::FileList", kNoBaseStep, kPaneNavigationKeys, kImageCompareFileListChildren, None};

constexpr ChildClass kImageCompareChildren[] = {{"ImageView", &kImageCompareImageView}, {"Histogram", &kImageCompareHistogram}, {"FileList", &kImageCompareFileList}};
constexpr ElementClass kImageCompare{"Theme::ImageCompare", kBaseStep, kMsgBoxKeys, kImageCompareChildren, None};

constexpr KeyDefault kListCtrlKeys[] = {
    {"Background", Hex(0x252525)},
    {"Text", Hex(0xFFFFFF)},
};
constexpr ElementClass kListCtrl{"Theme::ListCtrl", kBaseStep, kListCtrlKeys, None, kDockingControlBarBrushes};

constexpr KeyDefault kD2DActionsViewGroupKeys[] = {
    {"Text", Hex(0xA1A1A1)},
    {"HeaderBackgroundTop", Slot(107)},
    {"HeaderBackgroundBottom", Slot(108)},
    {"Background", Hex(0x555555)},
    {"BackgroundInactive", Hex(0x252525)},
};
constexpr ElementClass kD2DActionsViewGroup{"Theme::D2DActionsView::Group", kBaseStep, kD2DActionsViewGroupKeys, None, None};

constexpr ElementClass kD2DActionsViewTab{"Theme::D2DActionsView::Tab", kBaseStep, kEditPanelTabKeys, None, None};

constexpr ElementClass kD2DActionsViewHeader{"Theme::D2DActionsView::Header", kBaseStep, kFileListControllerHeaderKeys, None, None};

constexpr KeyDefault kD2DActionsViewThumbnailKeys[] = {
    {"TextInactive", Hex(0xCDCDCD)},
    {"SelectedText", Hex(0x648FB4)},
    {"SelectedTextActive", Hex(0x648FB4)},
    {"Background", Hex(0x393939)},
    {"BackgroundSelectedActive", Hex(0x5C5C5C)},
    {"BackgroundSelectedInActive", Hex(0x5C5C5C)},
    {"ListBackground", Hex(0x252525)},
    {"Border", Hex(0x747474)},
    {"ImageHighlight", Slot(19)},
    {"ImageFormatBlend", Slot(18)},
    {"Grid", Slot(21)},
};
constexpr ElementClass kD2DActionsViewThumbnail{"Theme::D2DActionsView::Thumbnail", kBaseStep, kD2DActionsViewThumbnailKeys, None, None};

constexpr ChildClass kD2DActionsViewChildren[] = {{"Group", &kD2DActionsViewGroup}, {"Tab", &kD2DActionsViewTab}, {"Header", &kD2DActionsViewHeader}, {"Thumbnail", &kD2DActionsViewThumbnail}};
constexpr ElementClass kD2DActionsView{"Theme::D2DActionsView", kBaseStep, kEditPanelKeys, kD2DActionsViewChildren, None};

constexpr KeyDefault kCRectangleLabelOverlayControlRectangleKeys[] = {
    {"Inner", Hex(0x808080)},
    {"Outer", Hex(0x808080)},
    {"Fill", Hex(0x808080)},
    {"HoveredInner", Hex(0x316AC5)},
    {"HoveredOuter", Hex(0x316AC5)},
    {"SelectedFill", Hex(0x80FF80)},
    {"SelectedInner", Hex(0x31FFC5)},
    {"SelectedOuter", Hex(0x31FFC5)},
};
constexpr ElementClass kCRectangleLabelOverlayControlRectangle{"Theme::CRectangleLabelOverlayControl::Rectangle", kBaseStep, kCRectangleLabelOverlayControlRectangleKeys, None, None};

constexpr KeyDefault kCRectangleLabelOverlayControlLabelKeys[] = {
    {"Background", Hex(0x3A3A3A)},
    {"Outline", Hex(0x000000)},
    {"OutlineDisabled", Hex(0x434343)},
    {"OutlineHovered", Hex(0x316AC5)},
    {"Text", Hex(0xFFFFFF)},
    {"TextDisabled", Hex(0xAFAFAF)},
    {"SuggestionFill", Hex(0x3A3A3A)},
    {"SuggestionFillHovered", Hex(0x232323)},
    {"SuggestionConfirmCheck", Hex(0x28AF28)},
    {"SuggestionDeny", Hex(0xFF3631)},
};
constexpr ElementClass kCRectangleLabelOverlayControlLabel{"Theme::CRectangleLabelOverlayControl::Label", kBaseStep, kCRectangleLabelOverlayControlLabelKeys, None, None};

constexpr KeyDefault kCRectangleLabelOverlayControlGripperKeys[] = {
    {"Background", Hex(0x393939)},
    {"BackgroundHovered", Hex(0x316AC5)},
    {"AccentHovered", Hex(0x39FF39)},
    {"Accent", Hex(0xFF0000)},
    {"BackgroundHoveredSelected", Hex(0x316AC5)},
    {"AccentHoveredSelected", Hex(0x39FF39)},
};
constexpr ElementClass kCRectangleLabelOverlayControlGripper{"Theme::CRectangleLabelOverlayControl::Gripper", kBaseStep, kCRectangleLabelOverlayControlGripperKeys, None, None};

constexpr ChildClass kCRectangleLabelOverlayControlChildren[] = {{"Rectangle", &kCRectangleLabelOverlayControlRectangle}, {"Label", &kCRectangleLabelOverlayControlLabel}, {"Gripper", &kCRectangleLabelOverlayControlGripper}};
constexpr ElementClass kCRectangleLabelOverlayControl{"Theme::CRectangleLabelOverlayControl", kBaseStep, None, kCRectangleLabelOverlayControlChildren, None};

constexpr KeyDefault kProgressBarKeys[] = {
    {"Marquee", Hex(0x316AC5)},
};
constexpr ElementClass kProgressBar{"Theme::ProgressBar", kBaseStep, kProgressBarKeys, None, None};

constexpr KeyDefault kCRulerThemeKeys[] = {
    {"Background", Hex(0xFF0080)},
    {"CornerBox", Hex(0x80FF00)},
    {"MarkerLine", Hex(0x8000FF)},
    {"RulerLine", Hex(0xFFFF00)},
    {"Text", Hex(0x00FF80)},
};
constexpr ElementClass kCRulerTheme{"Theme::CRulerTheme", kBaseStep, kCRulerThemeKeys, None, None};


constexpr TopLevelElement kTopLevelElements[] = {
    {"TreeView", &kTreeView},
    {"ScrollBar", &kScrollBar},
    {"TitleCaption", &kTitleCaption},
    {"ControlBar", &kDockingControlBar},
    {"ListView", &kListView},
    {"ListBox", &kListBox},
    {"Button", &kButton},
    {"ComboBox", &kComboBox},
    {"EditPanel", &kEditPanel},
    {"TaskGroup", &kTaskGroup},
    {"ToolBar", &kToolBar},
    {"Frame", &kFrame},
    {"TabCtrl", &kTabCtrl},
    {"Globals", &kGlobals},
    {"Dialog", &kDialog},
    {"Pane", &kPane},
    {"Edit", &kEdit},
    {"Breadcrumb", &kBreadcrumb},
    {"Slider", &kSlider},
    {"ThickSlider", &kThickSlider},
    {"StatusBar", &kStatusBar},
    {"NumericalEdit", &kNumericalEdit},
    {"FileListController", &kFileListController},
    {"Label", &kLabel},
    {"MessageBox", &kMsgBox},
    {"Histogram", &kHistogram},
    {"ReportChart", &kReportChart},
    {"Modes", &kModes},
    {"ImageCompare", &kImageCompare},
    {"ListCtrl", &kListCtrl},
    {"D2DActionsView", &kD2DActionsView},
    {"RectangleLabelOverlayControl", &kCRectangleLabelOverlayControl},
    {"ProgressCtrl", &kProgressBar},
    {"Rulers", &kCRulerTheme},
};

}  // namespace

std::span<const TopLevelElement> TopLevelElements() { return kTopLevelElements; }

namespace {

sys::COLORREF Resolve(const ColorSource& s, const Renderable& e) {
    switch (s.kind) {
        case ColorSource::Kind::Constant: return s.color;
        case ColorSource::Kind::Scheme: return SchemeColor(s.slot);
        case ColorSource::Kind::Key: return e.HasColor(s.key) ? e.GetColor(s.key) : 0;
    }
    return 0;
}

}  // namespace

sys::COLORREF EvaluateDefault(const ColorDefault& d, const Renderable& e) {
    switch (d.op) {
        case ColorDefault::Op::Source: return Resolve(d.a, e);
        case ColorDefault::Op::Darken: return DarkenColorHsl(Resolve(d.a, e), d.amount, false);
        case ColorDefault::Op::Lighten: return LightenColorHsl(Resolve(d.a, e), d.amount, false);
        case ColorDefault::Op::Lightness: return SetColorLightnessHsl(Resolve(d.a, e), d.amount);
        case ColorDefault::Op::ScaleByMode:
            return ScaleColorPercent(Resolve(d.a, e),
                                     g_SystemColorSchemeMode == kLightSchemeMode ? d.percentLight : d.percentDark);
        case ColorDefault::Op::Interpolate: return InterpolateColor(Resolve(d.a, e), Resolve(d.b, e), d.amount);
        case ColorDefault::Op::SystemColor: return sys::GetSysColor(d.sysIndex);
    }
    return 0;
}

void TableElement::SetDefaults() {
    for (const KeyDefault& k : m_class->keys) SetColor(k.key, EvaluateDefault(k.rule, *this));
    for (const ChildClass& c : m_class->children) SetChild(c.name, std::make_shared<TableElement>(c.name, *c.cls));
    if (m_class->baseStep) Renderable::SetDefaults();
}

void TableElement::CreateBrushes() {
    for (const char* key : m_class->brushes) MakeBrush(key);
}

}  // namespace Theme
