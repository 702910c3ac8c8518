// Icons of plug-in files, read from the file's icon section without loading
// it (see icon_abi.h). The images are PNG files; the user interface makes
// its bitmaps from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The PNG at `index` among the file's icons; empty when there is none.
std::vector<std::uint8_t> ReadPlugInIcon(const std::string& path, int index);
// The PNG whose id is `id`; empty when there is none.
std::vector<std::uint8_t> ReadPlugInIconById(const std::string& path, std::uint32_t id);
