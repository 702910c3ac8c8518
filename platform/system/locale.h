// Locale: Windows language ids (LANGID/LCID) from the POSIX locale settings,
// and the user's number, date and time formats.
//
// Language: GetUserDefaultLangID reads LC_ALL, then LC_MESSAGES, then LANG
// (the first that is set and not empty) and maps its language and territory
// ("de_DE.UTF-8" -> 0x0407); a known language with an unknown territory gives
// the language's main id ("de_XX" -> 0x0407); C, POSIX and anything unknown give
// 0x0409 (English, United States).
//
// Formats: the user's formats come from LC_ALL, then LC_NUMERIC (numbers) or
// LC_TIME (dates and times), then LANG. They are read from the C library's
// locale data (newlocale/nl_langinfo_l) and expressed as Windows pictures
// ("dd.MM.yyyy", "HH:mm:ss"). The long-date and year-month pictures, which the
// C library does not have, come from a table per language with the C library's
// month and day names. C, POSIX, C.UTF-8 and locales that are not installed use
// built-in English (United States) formats. An explicit LCID is looked up as
// the locale of its language id ("0x0407" -> "de_DE.UTF-8").
//
// The "ANSI code page" is UTF-8 (65001).
#pragma once

#include "platform/system/wintypes.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// ---- language ids -------------------------------------------------------------

constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }
constexpr WORD SUBLANGID(LANGID id) { return static_cast<WORD>(id >> 10); }
constexpr LCID MAKELCID(LANGID lang, WORD sort) { return (static_cast<LCID>(sort) << 16) | lang; }
constexpr LANGID LANGIDFROMLCID(LCID lcid) { return static_cast<LANGID>(lcid & 0xFFFF); }
constexpr WORD SORTIDFROMLCID(LCID lcid) { return static_cast<WORD>((lcid >> 16) & 0xF); }

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_INVARIANT = 0x7F;
inline constexpr WORD LANG_ARABIC = 0x01;
inline constexpr WORD LANG_BULGARIAN = 0x02;
inline constexpr WORD LANG_CATALAN = 0x03;
inline constexpr WORD LANG_CHINESE = 0x04;
inline constexpr WORD LANG_CZECH = 0x05;
inline constexpr WORD LANG_DANISH = 0x06;
inline constexpr WORD LANG_GERMAN = 0x07;
inline constexpr WORD LANG_GREEK = 0x08;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_SPANISH = 0x0A;
inline constexpr WORD LANG_FINNISH = 0x0B;
inline constexpr WORD LANG_FRENCH = 0x0C;
inline constexpr WORD LANG_HEBREW = 0x0D;
inline constexpr WORD LANG_HUNGARIAN = 0x0E;
inline constexpr WORD LANG_ICELANDIC = 0x0F;
inline constexpr WORD LANG_ITALIAN = 0x10;
inline constexpr WORD LANG_JAPANESE = 0x11;
inline constexpr WORD LANG_KOREAN = 0x12;
inline constexpr WORD LANG_DUTCH = 0x13;
inline constexpr WORD LANG_NORWEGIAN = 0x14;
inline constexpr WORD LANG_POLISH = 0x15;
inline constexpr WORD LANG_PORTUGUESE = 0x16;
inline constexpr WORD LANG_ROMANIAN = 0x18;
inline constexpr WORD LANG_RUSSIAN = 0x19;
inline constexpr WORD LANG_CROATIAN = 0x1A;
inline constexpr WORD LANG_SERBIAN = 0x1A;
inline constexpr WORD LANG_SLOVAK = 0x1B;
inline constexpr WORD LANG_SWEDISH = 0x1D;
inline constexpr WORD LANG_THAI = 0x1E;
inline constexpr WORD LANG_TURKISH = 0x1F;
inline constexpr WORD LANG_INDONESIAN = 0x21;
inline constexpr WORD LANG_UKRAINIAN = 0x22;
inline constexpr WORD LANG_SLOVENIAN = 0x24;
inline constexpr WORD LANG_ESTONIAN = 0x25;
inline constexpr WORD LANG_LATVIAN = 0x26;
inline constexpr WORD LANG_LITHUANIAN = 0x27;
inline constexpr WORD LANG_VIETNAMESE = 0x2A;
inline constexpr WORD LANG_HINDI = 0x39;

inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
inline constexpr WORD SUBLANG_ENGLISH_UK = 0x02;
inline constexpr WORD SUBLANG_CHINESE_TRADITIONAL = 0x01;
inline constexpr WORD SUBLANG_CHINESE_SIMPLIFIED = 0x02;
inline constexpr WORD SUBLANG_CHINESE_HONGKONG = 0x03;
inline constexpr WORD SUBLANG_CHINESE_SINGAPORE = 0x04;
inline constexpr WORD SUBLANG_PORTUGUESE_BRAZILIAN = 0x01;
inline constexpr WORD SUBLANG_PORTUGUESE = 0x02;
inline constexpr WORD SUBLANG_KOREAN = 0x01;
inline constexpr WORD SORT_DEFAULT = 0x0;

inline constexpr LANGID LANG_USER_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
inline constexpr LANGID LANG_SYSTEM_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_USER_DEFAULT = MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT);      // 0x0400
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT);  // 0x0800
inline constexpr LCID LOCALE_INVARIANT = MAKELCID(MAKELANGID(LANG_INVARIANT, SUBLANG_NEUTRAL), SORT_DEFAULT);
inline constexpr LANGID kDefaultLangId = 0x0409;

// "de_DE.UTF-8@euro", "de_DE", "de-DE", "de" -> 0x0407; unknown, C, POSIX -> 0x0409.
LANGID LangIdFromLocaleName(std::string_view name);
// 0x0407 -> "de_DE"; an unknown territory gives the language's main locale;
// an unknown language "en_US".
std::string LocaleNameFromLangId(LANGID id);

// The environment's locale name for the category (LC_MESSAGES, LC_NUMERIC,
// LC_TIME...): LC_ALL, then the category's variable, then LANG; "C" when none.
std::string EnvironmentLocaleName(int category);

LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultLangID();
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
// "en-US" style name of the user's locale.
std::string GetUserDefaultLocaleName();

// ---- locale data ------------------------------------------------------------------

struct LocaleFormats {
    std::string posixName;        // what was loaded: "de_DE.UTF-8", or "C" for the built-in data
    LANGID langId = kDefaultLangId;
    // numbers
    std::string decimal = ".";
    std::string thousand = ",";
    std::string grouping = "3;0";  // Windows form: "3;0" = 1,234,567; "3;2;0" = 12,34,567; "3" = 1234,567
    std::string negativeSign = "-";
    std::string positiveSign;
    UINT digits = 2;
    UINT leadingZero = 1;
    UINT negativeOrder = 1;        // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
    // dates and times (Windows pictures)
    std::string shortDate = "M/d/yyyy";
    std::string longDate = "dddd, MMMM d, yyyy";
    std::string yearMonth = "MMMM yyyy";
    std::string timeFormat = "h:mm:ss tt";
    std::string shortTime = "h:mm tt";
    std::string am = "AM";
    std::string pm = "PM";
    std::array<std::string, 12> months;          // nominative ("standalone") names
    std::array<std::string, 12> monthsGenitive;  // used when the picture also shows the day
    std::array<std::string, 12> abbrevMonths;
    std::array<std::string, 7> days;             // Sunday first
    std::array<std::string, 7> abbrevDays;
};

