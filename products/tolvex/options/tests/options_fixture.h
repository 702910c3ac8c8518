// A temporary home for settings tests: its own registry, data folders and
// autostart folder, and a snapshot of the product key's values.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/registry/registry_key.h"
#include "products/tolvex/options/options_template.h"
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

public:
    // A DWORD value of a group: its name, the Load default and what
    // SetDefaults gives (kKept: left alone).
    static constexpr int kKept = -12345;
    struct ValueCase {
        const char* name;
        int def;
        int reset;
    };
    using Maker = std::function<std::unique_ptr<COptionsTemplate>()>;

    // From an empty registry every value is written with its default; stored
    // values (7) load and are written back as they are; SetDefaults gives
    // the reset values and leaves the kept ones.
    static void CheckValues(const Maker& make, const std::vector<ValueCase>& values) {
        RegDeleteKeyTree(sys::HKEY_CURRENT_USER, kRoot);
        {
            auto group = make();
            group->Load();
            group->Save();
        }
        for (const ValueCase& v : values) EXPECT_EQ(Dword(v.name), static_cast<sys::DWORD>(v.def)) << v.name;
        RegDeleteKeyTree(sys::HKEY_CURRENT_USER, kRoot);
        for (const ValueCase& v : values) Put(v.name, 7);
        { make()->Load(); }
        for (const ValueCase& v : values) EXPECT_EQ(Dword(v.name), 7u) << v.name;
        auto group = make();
        group->Load();
        group->SetDefaults();
        group->Save();
        for (const ValueCase& v : values)
            EXPECT_EQ(Dword(v.name), static_cast<sys::DWORD>(v.reset == kKept ? 7 : v.reset)) << v.name;
    }
};

template <class G>
OptionsHome::Maker MakerOf() {
    return [] { return std::make_unique<G>(kRoot); };
}

}  // namespace opttest
