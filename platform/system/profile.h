// Integer values of INI-style text files ([section] and key=value lines), and
// the developer tuning file the image code reads its tuning values from.
//
// GetPrivateProfileInt answers the value of `key` in `section` (both matched
// without regard to ASCII letter case; the first section and the first key of
// that name count): the leading decimal integer of the value's text after
// blanks, 0 when the text does not start with one, and 0 for a negative
// number (the value is unsigned). A missing file, section or key gives
// `defaultValue`. Lines starting with ';' or '#' are comments.
#pragma once

#include <filesystem>
#include <string_view>

namespace sys {

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);

// The developer tuning file: $TOLVEX_DEBUG_INI when set and not empty,
// otherwise /tmp/Tolvex.ini. Without the file every tuning value keeps its
// built-in default, which is the normal case.
std::filesystem::path DeveloperTuningFile();

// GetPrivateProfileInt on the developer tuning file.
int GetTuningInt(std::string_view section, std::string_view key, int defaultValue);

}  // namespace sys
