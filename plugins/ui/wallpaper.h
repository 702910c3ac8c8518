// Setting an image as the desktop wallpaper (centred, tiled, fitted or
// stretched, turned and cropped), and putting back the wallpaper that was
// set before. The picture is decoded at screen size, written as a BMP file
// into the program's folder of the user's data, and handed to the desktop;
// the desktop's previous settings are kept under "Control Panel\desktop"
// so that they can be restored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/wintypes.h"

class wxWindow;

inline constexpr std::uint32_t kWallpaperTile = 0x01;
inline constexpr std::uint32_t kWallpaperTurnLeft = 0x02;
inline constexpr std::uint32_t kWallpaperTurnRight = 0x04;
inline constexpr std::uint32_t kWallpaperTurn180 = 0x08;  // before the quarter turns
inline constexpr std::uint32_t kWallpaperFit = 0x10;      // to the screen, keeping the aspect ratio
inline constexpr std::uint32_t kWallpaperStretch = 0x20;  // to exactly the screen (without kWallpaperFit)

// 1 on success, 0 on failure (shown in a message box unless the user
// cancelled). A null image path restores the previous wallpaper. The crop
// rectangle is in full-size image pixels; an empty one counts as none.
// `reserved` is ignored. Callers pass a gamma of 1.0.
int SetDesktopWallpaper(void* module, wxWindow* parent, void* reserved, const std::string* imagePath,
                        const std::u16string* developSettings, std::uint32_t flags, double gamma,
                        const sys::RECT* crop);

// The wallpaper file: <user data>/QEL Systems/Tolvex/<string 3700>.
std::string WallpaperFilePath();
