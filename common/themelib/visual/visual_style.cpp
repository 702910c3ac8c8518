#include "common/themelib/visual/visual_style.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "platform/system/eventlog.h"
#include "platform/system/knownfolders.h"
#include "platform/system/registry.h"
#include "platform/system/syscolors.h"
#include "platform/ui/dpi.h"
#include "platform/ui/resources.h"

namespace {

ThemeEditorRunner& EditorRunner() {
    static ThemeEditorRunner r;
    return r;
}

int KitScaled(int n) { return static_cast<int>(n * ui::ScreenDpi().GetDpiX() / 96.0 + 0.5); }

// The theme name of the generic options ("" when there is none).
std::optional<std::string> ReadThemeOption() {
    sys::HKEY key = nullptr;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, kProductRegistryRoot, 0, sys::KEY_READ, &key) != sys::ERROR_SUCCESS)
        return std::string();
    std::string name;
    const auto rc = sys::RegGetString(key, kThemeOptionValue, &name);
    sys::RegCloseKey(key);
    return rc == sys::ERROR_SUCCESS ? name : std::string();
}

bool WriteThemeOption(const std::string& name) {
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, kProductRegistryRoot, 0, nullptr, 0, sys::KEY_WRITE, nullptr, &key,
                            nullptr) != sys::ERROR_SUCCESS)
        return false;
    const bool ok = sys::RegSetString(key, kThemeOptionValue, name) == sys::ERROR_SUCCESS;
    sys::RegCloseKey(key);
    return ok;
}

// The paths of the element cache.
constexpr const char* kCachedPaths[] = {
    "Frame", "Frame/Caption", "Frame/Caption/Button", "Frame/Caption/ButtonClose", "Frame/Caption/PaneButton",
    "Frame/Caption/PaneClose", "Frame/Caption/AppButton", "Frame/Caption/AppClose", "Dialog", "Dialog/Error",
    "Dialog/Group", "ControlBar", "ControlBar/Caption", "ControlBar/Slider", "ScrollBar", "ScrollBar/Thumb",
    "ScrollBar/Arrows", "TitleCaption", "TreeView", "ListView", "ListView/Header", "ToolBar", "ToolBar/Button",
    "ToolBar/Menu", "ToolBar/Modes", "TaskGroup", "Edit", "Rulers", "ComboBox", "ComboBox/ListBox", "ComboBox/Button",
    "Breadcrumb", "Breadcrumb/Button", "Breadcrumb/Arrow", "ListBox", "ListBox/Item", "Slider", "Slider/Channel",
    "Slider/Thumb", "StatusBar", "Pane", "ListCtrl", "TabCtrl", "ProgressCtrl", "Modes", "Button/Push", "Button/Radio",
    "Button/Check", "Button/Flat",
};

}  // namespace

std::filesystem::path ProgramThemesFolder() { return ui::res::ResourceDir() / "Themes"; }

std::filesystem::path UserThemesFolder() {
    return sys::GetKnownFolderPath(sys::FOLDERID_RoamingAppData) / "QEL Systems" / "Tolvex Photo Editor" / "Themes";
}

void SetThemeEditorRunner(ThemeEditorRunner runner) { EditorRunner() = std::move(runner); }

CTolvexVisualStyle::CTolvexVisualStyle() {
    // The base manager's switch for the task-group captions.
    m_xpTaskGroupCaptions = true;

    // The kit's program-wide settings.
    ui::KitSettings& k = ui::GetKitSettings();
    k.officeXpColors = false;
    k.minimumSizes = true;
    k.smartDocking = true;
    k.resetControlBarRegions = true;
    k.autoHideButtons = false;
    k.splitterTrackInset = 0;
    k.splitterWidth = 4;
    k.hoverDelayShow = 100;
    k.hoverDelayHide = 120;
    k.proportionalContainerResize = true;
    k.dragThreshold = sys::SIZE{ui::DpiScaleX(50) + ui::GetSystemMetrics(ui::SM_CXDRAG),
                           ui::DpiScaleY(50) + ui::GetSystemMetrics(ui::SM_CYDRAG)};

    // The mode fonts: the kit's font in "MS Shell Dlg", 1.5 times as high
    // across and 1.4 times as high for the vertical bar.
    const ui::FontDesc base = ui::DefaultGuiFont();
    int height = base.height != 0 ? base.height : -ui::DpiScaleY(12);
    m_modeFontH = base;
    m_modeFontH.faceName = "MS Shell Dlg";
    m_modeFontH.height = static_cast<int>(height * 1.5);
    m_modeFontV = base;
    m_modeFontV.faceName = "MS Shell Dlg";
    m_modeFontV.height = static_cast<int>(height * 1.4);

    // 0111 / 1111 / 1101 / 1111: the grippers' pattern.
    m_gripper.width = 4;
    m_gripper.height = 4;
    m_gripper.rows[0] = 0x70;
    m_gripper.rows[1] = 0xF0;
    m_gripper.rows[2] = 0xD0;
    m_gripper.rows[3] = 0xF0;

    g_ThemeManager = &m_themeManager;
    LoadThemesAtStartUp();
}

