#include "platform/system/locale.h"

#include "platform/system/testing/temp_dir.h"
#include "platform/system/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using sys::testing::ScopedEnv;

// The C locale everywhere: the user's formats are then the built-in ones.
ScopedEnv CEnvironment() {
    return ScopedEnv{{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LC_NUMERIC", nullptr},
                     {"LC_TIME", nullptr}, {"LANG", "C"},          {"LOCPATH", nullptr}};
}

sys::SYSTEMTIME Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    sys::SYSTEMTIME st{};
    st.wYear = static_cast<sys::WORD>(y);
    st.wMonth = static_cast<sys::WORD>(mo);
    st.wDay = static_cast<sys::WORD>(d);
    st.wHour = static_cast<sys::WORD>(h);
    st.wMinute = static_cast<sys::WORD>(mi);
    st.wSecond = static_cast<sys::WORD>(s);
    st.wDayOfWeek = 0;  // deliberately wrong: the formatter computes it
    return st;
}

TEST(Locale, LanguageIdMacros) {
    EXPECT_EQ(sys::MAKELANGID(sys::LANG_GERMAN, sys::SUBLANG_DEFAULT), 0x0407);
    EXPECT_EQ(sys::MAKELANGID(sys::LANG_CHINESE, sys::SUBLANG_CHINESE_SIMPLIFIED), 0x0804);
    EXPECT_EQ(sys::PRIMARYLANGID(0x0C07), sys::LANG_GERMAN);
    EXPECT_EQ(sys::SUBLANGID(0x0C07), 3);
    EXPECT_EQ(sys::MAKELCID(0x0407, sys::SORT_DEFAULT), 0x0407u);
    EXPECT_EQ(sys::LANGIDFROMLCID(0x00010407), 0x0407);
    EXPECT_EQ(sys::LOCALE_USER_DEFAULT, 0x0400u);
    EXPECT_EQ(sys::LOCALE_SYSTEM_DEFAULT, 0x0800u);
    EXPECT_EQ(sys::LOCALE_INVARIANT, 0x007Fu);
}

TEST(Locale, LanguageIdFromLocaleName) {
    const std::pair<const char*, sys::LANGID> cases[] = {
        {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"de_DE.UTF-8", 0x0407}, {"de_DE.UTF-8@euro", 0x0407},
        {"de_AT", 0x0C07},       {"de_CH.utf8", 0x0807},  {"de_XX", 0x0407},       {"de", 0x0407},
        {"fr_FR", 0x040C},       {"fr_CA.UTF-8", 0x0C0C}, {"es_ES", 0x0C0A},       {"es_MX", 0x080A},
        {"it_IT", 0x0410},       {"ja_JP.eucJP", 0x0411}, {"ko_KR", 0x0412},       {"zh_CN.GB18030", 0x0804},
        {"zh_TW.Big5", 0x0404},  {"pt_BR", 0x0416},       {"pt_PT", 0x0816},       {"nl_NL", 0x0413},
        {"ru_RU.KOI8-R", 0x0419}, {"pl_PL", 0x0415},      {"sv_SE", 0x041D},       {"tr_TR", 0x041F},
        {"nb_NO", 0x0414},       {"sr_RS@latin", 0x241A}, {"sr_RS", 0x281A},       {"en-GB", 0x0809},
        {"DE_de", 0x0407},       {"C", 0x0409},           {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},
        {"", 0x0409},            {"xx_YY", 0x0409},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(sys::LangIdFromLocaleName(name), id) << name;
}

TEST(Locale, LocaleNameFromLanguageId) {
    const std::pair<sys::LANGID, const char*> cases[] = {
        {0x0407, "de_DE"}, {0x1407, "de_LI"}, {0x4407, "de_DE"}, {0x0804, "zh_CN"},
        {0x0404, "zh_TW"}, {0x0409, "en_US"}, {0x0063, "en_US"}, {0x0816, "pt_PT"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(sys::LocaleNameFromLangId(id), name) << std::hex << id;
}

TEST(Locale, UserLanguageFollowsEnvironmentPriority) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        sys::LANGID expected;
        const char* localeName;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", 0x0407, "de-DE"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", 0x040C, "fr-FR"},
        {"ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", 0x0411, "ja-JP"},
        {"", "", "pt_BR.UTF-8", 0x0416, "pt-BR"},  // empty variables do not count
        {nullptr, nullptr, nullptr, 0x0409, "en-US"},
        {nullptr, nullptr, "POSIX", 0x0409, "en-US"},
    };
    for (const auto& c : cases) {
        ScopedEnv env{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
        EXPECT_EQ(sys::GetUserDefaultLangID(), c.expected) << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(sys::GetUserDefaultLCID(), c.expected);
        EXPECT_EQ(sys::GetUserDefaultLocaleName(), c.localeName);
    }
}

TEST(Locale, BuiltInEnglishDatesAndTimes) {
    auto env = CEnvironment();
    const sys::SYSTEMTIME st = Date(2026, 12, 17, 13, 5, 9);
    struct Case {
        sys::DWORD flags;
        const char* picture;
        const char* expected;
    } dates[] = {
        {sys::DATE_SHORTDATE, nullptr, "12/17/2026"},
        {0, nullptr, "12/17/2026"},
        {sys::DATE_LONGDATE, nullptr, "Thursday, December 17, 2026"},
        {sys::DATE_YEARMONTH, nullptr, "December 2026"},
        {0, "ddd d MMM yy", "Thu 17 Dec 26"},
        {0, "dd/MM/yyyy", "17/12/2026"},
        {0, "'day' d 'of' MMMM, y", "day 17 of December, 26"},
        {0, "''yyyy''", "'2026'"},
        {0, "yyyy-MM-dd hh:mm", "2026-12-17 hh:mm"},  // time letters are text in a date picture
    };
    for (const auto& c : dates)
        EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, c.flags, &st, c.picture), c.expected)
            << (c.picture ? c.picture : "(default)");

    struct TimeCase {
        sys::SYSTEMTIME st;
        sys::DWORD flags;
        const char* picture;
        const char* expected;
    } times[] = {
        {st, 0, nullptr, "1:05:09 PM"},
        {st, sys::TIME_NOSECONDS, nullptr, "1:05 PM"},
        {st, sys::TIME_NOMINUTESORSECONDS, nullptr, "1 PM"},
        {st, sys::TIME_NOTIMEMARKER, nullptr, "1:05:09"},
        {st, sys::TIME_FORCE24HOURFORMAT, nullptr, "13:05:09"},
        {Date(2026, 1, 1, 0, 0, 0), 0, nullptr, "12:00:00 AM"},
        {Date(2026, 1, 1, 12, 30, 0), 0, nullptr, "12:30:00 PM"},
        {st, 0, "HH'h'mm t", "13h05 P"},
        {st, 0, "tt", "PM"},
        {Date(2026, 1, 1, 7, 3, 4), 0, "H:m:s", "7:3:4"},
    };
    for (const auto& c : times)
        EXPECT_EQ(sys::GetTimeFormat(sys::LOCALE_USER_DEFAULT, c.flags, &c.st, c.picture), c.expected)
            << (c.picture ? c.picture : "(default)") << " flags " << c.flags;
}

