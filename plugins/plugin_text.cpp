#include "plugins/plugin_text.h"

#include <cstring>

#include "platform/system/text.h"

namespace plugtext {

std::u16string ToWide(const char* narrow) { return narrow ? sys::Utf8ToUtf16(narrow) : std::u16string(); }
std::string ToNarrow(const char16_t* wide) { return wide ? sys::Utf16ToUtf8(wide) : std::string(); }
std::u16string ToWide(std::string_view narrow) { return sys::Utf8ToUtf16(narrow); }
std::string ToNarrow(std::u16string_view wide) { return sys::Utf16ToUtf8(wide); }

std::u16string FromFixed(const char16_t* array, std::size_t capacity) {
    if (!array) return {};
    std::size_t n = 0;
    while (n < capacity && array[n] != 0) ++n;
    return std::u16string(array, n);
}

std::string FromFixed(const char* array, std::size_t capacity) {
    if (!array) return {};
    std::size_t n = 0;
    while (n < capacity && array[n] != 0) ++n;
    return std::string(array, n);
}

void CopyFixed(char16_t* array, std::size_t capacity, std::u16string_view text) {
    if (!array || capacity == 0) return;
    std::u16string cut = sys::TruncateUtf16(text, capacity - 1);
    std::memcpy(array, cut.data(), cut.size() * sizeof(char16_t));
    array[cut.size()] = 0;
}

void CopyFixed(char* array, std::size_t capacity, std::string_view text) {
    if (!array || capacity == 0) return;
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    // Never cut inside a UTF-8 sequence.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(array, text.data(), n);
    array[n] = 0;
}

std::vector<std::u16string> SplitList(const char16_t* list) {
    std::vector<std::u16string> out;
    for (const char16_t* p = list; p && *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
}

std::vector<std::string> SplitList(const char* list) {
    std::vector<std::string> out;
    for (const char* p = list; p && *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
}

char16_t* MakeList(const std::vector<std::u16string>& texts) {
    std::size_t total = 1;
    for (const auto& t : texts) total += t.size() + 1;
    auto* list = new char16_t[total];
    char16_t* p = list;
    for (const auto& t : texts) {
        std::memcpy(p, t.data(), t.size() * sizeof(char16_t));
        p += t.size();
        *p++ = 0;
    }
    *p = 0;
    return list;
}

char16_t* DupMultiString(const char16_t* list) { return MakeList(SplitList(list)); }

char16_t* AnsiMultiStringToWide(const char* list) {
    std::vector<std::u16string> wide;
    for (const auto& t : SplitList(list)) wide.push_back(ToWide(std::string_view(t)));
    return MakeList(wide);
}

char* WideMultiStringToAnsi(const char16_t* list) {
    std::string packed;
    for (const auto& t : SplitList(list)) {
        packed += ToNarrow(std::u16string_view(t));
        packed.push_back('\0');
    }
    packed.push_back('\0');
    auto* out = new char[packed.size()];
    std::memcpy(out, packed.data(), packed.size());
    return out;
}

char16_t* DupString(const char16_t* text) {
    std::u16string s = text ? std::u16string(text) : std::u16string();
    auto* out = new char16_t[s.size() + 1];
    std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(char16_t));
    return out;
}

char16_t* DupStringFromNarrow(const char* text) {
    std::u16string s = ToWide(text);
    return DupString(s.c_str());
}

char* DupNarrowFromWide(const char16_t* text) {
    std::string s = ToNarrow(text);
    auto* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void FreeText(const char16_t* text) { delete[] text; }
void FreeText(const char* text) { delete[] text; }

std::string FileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtensionOf(std::string_view path) {
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace plugtext