void CTolvexVisualStyle::LoadThemesAtStartUp() {
    m_themeManager.InitBuiltInThemes();
    m_themeManager.LoadThemesFromResource(
        [](const char* type, sys::UINT id) { return ui::res::LoadCustom(type, id); });
    m_themeManager.LoadThemes(ProgramThemesFolder() / kThemesFileName);
    m_themeManager.LoadThemes(UserThemesFolder() / kThemesFileName);
    // The user's edited themes are read back too.
    m_themeManager.LoadThemes(UserThemesFolder() / kSavedThemesFileName);
    const std::optional<std::string> name = ReadThemeOption();
    if (!name || !m_themeManager.SelectTheme(name->c_str())) m_themeManager.SelectTheme("Dark");
}

CTolvexVisualStyle::~CTolvexVisualStyle() {
    m_cache.clear();
    if (g_ThemeManager == &m_themeManager) g_ThemeManager = nullptr;
}

void CTolvexVisualStyle::RefreshStyle() {
    ui::VisualManager::RefreshStyle();  // the kit's refresh: the global colours
    LoadStyleImages();
    ApplyTheme();
}

void CTolvexVisualStyle::UpdateGlobalColors() {
    const ThemePtr theme = m_themeManager.GetCurrentTheme();
    if (!ui::ThemedColorsPossible() || !theme) {
        ui::VisualManager::UpdateGlobalColors();
        return;
    }
    const Theme::RenderablePtr g = theme->GetElement("Globals");
    auto c = [&](const char* key) { return g->GetColor(key); };
    ui::GlobalColors& k = ui::GetGlobalColors();
    k.barFace = c("BarFace");
    k.barShadow = c("BarShadow");
    k.barDkShadow = c("BarDkShadow");
    k.barLight = c("BarLight");
    k.barHilite = c("BarHilite");
    k.barText = c("BarText");
    k.btnFace = c("BtnFace");
    k.btnShadow = c("BtnShadow");
    k.btnDkShadow = c("BtnDkShadow");
    k.btnLight = c("BtnLight");
    k.btnHilite = c("BtnHilite");
    k.windowFrame = c("WindowFrame");
    k.hilite = c("Hilite");
    k.textHilite = c("TextHilite");
    k.barWindow = c("BarWindow");
    k.window = c("Window");
    k.windowText = c("WindowText");
    k.prompt = c("Prompt");
    k.grayedText = c("GrayedText");
    k.captionText = c("CaptionText");
    k.menuText = c("MenuText");
    k.activeCaption = c("ActiveCaption");
    k.inactiveCaption = c("InactiveCaption");
    k.activeCaptionGradient = c("ActiveCaptionGradient");
    k.inactiveCaptionGradient = c("InactiveCaptionGradient");
    k.activeBorder = c("ActiveBorder");
    k.inactiveBorder = c("InactiveBorder");
    k.inactiveCaptionText = c("InactiveCaptionText");
    k.hotText = c("HotText");
    k.hotLinkText = c("HotLinkText");
    // The button text stays the system's.
    k.btnText = sys::GetSysColor(sys::COLOR_BTNTEXT);
}

bool CTolvexVisualStyle::IsDark() const {
    const ThemePtr theme = m_themeManager.GetCurrentTheme();
    return theme && theme->IsDark();
}

void CTolvexVisualStyle::LoadStyleImages() {
    m_styleImages.RemoveAll();
    const bool dark = IsDark();
    m_styleImagesId = static_cast<sys::UINT>(dark ? ui::ScreenDpi().ChooseValue(25643, 25250, 25249, 25224)
                                             : ui::ScreenDpi().ChooseValue(22131, 25251, 22132, 25225));
    const int size = ui::ScreenDpi().ScaleYStepped(16);
    m_styleImages.Create(size, size);
    const auto path = ui::res::FindIcon(m_styleImagesId);
    if (!path) {
        sys::DebugOut("Visual style: style images skipped, the resource library holds no bitmap %u\n", m_styleImagesId);
        return;
    }
    wxImage strip(wxString::FromUTF8(path->string()));
    if (!strip.IsOk()) return;
    strip.SetMaskColour(0xFF, 0x00, 0xFF);  // #FF00FF is transparent
    m_styleImages.Add(wxBitmap(strip));
}

