// A small owner of one registry key under HKEY_CURRENT_USER for the plug-in
// manager's settings, cache and quarantine values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/registry.h"

class PlugInRegKey {
public:
    PlugInRegKey() = default;
    // Opens (creating when asked) the key at `path` below HKEY_CURRENT_USER.
    PlugInRegKey(const std::string& path, bool create);
    ~PlugInRegKey();
    PlugInRegKey(const PlugInRegKey&) = delete;
    PlugInRegKey& operator=(const PlugInRegKey&) = delete;

    bool IsOpen() const { return m_key != nullptr; }
    sys::HKEY Handle() const { return m_key; }
    // The value's bytes; false when missing.
    bool Query(const std::string& name, std::vector<std::uint8_t>* bytes, sys::DWORD* type = nullptr) const;
    bool SetBinary(const std::string& name, const void* data, std::size_t size);
    bool SetDWORD(const std::string& name, std::uint32_t value);
    bool SetString(const std::string& name, const std::string& text);
    // A string value (REG_SZ); empty when missing.
    std::string GetString(const std::string& name) const;
    std::uint32_t GetDWORD(const std::string& name, std::uint32_t fallback) const;
    // Packed narrow lists: each text with its zero byte, then one more.
    std::vector<std::string> GetStringListA(const std::string& name) const;
    bool SetStringListA(const std::string& name, const std::vector<std::string>& texts);

private:
    sys::HKEY m_key = nullptr;
};

inline constexpr const char* kPlugInSettingsKey = "Software\\QEL Systems\\PlugIns\\V2";
