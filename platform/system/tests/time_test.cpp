#include "platform/system/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

sys::SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    sys::SYSTEMTIME st{};
    st.wYear = static_cast<sys::WORD>(y);
    st.wMonth = static_cast<sys::WORD>(mo);
    st.wDay = static_cast<sys::WORD>(d);
    st.wHour = static_cast<sys::WORD>(h);
    st.wMinute = static_cast<sys::WORD>(mi);
    st.wSecond = static_cast<sys::WORD>(s);
    st.wMilliseconds = static_cast<sys::WORD>(ms);
    return st;
}

// Sets TZ for the lifetime of the object (POSIX rule strings need no zone files).
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

TEST(Time, SystemTimeFileTimeKnownValues) {
    struct Case {
        sys::SYSTEMTIME st;
        sys::ULONGLONG ft;
        int dayOfWeek;
    } cases[] = {
        {St(1601, 1, 1), 0, 1},
        {St(1970, 1, 1), 116444736000000000ull, 4},
        {St(2000, 1, 1), 125911584000000000ull, 6},
        {St(2000, 2, 29), 125962560000000000ull, 2},
        {St(2026, 12, 17), 134419392000000000ull, 4},
        {St(2026, 12, 17, 13, 45, 30, 250), 134419392000000000ull + ((13 * 60 + 45) * 60 + 30) * 10000000ull + 2500000ull, 4},
    };
    for (const auto& c : cases) {
        sys::FILETIME ft{};
        ASSERT_TRUE(sys::SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ(sys::FileTimeToU64(ft), c.ft) << c.st.wYear;
        sys::SYSTEMTIME back{};
        ASSERT_TRUE(sys::FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay;
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(sys::DayOfWeek(c.st.wYear, c.st.wMonth, c.st.wDay), c.dayOfWeek);
    }
}

TEST(Time, SystemTimeRangeChecks) {
    const sys::SYSTEMTIME bad[] = {
        St(1600, 12, 31), St(2023, 2, 29), St(1900, 2, 29), St(2024, 4, 31), St(2024, 13, 1),
        St(2024, 0, 1),   St(2024, 1, 0),  St(2024, 1, 1, 24), St(2024, 1, 1, 0, 60), St(2024, 1, 1, 0, 0, 60),
        St(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& st : bad) {
        sys::FILETIME ft{};
        EXPECT_FALSE(sys::SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    sys::FILETIME ft{};
    const sys::SYSTEMTIME last = St(30827, 12, 31, 23, 59, 59, 999);
    ASSERT_TRUE(sys::SystemTimeToFileTime(&last, &ft));
    sys::SYSTEMTIME back{};
    EXPECT_TRUE(sys::FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 30827);
    const sys::FILETIME tooBig = sys::U64ToFileTime(0x8000000000000000ull);
    EXPECT_FALSE(sys::FileTimeToSystemTime(&tooBig, &back));
}

TEST(Time, UnixConversions) {
    timespec ts{};
    ts.tv_sec = 946684800;  // 2000-01-01
    ts.tv_nsec = 123456789;
    const sys::FILETIME ft = sys::TimespecToFileTime(ts);
    EXPECT_EQ(sys::FileTimeToU64(ft), 125911584000000000ull + 1234567ull);
    const timespec back = sys::FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, 946684800);
    EXPECT_EQ(back.tv_nsec, 123456700);  // 100-ns resolution

    ts.tv_sec = -1;  // 1969-12-31 23:59:59.5
    ts.tv_nsec = 500000000;
    const sys::FILETIME before = sys::TimespecToFileTime(ts);
    EXPECT_EQ(sys::FileTimeToU64(before), 116444736000000000ull - 5000000ull);
    EXPECT_EQ(sys::FileTimeToTimespec(before).tv_sec, -1);
    EXPECT_EQ(sys::FileTimeToTimespec(before).tv_nsec, 500000000);
    EXPECT_EQ(sys::FileTimeToUnixTime(sys::U64ToFileTime(0)), -11644473600LL);
    EXPECT_TRUE(sys::IsZero(sys::UnixTimeToFileTime(-11644473601LL)));  // before 1601 clamps

    const auto tp = std::chrono::system_clock::time_point(std::chrono::seconds(946684800));
    EXPECT_EQ(sys::FileTimeToU64(sys::TimePointToFileTime(tp)), 125911584000000000ull);
    EXPECT_EQ(sys::FileTimeToTimePoint(sys::U64ToFileTime(125911584000000000ull)), tp);
}

TEST(Time, CompareFileTime) {
    const sys::FILETIME a = sys::U64ToFileTime(0x100000000ull), b = sys::U64ToFileTime(0xFFFFFFFFull);
    EXPECT_EQ(sys::CompareFileTime(&a, &b), 1);  // high part decides
    EXPECT_EQ(sys::CompareFileTime(&b, &a), -1);
    EXPECT_EQ(sys::CompareFileTime(&a, &a), 0);
}

TEST(Time, LocalTimeFollowsTzAtTheInstant) {
    struct Case {
        const char* tz;
        sys::SYSTEMTIME utc;
        int localHour;
        int localDay;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", St(2026, 1, 15, 12), 13, 15},
        {"CET-1CEST,M3.5.0,M10.5.0/3", St(2026, 7, 1, 12), 14, 1},
        {"EST5EDT,M3.2.0,M11.1.0", St(2026, 1, 15, 3), 22, 14},
        {"EST5EDT,M3.2.0,M11.1.0", St(2026, 7, 1, 3), 23, 30},
        {"UTC0", St(2026, 7, 1, 3), 3, 1},
        {"<+0530>-5:30", St(2026, 7, 1, 20, 45), 2, 2},
    };
    for (const auto& c : cases) {
        ScopedTz tz(c.tz);
        sys::SYSTEMTIME local{};
        ASSERT_TRUE(sys::SystemTimeToTzSpecificLocalTime(&c.utc, &local)) << c.tz;
        EXPECT_EQ(local.wHour, c.localHour) << c.tz << " month " << c.utc.wMonth;
        EXPECT_EQ(local.wDay, c.localDay) << c.tz << " month " << c.utc.wMonth;
        sys::SYSTEMTIME utc{};
        ASSERT_TRUE(sys::TzSpecificLocalTimeToSystemTime(&local, &utc)) << c.tz;
        EXPECT_EQ(utc.wHour, c.utc.wHour) << c.tz;
        EXPECT_EQ(utc.wDay, c.utc.wDay) << c.tz;
        EXPECT_EQ(utc.wMinute, c.utc.wMinute) << c.tz;

        // The FILETIME forms keep the sub-second part.
        sys::FILETIME ft{}, lft{}, back{};
        ASSERT_TRUE(sys::SystemTimeToFileTime(&c.utc, &ft));
        ft = sys::U64ToFileTime(sys::FileTimeToU64(ft) + 1234567);
        ASSERT_TRUE(sys::FileTimeToLocalFileTime(&ft, &lft));
        ASSERT_TRUE(sys::LocalFileTimeToFileTime(&lft, &back));
        EXPECT_EQ(sys::FileTimeToU64(back), sys::FileTimeToU64(ft)) << c.tz;
    }
}

TEST(Time, ClocksMoveForward) {
    sys::LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(sys::QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 1000000000);
    ASSERT_TRUE(sys::QueryPerformanceCounter(&a));
    const sys::ULONGLONG t0 = sys::GetTickCount64();
    ASSERT_TRUE(sys::QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart, a.QuadPart);
    EXPECT_GE(sys::GetTickCount64(), t0);
    // GetTickCount is the low 32 bits of the same clock (difference taken modulo 2^32).
    EXPECT_LE(static_cast<sys::DWORD>(sys::GetTickCount() - static_cast<sys::DWORD>(t0)), 60000u);

    ScopedTz tz("UTC0");
    sys::SYSTEMTIME st{}, lt{};
    sys::GetSystemTime(&st);
    sys::GetLocalTime(&lt);
    EXPECT_GE(st.wYear, 2024);
    EXPECT_EQ(st.wYear, lt.wYear);
    sys::FILETIME now{};
    sys::GetSystemTimeAsFileTime(&now);
    EXPECT_GT(sys::FileTimeToU64(now), 133000000000000000ull);  // after 2022
}

}  // namespace
