// A temporary home for settings tests: its own registry, data folders and
// autostart folder, and a snapshot of the product key's values.
#pragma once

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/registry/registry_key.h"
#include "platform/system/testing/temp_dir.h"

namespace opttest {

inline constexpr const char* kRoot = "Software\\QEL Systems\\Tolvex Photo Editor\\110";

class OptionsHome : public ::testing::Test {
protected:
    sys::testing::TempDir home{"options"};
    sys::testing::ScopedEnv env{{"TOLVEX_REGISTRY_DIR", (home / "registry").c_str()},
                                {"TOLVEX_COLOR_DIRS", (home / "icc").c_str()},
                                {"TOLVEX_PROGRAMDATA_DIR", (home / "programdata").c_str()},
                                {"TOLVEX_LOCALAPPDATA_DIR", (home / "local").c_str()},
                                {"TOLVEX_ROAMINGAPPDATA_DIR", (home / "data").c_str()},
                                {"TOLVEX_AUTOSTART_DIR", (home / "autostart").c_str()}};

    // Every value of `path` by name, as stored bytes.
    static std::map<std::string, std::string> Values(const char* path = kRoot) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, path);
        StringTable names;
        key.EnumValues(names);
        std::map<std::string, std::string> out;
        for (const std::string* name : names) {
            sys::DWORD size = 0;
            auto bytes = key.QueryAllocValue(name->c_str(), &size);
            out[*name] = bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
        }
        return out;
    }
    static sys::DWORD Dword(const char* name, sys::DWORD missing = 0xDEADBEEF) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
        return key.GetDWORD(name, missing);
    }
    static std::string Text(const char* name) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
        std::string text;
        sys::RegGetString(key.ReadKey(), name, &text);
        return text;
    }
    static void Put(const char* name, sys::DWORD value) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
        key.SetDWORD(name, value);
    }
    static void PutText(const char* name, const std::string& text) {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kRoot);
        key.SetString(name, text);
    }
};

}  // namespace opttest