// The formats of a POSIX locale name ("de_DE.UTF-8"; a name without a code set
// is tried with ".UTF-8" too). Loaded once per name and kept. Never null.
std::shared_ptr<const LocaleFormats> LoadLocaleFormats(std::string_view posixName);
// The formats an LCID stands for: LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT
// and LOCALE_NEUTRAL the user's (category LC_TIME or LC_NUMERIC),
// LOCALE_INVARIANT the invariant ones, any other the locale of its language id.
std::shared_ptr<const LocaleFormats> FormatsForLcid(LCID lcid, int category);

// ---- GetLocaleInfo ------------------------------------------------------------------

using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
inline constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
inline constexpr LCTYPE LOCALE_ILZERO = 0x0012;
inline constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
inline constexpr LCTYPE LOCALE_SDATE = 0x001D;
inline constexpr LCTYPE LOCALE_STIME = 0x001E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
inline constexpr LCTYPE LOCALE_ITIME = 0x0023;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;          // Monday; ..7 = Sunday
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;        // ..12 = 0x0043
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;  // ..12 = 0x004F
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;
inline constexpr LCTYPE LOCALE_SSHORTTIME = 0x0079;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;
inline constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x1009;
inline constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;

// The value as text ("" with ERROR_INVALID_FLAGS for an unknown type).
// LOCALE_RETURN_NUMBER is not supported here: use the text.
std::string GetLocaleInfo(LCID lcid, LCTYPE type);
// Buffer form with the Windows contract: cch 0 returns the size needed
// (including the terminating zero); too small a buffer returns 0 with
// ERROR_INSUFFICIENT_BUFFER; otherwise the characters written including the zero.
int GetLocaleInfoW(LCID lcid, LCTYPE type, char16_t* buffer, int cch);

// ---- dates, times, numbers --------------------------------------------------------------

inline constexpr DWORD DATE_SHORTDATE = 0x00000001;
inline constexpr DWORD DATE_LONGDATE = 0x00000002;
inline constexpr DWORD DATE_USE_ALT_CALENDAR = 0x00000004;
inline constexpr DWORD DATE_YEARMONTH = 0x00000008;
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

// Formats the date of `st` (null: today, local time) with `picture` (null: the
// locale's short date, or the one the DATE_* flag picks). Pictures: d dd ddd
// dddd, M MM MMM MMMM, y yy yyyy, gg, 'quoted text'; other characters as they
// stand. The day of the week is computed from the date. Returns "" and sets
// the last error on bad input: ERROR_INVALID_PARAMETER for an impossible date,
// ERROR_INVALID_FLAGS for a picture given with a format flag or for two flags.
std::string GetDateFormat(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char* picture);
// Pictures: h hh (12-hour), H HH (24-hour), m mm, s ss, t tt (AM/PM text).
// TIME_NOSECONDS / TIME_NOMINUTESORSECONDS drop the fields with their
// separator (or the unit written after them, "ss秒"); TIME_NOTIMEMARKER drops
// the AM/PM text; TIME_FORCE24HOURFORMAT shows hours 0-23 and drops it too.
std::string GetTimeFormat(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char* picture);

struct NUMBERFMT {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;  // 3 = 1,234,567; 32 = 12,34,567; 30 = 1234,567; 0 = none
    const char* lpDecimalSep;
    const char* lpThousandSep;
    UINT NegativeOrder;
};

// `value`: an optional '-', digits, optionally '.' and digits (no blanks, no
// exponent). Rounded half away from zero to the number of decimals. Returns ""
// with ERROR_INVALID_PARAMETER for anything else.
std::string GetNumberFormat(LCID lcid, DWORD flags, const char* value, const NUMBERFMT* format);
// Convenience: an integer with the locale's grouping and no decimals.
std::string FormatGroupedInteger(long long value, LCID lcid = LOCALE_USER_DEFAULT);

// UTF-16 buffer forms with the Windows contract (see GetLocaleInfoW).
int GetDateFormatW(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture, char16_t* buffer,
                   int cch);
int GetTimeFormatW(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture, char16_t* buffer,
                   int cch);

}  // namespace sys
