#include "metadata/model/media_metadata.h"

#include "platform/system/text.h"

#include <cmath>

bool MediaMetadata::GetInt(std::uint16_t key, std::int64_t* out) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return false;
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return *out = *i, true;
    if (auto* d = std::get_if<double>(&it->second)) {
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return false;
        *out = static_cast<std::int64_t>(*d);
        return true;
    }
    return false;
}

bool MediaMetadata::GetDouble(std::uint16_t key, double* out) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return false;
    if (auto* d = std::get_if<double>(&it->second)) return *out = *d, true;
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return *out = static_cast<double>(*i), true;
    return false;
}

bool MediaMetadata::GetText(std::uint16_t key, std::string* out) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return false;
    if (auto* s = std::get_if<std::string>(&it->second)) *out = *s;
    else if (auto* i = std::get_if<std::int64_t>(&it->second)) *out = std::to_string(*i);
    else *out = sys::Format("%g", std::get<double>(it->second));
    return true;
}

std::string MediaMetadata::GetDecimalText(std::uint16_t key) const {
    std::int64_t v;
    if (key != 61440 || !GetInt(key, &v)) return {};
    return std::to_string(v);
}
