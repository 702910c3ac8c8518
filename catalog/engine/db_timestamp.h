// Time stamps of catalog rows: a UTC FILETIME (100 ns ticks since 1601-01-01)
// in memory, the kit's Julian day + milliseconds in the table. 0 means unset.
#pragma once

#include <cstdint>
#include <string>

namespace cat {

using CDBTimestamp = std::uint64_t;

struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

CDBTimestamp TimestampNow();
// The local wall-clock time now, as a FILETIME of local time.
CDBTimestamp LocalTimestampNow();
// Splits a FILETIME into its calendar parts (0 gives all parts 0).
DateParts SplitTimestamp(CDBTimestamp t);
// Builds a FILETIME from calendar parts; 0 for an impossible date or one before 1601.
CDBTimestamp JoinTimestamp(const DateParts& p);
// The kit's halves: Julian day (1721426 is 0001-01-01) and milliseconds since midnight.
CDBTimestamp TimestampFromJulian(std::int32_t jd, std::int32_t ms);
bool TimestampToJulian(CDBTimestamp t, std::int32_t& jd, std::int32_t& ms);
// The kit's text form "YYYYMMDDhh:mm:ss.mmm"; false (1053) when a part is out of range.
bool FormatTimestamp(CDBTimestamp t, std::string& out);
// -1, 0, 1 comparing a and b on the year (0), month (1), day (2) or hour (3); other levels -1.
int CompareFileTimes(CDBTimestamp a, CDBTimestamp b, int level);

}  // namespace cat
