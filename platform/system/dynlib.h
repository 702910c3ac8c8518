// Shared libraries: dlopen / dlsym / dlclose under the Windows names, with the
// loader's own error text kept for the calling thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system/wintypes.h"

namespace sys {

using FARPROC = void*;

// dlopen(RTLD_NOW | RTLD_LOCAL). Null on failure: GetLastError is
// ERROR_MOD_NOT_FOUND (no such file) or ERROR_BAD_FORMAT (anything else the
// loader refused), GetLastDlError the loader's message.
HMODULE LoadLibrary(const std::filesystem::path& path);
// Null (ERROR_PROC_NOT_FOUND) when the symbol is missing.
FARPROC GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);

// The path of a loaded module; the program's own path (/proc/self/exe) for a
// null module. Empty on failure.
std::filesystem::path GetModuleFileName(HMODULE module);

// The module already loaded under that name or path, without a new reference
// (null when it is not loaded); the program itself for an empty name.
HMODULE GetModuleHandle(std::string_view name);

// The loader's text for the calling thread's last failure, empty when none.
std::string GetLastDlError();

// Typed lookup: auto fn = GetProcAddressAs<int (*)(int)>(h, "name").
template <class Fn>
Fn GetProcAddressAs(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace sys
