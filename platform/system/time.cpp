#include "platform/system/time.h"

namespace sys {

namespace {

constexpr long long kDaysFrom1601To1970 = 134774;
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kTicksPerMs = 10000ull;
constexpr long long kMaxFileTime = 0x7FFFFFFFFFFFFFFFll;

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Seconds east of UTC in force at the given Unix time, in the process zone.
bool OffsetAt(time_t t, long& offset) {
    tm parts{};
    if (!localtime_r(&t, &parts)) return false;
    offset = parts.tm_gmtoff;
    return true;
}

}  // namespace

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

int DayOfWeek(int year, int month, int day) {
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const ULONGLONG x = FileTimeToU64(*a), y = FileTimeToU64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

FILETIME TimespecToFileTime(const timespec& ts) {
    const long long minSeconds = -static_cast<long long>(kFileTimeUnixEpoch / kTicksPerSecond);
    if (ts.tv_sec < minSeconds) return FILETIME{0, 0};
    const __int128 ticks = static_cast<__int128>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 +
                           static_cast<__int128>(kFileTimeUnixEpoch);
    if (ticks < 0) return FILETIME{0, 0};
    if (ticks > kMaxFileTime) return U64ToFileTime(static_cast<ULONGLONG>(kMaxFileTime));
    return U64ToFileTime(static_cast<ULONGLONG>(ticks));
}

timespec FileTimeToTimespec(const FILETIME& ft) {
    const long long rel = static_cast<long long>(FileTimeToU64(ft) - kFileTimeUnixEpoch);
    long long sec = rel / static_cast<long long>(kTicksPerSecond);
    long long rem = rel % static_cast<long long>(kTicksPerSecond);
    if (rem < 0) {
        rem += kTicksPerSecond;
        --sec;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

FILETIME UnixTimeToFileTime(time_t t) {
    timespec ts{};
    ts.tv_sec = t;
    return TimespecToFileTime(ts);
}

time_t FileTimeToUnixTime(const FILETIME& ft) { return FileTimeToTimespec(ft).tv_sec; }

FILETIME TimePointToFileTime(std::chrono::system_clock::time_point tp) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    long long rem = ns % 1000000000;
    if (rem < 0) {
        rem += 1000000000;
        --ts.tv_sec;
    }
    ts.tv_nsec = static_cast<long>(rem);
    return TimespecToFileTime(ts);
}

std::chrono::system_clock::time_point FileTimeToTimePoint(const FILETIME& ft) {
    const long long rel = static_cast<long long>(FileTimeToU64(ft) - kFileTimeUnixEpoch);
    const std::chrono::duration<long long, std::ratio<1, 10000000>> ticks(rel);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(ticks));
}

bool SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
    if (!st || !ft) return false;
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return false;
    const long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysFrom1601To1970;
    const long long ms =
        ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000ll + st->wSecond * 1000ll + st->wMilliseconds;
    *ft = U64ToFileTime(static_cast<ULONGLONG>(ms) * kTicksPerMs);
    return true;
}

bool FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
    if (!ft || !st) return false;
    const ULONGLONG v = FileTimeToU64(*ft);
    if (v > static_cast<ULONGLONG>(kMaxFileTime)) return false;
    const long long ms = static_cast<long long>(v / kTicksPerMs);
    const long long days = ms / 86400000;
    long long msOfDay = ms % 86400000;
    long long y;
    unsigned m, d;
    CivilFromDays(days - kDaysFrom1601To1970, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(msOfDay / 3600000);
    msOfDay %= 3600000;
    st->wMinute = static_cast<WORD>(msOfDay / 60000);
    msOfDay %= 60000;
    st->wSecond = static_cast<WORD>(msOfDay / 1000);
    st->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return true;
}

bool FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (!utc || !local) return false;
    tzset();
    const long long v = static_cast<long long>(FileTimeToU64(*utc));
    if (v < 0) return false;
    const timespec ts = FileTimeToTimespec(*utc);
    long offset = 0;
    if (!OffsetAt(ts.tv_sec, offset)) return false;
    const long long r = v + static_cast<long long>(offset) * static_cast<long long>(kTicksPerSecond);
    if (r < 0) return false;
    *local = U64ToFileTime(static_cast<ULONGLONG>(r));
    return true;
}

bool LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    if (!local || !utc) return false;
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(local, &st)) return false;
    tzset();
    tm parts{};
    parts.tm_year = st.wYear - 1900;
    parts.tm_mon = st.wMonth - 1;
    parts.tm_mday = st.wDay;
    parts.tm_hour = st.wHour;
    parts.tm_min = st.wMinute;
    parts.tm_sec = st.wSecond;
    parts.tm_isdst = -1;
    const time_t t = mktime(&parts);
    if (t == static_cast<time_t>(-1) && parts.tm_year + 1900 != 1969) return false;
    const long long secondsLocal = static_cast<long long>(FileTimeToU64(*local) / kTicksPerSecond);
    const long long fraction = static_cast<long long>(FileTimeToU64(*local) % kTicksPerSecond);
    // mktime gave the UTC instant; recover the offset it used and apply it to
    // the exact local value so sub-second precision is kept.
    const long long offset = (secondsLocal - static_cast<long long>(kFileTimeUnixEpoch / kTicksPerSecond)) - t;
    const long long r = (secondsLocal - offset) * static_cast<long long>(kTicksPerSecond) + fraction;
    if (r < 0) return false;
    *utc = U64ToFileTime(static_cast<ULONGLONG>(r));
    return true;
}

bool SystemTimeToTzSpecificLocalTime(const SYSTEMTIME* utc, SYSTEMTIME* local) {
    FILETIME a, b;
    return utc && local && SystemTimeToFileTime(utc, &a) && FileTimeToLocalFileTime(&a, &b) &&
           FileTimeToSystemTime(&b, local);
}

bool TzSpecificLocalTimeToSystemTime(const SYSTEMTIME* local, SYSTEMTIME* utc) {
    FILETIME a, b;
    return local && utc && SystemTimeToFileTime(local, &a) && LocalFileTimeToFileTime(&a, &b) &&
           FileTimeToSystemTime(&b, utc);
}

FILETIME Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return TimespecToFileTime(ts);
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
    if (ft) *ft = Now();
}

void GetSystemTime(SYSTEMTIME* st) {
    if (!st) return;
    const FILETIME ft = Now();
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(SYSTEMTIME* st) {
    if (!st) return;
    const FILETIME ft = Now();
    FILETIME local;
    if (!FileTimeToLocalFileTime(&ft, &local)) local = ft;
    FileTimeToSystemTime(&local, st);
}

ULONGLONG GetTickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000ull + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000ull;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

bool QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return false;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
    return true;
}

bool QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return false;
    frequency->QuadPart = 1000000000ll;
    return true;
}

}  // namespace sys
