#include "platform/system/text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace sys {

namespace {

struct CaseRange {
    char32_t first;
    char32_t last;
    int step;
    int delta;
};

#include "platform/system/text_case_tables.inc"

char32_t MapCase(const CaseRange* begin, const CaseRange* end, char32_t c) {
    // Last range whose first <= c.
    const CaseRange* it =
        std::upper_bound(begin, end, c, [](char32_t v, const CaseRange& r) { return v < r.first; });
    if (it == begin) return c;
    --it;
    if (c > it->last || (c - it->first) % static_cast<char32_t>(it->step) != 0) return c;
    return static_cast<char32_t>(static_cast<int>(c) + it->delta);
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point; returns kInvalid for an ill-formed subsequence, whose
// length (the maximal subpart) is then what pos advances by.
char32_t DecodeRaw(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++pos;
        return kInvalid;
    }
    size_t i = pos + 1;
    for (int k = 0; k < need; ++k, ++i) {
        if (i >= s.size()) {
            pos = i;
            return kInvalid;
        }
        const unsigned char b = byte(i);
        if (b < lo || b > hi) {
            pos = i;
            return kInvalid;
        }
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = i;
    return cp;
}

// Decodes one code point from UTF-16; lone surrogates come back as themselves.
char32_t DecodeRaw16(std::u16string_view s, size_t& pos) {
    const char32_t u = s[pos++];
    if (u >= 0xD800 && u <= 0xDBFF && pos < s.size()) {
        const char32_t v = s[pos];
        if (v >= 0xDC00 && v <= 0xDFFF) {
            ++pos;
            return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        }
    }
    return u;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

template <typename F>
std::string MapUtf8(std::string_view s, F map) {
    std::string out;
    out.reserve(s.size() + 4);
    size_t pos = 0;
    while (pos < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(map(b)));
            ++pos;
            continue;
        }
        const size_t start = pos;
        const char32_t c = DecodeRaw(s, pos);
        if (c == kInvalid)
            out.append(s.substr(start, pos - start));  // invalid bytes pass through
        else
            AppendUtf8(out, map(c));
    }
    return out;
}

template <typename F>
std::u16string MapUtf16(std::u16string_view s, F map) {
    std::u16string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const char32_t c = DecodeRaw16(s, pos);
        if (IsSurrogate(c))
            out.push_back(static_cast<char16_t>(c));  // lone surrogates pass through
        else
            AppendUtf16(out, map(c));
    }
    return out;
}

// ---- number parsing -----------------------------------------------------------

template <typename Ch>
bool IsSpace(Ch c) {
    const char32_t u = static_cast<char32_t>(c);
    if (u == ' ' || (u >= 0x09 && u <= 0x0D)) return true;
    if constexpr (sizeof(Ch) > 1) {
        return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
               u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
    }
    return false;
}

template <typename Ch>
int DigitValue(Ch c) {
    const char32_t u = static_cast<char32_t>(c);
    if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
    if (u >= 'a' && u <= 'z') return static_cast<int>(u - 'a' + 10);
    if (u >= 'A' && u <= 'Z') return static_cast<int>(u - 'A' + 10);
    return 99;
}

struct ParsedInteger {
    unsigned long long magnitude = 0;  // clamped to just above 2^32
    bool negative = false;
    bool overflow = false;  // magnitude exceeded 0xFFFFFFFF
    size_t consumed = 0;    // 0 when nothing was converted
};

template <typename Ch>
ParsedInteger ParseInteger(std::basic_string_view<Ch> s, int base) {
    ParsedInteger r;
    if (base != 0 && (base < 2 || base > 36)) return r;
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i < s.size() && (s[i] == Ch('+') || s[i] == Ch('-'))) {
        r.negative = s[i] == Ch('-');
        ++i;
    }
    size_t afterZero = 0;  // position after a leading "0" consumed as a prefix
    const auto hasHexPrefix = [&] {
        return i + 1 < s.size() && s[i] == Ch('0') && (s[i + 1] == Ch('x') || s[i + 1] == Ch('X'));
    };
    if ((base == 0 || base == 16) && hasHexPrefix()) {
        afterZero = i + 1;
        i += 2;
        base = 16;
    } else if (base == 0) {
        base = (i < s.size() && s[i] == Ch('0')) ? 8 : 10;
    }
    const size_t digitsStart = i;
    while (i < s.size()) {
        const int d = DigitValue(s[i]);
        if (d >= base) break;
        if (!r.overflow) {
            r.magnitude = r.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (r.magnitude > 0xFFFFFFFFull) r.overflow = true;
        }
        ++i;
    }
    if (i == digitsStart) {
        // "0x" followed by no hex digit: the "0" alone is the number.
        if (afterZero) r.consumed = afterZero;
        r.magnitude = 0;
        r.negative = false;
        return r;
    }
    r.consumed = i;
    return r;
}

template <typename Ch>
unsigned long ToUnsigned32(std::basic_string_view<Ch> s, size_t* consumed, int base) {
    const ParsedInteger p = ParseInteger(s, base);
    if (consumed) *consumed = p.consumed;
    if (p.overflow) return 0xFFFFFFFFul;
    std::uint32_t v = static_cast<std::uint32_t>(p.magnitude);
    if (p.negative) v = 0u - v;
    return v;
}

