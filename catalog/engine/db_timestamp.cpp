#include "catalog/engine/db_timestamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace cat {
namespace {

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int32_t kJulian1601 = 2305814;  // Julian day of 1601-01-01

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

const std::int64_t kDays1601 = daysFromCivil(1601, 1, 1);
const std::int64_t kDays10000 = daysFromCivil(10000, 1, 1);  // the first day past year 9999

}  // namespace

CDBTimestamp TimestampNow() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<CDBTimestamp>((ms - kDays1601 * kMsPerDay) * kTicksPerMs);
}

CDBTimestamp LocalTimestampNow() {
    const CDBTimestamp utc = TimestampNow();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    DateParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = local.tm_sec;
    p.msec = static_cast<int>((utc / 10000) % 1000);
    return JoinTimestamp(p);
}

DateParts SplitTimestamp(CDBTimestamp t) {
    DateParts p;
    if (t == 0) return p;
    const std::int64_t ms = static_cast<std::int64_t>(t / kTicksPerMs);
    civilFromDays(kDays1601 + ms / kMsPerDay, p.year, p.month, p.day);
    std::int64_t rest = ms % kMsPerDay;
    p.hour = static_cast<int>(rest / 3600000); rest %= 3600000;
    p.minute = static_cast<int>(rest / 60000); rest %= 60000;
    p.second = static_cast<int>(rest / 1000);
    p.msec = static_cast<int>(rest % 1000);
    return p;
}

CDBTimestamp JoinTimestamp(const DateParts& p) {
    if (p.year < 1601 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31) return 0;
    if (p.hour > 23 || p.minute > 59 || p.second > 59 || p.msec > 999 || p.hour < 0 || p.minute < 0 || p.second < 0 || p.msec < 0) return 0;
    int y, m, d;
    const std::int64_t days = daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    civilFromDays(days, y, m, d);
    if (d != p.day || m != p.month) return 0;  // 31 April and the like
    const std::int64_t ms = (days - kDays1601) * kMsPerDay + p.hour * 3600000LL + p.minute * 60000LL + p.second * 1000LL + p.msec;
    return static_cast<CDBTimestamp>(ms * kTicksPerMs);
}

CDBTimestamp TimestampFromJulian(std::int32_t jd, std::int32_t ms) {
    if (jd <= 0 || jd == 0x20202020) return 0;
    if (ms < 0 || ms == 0x20202020 || ms >= kMsPerDay) ms = 0;
    if (jd < kJulian1601) return 0;  // before the FILETIME epoch: no time
    const std::int64_t days = jd - kJulian1601;
    if (kDays1601 + days >= kDays10000) return 0;  // past year 9999
    return static_cast<CDBTimestamp>((days * kMsPerDay + ms) * kTicksPerMs);
}

bool TimestampToJulian(CDBTimestamp t, std::int32_t& jd, std::int32_t& ms) {
    jd = 0; ms = 0;
    const DateParts p = SplitTimestamp(t);
    if (p.year > 3000) return false;
    if (t == 0) return true;
    const std::int64_t all = static_cast<std::int64_t>(t / kTicksPerMs);
    jd = static_cast<std::int32_t>(all / kMsPerDay + kJulian1601);
    ms = static_cast<std::int32_t>(all % kMsPerDay);
    return true;
}

bool FormatTimestamp(CDBTimestamp t, std::string& out) {
    const DateParts p = SplitTimestamp(t);
    if (p.year > 3000) return false;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u%02u:%02u:%02u.%03u", p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
    out = buf;
    return true;
}

int CompareFileTimes(CDBTimestamp a, CDBTimestamp b, int level) {
    if (level < 0 || level > 3) return -1;
    const DateParts x = SplitTimestamp(a), y = SplitTimestamp(b);
    const int xs[] = {x.year, x.month, x.day, x.hour};
    const int ys[] = {y.year, y.month, y.day, y.hour};
    for (int i = 0; i <= level; ++i) {
        if (xs[i] != ys[i]) return xs[i] < ys[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace cat
