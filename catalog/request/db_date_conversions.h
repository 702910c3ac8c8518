// Conversions and comparisons of catalog dates. A catalog date is a FILETIME
// (100-ns units since 1601-01-01 UTC, CDBTimestamp); 0 stands for no date in
// every conversion: a calendar time whose seven fields are all 0 is date 0,
// and date 0 converts to a calendar time of zeros. The date texts are of
// fixed width: "YYYYMMDD hh:mm:ss.mmm" and "YYYYMMDD".
#pragma once

#include <string>

#include "catalog/engine/db_timestamp.h"
#include "platform/system/wintypes.h"

namespace cat {

// Calendar time to date; when the platform conversion fails the output keeps
// its value.
void SystemTimeToFileTimeOrZero(CDBTimestamp& out, const sys::SYSTEMTIME& st);
// Calendar time to date, cut to its day (0 first, so a failure leaves 0).
void SystemTimeToFileDate(CDBTimestamp& out, const sys::SYSTEMTIME& st);
void FileTimeToSystemTimeOrZero(CDBTimestamp t, sys::SYSTEMTIME& out);
// Cuts a date to its day in place; 0 stays 0.
void TruncateToDate(CDBTimestamp& t);
void CopyAsDate(CDBTimestamp& out, CDBTimestamp in);
// The current UTC time as a date.
void GetCurrentFileTime(CDBTimestamp& out);
void AddDays(CDBTimestamp& t, long long days);
// Below one millisecond.
bool IsZeroFileTime(CDBTimestamp t);
// Comparisons to the millisecond: values within one millisecond are equal.
bool FileTimeEqual(CDBTimestamp a, CDBTimestamp b);
bool FileTimeLess(CDBTimestamp a, CDBTimestamp b);
inline bool FileTimeNotEqual(CDBTimestamp a, CDBTimestamp b) { return !FileTimeEqual(a, b); }
inline bool FileTimeLessOrEqual(CDBTimestamp a, CDBTimestamp b) { return !FileTimeLess(b, a); }
inline bool FileTimeGreater(CDBTimestamp a, CDBTimestamp b) { return FileTimeLess(b, a); }
inline bool FileTimeGreaterOrEqual(CDBTimestamp a, CDBTimestamp b) { return !FileTimeLess(a, b); }
// "YYYYMMDD hh:mm:ss.mmm"; date 0 gives every number zero.
std::string FormatFileTime(CDBTimestamp t);
std::u16string FormatFileTimeW(CDBTimestamp t);
// "YYYYMMDD"; date 0 gives eight zeros.
std::string FormatFileDate(CDBTimestamp t);
// The parsers read fixed positions; a piece that is not a number counts 0.
void ParseFileDate(CDBTimestamp& out, const std::u16string& text);
void ParseFileTime(CDBTimestamp& out, const std::u16string& text);

}  // namespace cat