template <typename Ch>
long ToSigned32(std::basic_string_view<Ch> s, size_t* consumed, int base) {
    const ParsedInteger p = ParseInteger(s, base);
    if (consumed) *consumed = p.consumed;
    if (p.negative) {
        if (p.overflow || p.magnitude > 0x80000000ull) return -2147483647L - 1;
        return -static_cast<long>(p.magnitude);
    }
    if (p.overflow || p.magnitude > 0x7FFFFFFFull) return 2147483647L;
    return static_cast<long>(p.magnitude);
}

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

// ---- UTF-8 / UTF-16 -----------------------------------------------------------

char32_t DecodeUtf8(std::string_view utf8, size_t& pos) {
    const char32_t c = DecodeRaw(utf8, pos);
    return c == kInvalid ? kReplacement : c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (IsSurrogate(c) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (IsSurrogate(c) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) AppendUtf16(out, DecodeUtf8(utf8, pos));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3 / 2);
    size_t pos = 0;
    while (pos < utf16.size()) AppendUtf8(out, DecodeRaw16(utf16, pos));  // lone surrogates -> U+FFFD
    return out;
}

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0, pos = 0;
    while (pos < utf8.size()) units += DecodeUtf8(utf8, pos) >= 0x10000 ? 2 : 1;
    return units;
}

std::string TruncateUtf16(std::string_view utf8, size_t maxUnits) {
    size_t units = 0, pos = 0;
    while (pos < utf8.size()) {
        size_t next = pos;
        const size_t need = DecodeUtf8(utf8, next) >= 0x10000 ? 2 : 1;
        if (units + need > maxUnits) break;
        units += need;
        pos = next;
    }
    return std::string(utf8.substr(0, pos));
}

std::u16string TruncateUtf16(std::u16string_view s, size_t maxUnits) {
    if (s.size() <= maxUnits) return std::u16string(s);
    size_t n = maxUnits;
    if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF && s[n] >= 0xDC00 && s[n] <= 0xDFFF) --n;
    return std::u16string(s.substr(0, n));
}

// ---- case -----------------------------------------------------------------

char32_t UpperCaseChar(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return MapCase(std::begin(kUpperRanges), std::end(kUpperRanges), c);
}

char32_t LowerCaseChar(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return MapCase(std::begin(kLowerRanges), std::end(kLowerRanges), c);
}

std::string UpperCase(std::string_view utf8) { return MapUtf8(utf8, UpperCaseChar); }
std::u16string UpperCase(std::u16string_view s) { return MapUtf16(s, UpperCaseChar); }
std::string LowerCase(std::string_view utf8) { return MapUtf8(utf8, LowerCaseChar); }
std::u16string LowerCase(std::u16string_view s) { return MapUtf16(s, LowerCaseChar); }

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t si = i, sj = j;
        char32_t ca = DecodeRaw(a, i);
        char32_t cb = DecodeRaw(b, j);
        ca = ca == kInvalid ? 0x110000 + static_cast<unsigned char>(a[si]) : UpperCaseChar(ca);
        cb = cb == kInvalid ? 0x110000 + static_cast<unsigned char>(b[sj]) : UpperCaseChar(cb);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = UpperCaseChar(DecodeRaw16(a, i));
        const char32_t cb = UpperCaseChar(DecodeRaw16(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }

// ---- number parsing -----------------------------------------------------------

int Atoi(std::string_view s) { return static_cast<int>(ToSigned32(s, nullptr, 10)); }
int Wtoi(std::u16string_view s) { return static_cast<int>(ToSigned32(s, nullptr, 10)); }
unsigned long Strtoul(std::string_view s, size_t* consumed, int base) { return ToUnsigned32(s, consumed, base); }
unsigned long Wcstoul(std::u16string_view s, size_t* consumed, int base) { return ToUnsigned32(s, consumed, base); }
long Strtol(std::string_view s, size_t* consumed, int base) { return ToSigned32(s, consumed, base); }
long Wcstol(std::u16string_view s, size_t* consumed, int base) { return ToSigned32(s, consumed, base); }

double Strtod(std::string_view s, size_t* consumed) {
    // strtod_l needs a terminated string; the C locale fixes '.' as the point.
    const std::string copy(s.substr(0, std::min(s.find('\0'), s.size())));
    char* end = nullptr;
    const double v = strtod_l(copy.c_str(), &end, CLocale());
    if (consumed) *consumed = static_cast<size_t>(end - copy.c_str());
    return v;
}

double Wcstod(std::u16string_view s, size_t* consumed) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    std::string ascii;
    for (size_t k = i; k < s.size() && s[k] > 0 && s[k] < 0x80; ++k) ascii.push_back(static_cast<char>(s[k]));
    size_t used = 0;
    const double v = Strtod(ascii, &used);
    if (consumed) *consumed = used ? i + used : 0;
    return v;
}

// ---- formatting -----------------------------------------------------------------

std::string FormatInt(long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FormatUInt(unsigned long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FormatDouble(double v, int decimals) {
    std::string buf(400 + static_cast<size_t>(std::clamp(decimals, 0, 1100)), '\0');
    const auto r = decimals < 0 ? std::to_chars(buf.data(), buf.data() + buf.size(), v)
                                : std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                                std::chars_format::fixed, std::min(decimals, 1100));
    buf.resize(r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf.data()) : 0);
    return buf;
}

std::string VFormat(const char* fmt, va_list args) {
    const locale_t previous = uselocale(CLocale());
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(n));
    }
    uselocale(previous);
    return out;
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = VFormat(fmt, args);
    va_end(args);
    return out;
}

}  // namespace sys
