// Ids of the resource library that the code asks for. Every id listed in
// kRequiredResources must exist in the library (checked by a test); add the
// ids your code loads here.
#pragma once

namespace tolvex::resid {

enum class Kind { String, Dialog, Menu, ToolBar, Icon, Accelerators, Custom };

struct Required {
    Kind kind;
    unsigned id;
    const char* what;
    const char* customType = nullptr;  // Kind::Custom: the resource type
};

inline constexpr unsigned IDR_MAINFRAME_MENU = 128;
inline constexpr unsigned IDR_PANE_MENU = 129;
inline constexpr unsigned IDS_IDLEMESSAGE = 61440;
inline constexpr unsigned IDD_TOOLBAR_CUSTOMIZE = 61441;
inline constexpr unsigned IDR_STANDARD_TOOLBAR = 59392;
inline constexpr unsigned IDB_PATTERN_LIGHT = 8832;
inline constexpr unsigned IDB_PATTERN_DARK = 8844;
// The painting filter's brush dab.
inline constexpr unsigned IDB_PAINTING_BRUSH = 8834;
// The grunge effect's dirt texture (custom type "JPEG").
inline constexpr unsigned IDR_GRUNGE_TEXTURE = 8841;
// The lens blur's aperture shapes: 8207 .. 8227.
inline constexpr unsigned IDB_APERTURE_SHAPE_FIRST = 8207;
inline constexpr unsigned IDB_APERTURE_SHAPE_LAST = 8227;
inline constexpr unsigned IDR_THEME_TABLE = 17362;
inline constexpr unsigned IDS_NUMERIC_RANGE = 17369;

inline constexpr Required kRequiredResources[] = {
    {Kind::Menu, IDR_MAINFRAME_MENU, "main menu bar"},
    {Kind::Menu, IDR_PANE_MENU, "pane caption menu"},
    {Kind::Accelerators, IDR_MAINFRAME_MENU, "main frame accelerators"},
    {Kind::Dialog, IDD_TOOLBAR_CUSTOMIZE, "tool-bar customisation dialog"},
    {Kind::String, IDD_TOOLBAR_CUSTOMIZE, "customise command text"},
    {Kind::String, 61442, "separator entry of the customisation dialog"},
    {Kind::ToolBar, IDR_STANDARD_TOOLBAR, "standard tool bar"},
    {Kind::String, IDR_STANDARD_TOOLBAR, "standard tool bar caption"},
    {Kind::String, 59393, "status bar caption"},
    {Kind::String, IDS_IDLEMESSAGE, "status bar idle text"},
    {Kind::String, 16033, "pane pin tool tip"},
    {Kind::String, 29249, "pane close tool tip"},
    {Kind::String, 29250, "minimize tool tip"},
    {Kind::String, 29251, "maximize tool tip"},
    {Kind::String, 29252, "restore tool tip"},
    {Kind::Icon, IDB_PATTERN_LIGHT, "light pattern-brush texture"},
    {Kind::Icon, IDB_PATTERN_DARK, "dark pattern-brush texture"},
    {Kind::Icon, IDB_PAINTING_BRUSH, "painting brush dab"},
    {Kind::Icon, 8207, "lens-blur aperture shape"},
    {Kind::Icon, 8208, "lens-blur aperture shape"},
    {Kind::Icon, 8209, "lens-blur aperture shape"},
    {Kind::Icon, 8210, "lens-blur aperture shape"},
    {Kind::Icon, 8211, "lens-blur aperture shape"},
    {Kind::Icon, 8212, "lens-blur aperture shape"},
    {Kind::Icon, 8213, "lens-blur aperture shape"},
    {Kind::Icon, 8214, "lens-blur aperture shape"},
    {Kind::Icon, 8215, "lens-blur aperture shape"},
    {Kind::Icon, 8216, "lens-blur aperture shape"},
    {Kind::Icon, 8217, "lens-blur aperture shape"},
    {Kind::Icon, 8218, "lens-blur aperture shape"},
    {Kind::Icon, 8219, "lens-blur aperture shape"},
    {Kind::Icon, 8220, "lens-blur aperture shape"},
    {Kind::Icon, 8221, "lens-blur aperture shape"},
    {Kind::Icon, 8222, "lens-blur aperture shape"},
    {Kind::Icon, 8223, "lens-blur aperture shape"},
    {Kind::Icon, 8224, "lens-blur aperture shape"},
    {Kind::Icon, 8225, "lens-blur aperture shape"},
    {Kind::Icon, 8226, "lens-blur aperture shape"},
    {Kind::Icon, 8227, "lens-blur aperture shape"},
    {Kind::Custom, IDR_THEME_TABLE, "theme table of the built-in themes", "THEME"},
    {Kind::Custom, IDR_GRUNGE_TEXTURE, "grunge effect dirt texture", "JPEG"},
    {Kind::String, IDS_NUMERIC_RANGE, "range message of numeric edits"},
    {Kind::String, 22127, "name of the light theme"},
    {Kind::String, 22128, "name of the medium theme"},
    {Kind::String, 22129, "name of the dark theme"},
};

}  // namespace tolvex::resid
