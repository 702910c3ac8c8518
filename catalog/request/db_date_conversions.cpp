#include "catalog/request/db_date_conversions.h"

#include <cstdio>

#include "platform/system/text.h"
#include "platform/system/time.h"

namespace cat {

namespace {

constexpr CDBTimestamp kTicksPerMs = 10000;
constexpr CDBTimestamp kTicksPerDay = 864000000000ull;

bool allZero(const sys::SYSTEMTIME& st) {
    return st.wYear == 0 && st.wMonth == 0 && st.wDay == 0 && st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0 &&
           st.wMilliseconds == 0;
}

// The decimal number of the characters [from, from + count); a piece that is
// not a number gives 0.
int readNumber(const std::u16string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return 0;
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return 0;
        v = v * 10 + (c - u'0');
    }
    return v;
}

}  // namespace

void SystemTimeToFileTimeOrZero(CDBTimestamp& out, const sys::SYSTEMTIME& st) {
    if (allZero(st)) {
        out = 0;
        return;
    }
    sys::FILETIME ft{};
    if (sys::SystemTimeToFileTime(&st, &ft)) out = sys::FileTimeToU64(ft);
}

void SystemTimeToFileDate(CDBTimestamp& out, const sys::SYSTEMTIME& st) {
    out = 0;
    SystemTimeToFileTimeOrZero(out, st);
    TruncateToDate(out);
}

void FileTimeToSystemTimeOrZero(CDBTimestamp t, sys::SYSTEMTIME& out) {
    out = sys::SYSTEMTIME{};
    if (t == 0) return;
    const sys::FILETIME ft = sys::U64ToFileTime(t);
    if (!sys::FileTimeToSystemTime(&ft, &out)) out = sys::SYSTEMTIME{};
}

void TruncateToDate(CDBTimestamp& t) {
    sys::SYSTEMTIME st{};
    FileTimeToSystemTimeOrZero(t, st);
    if (st.wYear == 0 && st.wMonth == 0 && st.wDay == 0) {
        t = 0;
        return;
    }
    st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    SystemTimeToFileTimeOrZero(t, st);
}

void CopyAsDate(CDBTimestamp& out, CDBTimestamp in) {
    out = in;
    TruncateToDate(out);
}

void GetCurrentFileTime(CDBTimestamp& out) {
    sys::SYSTEMTIME st{};
    sys::GetSystemTime(&st);
    out = 0;
    SystemTimeToFileTimeOrZero(out, st);
}

void AddDays(CDBTimestamp& t, long long days) {
    t = static_cast<CDBTimestamp>(static_cast<long long>(t) + days * static_cast<long long>(kTicksPerDay));
}

bool IsZeroFileTime(CDBTimestamp t) { return t < kTicksPerMs; }
bool FileTimeEqual(CDBTimestamp a, CDBTimestamp b) { return a / kTicksPerMs == b / kTicksPerMs; }
bool FileTimeLess(CDBTimestamp a, CDBTimestamp b) { return a / kTicksPerMs < b / kTicksPerMs; }

std::string FormatFileTime(CDBTimestamp t) {
    sys::SYSTEMTIME st{};
    FileTimeToSystemTimeOrZero(t, st);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u %02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds);
    return buf;
}

std::u16string FormatFileTimeW(CDBTimestamp t) { return sys::Utf8ToUtf16(FormatFileTime(t)); }

std::string FormatFileDate(CDBTimestamp t) {
    sys::SYSTEMTIME st{};
    FileTimeToSystemTimeOrZero(t, st);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", st.wYear, st.wMonth, st.wDay);
    return buf;
}

void ParseFileDate(CDBTimestamp& out, const std::u16string& text) {
    sys::SYSTEMTIME st{};
    st.wYear = static_cast<sys::WORD>(readNumber(text, 0, 4));
    st.wMonth = static_cast<sys::WORD>(readNumber(text, 4, 2));
    st.wDay = static_cast<sys::WORD>(readNumber(text, 6, 2));
    out = 0;
    SystemTimeToFileTimeOrZero(out, st);
    TruncateToDate(out);
}

void ParseFileTime(CDBTimestamp& out, const std::u16string& text) {
    sys::SYSTEMTIME st{};
    st.wYear = static_cast<sys::WORD>(readNumber(text, 0, 4));
    st.wMonth = static_cast<sys::WORD>(readNumber(text, 4, 2));
    st.wDay = static_cast<sys::WORD>(readNumber(text, 6, 2));
    st.wHour = static_cast<sys::WORD>(readNumber(text, 9, 2));
    st.wMinute = static_cast<sys::WORD>(readNumber(text, 12, 2));
    st.wSecond = static_cast<sys::WORD>(readNumber(text, 15, 2));
    st.wMilliseconds = static_cast<sys::WORD>(readNumber(text, 18, 3));
    out = 0;
    SystemTimeToFileTimeOrZero(out, st);
}

}  // namespace cat
