#include "platform/system/dynlib.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <system_error>

namespace sys {

namespace {

thread_local std::string t_dlError;

void KeepDlError(DWORD code) {
    const char* text = ::dlerror();
    t_dlError = text ? text : "";
    SetLastError(code);
}

}  // namespace

HMODULE LoadLibrary(const std::filesystem::path& path) {
    if (path.empty()) {
        t_dlError = "empty library path";
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ::dlerror();
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // A path that names no file is "not found"; the loader's other refusals
        // (bad ELF, missing dependency, unresolved symbol) are a bad format.
        struct stat st {};
        const bool isPath = path.native().find('/') != std::string::npos;
        KeepDlError(isPath && ::stat(path.c_str(), &st) != 0 ? ERROR_MOD_NOT_FOUND : ERROR_BAD_FORMAT);
        if (!isPath && t_dlError.find("No such file") != std::string::npos) SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    t_dlError.clear();
    return h;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) {
        t_dlError = "null module or name";
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ::dlerror();
    void* p = ::dlsym(module, name);
    if (!p) {
        KeepDlError(ERROR_PROC_NOT_FOUND);
        if (t_dlError.empty()) t_dlError = std::string("symbol is null: ") + name;
        return nullptr;
    }
    return p;
}

bool FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    ::dlerror();
    if (::dlclose(module) != 0) {
        KeepDlError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

std::filesystem::path GetModuleFileName(HMODULE module) {
    if (!module || module == GetModuleHandle({})) {
        std::error_code ec;
        auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) SetLastError(ERROR_GEN_FAILURE);
        return ec ? std::filesystem::path() : p;
    }
    link_map* map = nullptr;
    ::dlerror();
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
        KeepDlError(ERROR_INVALID_HANDLE);
        return {};
    }
    return map->l_name;
}

HMODULE GetModuleHandle(std::string_view name) {
    if (name.empty()) {
        static void* self = ::dlopen(nullptr, RTLD_NOW);
        return self;
    }
    const std::string n(name);
    ::dlerror();
    void* h = ::dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) {
        KeepDlError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ::dlclose(h);  // RTLD_NOLOAD took a reference; the module stays loaded by its owner
    return h;
}

std::string GetLastDlError() { return t_dlError; }

}  // namespace sys
