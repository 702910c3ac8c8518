#include "plugins/plugin_registry.h"

PlugInRegKey::PlugInRegKey(const std::string& path, bool create) {
    sys::HKEY key = nullptr;
    sys::LSTATUS status;
    if (create)
        status = sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, sys::REG_OPTION_NON_VOLATILE,
                                     sys::KEY_ALL_ACCESS, nullptr, &key, nullptr);
    else
        status = sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, path.c_str(), 0, sys::KEY_ALL_ACCESS, &key);
    if (status == sys::ERROR_SUCCESS) m_key = key;
}

PlugInRegKey::~PlugInRegKey() {
    if (m_key) sys::RegCloseKey(m_key);
}

bool PlugInRegKey::Query(const std::string& name, std::vector<std::uint8_t>* bytes, sys::DWORD* type) const {
    if (!m_key) return false;
    sys::DWORD size = 0;
    sys::DWORD t = 0;
    if (sys::RegQueryValueEx(m_key, name.c_str(), nullptr, &t, nullptr, &size) != sys::ERROR_SUCCESS) return false;
    std::vector<std::uint8_t> data(size);
    if (size && sys::RegQueryValueEx(m_key, name.c_str(), nullptr, &t, data.data(), &size) != sys::ERROR_SUCCESS)
        return false;
    data.resize(size);
    if (bytes) *bytes = std::move(data);
    if (type) *type = t;
    return true;
}

bool PlugInRegKey::SetBinary(const std::string& name, const void* data, std::size_t size) {
    return m_key && sys::RegSetValueEx(m_key, name.c_str(), 0, sys::REG_BINARY, static_cast<const sys::BYTE*>(data),
                                       static_cast<sys::DWORD>(size)) == sys::ERROR_SUCCESS;
}

bool PlugInRegKey::SetDWORD(const std::string& name, std::uint32_t value) {
    return m_key && sys::RegSetDWORD(m_key, name.c_str(), value) == sys::ERROR_SUCCESS;
}

bool PlugInRegKey::SetString(const std::string& name, const std::string& text) {
    return m_key && sys::RegSetString(m_key, name.c_str(), text) == sys::ERROR_SUCCESS;
}

std::string PlugInRegKey::GetString(const std::string& name) const {
    std::string text;
    if (!m_key || sys::RegGetString(m_key, name.c_str(), &text) != sys::ERROR_SUCCESS) return {};
    return text;
}

std::uint32_t PlugInRegKey::GetDWORD(const std::string& name, std::uint32_t fallback) const {
    std::vector<std::uint8_t> bytes;
    if (!Query(name, &bytes) || bytes.size() != 4) return fallback;
    return static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::vector<std::string> PlugInRegKey::GetStringListA(const std::string& name) const {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> out;
    if (!Query(name, &bytes)) return out;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != 0) {
        std::size_t end = i;
        while (end < bytes.size() && bytes[end] != 0) ++end;
        out.emplace_back(reinterpret_cast<const char*>(bytes.data()) + i, end - i);
        i = end + 1;
    }
    return out;
}

bool PlugInRegKey::SetStringListA(const std::string& name, const std::vector<std::string>& texts) {
    std::string packed;
    for (const auto& t : texts) {
        packed += t;
        packed.push_back('\0');
    }
    packed.push_back('\0');
    return SetBinary(name, packed.data(), packed.size());
}
