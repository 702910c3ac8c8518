#include "platform/ui/visual_theme.h"

#include <cctype>
#include <vector>

#include "platform/ui/resources.h"

namespace ui {
namespace {

// A flat JSON object whose values are strings; false for anything else.
bool ParseFlatObject(const std::string& s, std::map<std::string, std::string>* out) {
    size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    auto string = [&](std::string* v) {
        skip();
        if (i >= s.size() || s[i] != '"') return false;
        ++i;
        v->clear();
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\') {
                if (++i >= s.size()) return false;
                switch (s[i]) {
                    case 'n': *v += '\n'; break;
                    case 't': *v += '\t'; break;
                    case '"': case '\\': case '/': *v += s[i]; break;
                    default: return false;  // \u escapes are not needed for colours and names
                }
            } else {
                *v += s[i];
            }
            ++i;
        }
        if (i >= s.size()) return false;
        ++i;
        return true;
    };
    skip();
    if (i >= s.size() || s[i] != '{') return false;
    ++i;
    skip();
    if (i < s.size() && s[i] == '}') {
        ++i;
    } else {
        for (;;) {
            std::string key, value;
            if (!string(&key)) return false;
            skip();
            if (i >= s.size() || s[i] != ':') return false;
            ++i;
            if (!string(&value)) return false;
            (*out)[key] = value;
            skip();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == '}') {
                ++i;
                break;
            }
            return false;
        }
    }
    skip();
    return i == s.size();
}

COLORREF Mix(COLORREF a, COLORREF b, int percentOfB) {
    auto ch = [&](BYTE x, BYTE y) { return static_cast<BYTE>((x * (100 - percentOfB) + y * percentOfB + 50) / 100); };
    return sys::RGB(ch(sys::GetRValue(a), sys::GetRValue(b)), ch(sys::GetGValue(a), sys::GetGValue(b)),
                    ch(sys::GetBValue(a), sys::GetBValue(b)));
}

}  // namespace

std::optional<COLORREF> ParseHexColor(const std::string& text) {
    if (text.size() != 7 && text.size() != 4) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    std::vector<int> digits;
    for (size_t k = 1; k < text.size(); ++k) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
        if (c >= '0' && c <= '9') digits.push_back(c - '0');
        else if (c >= 'a' && c <= 'f') digits.push_back(c - 'a' + 10);
        else return std::nullopt;
    }
    if (digits.size() == 3)
        return sys::RGB(static_cast<BYTE>(digits[0] * 17), static_cast<BYTE>(digits[1] * 17), static_cast<BYTE>(digits[2] * 17));
    return sys::RGB(static_cast<BYTE>(digits[0] * 16 + digits[1]), static_cast<BYTE>(digits[2] * 16 + digits[3]),
                    static_cast<BYTE>(digits[4] * 16 + digits[5]));
}

std::unique_ptr<ThemeVisualManager> ThemeVisualManager::Parse(const std::string& json) {
    std::map<std::string, std::string> values;
    if (!ParseFlatObject(json, &values)) return nullptr;
    auto colour = [&](const char* key) -> std::optional<COLORREF> {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : ParseHexColor(it->second);
    };
    const auto background = colour("background"), text = colour("text"), accent = colour("accent"),
               caption = colour("caption");
    if (!background || !text || !accent || !caption) return nullptr;
    auto vm = std::unique_ptr<ThemeVisualManager>(new ThemeVisualManager);
    vm->m_name = values.count("name") ? values["name"] : std::string();
    auto& c = vm->m_colors;
    c[Background] = *background;
    c[Text] = *text;
    c[Caption] = *caption;
    c[CaptionText] = *text;
    c[ActiveCaption] = Mix(*caption, *accent, 40);
    c[Border] = Mix(*background, *text, 25);
    c[TabBackground] = *caption;
    c[TabSelected] = *background;
    c[ToolBarBackground] = *background;
    c[TabText] = *text;
    c[ToolBarText] = *text;
    c[Highlight] = *accent;
    static const std::pair<const char*, ColorId> kOverrides[] = {
        {"captionText", CaptionText},   {"activeCaption", ActiveCaption},         {"border", Border},
        {"tabBackground", TabBackground}, {"tabSelected", TabSelected},           {"toolBarBackground", ToolBarBackground},
        {"tabText", TabText},           {"toolBarText", ToolBarText},             {"highlight", Highlight},
    };
    for (const auto& [key, id] : kOverrides) {
        if (!values.count(key)) continue;
        const auto v = colour(key);
        if (!v) return nullptr;  // a colour that is there must be readable
        c[id] = *v;
    }
    const COLORREF b = *background;
    vm->m_dark = (299 * sys::GetRValue(b) + 587 * sys::GetGValue(b) + 114 * sys::GetBValue(b)) / 1000 < 128;
    return vm;
}

std::unique_ptr<ThemeVisualManager> ThemeVisualManager::Load(UINT themeId) {
    const auto text = res::LoadCustom("theme", themeId);
    return text ? Parse(*text) : nullptr;
}

COLORREF ThemeVisualManager::GetColor(ColorId id) const {
    auto it = m_colors.find(id);
    return it == m_colors.end() ? VisualManager::GetColor(id) : it->second;
}

}  // namespace ui
