#include "catalog/tables/db_date_time_filter.h"

#include <cstdio>
#include <ctime>

namespace cat {

namespace {

// The UTC moment of a local wall-clock time.
CDBTimestamp LocalToUTC(CDBTimestamp local) {
    const DateParts p = SplitTimestamp(local);
    std::tm t{};
    t.tm_year = p.year - 1900;
    t.tm_mon = p.month - 1;
    t.tm_mday = p.day;
    t.tm_hour = p.hour;
    t.tm_min = p.minute;
    t.tm_sec = p.second;
    t.tm_isdst = -1;
    const std::time_t utc = std::mktime(&t);
    if (utc == static_cast<std::time_t>(-1)) return local;
    constexpr std::int64_t kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in FILETIME ticks
    return static_cast<CDBTimestamp>(static_cast<std::int64_t>(utc) * 10000000LL + kUnixEpoch) +
           static_cast<CDBTimestamp>(p.msec) * 10000;
}

std::string DateTimeCall(const DateParts& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "DATETIME( %d, %d, %d, %d, %d, %d, %d)", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.msec);
    return buf;
}

}  // namespace

void FormatDateTimeRangeFilter(const std::string& field, CDBTimestamp lower, CDBTimestamp upper, std::string& out,
                               int timesAreUTC) {
    out.clear();
    if (!timesAreUTC) {
        if (lower) lower = LocalToUTC(lower);
        if (upper) upper = LocalToUTC(upper);
    }
    if (!lower && !upper) return;
    const std::string upperPart = upper ? field + " <= " + DateTimeCall(SplitTimestamp(upper)) : std::string();
    if (lower && !upper) {
        out = field + " >= " + DateTimeCall(SplitTimestamp(lower));
    } else if (lower) {
        out = "(" + field + " >= " + DateTimeCall(SplitTimestamp(lower)) + " .AND. " + upperPart + ")";
    } else {
        out = "(" + field + " > DATETIME( 1000, 1, 1, 0, 0, 0, 0) .AND. " + upperPart + ")";
    }
}

}  // namespace cat
