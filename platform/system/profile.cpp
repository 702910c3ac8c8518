#include "platform/system/profile.h"

#include <cctype>
#include <cstdlib>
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

int LeadingInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    bool any = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        any = true;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    if (!any || negative) return 0;
    return static_cast<int>(value);
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return defaultValue;
    std::string line;
    bool inSection = false;
    bool sectionSeen = false;
    while (std::getline(in, line)) {
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == ';' || l.front() == '#') continue;
        if (l.front() == '[') {
            const size_t close = l.find(']');
            if (close == std::string_view::npos) continue;
            // Only the first section of the name counts.
            if (sectionSeen && inSection) return defaultValue;
            inSection = SameName(Trim(l.substr(1, close - 1)), section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        const size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameName(Trim(l.substr(0, eq)), key)) return LeadingInt(l.substr(eq + 1));
    }
    return defaultValue;
}

std::filesystem::path DeveloperTuningFile() {
    const char* env = std::getenv("TOLVEX_DEBUG_INI");
    if (env && *env) return env;
    return "/tmp/Tolvex.ini";
}

int GetTuningInt(std::string_view section, std::string_view key, int defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, DeveloperTuningFile());
}

}  // namespace sys
