#include "platform/xbase/datetime4.h"

#include <chrono>
#include <cstdio>

namespace xbase {

std::int32_t julianDay(int y, int m, int d) {
    // Fliegel and Van Flandern, Gregorian calendar.
    const long a = (14 - m) / 12;
    const long yy = y + 4800 - a;
    const long mm = m + 12 * a - 3;
    return static_cast<std::int32_t>(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

void julianToDate(std::int32_t jd, int& year, int& month, int& day) {
    long a = jd + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long d = (4 * c + 3) / 1461;
    long e = c - 1461 * d / 4;
    long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

namespace {
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
bool validDate(int y, int m, int d) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days[m - 1]) return false;
    if (m == 2 && d == 29) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return true;
}
}  // namespace

bool parseDateText(std::string_view t, std::int32_t& jd) {
    int y, m, d;
    if (t.size() < 8 || !digits(t, 0, 4, y) || !digits(t, 4, 2, m) || !digits(t, 6, 2, d)) return false;
    if (!validDate(y, m, d)) return false;
    jd = julianDay(y, m, d);
    return true;
}

bool parseDateTimeText(std::string_view t, std::int32_t& jd, std::int32_t& ms) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!parseDateText(t, jd)) return false;
    size_t p = 8;
    ms = 0;
    if (p < t.size() && t[p] == ' ') ++p;
    if (p == t.size()) return true;
    int h, mi, s = 0, milli = 0;
    if (!digits(t, p, 2, h) || p + 2 >= t.size() || t[p + 2] != ':' || !digits(t, p + 3, 2, mi)) return false;
    p += 5;
    if (p < t.size()) {
        if (t[p] != ':' || !digits(t, p + 1, 2, s)) return false;
        p += 3;
        if (p < t.size()) {
            if (t[p] != '.' || !digits(t, p + 1, 3, milli) || p + 4 != t.size()) return false;
            p += 4;
        }
    }
    if (h > 23 || mi > 59 || s > 59) return false;
    ms = ((h * 60 + mi) * 60 + s) * 1000 + milli;
    return true;
}

std::string formatDateText(std::int32_t jd) {
    if (jd <= 0) return std::string(8, ' ');
    int y, m, d;
    julianToDate(jd, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

std::string formatDateTimeText(std::int32_t jd, std::int32_t ms) {
    if (jd <= 0) return {};
    int y, m, d;
    julianToDate(jd, y, m, d);
    if (ms < 0 || ms >= 86400000) ms = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d:%02d:%02d.%03d", y, m, d, ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buf;
}

void nowJulian(std::int32_t& jd, std::int32_t& ms) {
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long days = now / 86400000;
    jd = static_cast<std::int32_t>(2440588 + days);  // 1970-01-01
    ms = static_cast<std::int32_t>(now % 86400000);
}

}  // namespace xbase
