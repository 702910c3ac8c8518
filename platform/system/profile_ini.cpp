#include "platform/system/profile_ini.h"

#include <cctype>
#include <fstream>
#include <string>

namespace sys {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int LeadingInt(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    }
    return static_cast<int>(negative ? -v : v);
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return defaultValue;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == ';') continue;
        if (l.front() == '[') {
            const size_t close = l.find(']');
            inSection = close != std::string_view::npos && SameName(Trim(l.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameName(Trim(l.substr(0, eq)), key)) return LeadingInt(Trim(l.substr(eq + 1)));
    }
    return defaultValue;
}

}  // namespace sys
