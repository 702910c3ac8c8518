#include "common/pimage/drawing/drawing_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace drawing_text {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view SkipSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    return s.substr(i);
}

// A sign, then what from_chars reads (which takes no '+').
struct Signed {
    bool negative = false;
    std::string_view rest;
};
Signed SplitSign(std::string_view s) {
    Signed r{false, s};
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        r.negative = s[0] == '-';
        r.rest = s.substr(1);
    }
    return r;
}

// The digits of a decimal integer prefix; false when there are none.
bool IntegerPrefix(std::string_view s, bool* negative, unsigned long long* value, bool* overflow) {
    const Signed sg = SplitSign(SkipSpace(s));
    *negative = sg.negative;
    *value = 0;
    *overflow = false;
    size_t i = 0;
    for (; i < sg.rest.size() && sg.rest[i] >= '0' && sg.rest[i] <= '9'; ++i) {
        const unsigned d = unsigned(sg.rest[i] - '0');
        if (*value > (std::numeric_limits<unsigned long long>::max() - d) / 10) *overflow = true;
        else *value = *value * 10 + d;
    }
    return i > 0;
}

// A floating-point prefix: sign, then decimal digits with a point and an
// exponent, "inf" or "nan" (what strtod reads, short of hexadecimal).
template <class F>
bool FloatPrefix(std::string_view s, F* value, bool* outOfRange) {
    const Signed sg = SplitSign(SkipSpace(s));
    F v{};
    const auto r = std::from_chars(sg.rest.data(), sg.rest.data() + sg.rest.size(), v, std::chars_format::general);
    *outOfRange = r.ec == std::errc::result_out_of_range;
    if (r.ptr == sg.rest.data()) return false;
    if (*outOfRange) v = F(0);
    *value = sg.negative ? -v : v;
    return true;
}

}  // namespace

void AppendInt(std::string& out, long long v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendUnsigned(std::string& out, unsigned long long v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendFixed(std::string& out, double v, int decimals) {
    if (std::isnan(v)) {
        out += std::signbit(v) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    char buf[400];  // the largest double in fixed notation with 12 decimals fits
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

std::string_view CommaTokens::Next() {
    if (m_pos < 0) throw TokenError();
    const long long len = static_cast<long long>(m_text.size());
    if (m_pos < len) {
        long long i = m_pos;
        while (i < len && m_text[size_t(i)] == ',') ++i;
        if (i < len) {
            long long j = i;
            while (j < len && m_text[size_t(j)] != ',') ++j;
            m_pos = j + 1;
            return m_text.substr(size_t(i), size_t(j - i));
        }
    }
    m_pos = -1;
    return {};
}

int32_t ReadInt(std::string_view token) {
    bool negative = false, overflow = false;
    unsigned long long v = 0;
    if (!IntegerPrefix(token, &negative, &v, &overflow)) return 0;
    if (negative) {
        if (overflow || v > 2147483648ull) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(-static_cast<long long>(v));
    }
    if (overflow || v > 2147483647ull) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

double ReadFloat(std::string_view token) {
    double v = 0;
    bool outOfRange = false;
    if (!FloatPrefix(token, &v, &outOfRange)) return 0.0;
    return v;
}

std::vector<std::string> SplitCommaRuns(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) break;
        parts.emplace_back(text.substr(start, comma - start));
        start = comma;
        while (start < text.size() && text[start] == ',') ++start;
    }
    if (start < text.size()) parts.emplace_back(text.substr(start));
    return parts;
}

int32_t ParseInt(const std::string& token) {
    bool negative = false, overflow = false;
    unsigned long long v = 0;
    if (!IntegerPrefix(token, &negative, &v, &overflow)) throw std::invalid_argument("stoi");
    if (overflow || v > (negative ? 2147483648ull : 2147483647ull)) throw std::out_of_range("stoi");
    return negative ? static_cast<int32_t>(-static_cast<long long>(v)) : static_cast<int32_t>(v);
}

uint32_t ParseUnsigned(const std::string& token) {
    bool negative = false, overflow = false;
    unsigned long long v = 0;
    if (!IntegerPrefix(token, &negative, &v, &overflow)) throw std::invalid_argument("stoi");
    if (overflow || v > (negative ? 2147483648ull : 4294967295ull)) throw std::out_of_range("stoi");
    return negative ? static_cast<uint32_t>(-static_cast<long long>(v)) : static_cast<uint32_t>(v);
}

float ParseFloat(const std::string& token) {
    float v = 0;
    bool outOfRange = false;
    if (!FloatPrefix(token, &v, &outOfRange)) throw std::invalid_argument("stof");
    if (outOfRange) throw std::out_of_range("stof");
    return v;
}

}  // namespace drawing_text
