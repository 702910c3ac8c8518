// The program's visual manager: it owns the theme manager, loads the themes
// at start-up (the built-in ones, the resource library's theme table, the
// program's and the user's theme files and the user's edited themes) and
// selects the one the options name; on every colour refresh it copies the
// current theme into the kit's global colours, its own colour members and
// its element cache, through which every frame, pane and bar is drawn.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "common/themelib/model/theme_manager.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_box.h"
#include "platform/ui/visual_manager.h"

// The theme files: "Themes.json" read at start-up from the program's
// resources and then from the user's data folder, and "Saved.json" (the
// edited themes) written to and read back from the user's data folder.
inline constexpr const char* kThemesFileName = "Themes.json";
inline constexpr const char* kSavedThemesFileName = "Saved.json";
std::filesystem::path ProgramThemesFolder();
std::filesystem::path UserThemesFolder();

// The registry key of the generic options and its theme value.
inline constexpr const char* kProductRegistryRoot = "Software\\QEL Systems\\Tolvex Photo Editor\\110";
inline constexpr const char* kThemeOptionValue = "Theme";

// Runs the theme editor modally over `themes`, calling `onChange` whenever
// edited colours are pushed into the themes; answers IDOK or IDCANCEL.
using ThemeEditorRunner = std::function<int(ui::Window* parent, CTolvexThemeManager& themes, const std::function<void()>& onChange)>;
void SetThemeEditorRunner(ThemeEditorRunner runner);

class CTolvexVisualStyle : public ui::VisualManager {
public:
    // Sets the kit's switches, makes the mode fonts and the theme manager
    // (published as g_ThemeManager), loads the themes and selects one.
    CTolvexVisualStyle();
    ~CTolvexVisualStyle() override;

    // The kit's colour refresh: global colours, style images, the theme.
    void RefreshStyle() override;
    // The kit's global colours from the theme's "Globals" (the system's on
    // screens of 8 bits or fewer and in high-contrast schemes).
    void UpdateGlobalColors() override;
    bool IsDark() const override;
    sys::COLORREF GetColor(ColorId id) const override;
    void DrawPaneBackground(ui::DC& dc, const sys::RECT& rc) override;
    void DrawDialogBackground(ui::DC& dc, const sys::RECT& rc, const ui::Window* dialog = nullptr) override;

    // Fixed answers to the kit's questions.
    bool RedrawTabWindowOnActivate() const override { return true; }
    int GetTabWindowInitialValue() const override { return 0; }
    int GetKitOffset() const override;
    int GetDockingGuideStyle() const override { return 4; }
    bool DockingGuideQuestion() const override { return false; }
    bool DrawsScrollBars() const override { return true; }
    int GetCustomizeButtonSize() const override { return 2; }
    bool DrawsOnePixelFrame() const override { return false; }

    // Copies the current theme into the element cache, the colour members
    // and the brushes.
    virtual void ApplyTheme();
    // (Re)builds the style image list for the theme's kind and the DPI.
    virtual void LoadStyleImages();
    // Runs the theme editor; with OK, writes every theme to the user's
    // "Saved.json". Answers the editor's result.
    virtual int ShowThemeEditor(ui::Window* parent);

    CTolvexThemeManager& GetThemeManager() { return m_themeManager; }

    // The colour members ApplyTheme sets (0xFFFFFFFF: no colour).
    struct Colors {
        sys::COLORREF autoHide0 = 0, autoHide1 = 0, accent = 0, frame = 0, dialogBackground = 0, activeBorder = 0,
                 inactiveBorder = 0, accentText = 0, gripperBackground = 0, toolBarTextDisabled = 0, dockSeparator = 0,
                 menuHighlight1 = 0, menuHighlight2 = 0;
    };
    const Colors& GetColors() const { return m_colors; }
    // The base manager's colours that the kit's own drawing uses.
    struct BaseColors {
        sys::COLORREF shadowBaseActive = 0, toolBarDark = 0, toolBarLight = 0, taskPane0 = 0, taskPane1 = 0,
                 taskCaption0 = 0, taskCaption1 = 0, taskGroup0 = 0, taskGroup1 = 0, dockedToolBarArea0 = 0,
                 dockedToolBarArea1 = 0, toolBarSeparator = 0, menuHighlight = 0, highlighted0 = 0, highlighted1 = 0,
                 pressed0 = 0, pressed1 = 0, menuBorder = 0, menuControlBorder = 0, menuBackground = 0, paneDivider = 0,
                 gripper = 0, inactiveTabText = 0;
    };
    const BaseColors& GetBaseColors() const { return m_base; }
    // The solid brushes the bars are filled with; none when the colour is
    // "no colour" (frame and dialog).
    std::optional<sys::COLORREF> GetFrameBrush() const { return m_frameBrush; }
    std::optional<sys::COLORREF> GetDialogBrush() const { return m_dialogBrush; }
    sys::COLORREF GetDialogButtonAreaBrush() const { return m_buttonAreaBrush; }
    sys::COLORREF GetFloatBorderBrush() const { return m_floatBorderBrush; }
    // The gripper pattern: 4 x 4 pixels, rows 0111 1111 1101 1111.
    const ui::MonoPattern& GetGripperPattern() const { return m_gripper; }

    // An element of the cache by its path ("ControlBar/Caption"); null when
    // the cache does not hold it.
    Theme::RenderablePtr GetCachedElement(const std::string& path) const;

    // The fonts of the mode tool bar's buttons.
    const ui::FontDesc& GetModeFontHorizontal() const { return m_modeFontH; }
    const ui::FontDesc& GetModeFontVertical() const { return m_modeFontV; }

    // The style image list and the bitmap it was made from.
    const ui::ImageList& GetStyleImages() const { return m_styleImages; }
    sys::UINT GetStyleImagesBitmapId() const { return m_styleImagesId; }

private:
    void LoadThemesAtStartUp();

    CTolvexThemeManager m_themeManager;
    Colors m_colors;
    BaseColors m_base;
    std::optional<sys::COLORREF> m_frameBrush, m_dialogBrush;
    sys::COLORREF m_redBrush = 0x0000FF, m_whiteBrush = 0xFFFFFF, m_buttonAreaBrush = 0, m_floatBorderBrush = 0,
             m_separatorPen = 0;
    ui::MonoPattern m_gripper;
    std::unordered_map<std::string, Theme::RenderablePtr> m_cache;
    ui::FontDesc m_modeFontH, m_modeFontV;
    bool m_xpTaskGroupCaptions = false;
    ui::ImageList m_styleImages;
    sys::UINT m_styleImagesId = 0;
};

// The class the program installs: the visual style that also draws the
// frames' captions and borders.
class CTolvexCCVisualStyle : public CTolvexVisualStyle {};

// Registers CTolvexCCVisualStyle as the kit's visual manager class (made on
// first use).
void InstallTolvexVisualStyle();
// The current visual manager as the program's, or null.
CTolvexVisualStyle* GetTolvexVisualStyle();
// After a theme change: the current manager's colour refresh, then every
// window of ours hears WM_SYSCOLORCHANGE (parents first) and every
// top-level window is drawn again.
void RefreshAllWindowsStyle();
// The theme command: stores the name in the options, selects it, refreshes.
bool ChangeTheme(const char* name);