TEST(Locale, DateAndTimeErrors) {
    auto env = CEnvironment();
    const sys::SYSTEMTIME feb30 = Date(2026, 2, 30);
    sys::SetLastError(0);
    EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, 0, &feb30, nullptr), "");
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_PARAMETER);
    const sys::SYSTEMTIME ok = Date(2024, 2, 29, 24, 0, 0);
    EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, 0, &ok, nullptr), "2/29/2024");
    EXPECT_EQ(sys::GetTimeFormat(sys::LOCALE_USER_DEFAULT, 0, &ok, nullptr), "");  // hour 24
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, sys::DATE_SHORTDATE, &ok, "d"), "");
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_FLAGS);
    EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, sys::DATE_SHORTDATE | sys::DATE_LONGDATE, &ok, nullptr),
              "");
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_FLAGS);
    EXPECT_FALSE(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, 0, nullptr, nullptr).empty());  // today
}

TEST(Locale, NumberFormatting) {
    auto env = CEnvironment();
    struct Case {
        const char* value;
        const char* expected;
    } defaults[] = {
        {"1234567.891", "1,234,567.89"}, {"-1234.5", "-1,234.50"}, {"-0.004", "0.00"}, {".5", "0.50"},
        {"0.995", "1.00"},              {"999.995", "1,000.00"},  {"7", "7.00"},      {"000123", "123.00"},
        {"", ""},                        {"abc", ""},               {"1e5", ""},         {"1.2.3", ""},
        {"+5", ""},                      {" 5", ""},                {"-", ""},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(sys::GetNumberFormat(sys::LOCALE_USER_DEFAULT, 0, c.value, nullptr), c.expected) << c.value;

    struct FmtCase {
        sys::UINT digits, leadingZero, grouping;
        const char* dec;
        const char* thou;
        sys::UINT negOrder;
        const char* value;
        const char* expected;
    } custom[] = {
        {0, 1, 32, ".", ",", 1, "1234567", "12,34,567"},
        {0, 1, 30, ".", ",", 1, "1234567", "1234,567"},
        {0, 1, 0, ".", ",", 1, "1234567", "1234567"},
        {0, 1, 3, ".", ",", 0, "-1234", "(1,234)"},
        {0, 1, 3, ".", ",", 2, "-1234", "- 1,234"},
        {0, 1, 3, ".", ",", 3, "-1234", "1,234-"},
        {0, 1, 3, ".", ",", 4, "-1234", "1,234 -"},
        {2, 0, 3, ".", ",", 1, "0.5", ".50"},
        {1, 1, 3, ",", ".", 1, "-9876543.25", "-9.876.543,3"},
    };
    for (const auto& c : custom) {
        const sys::NUMBERFMT f{c.digits, c.leadingZero, c.grouping, c.dec, c.thou, c.negOrder};
        EXPECT_EQ(sys::GetNumberFormat(sys::LOCALE_USER_DEFAULT, 0, c.value, &f), c.expected) << c.value;
    }
    EXPECT_EQ(sys::FormatGroupedInteger(-1234567), "-1,234,567");
    EXPECT_EQ(sys::FormatGroupedInteger(999), "999");
}

TEST(Locale, LocaleInfoAndBufferContract) {
    auto env = CEnvironment();
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SDECIMAL), ".");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_ILANGUAGE), "0409");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SSHORTDATE), "M/d/yyyy");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SNAME), "en-US");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SDAYNAME1), "Monday");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SDAYNAME1 + 6), "Sunday");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SMONTHNAME1 + 11), "December");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_INVARIANT, sys::LOCALE_SSHORTDATE), "MM/dd/yyyy");
    EXPECT_EQ(sys::GetLocaleInfo(sys::LOCALE_USER_DEFAULT, sys::LOCALE_IDEFAULTANSICODEPAGE), "65001");

    char16_t buf[8];
    EXPECT_EQ(sys::GetLocaleInfoW(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SDECIMAL, nullptr, 0), 2);
    EXPECT_EQ(sys::GetLocaleInfoW(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SDECIMAL, buf, 2), 2);
    EXPECT_EQ(std::u16string(buf), u".");
    EXPECT_EQ(sys::GetLocaleInfoW(sys::LOCALE_USER_DEFAULT, sys::LOCALE_SSHORTDATE, buf, 4), 0);
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(sys::GetLocaleInfoW(sys::LOCALE_USER_DEFAULT, 0x7777, buf, 8), 0);
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_FLAGS);

    const sys::SYSTEMTIME st = Date(2026, 12, 17, 13, 5, 9);
    EXPECT_EQ(sys::GetDateFormatW(sys::LOCALE_USER_DEFAULT, 0, &st, u"d MMM", nullptr, 0), 7);
    EXPECT_EQ(sys::GetDateFormatW(sys::LOCALE_USER_DEFAULT, 0, &st, u"d MMM", buf, 8), 7);
    EXPECT_EQ(std::u16string(buf), u"17 Dec");
    EXPECT_EQ(sys::GetTimeFormatW(sys::LOCALE_USER_DEFAULT, 0, &st, u"tt", buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"PM");
}

