// Julian day numbers and the text forms of dates and date-times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

// Julian day number of a proleptic Gregorian date (1721426 is 1 January of year 1).
std::int32_t julianDay(int year, int month, int day);
void julianToDate(std::int32_t jd, int& year, int& month, int& day);

// "YYYYMMDDhh:mm:ss.mmm" (also accepted: a blank between date and time, the
// time or its milliseconds left out, "YYYYMMDD" alone). False on anything else.
bool parseDateTimeText(std::string_view text, std::int32_t& jd, std::int32_t& ms);
std::string formatDateTimeText(std::int32_t jd, std::int32_t ms);
// "YYYYMMDD" (dBase date field form).
bool parseDateText(std::string_view text, std::int32_t& jd);
std::string formatDateText(std::int32_t jd);

// The current time (UTC) as Julian day and milliseconds since midnight.
void nowJulian(std::int32_t& jd, std::int32_t& ms);

}  // namespace xbase
