// The desktop's wallpaper as the desktop keeps it: GNOME's background
// settings (GSettings schema "org.gnome.desktop.background": the picture's
// URI and how it is placed). Desktops without that schema have no wallpaper
// the program can change.
#pragma once

#include <string>

namespace ui {

struct DesktopBackground {
    std::string path;       // the picture file; empty: no picture
    std::string placement;  // the desktop's own name: "centered", "wallpaper" (tiled), "scaled", "stretched", "zoom", "spanned", "none"
};

// Whether the desktop offers the background settings at all.
bool HasDesktopBackgroundSettings();
// False without the settings.
bool ReadDesktopBackground(DesktopBackground* out);
// Sets the picture (for the light and, where the desktop has one, the dark
// style) and its placement; false without the settings or for a placement
// the desktop does not know.
bool ApplyDesktopBackground(const DesktopBackground& background);

// Tests point the layer at another schema (one that does not exist stands
// for a desktop without the settings); null goes back to the desktop's.
void SetDesktopBackgroundSchemaForTesting(const char* schemaId);

}  // namespace ui