// ---- formats from the C library's locale data ------------------------------------

// Compiles the locales the tests need into a cache folder shared by the test
// processes (one at a time, under a lock) and points LOCPATH at it.
class InstalledLocales : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("TOLVEX_TEST_TMP");
        fs::path base = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path() / ("tolvex-test-" + std::to_string(getuid()));
        dir_ = base / "locales";
        std::error_code ec;
        fs::create_directories(dir_, ec);
        const int lock = open((dir_ / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lock >= 0) flock(lock, LOCK_EX);
        for (const char* name : {"de_DE", "ru_RU", "ja_JP"}) {
            const fs::path out = dir_ / (std::string(name) + ".UTF-8");
            if (fs::exists(out / "LC_TIME")) continue;
            const std::string cmd = "localedef -i " + std::string(name) + " -f UTF-8 '" + out.string() +
                                    "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0 && !fs::exists(out / "LC_TIME")) {
                missing_ = std::string(name) + " (localedef failed: are the locale sources installed?)";
                break;
            }
        }
        if (lock >= 0) close(lock);
    }

    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << "cannot compile locale " << missing_;
        env_ = std::make_unique<ScopedEnv>(std::initializer_list<std::pair<const char*, const char*>>{
            {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LC_NUMERIC", nullptr}, {"LC_TIME", nullptr},
            {"LANG", "C"}, {"LOCPATH", dir_.c_str()}});
    }
    void TearDown() override { env_.reset(); }

    static inline fs::path dir_;
    static inline std::string missing_;
    std::unique_ptr<ScopedEnv> env_;
};

