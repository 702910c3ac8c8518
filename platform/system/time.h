// Time: FILETIME (100-nanosecond intervals since 1601-01-01 00:00 UTC),
// SYSTEMTIME (calendar fields), conversions to and from the Linux clocks, local
// time through the process time zone (TZ), tick counts and the performance
// counter.
//
// Local time: conversions use the time-zone rules in force AT THE INSTANT
// converted (summer time for a July file even when converted in January).
// The zone is the process's TZ, re-read on every call, so tests can set TZ.
#pragma once

#include "platform/system/wintypes.h"

#include <chrono>
#include <ctime>

namespace sys {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ull;

constexpr ULONGLONG FileTimeToU64(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
constexpr FILETIME U64ToFileTime(ULONGLONG v) {
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}
constexpr bool IsZero(const FILETIME& ft) { return ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0; }

// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Unix time <-> FILETIME. Times before 1601 become 0; FileTimeToTimespec gives
// the exact 100-ns value.
FILETIME TimespecToFileTime(const timespec& ts);
timespec FileTimeToTimespec(const FILETIME& ft);
FILETIME UnixTimeToFileTime(time_t t);
time_t FileTimeToUnixTime(const FILETIME& ft);  // rounded down to the second
FILETIME TimePointToFileTime(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point FileTimeToTimePoint(const FILETIME& ft);

// Calendar fields <-> FILETIME, both in the same zone (no zone conversion).
// SystemTimeToFileTime ignores wDayOfWeek and fails (false) on fields out of
// range (year 1601..30827, month 1..12, day within the month, hour < 24,
// minute < 60, second < 60, milliseconds < 1000). FileTimeToSystemTime fills
// wDayOfWeek (0 = Sunday) and fails for values >= 0x8000000000000000.
bool SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
bool FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);

// UTC <-> local through the process time zone. A local time that falls in a
// spring-forward gap or an autumn overlap is resolved as the C library's mktime resolves
// it with tm_isdst = -1.
bool FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
bool LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
bool SystemTimeToTzSpecificLocalTime(const SYSTEMTIME* utc, SYSTEMTIME* local);
bool TzSpecificLocalTimeToSystemTime(const SYSTEMTIME* local, SYSTEMTIME* utc);

// Now.
void GetSystemTimeAsFileTime(FILETIME* ft);
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);
FILETIME Now();

// Milliseconds of the monotonic clock (since boot). GetTickCount wraps after
// 49.7 days like Windows'.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// The monotonic clock in nanoseconds; the frequency is always 1e9.
bool QueryPerformanceCounter(LARGE_INTEGER* count);
bool QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Day of the week (0 = Sunday) of a proleptic Gregorian date.
int DayOfWeek(int year, int month, int day);
int DaysInMonth(int year, int month);

}  // namespace sys
