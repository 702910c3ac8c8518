// The resource library: strings by id per language, dialogs and menus in XRC
// named by their numeric ids, tool-bar definitions, icons and custom
// resources by id.
//
// Layout of the library folder (see resources/README.md):
//   strings/<language id>.tsv   id TAB text ("\n", "\t", "\\" escapes)
//   xrc/*.xrc                   dialogs and menus, object names = numeric ids
//   toolbars/<id>.tsv           image / size / button <command> / separator
//   accelerators/<id>.tsv       key TAB command ("Ctrl+Shift+N", "F5", "Del")
//   icons/<id>.svg|.png         icons, cursors and bitmaps by id (SVG preferred)
//   custom/<type>/<id>.<ext>    custom resources (theme JSON, textures...)
// The folder is found through TOLVEX_RESOURCES, else "resources" next to the
// executable, else the source tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/constants.h"

class wxMenu;
class wxMenuBar;
class wxWindow;
class wxDialog;
class wxPanel;
class wxBitmapBundle;
class wxBitmap;

namespace ui {

// Accelerator flags and entries.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct Accel {
    BYTE fVirt;
    WORD key;  // virtual key (upper-case letters, digits, VK_ codes)
    WORD cmd;
    bool operator==(const Accel&) const = default;
};

}  // namespace ui

namespace ui::res {

using sys::LANGID;

inline constexpr LANGID kDefaultLanguage = 1033;

void SetResourceDir(const std::filesystem::path& dir);  // empty: find again
std::filesystem::path ResourceDir();

// Language choice: an explicit SetLanguage wins; otherwise the environment's
// LC_ALL / LC_MESSAGES / LANG language mapped to a language id; 1033 when
// that has no string table. Strings missing in the chosen language come from
// 1033.
void SetLanguage(LANGID lang);  // 0: choose again
LANGID GetLanguage();
LANGID LanguageFromLocaleName(const std::string& name);  // "de_DE.UTF-8" -> 1031; 0 unknown

bool TryLoadString(UINT id, std::string* out);
// The string, or "[#id]" when no table has it, so unwritten texts never block.
std::string LoadString(UINT id);
// "status\ntooltip" command strings: the part before the first line break
// and the one after it (empty when absent).
struct CommandText {
    std::string status;
    std::string tooltip;
};
CommandText LoadCommandString(UINT id);
std::string UnescapeTsv(std::string_view s);

struct ToolBarDef {
    UINT id = 0;
    UINT image = 0;     // bitmap strip id
    int width = 16;     // button image size at 96 dpi
    int height = 16;
    std::vector<UINT> buttons;  // 0 = separator
};
std::optional<ToolBarDef> LoadToolBar(UINT id);

// Accelerator tables; a line that does not parse is skipped.
std::optional<std::vector<Accel>> LoadAccelerators(UINT id);
std::optional<Accel> ParseAccelerator(std::string_view key, UINT cmd);

std::optional<std::filesystem::path> FindIcon(UINT id);
// The image of `id` at `size` pixels (SVG rendered at that size, PNG as it
// is); an invalid bundle when the library has none.
wxBitmapBundle LoadImage(UINT id, int width, int height);
// Cuts a horizontal strip image into `count` images of `width` x `height`
// (the strip's own height when 0); empty when the strip is missing or small.
std::vector<wxBitmap> LoadStrip(UINT id, int width, int height, int count);
std::optional<std::string> LoadCustom(const std::string& type, UINT id);

// XRC: every file of xrc/ is loaded once (needs the toolkit initialised).
bool LoadXrcFiles();
bool HasXrcObject(const std::string& cls, UINT id);
bool LoadDialog(wxDialog* dlg, wxWindow* parent, UINT id);
bool LoadPanel(wxPanel* panel, wxWindow* parent, UINT id);  // property pages
// The caption a dialog or page template gives itself (its title or label);
// empty when it has none.
std::string LoadTemplateCaption(UINT id);
wxMenu* LoadMenu(UINT id);
wxMenuBar* LoadMenuBar(UINT id);

// What the code asks for, checked against the library by the tests.
enum class Kind { String, Dialog, Menu, ToolBar, Icon, Accelerators };
bool Exists(Kind kind, UINT id);

}  // namespace ui::res
