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
    {Kind::Custom, IDR_THEME_TABLE, "theme table of the built-in themes", "THEME"},
    {Kind::String, IDS_NUMERIC_RANGE, "range message of numeric edits"},
    {Kind::String, 22127, "name of the light theme"},
    {Kind::String, 22128, "name of the medium theme"},
    {Kind::String, 22129, "name of the dark theme"},
};

}  // namespace tolvex::resid