void CTolvexVisualStyle::ApplyTheme() {
    const ThemePtr theme = m_themeManager.GetCurrentTheme();
    if (!theme) return;
    for (const char* path : kCachedPaths) m_cache[path] = theme->GetElementAt(path);
    auto el = [&](const char* path) { return m_cache.at(path); };

    const auto frame = el("Frame");
    m_colors.accent = frame->GetColor("Accent");
    m_colors.frame = frame->GetColor("Frame");
    m_colors.accentText = frame->GetColor("AccentText");
    m_colors.activeBorder = frame->GetColor("ActiveBorder");
    m_colors.inactiveBorder = frame->GetColor("InactiveBorder");
    m_colors.dialogBackground = el("Dialog")->GetColor("Background");
    const auto bar = el("ControlBar");
    m_colors.autoHide0 = bar->GetColor("AutoHideBackground0");
    m_colors.autoHide1 = bar->GetColor("AutoHideBackground1");
    m_colors.dockSeparator = bar->GetColor("Separator");
    const auto toolBar = el("ToolBar");
    m_colors.gripperBackground = toolBar->GetColor("GripperBackground");
    m_colors.toolBarTextDisabled = toolBar->GetColor("TextDisabled");
    const auto menu = el("ToolBar/Menu");
    m_colors.menuHighlight1 = m_colors.menuHighlight2 = menu->GetColor("BackgroundHighlight");

    const auto task = el("TaskGroup");
    m_base.shadowBaseActive = frame->GetColor("ShadowBaseActive");
    m_base.toolBarDark = toolBar->GetColor("Background0");
    m_base.toolBarLight = toolBar->GetColor("Background1");
    m_base.taskPane0 = task->GetColor("Background0");
    m_base.taskPane1 = task->GetColor("Background1");
    m_base.taskCaption0 = task->GetColor("Caption0");
    m_base.taskCaption1 = task->GetColor("Caption1");
    m_base.taskGroup0 = task->GetColor("BackgroundGroup0");
    m_base.taskGroup1 = task->GetColor("BackgroundGroup1");
    m_base.dockedToolBarArea0 = bar->GetColor("ToolbarBackground0");
    m_base.dockedToolBarArea1 = bar->GetColor("ToolbarBackground1");
    m_base.toolBarSeparator = toolBar->GetColor("Separator");
    m_base.menuHighlight = menu->GetColor("BackgroundHighlight");
    m_base.highlighted0 = toolBar->GetColor("BackgroundHighlight0");
    m_base.highlighted1 = toolBar->GetColor("BackgroundHighlight1");
    m_base.pressed0 = toolBar->GetColor("BackgroundPressed0");
    m_base.pressed1 = toolBar->GetColor("BackgroundPressed1");
    m_base.menuBorder = menu->GetColor("Border");
    m_base.menuControlBorder = menu->GetColor("ControlBorder");
    m_base.menuBackground = menu->GetColor("Background");
    m_base.paneDivider = el("StatusBar")->GetColor("Divider");
    m_base.gripper = toolBar->GetColor("Gripper");
    m_base.inactiveTabText = el("TabCtrl")->GetColor("TextInactive");

    // Docking guides: the program's images in a dark theme, the kit's in a light one.
    ui::KitSettings::Guides& guides = ui::GetKitSettings().guides;
    if (theme->IsDark()) {
        guides.firstImage = 29210;
        guides.baseImage = 29215;
        guides.size = sys::SIZE{114, 114};
        guides.centralGroup = 5;
        guides.tone1 = sys::RGB(0x1F, 0xB1, 0xEB);
        guides.tone2 = m_colors.accent;
        guides.on = true;
    } else {
        guides = ui::KitSettings::Guides{};
    }

    m_buttonAreaBrush = el("Dialog")->GetColor("ButtonArea");
    m_floatBorderBrush = toolBar->GetColor("FloatBorder");
    m_separatorPen = m_base.toolBarSeparator;
    m_whiteBrush = 0xFFFFFF;
    m_redBrush = sys::RGB(0xFF, 0, 0);
    m_frameBrush = m_colors.frame == ThemeColorFallback ? std::nullopt : std::optional<sys::COLORREF>(m_colors.frame);
    m_dialogBrush =
        m_colors.dialogBackground == ThemeColorFallback ? std::nullopt : std::optional<sys::COLORREF>(m_colors.dialogBackground);
}

