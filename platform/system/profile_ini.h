// Windows initialisation files (".ini"): [sections] of key=value lines, as
// GetPrivateProfileInt reads them. Section and key names compare without
// regard to letter case; blanks around names and values are ignored; lines
// starting with ';' are comments. The file is read at every call.
#pragma once

#include <filesystem>
#include <string_view>

namespace sys {

// The leading decimal integer of the key's value (an optional sign, then
// digits; 0 when none), or `defaultValue` when the file, the section or the
// key is missing.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);

}  // namespace sys