TEST_F(InstalledLocales, GermanFormatsByLcid) {
    const sys::LCID de = 0x0407;
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_SDECIMAL), ",");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_STHOUSAND), ".");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_SGROUPING), "3;0");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_SSHORTDATE), "dd.MM.yyyy");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_STIMEFORMAT), "HH:mm:ss");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_SSHORTTIME), "HH:mm");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_S1159), "");
    EXPECT_EQ(sys::GetLocaleInfo(de, sys::LOCALE_ILANGUAGE), "0407");

    const sys::SYSTEMTIME st = Date(2026, 12, 17, 13, 5, 9);
    EXPECT_EQ(sys::GetDateFormat(de, sys::DATE_SHORTDATE, &st, nullptr), "17.12.2026");
    EXPECT_EQ(sys::GetDateFormat(de, sys::DATE_LONGDATE, &st, nullptr), "Donnerstag, 17. Dezember 2026");
    EXPECT_EQ(sys::GetDateFormat(de, sys::DATE_YEARMONTH, &st, nullptr), "Dezember 2026");
    EXPECT_EQ(sys::GetTimeFormat(de, 0, &st, nullptr), "13:05:09");
    EXPECT_EQ(sys::GetTimeFormat(de, 0, &st, "tt"), "");  // no day-half designator: 24-hour clock
    EXPECT_EQ(sys::GetNumberFormat(de, 0, "-1234567.891", nullptr), "-1.234.567,89");
    EXPECT_EQ(sys::FormatGroupedInteger(1234567, de), "1.234.567");

    // The same through the user's locale.
    ScopedEnv user{{"LANG", "de_DE.UTF-8"}};
    EXPECT_EQ(sys::GetUserDefaultLangID(), 0x0407);
    EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, 0, &st, nullptr), "17.12.2026");
    ScopedEnv numericOnly{{"LANG", "C"}, {"LC_NUMERIC", "de_DE"}};
    EXPECT_EQ(sys::GetNumberFormat(sys::LOCALE_USER_DEFAULT, 0, "0.5", nullptr), "0,50");
    EXPECT_EQ(sys::GetDateFormat(sys::LOCALE_USER_DEFAULT, 0, &st, nullptr), "12/17/2026");
}

TEST_F(InstalledLocales, RussianMonthNamesTakeTheGenitiveWithADay) {
    const sys::LCID ru = 0x0419;
    const sys::SYSTEMTIME st = Date(2026, 3, 8);
    EXPECT_EQ(sys::GetDateFormat(ru, sys::DATE_LONGDATE, &st, nullptr), "8 марта 2026 г.");
    EXPECT_EQ(sys::GetDateFormat(ru, sys::DATE_YEARMONTH, &st, nullptr), "Март 2026");
    EXPECT_EQ(sys::GetDateFormat(ru, 0, &st, "dddd"), "Воскресенье");
    const std::string thousand = sys::GetLocaleInfo(ru, sys::LOCALE_STHOUSAND);  // a no-break space
    EXPECT_EQ(thousand.size() > 1 ? thousand[0] & 0x80 : 0, 0x80);
    EXPECT_EQ(sys::GetNumberFormat(ru, 0, "1234.5", nullptr), "1" + thousand + "234,50");
}

TEST_F(InstalledLocales, JapanesePicturesKeepTheirUnits) {
    const sys::LCID ja = 0x0411;
    const sys::SYSTEMTIME st = Date(2026, 12, 17, 9, 5, 9);
    EXPECT_EQ(sys::GetLocaleInfo(ja, sys::LOCALE_SSHORTDATE), "yyyy年MM月dd日");
    EXPECT_EQ(sys::GetLocaleInfo(ja, sys::LOCALE_SSHORTTIME), "HH時mm分");
    EXPECT_EQ(sys::GetDateFormat(ja, sys::DATE_LONGDATE, &st, nullptr), "2026年12月17日");
    EXPECT_EQ(sys::GetTimeFormat(ja, sys::TIME_NOSECONDS, &st, nullptr), "09時05分");
    EXPECT_EQ(sys::GetTimeFormat(ja, 0, &st, "tt"), "午前");
    EXPECT_EQ(sys::GetDateFormat(ja, 0, &st, "MMM"), "12月");
}

TEST_F(InstalledLocales, TextParsingAndFormattingIgnoreTheThreadLocale) {
    const locale_t de = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(de, static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(de);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    const std::string plain = buf;  // the C library now writes a comma
    const std::string ours = sys::Format("%.1f", 2.5);
    size_t used = 0;
    const double parsed = sys::Strtod("1.5", &used);
    uselocale(previous);
    freelocale(de);
    EXPECT_EQ(plain, "2,5");
    EXPECT_EQ(ours, "2.5");
    EXPECT_EQ(parsed, 1.5);
    EXPECT_EQ(used, 3u);
}

}  // namespace