Theme::RenderablePtr CTolvexVisualStyle::GetCachedElement(const std::string& path) const {
    auto it = m_cache.find(path);
    return it == m_cache.end() ? nullptr : it->second;
}

int CTolvexVisualStyle::GetKitOffset() const { return -KitScaled(4); }

sys::COLORREF CTolvexVisualStyle::GetColor(ColorId id) const {
    auto key = [&](const char* path, const char* k) -> sys::COLORREF {
        const Theme::RenderablePtr e = GetCachedElement(path);
        return e ? e->GetColor(k) : ui::VisualManager::GetColor(id);
    };
    switch (id) {
        case Background: return key("ControlBar", "Background");
        case Text: return ui::GetGlobalColors().barText;
        case Caption: return key("ControlBar/Caption", "Background");
        case CaptionText: return key("ControlBar/Caption", "TextInactive");
        case ActiveCaption: return key("ControlBar/Caption", "TabBackground");
        case Border: return key("ControlBar", "Border");
        case TabBackground: return key("ControlBar/Caption", "TabInactive2");
        case TabSelected: return key("ControlBar/Caption", "TabActive2");
        case ToolBarBackground: return key("ToolBar", "Background");
        case TabText: return m_base.inactiveTabText;
        case ToolBarText: return key("ToolBar", "Text");
        case Highlight: return m_colors.accent;
        case EditBackground: return key("Edit", "Background");
        case EditText: return key("Edit", "Text");
        case EditBackgroundReadOnly: return key("Edit", "BackgroundReadOnly");
        case EditBackgroundDisabled: return key("Edit", "BackgroundDisabled");
        case EditTextDisabled: return key("Edit", "TextDisabled");
    }
    return ui::VisualManager::GetColor(id);
}

void CTolvexVisualStyle::DrawPaneBackground(ui::DC& dc, const sys::RECT& rc) {
    dc.FillSolidRect(rc, GetColor(Background));
}

void CTolvexVisualStyle::DrawDialogBackground(ui::DC& dc, const sys::RECT& rc, const ui::Window* dialog) {
    // Message boxes have a colour of their own.
    if (dialog && dynamic_cast<const ui::KitMessageBox*>(dialog)) {
        const ThemePtr theme = m_themeManager.GetCurrentTheme();
        if (theme) {
            dc.FillSolidRect(rc, theme->GetElement("MessageBox")->GetColor("Background"));
            return;
        }
    }
    dc.FillSolidRect(rc, m_dialogBrush ? *m_dialogBrush : ui::GetGlobalColors().btnFace);
}

int CTolvexVisualStyle::ShowThemeEditor(ui::Window* parent) {
    if (!EditorRunner()) {
        sys::DebugOut("Visual style: the theme editor is not part of this build\n");
        return ui::IDCANCEL;
    }
    const int result = EditorRunner()(parent, m_themeManager, [] { RefreshAllWindowsStyle(); });
    if (result == ui::IDOK) {
        std::error_code ec;
        std::filesystem::create_directories(UserThemesFolder(), ec);
        if (!m_themeManager.SaveThemes(UserThemesFolder() / kSavedThemesFileName))
            sys::DebugOut("Visual style: the edited themes could not be written to %s\n",
                          (UserThemesFolder() / kSavedThemesFileName).string().c_str());
    }
    return result;
}

void InstallTolvexVisualStyle() {
    ui::SetDefaultVisualManagerClass([] { return std::make_unique<CTolvexCCVisualStyle>(); });
}

CTolvexVisualStyle* GetTolvexVisualStyle() { return dynamic_cast<CTolvexVisualStyle*>(&ui::GetVisualManager()); }

namespace {
// Every window of ours in a toolkit window's tree hears of the change, the
// parents before their children.
void SendColorChange(wxWindow* w) {
    if (ui::Window* ours = ui::Window::FromWx(w)) ours->SendMessage(ui::WM_SYSCOLORCHANGE, 0, 0);
    for (wxWindow* child : w->GetChildren()) SendColorChange(child);
}
}  // namespace

void RefreshAllWindowsStyle() {
    ui::GetVisualManager().RefreshStyle();
    if (wxTheApp)
        for (wxWindow* w : wxTopLevelWindows) SendColorChange(w);
    ui::RedrawVisuals();
    if (wxTheApp)
        for (wxWindow* w : wxTopLevelWindows) w->Refresh();
}

bool ChangeTheme(const char* name) {
    if (!g_ThemeManager || !name) return false;
    WriteThemeOption(name);
    if (!g_ThemeManager->SelectTheme(name)) return false;
    RefreshAllWindowsStyle();
    return true;
}
