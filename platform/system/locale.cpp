#include "platform/system/locale.h"

#include "platform/system/text.h"
#include "platform/system/time.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <mutex>

namespace sys {

namespace {

// ---- language table -------------------------------------------------------------

struct LangRow {
    const char* name;  // language_TERRITORY; the first row of a language is its main locale
    LANGID id;
};

constexpr LangRow kLanguages[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"en_SG", 0x4809},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A}, {"es_CO", 0x240A},
    {"es_US", 0x540A},
    {"it_IT", 0x0410}, {"it_CH", 0x0810},
    {"ja_JP", 0x0411},
    {"ko_KR", 0x0412},
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
    {"nl_NL", 0x0413}, {"nl_BE", 0x0813},
    {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
    {"ru_RU", 0x0419},
    {"pl_PL", 0x0415},
    {"cs_CZ", 0x0405},
    {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
    {"da_DK", 0x0406},
    {"nb_NO", 0x0414}, {"nn_NO", 0x0814}, {"no_NO", 0x0414},
    {"fi_FI", 0x040B},
    {"el_GR", 0x0408},
    {"tr_TR", 0x041F},
    {"hu_HU", 0x040E},
    {"ar_SA", 0x0401}, {"ar_EG", 0x0C01},
    {"he_IL", 0x040D},
    {"th_TH", 0x041E},
    {"uk_UA", 0x0422},
    {"ca_ES", 0x0403},
    {"ro_RO", 0x0418},
    {"hr_HR", 0x041A},
    {"sr_RS", 0x281A},
    {"sk_SK", 0x041B},
    {"sl_SI", 0x0424},
    {"bg_BG", 0x0402},
    {"et_EE", 0x0425},
    {"lv_LV", 0x0426},
    {"lt_LT", 0x0427},
    {"id_ID", 0x0421},
    {"vi_VN", 0x042A},
    {"hi_IN", 0x0439},
    {"is_IS", 0x040F},
    {"ms_MY", 0x043E},
    {"fa_IR", 0x0429},
};

// "de_DE.UTF-8@euro" -> ("de", "DE"); "pt-br" -> ("pt", "BR").
void SplitLocaleName(std::string_view name, std::string& language, std::string& territory) {
    language.clear();
    territory.clear();
    size_t end = name.find_first_of(".@");
    if (end != std::string_view::npos) name = name.substr(0, end);
    const size_t sep = name.find_first_of("_-");
    std::string_view lang = name.substr(0, sep);
    std::string_view terr = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
    for (char c : lang) language.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    for (char c : terr) territory.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
}

const LangRow* FindLanguage(std::string_view language, std::string_view territory) {
    const LangRow* first = nullptr;
    for (const auto& row : kLanguages) {
        const std::string_view rowName(row.name);
        const std::string_view rowLang = rowName.substr(0, rowName.find('_'));
        if (rowLang != language) continue;
        if (!first) first = &row;
        if (rowName.substr(rowLang.size() + 1) == territory) return &row;
    }
    return first;
}

// Long-date and year-month pictures per language.
struct DatePictures {
    const char* language;
    const char* longDate;
    const char* yearMonth;
};

constexpr DatePictures kDatePictures[] = {
    {"en", "dddd, MMMM d, yyyy", "MMMM yyyy"},
    {"de", "dddd, d. MMMM yyyy", "MMMM yyyy"},
    {"fr", "dddd d MMMM yyyy", "MMMM yyyy"},
    {"es", "dddd, d' de 'MMMM' de 'yyyy", "MMMM' de 'yyyy"},
    {"it", "dddd d MMMM yyyy", "MMMM yyyy"},
    {"nl", "dddd d MMMM yyyy", "MMMM yyyy"},
    {"pt", "dddd, d' de 'MMMM' de 'yyyy", "MMMM' de 'yyyy"},
    {"ru", "d MMMM yyyy' г.'", "MMMM yyyy"},
    {"uk", "d MMMM yyyy' р.'", "MMMM yyyy"},
    {"pl", "d MMMM yyyy", "MMMM yyyy"},
    {"cs", "dddd d. MMMM yyyy", "MMMM yyyy"},
    {"sk", "d. MMMM yyyy", "MMMM yyyy"},
    {"sv", "'den 'd MMMM yyyy", "MMMM yyyy"},
    {"da", "d. MMMM yyyy", "MMMM yyyy"},
    {"nb", "d. MMMM yyyy", "MMMM yyyy"},
    {"nn", "d. MMMM yyyy", "MMMM yyyy"},
    {"no", "d. MMMM yyyy", "MMMM yyyy"},
    {"fi", "d. MMMM'ta 'yyyy", "MMMM yyyy"},
    {"el", "dddd, d MMMM yyyy", "MMMM yyyy"},
    {"tr", "d MMMM yyyy dddd", "MMMM yyyy"},
    {"hu", "yyyy. MMMM d.", "yyyy. MMMM"},
    {"ja", "yyyy'年'M'月'd'日'", "yyyy'年'M'月'"},
    {"zh", "yyyy'年'M'月'd'日'", "yyyy'年'M'月'"},
    {"ko", "yyyy'년' M'월' d'일' dddd", "yyyy'년' M'월'"},
};

constexpr const char* kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kEnglishAbbrevMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kEnglishDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kEnglishAbbrevDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void FillEnglishNames(LocaleFormats& f) {
    for (int i = 0; i < 12; ++i) {
        f.months[i] = f.monthsGenitive[i] = kEnglishMonths[i];
        f.abbrevMonths[i] = kEnglishAbbrevMonths[i];
    }
    for (int i = 0; i < 7; ++i) {
        f.days[i] = kEnglishDays[i];
        f.abbrevDays[i] = kEnglishAbbrevDays[i];
    }
}

// ---- strftime format -> Windows picture ---------------------------------------------

void AppendLiteral(std::string& out, std::string_view text) {
    bool needsQuotes = false;
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') needsQuotes = true;
    if (!needsQuotes) {
        out.append(text);
        return;
    }
    out.push_back('\'');
    for (char c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
}

std::string StrftimeToPicture(std::string_view fmt, locale_t loc, int depth = 0) {
    std::string out, literal;
    const auto flush = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            literal.push_back(fmt[i]);
            continue;
        }
        ++i;
        bool noPad = false;
        while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '_' || fmt[i] == '0' || fmt[i] == '^' || fmt[i] == '#' ||
                                  fmt[i] == 'E' || fmt[i] == 'O')) {
            if (fmt[i] == '-') noPad = true;
            ++i;
        }
        if (i >= fmt.size()) break;
        const char spec = fmt[i];
        const char* piece = nullptr;
        std::string nested;
        switch (spec) {
            case 'd': piece = noPad ? "d" : "dd"; break;
            case 'e': piece = "d"; break;
            case 'm': piece = noPad ? "M" : "MM"; break;
            case 'Y': piece = "yyyy"; break;
            case 'y': piece = "yy"; break;
            case 'b':
            case 'h': piece = "MMM"; break;
            case 'B': piece = "MMMM"; break;
            case 'a': piece = "ddd"; break;
            case 'A': piece = "dddd"; break;
            case 'H': piece = noPad ? "H" : "HH"; break;
            case 'k': piece = "H"; break;
            case 'I': piece = noPad ? "h" : "hh"; break;
            case 'l': piece = "h"; break;
            case 'M': piece = "mm"; break;
            case 'S': piece = "ss"; break;
            case 'p':
            case 'P': piece = "tt"; break;
            case 'T': piece = "HH:mm:ss"; break;
            case 'R': piece = "HH:mm"; break;
            case 'D': piece = "MM/dd/yy"; break;
            case 'F': piece = "yyyy-MM-dd"; break;
            case 'r':
                if (depth < 2) nested = StrftimeToPicture(nl_langinfo_l(T_FMT_AMPM, loc), loc, depth + 1);
                if (nested.empty()) nested = "hh:mm:ss tt";
                break;
            case 'n':
            case 't': literal.push_back(' '); continue;
            case '%': literal.push_back('%'); continue;
            default:
                // Zone names, week numbers and the like have no picture: drop
                // them with the blank before them.
                if (!literal.empty() && literal.back() == ' ') literal.pop_back();
                continue;
        }
        flush();
        out += piece ? std::string(piece) : nested;
    }
    flush();
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool IsPictureLetter(char c) {
    return c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't' || c == 'd' || c == 'M' || c == 'y' || c == 'g';
}

// Drops every `field` token ('s' or 'm') from a time picture with the text that
// belongs to it: a unit written after it ("ss秒") when there is one, else the
// separator before it ("HH:mm:ss" -> "HH:mm").
std::string RemoveField(const std::string& picture, char field) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (c == '\'') quoted = !quoted;
        if (quoted || c != field) {
            out.push_back(c);
            continue;
        }
        while (i + 1 < picture.size() && picture[i + 1] == field) ++i;
        size_t next = i + 1;
        while (next < picture.size() && picture[next] != ' ' && picture[next] != '\'' &&
               !IsPictureLetter(picture[next]) && static_cast<unsigned char>(picture[next]) >= 0x80)
            ++next;
        if (next > i + 1) {
            i = next - 1;  // a unit after the number
            continue;
        }
        size_t k = out.size();
        while (k > 0 && !IsPictureLetter(out[k - 1]) && out[k - 1] != '\'') --k;
        out.erase(k);
    }
    return out;
}

std::string RemoveSeconds(const std::string& picture) { return RemoveField(picture, 's'); }

// Windows SGROUPING text from the C library's grouping bytes.
std::string GroupingFromPosix(const char* g) {
    if (!g || !*g) return "0";
    std::vector<int> groups;
    bool repeats = true;  // the C library repeats the last group unless CHAR_MAX ends the list
    for (; *g; ++g) {
        const int n = static_cast<unsigned char>(*g);
        if (n >= 127) {
            repeats = false;
            break;
        }
        groups.push_back(n);
    }
    if (groups.empty()) return "0";
    // "3;3" repeating is the same as "3" repeating.
    while (repeats && groups.size() >= 2 && groups[groups.size() - 1] == groups[groups.size() - 2]) groups.pop_back();
    std::string out;
    for (int n : groups) {
        if (!out.empty()) out.push_back(';');
        out += std::to_string(n);
    }
    if (repeats) out += ";0";
    return out;
}

// ---- loading ------------------------------------------------------------------------

LocaleFormats BuiltInEnglish() {
    LocaleFormats f;
    f.posixName = "C";
    f.langId = kDefaultLangId;
    FillEnglishNames(f);
    return f;
}

LocaleFormats Invariant() {
    LocaleFormats f = BuiltInEnglish();
    f.langId = MAKELANGID(LANG_INVARIANT, SUBLANG_NEUTRAL);
    f.shortDate = "MM/dd/yyyy";
    f.longDate = "dddd, dd MMMM yyyy";
    f.yearMonth = "yyyy MMMM";
    f.timeFormat = "HH:mm:ss";
    f.shortTime = "HH:mm";
    return f;
}

bool IsCLocaleName(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.substr(0, 2) == "C." ||
           name.substr(0, 6) == "POSIX.";
}

// Opens the UTF-8 form of a locale ("de_DE.ISO-8859-1" is opened as
// "de_DE.UTF-8"): every text this module hands out is UTF-8. Null when the
// C library has no UTF-8 form of it.
locale_t OpenLocale(std::string_view name) {
    std::string base(name), modifier;
    if (const size_t at = base.find('@'); at != std::string::npos) {
        modifier = base.substr(at);
        base.erase(at);
    }
    if (const size_t dot = base.find('.'); dot != std::string::npos) base.erase(dot);
    for (const std::string& candidate : {base + ".UTF-8" + modifier, base + ".utf8" + modifier, std::string(name)}) {
        const locale_t loc = newlocale(LC_ALL_MASK, candidate.c_str(), static_cast<locale_t>(nullptr));
        if (!loc) continue;
        const std::string_view codeset = nl_langinfo_l(CODESET, loc);
        if (codeset == "UTF-8") return loc;
        freelocale(loc);
    }
    return nullptr;
}

LocaleFormats Load(std::string_view name) {
    LocaleFormats f = BuiltInEnglish();
    if (IsCLocaleName(name)) return f;
    std::string language, territory;
    SplitLocaleName(name, language, territory);
    f.langId = LangIdFromLocaleName(name);
    bool known = false;
    for (const auto& p : kDatePictures) {
        if (language == p.language) {
            f.longDate = p.longDate;
            f.yearMonth = p.yearMonth;
            known = true;
        }
    }
    if (!known) f.longDate = "dddd, d MMMM yyyy";
    if (language == "en" && !territory.empty() && territory != "US" && territory != "CA") f.longDate = "dd MMMM yyyy";

    const locale_t loc = OpenLocale(name);
    if (!loc) return f;  // not installed: English formats, the language id kept
    f.posixName = std::string(name);
    f.decimal = nl_langinfo_l(RADIXCHAR, loc);
    if (f.decimal.empty()) f.decimal = ".";
    f.thousand = nl_langinfo_l(THOUSEP, loc);
    f.grouping = f.thousand.empty() ? "0" : GroupingFromPosix(nl_langinfo_l(GROUPING, loc));
    if (const char* neg = nl_langinfo_l(NEGATIVE_SIGN, loc); neg && *neg) f.negativeSign = neg;
    f.positiveSign = nl_langinfo_l(POSITIVE_SIGN, loc);
    f.shortDate = StrftimeToPicture(nl_langinfo_l(D_FMT, loc), loc);
    if (f.shortDate.empty()) f.shortDate = "M/d/yyyy";
    f.timeFormat = StrftimeToPicture(nl_langinfo_l(T_FMT, loc), loc);
    if (f.timeFormat.empty()) f.timeFormat = "HH:mm:ss";
    f.shortTime = RemoveSeconds(f.timeFormat);
    f.am = nl_langinfo_l(AM_STR, loc);
    f.pm = nl_langinfo_l(PM_STR, loc);
    for (int i = 0; i < 12; ++i) {
        f.monthsGenitive[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
        f.months[i] = nl_langinfo_l(static_cast<nl_item>(ALTMON_1 + i), loc);
        if (f.months[i].empty()) f.months[i] = f.monthsGenitive[i];
        f.abbrevMonths[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
        // Some locales pad short names (" 1月"); Windows names carry no blanks.
        while (!f.abbrevMonths[i].empty() && f.abbrevMonths[i].front() == ' ') f.abbrevMonths[i].erase(0, 1);
    }
    for (int i = 0; i < 7; ++i) {
        f.days[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
        f.abbrevDays[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
    }
    freelocale(loc);
    return f;
}

// ---- pictures ---------------------------------------------------------------------------

std::string TwoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Does the picture show the day number (d or dd, outside quotes)? Then month
// names take the genitive form.
bool ShowsDayNumber(std::string_view picture) {
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || picture[i] != 'd') continue;
        size_t n = 1;
        while (i + n < picture.size() && picture[i + n] == 'd') ++n;
        if (n <= 2) return true;
        i += n - 1;
    }
    return false;
}

std::string ExpandPicture(std::string_view picture, const SYSTEMTIME& st, const LocaleFormats& f, bool date,
                          bool time) {
    std::string out;
    const bool genitive = date && ShowsDayNumber(picture);
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            // Quoted text; '' inside (or outside) quotes is one quote.
            size_t j = i + 1;
            if (j < picture.size() && picture[j] == '\'') {
                out.push_back('\'');
                i += 2;
                continue;
            }
            while (j < picture.size()) {
                if (picture[j] == '\'') {
                    if (j + 1 < picture.size() && picture[j + 1] == '\'') {
                        out.push_back('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                out.push_back(picture[j++]);
            }
            i = j + 1;
            continue;
        }
        size_t n = 1;
        while (i + n < picture.size() && picture[i + n] == c) ++n;
        const int count = static_cast<int>(n);
        bool handled = true;
        if (date && c == 'd') {
            if (count == 1) out += std::to_string(st.wDay);
            else if (count == 2) out += TwoDigits(st.wDay);
            else if (count == 3) out += f.abbrevDays[st.wDayOfWeek % 7];
            else out += f.days[st.wDayOfWeek % 7];
        } else if (date && c == 'M') {
            const int m = (st.wMonth - 1) % 12;
            if (count == 1) out += std::to_string(st.wMonth);
            else if (count == 2) out += TwoDigits(st.wMonth);
            else if (count == 3) out += f.abbrevMonths[m];
            else out += genitive ? f.monthsGenitive[m] : f.months[m];
        } else if (date && c == 'y') {
            if (count == 1) out += std::to_string(st.wYear % 100);
            else if (count == 2) out += TwoDigits(st.wYear % 100);
            else out += std::to_string(st.wYear);
        } else if (date && c == 'g') {
            out += "A.D.";
        } else if (time && (c == 'h' || c == 'H')) {
            int h = st.wHour;
            if (c == 'h') h = h % 12 == 0 ? 12 : h % 12;
            out += count == 1 ? std::to_string(h) : TwoDigits(h);
        } else if (time && c == 'm') {
            out += count == 1 ? std::to_string(st.wMinute) : TwoDigits(st.wMinute);
        } else if (time && c == 's') {
            out += count == 1 ? std::to_string(st.wSecond) : TwoDigits(st.wSecond);
        } else if (time && c == 't') {
            const std::string& marker = st.wHour < 12 ? f.am : f.pm;
            if (count == 1) {
                size_t pos = 0;
                if (!marker.empty()) AppendUtf8(out, DecodeUtf8(marker, pos));
            } else {
                out += marker;
            }
        } else {
            handled = false;
        }
        if (!handled) out.append(picture.substr(i, n));
        i += n;
    }
    return out;
}

// Applies the TIME_* flags to a picture.
std::string AdjustTimePicture(std::string picture, DWORD flags) {
    if (flags & TIME_FORCE24HOURFORMAT) {
        bool quoted = false;
        for (char& c : picture) {
            if (c == '\'') quoted = !quoted;
            if (!quoted && c == 'h') c = 'H';
        }
    }
    if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) picture = RemoveSeconds(picture);
    if (flags & TIME_NOMINUTESORSECONDS) picture = RemoveField(picture, 'm');
    if (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) {
        std::string out;
        bool quoted = false;
        for (size_t i = 0; i < picture.size(); ++i) {
            const char c = picture[i];
            if (c == '\'') quoted = !quoted;
            if (!quoted && c == 't') {
                while (i + 1 < picture.size() && picture[i + 1] == 't') ++i;
                while (!out.empty() && out.back() == ' ') out.pop_back();
                // A marker in front: drop the blank that followed it.
                while (out.empty() && i + 1 < picture.size() && picture[i + 1] == ' ') ++i;
                continue;
            }
            out.push_back(c);
        }
        picture = out;
    }
    return picture;
}

bool ValidDate(const SYSTEMTIME& st) {
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool ValidTime(const SYSTEMTIME& st) {
    return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Copies text into a UTF-16 buffer with the Windows size contract.
int ToBuffer(const std::string& text, bool ok, char16_t* buffer, int cch) {
    if (!ok) return 0;
    const std::u16string w = Utf8ToUtf16(text);
    const int needed = static_cast<int>(w.size()) + 1;
    if (cch == 0) return needed;
    if (!buffer || cch < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, w.data(), w.size() * sizeof(char16_t));
    buffer[w.size()] = 0;
    return needed;
}

// ---- numbers -----------------------------------------------------------------------

// Windows SGROUPING text -> group sizes and whether the last repeats.
void ParseGrouping(std::string_view text, std::vector<int>& groups, bool& repeat) {
    groups.clear();
    repeat = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t used = 0;
        const long v = Strtol(text.substr(pos), &used, 10);
        if (!used) break;
        pos += used;
        if (v == 0) {
            repeat = !groups.empty();
            break;
        }
        groups.push_back(static_cast<int>(v));
        if (pos < text.size() && text[pos] == ';') ++pos;
    }
}

std::string GroupDigits(const std::string& digits, const std::vector<int>& groups, bool repeat,
                        const std::string& separator) {
    if (groups.empty() || separator.empty()) return digits;
    std::vector<std::string> parts;  // from the right
    size_t end = digits.size();
    size_t gi = 0;
    while (end > 0) {
        int size;
        if (gi < groups.size()) size = groups[gi++];
        else if (repeat) size = groups.back();
        else size = static_cast<int>(end);
        const size_t take = std::min(end, static_cast<size_t>(size));
        parts.push_back(digits.substr(end - take, take));
        end -= take;
    }
    std::string out;
    for (size_t i = parts.size(); i-- > 0;) {
        out += parts[i];
        if (i) out += separator;
    }
    return out;
}

}  // namespace

// ---- language ids ---------------------------------------------------------------------

LANGID LangIdFromLocaleName(std::string_view name) {
    if (IsCLocaleName(name)) return kDefaultLangId;
    std::string language, territory;
    SplitLocaleName(name, language, territory);
    // Serbian written in Latin letters has its own id.
    if (language == "sr" && name.find("@latin") != std::string_view::npos) return 0x241A;
    const LangRow* row = FindLanguage(language, territory);
    return row ? row->id : kDefaultLangId;
}

std::string LocaleNameFromLangId(LANGID id) {
    const LangRow* primaryMatch = nullptr;
    for (const auto& row : kLanguages) {
        if (row.id == id) return row.name;
        if (!primaryMatch && PRIMARYLANGID(row.id) == PRIMARYLANGID(id)) primaryMatch = &row;
    }
    if (id == 0x241A) return "sr_RS@latin";
    return primaryMatch ? primaryMatch->name : "en_US";
}

std::string EnvironmentLocaleName(int category) {
    const char* categoryVar = nullptr;
    switch (category) {
        case LC_MESSAGES: categoryVar = "LC_MESSAGES"; break;
        case LC_NUMERIC: categoryVar = "LC_NUMERIC"; break;
        case LC_TIME: categoryVar = "LC_TIME"; break;
        case LC_MONETARY: categoryVar = "LC_MONETARY"; break;
        case LC_COLLATE: categoryVar = "LC_COLLATE"; break;
        case LC_CTYPE: categoryVar = "LC_CTYPE"; break;
        default: break;
    }
    for (const char* var : {"LC_ALL", categoryVar, "LANG"}) {
        if (!var) continue;
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}

LANGID GetUserDefaultLangID() { return LangIdFromLocaleName(EnvironmentLocaleName(LC_MESSAGES)); }
LANGID GetUserDefaultUILanguage() { return GetUserDefaultLangID(); }
LANGID GetSystemDefaultLangID() { return GetUserDefaultLangID(); }
LCID GetUserDefaultLCID() { return MAKELCID(GetUserDefaultLangID(), SORT_DEFAULT); }
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
LCID GetThreadLocale() { return GetUserDefaultLCID(); }

std::string GetUserDefaultLocaleName() {
    std::string name = LocaleNameFromLangId(GetUserDefaultLangID());
    if (const size_t at = name.find('@'); at != std::string::npos) name.erase(at);
    for (char& c : name)
        if (c == '_') c = '-';
    return name;
}

// ---- locale data --------------------------------------------------------------------------

std::shared_ptr<const LocaleFormats> LoadLocaleFormats(std::string_view posixName) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const LocaleFormats>, std::less<>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    // The same name can resolve differently once LOCPATH changes (tests point
    // it at locales they generate), so the key includes it.
    const char* locpath = std::getenv("LOCPATH");
    std::string key(posixName);
    key += '\n';
    if (locpath) key += locpath;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto formats = std::make_shared<const LocaleFormats>(Load(posixName));
    cache.emplace(key, formats);
    return formats;
}

std::shared_ptr<const LocaleFormats> FormatsForLcid(LCID lcid, int category) {
    const LANGID lang = LANGIDFROMLCID(lcid);
    if (lang == LANGIDFROMLCID(LOCALE_INVARIANT)) {
        static const auto invariant = std::make_shared<const LocaleFormats>(Invariant());
        return invariant;
    }
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL ||
        PRIMARYLANGID(lang) == LANG_NEUTRAL)
        return LoadLocaleFormats(EnvironmentLocaleName(category));
    // The user's own locale when it is the same language id (keeps its code set
    // and modifiers); else the main locale of the id.
    const std::string user = EnvironmentLocaleName(category);
    if (LangIdFromLocaleName(user) == lang && !IsCLocaleName(user)) return LoadLocaleFormats(user);
    return LoadLocaleFormats(LocaleNameFromLangId(lang) + ".UTF-8");
}

// ---- GetLocaleInfo ---------------------------------------------------------------------------

std::string GetLocaleInfo(LCID lcid, LCTYPE type) {
    type &= ~LOCALE_NOUSEROVERRIDE;
    if (type & LOCALE_RETURN_NUMBER) {
        SetLastError(ERROR_INVALID_FLAGS);
        return {};
    }
    const bool isTime = (type >= LOCALE_SDATE && type <= 0x004F) || type == LOCALE_SSHORTTIME ||
                        type == LOCALE_STIMEFORMAT || type == LOCALE_SYEARMONTH || type == LOCALE_ICALENDARTYPE ||
                        type == LOCALE_IFIRSTDAYOFWEEK;
    const auto f = FormatsForLcid(lcid, isTime ? LC_TIME : LC_NUMERIC);
    const auto hex4 = [](unsigned v) { return Format("%04x", v); };
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) return f->days[(type - LOCALE_SDAYNAME1 + 1) % 7];
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
        return f->abbrevDays[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) return f->months[type - LOCALE_SMONTHNAME1];
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
        return f->abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
    std::string language, territory;
    SplitLocaleName(LocaleNameFromLangId(f->langId), language, territory);
    switch (type) {
        case LOCALE_ILANGUAGE: return hex4(f->langId);
        case LOCALE_SISO639LANGNAME: return language;
        case LOCALE_SISO3166CTRYNAME: return territory;
        case LOCALE_SNAME: return territory.empty() ? language : language + "-" + territory;
        case LOCALE_IDEFAULTCODEPAGE: return "65001";
        case LOCALE_IDEFAULTANSICODEPAGE: return "65001";
        case LOCALE_IMEASURE: return territory == "US" ? "1" : "0";
        case LOCALE_SDECIMAL: return f->decimal;
        case LOCALE_STHOUSAND: return f->thousand;
        case LOCALE_SGROUPING: return f->grouping;
        case LOCALE_IDIGITS: return std::to_string(f->digits);
        case LOCALE_ILZERO: return std::to_string(f->leadingZero);
        case LOCALE_INEGNUMBER: return std::to_string(f->negativeOrder);
        case LOCALE_SNEGATIVESIGN: return f->negativeSign;
        case LOCALE_SPOSITIVESIGN: return f->positiveSign;
        case LOCALE_SSHORTDATE: return f->shortDate;
        case LOCALE_SLONGDATE: return f->longDate;
        case LOCALE_SYEARMONTH: return f->yearMonth;
        case LOCALE_STIMEFORMAT: return f->timeFormat;
        case LOCALE_SSHORTTIME: return f->shortTime;
        case LOCALE_S1159: return f->am;
        case LOCALE_S2359: return f->pm;
        case LOCALE_ITIME: return f->timeFormat.find('H') != std::string::npos ? "1" : "0";
        case LOCALE_ICALENDARTYPE: return "1";
        case LOCALE_IFIRSTDAYOFWEEK: return territory == "US" || territory == "CA" || territory == "JP" ? "6" : "0";
        case LOCALE_SDATE: {
            for (char c : f->shortDate)
                if (c != 'd' && c != 'M' && c != 'y' && c != '\'') return std::string(1, c);
            return "/";
        }
        case LOCALE_STIME: {
            for (char c : f->timeFormat)
                if (c != 'h' && c != 'H' && c != 'm' && c != 's' && c != 't' && c != '\'') return std::string(1, c);
            return ":";
        }
        default: SetLastError(ERROR_INVALID_FLAGS); return {};
    }
}

int GetLocaleInfoW(LCID lcid, LCTYPE type, char16_t* buffer, int cch) {
    if (cch < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    const std::string value = GetLocaleInfo(lcid, type);
    return ToBuffer(value, GetLastError() == ERROR_SUCCESS, buffer, cch);
}

// ---- dates and times ----------------------------------------------------------------------

std::string GetDateFormat(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char* picture) {
    const DWORD formatFlags = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
    if ((picture && formatFlags) || (formatFlags & (formatFlags - 1)) ||
        (flags & ~(formatFlags | DATE_USE_ALT_CALENDAR | LOCALE_NOUSEROVERRIDE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return {};
    }
    SYSTEMTIME date;
    if (st) {
        date = *st;
    } else {
        GetLocalTime(&date);
    }
    if (!ValidDate(date)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    date.wDayOfWeek = static_cast<WORD>(DayOfWeek(date.wYear, date.wMonth, date.wDay));
    const auto f = FormatsForLcid(lcid, LC_TIME);
    std::string pic;
    if (picture) pic = picture;
    else if (flags & DATE_LONGDATE) pic = f->longDate;
    else if (flags & DATE_YEARMONTH) pic = f->yearMonth;
    else pic = f->shortDate;
    return ExpandPicture(pic, date, *f, true, false);
}

std::string GetTimeFormat(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char* picture) {
    if (flags & ~(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                  LOCALE_NOUSEROVERRIDE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return {};
    }
    SYSTEMTIME t;
    if (st) {
        t = *st;
    } else {
        GetLocalTime(&t);
    }
    if (!ValidTime(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    const auto f = FormatsForLcid(lcid, LC_TIME);
    const std::string pic = AdjustTimePicture(picture ? std::string(picture) : f->timeFormat, flags);
    return ExpandPicture(pic, t, *f, false, true);
}

int GetDateFormatW(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture, char16_t* buffer,
                   int cch) {
    SetLastError(ERROR_SUCCESS);
    const std::string pic = picture ? Utf16ToUtf8(picture) : std::string();
    const std::string text = GetDateFormat(lcid, flags, st, picture ? pic.c_str() : nullptr);
    return ToBuffer(text, GetLastError() == ERROR_SUCCESS, buffer, cch);
}

int GetTimeFormatW(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture, char16_t* buffer,
                   int cch) {
    SetLastError(ERROR_SUCCESS);
    const std::string pic = picture ? Utf16ToUtf8(picture) : std::string();
    const std::string text = GetTimeFormat(lcid, flags, st, picture ? pic.c_str() : nullptr);
    return ToBuffer(text, GetLastError() == ERROR_SUCCESS, buffer, cch);
}

// ---- numbers ------------------------------------------------------------------------------------

std::string GetNumberFormat(LCID lcid, DWORD flags, const char* value, const NUMBERFMT* format) {
    if (flags & ~LOCALE_NOUSEROVERRIDE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return {};
    }
    if (!value || (format && (!format->lpDecimalSep || !format->lpThousandSep || format->NegativeOrder > 4))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    // Parse: optional '-', digits, optional '.' digits.
    std::string_view v(value);
    bool negative = false;
    if (!v.empty() && v.front() == '-') {
        negative = true;
        v.remove_prefix(1);
    }
    const size_t dot = v.find('.');
    std::string intPart(v.substr(0, dot));
    std::string fracPart(dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1));
    const auto allDigits = [](const std::string& s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if ((intPart.empty() && fracPart.empty()) || !allDigits(intPart) || !allDigits(fracPart)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }

    std::string decimalSep, thousandSep;
    std::vector<int> groups;
    bool repeat = false;
    UINT digits, leadingZero, negativeOrder;
    std::string negativeSign = "-";
    if (format) {
        digits = format->NumDigits;
        leadingZero = format->LeadingZero;
        negativeOrder = format->NegativeOrder;
        decimalSep = format->lpDecimalSep;
        thousandSep = format->lpThousandSep;
        // 3 -> "3;0", 32 -> "3;2;0", 30 -> "3": the digits, a final 0 meaning no repeat.
        const std::string g = std::to_string(format->Grouping);
        std::string text;
        for (size_t i = 0; i < g.size(); ++i) {
            if (i) text.push_back(';');
            text.push_back(g[i]);
        }
        if (g.back() != '0') text += ";0";
        else if (g.size() > 1) text.erase(text.size() - 2);
        ParseGrouping(text, groups, repeat);
    } else {
        const auto f = FormatsForLcid(lcid, LC_NUMERIC);
        digits = f->digits;
        leadingZero = f->leadingZero;
        negativeOrder = f->negativeOrder;
        decimalSep = f->decimal;
        thousandSep = f->thousand;
        negativeSign = f->negativeSign;
        ParseGrouping(f->grouping, groups, repeat);
    }
    if (digits > 9) digits = 9;

    // Round half away from zero to `digits` decimals, on the decimal text.
    std::string all = intPart + fracPart;
    const size_t intLen = intPart.size();
    if (fracPart.size() > digits) {
        const bool roundUp = fracPart[digits] >= '5';
        all.resize(intLen + digits);
        if (roundUp) {
            size_t k = all.size();
            while (k > 0) {
                if (all[k - 1] == '9') {
                    all[k - 1] = '0';
                    --k;
                } else {
                    ++all[k - 1];
                    break;
                }
            }
            if (k == 0) all.insert(all.begin(), '1');
        }
    } else {
        all.append(digits - fracPart.size(), '0');
    }
    const size_t newIntLen = all.size() - digits;
    std::string ip = all.substr(0, newIntLen);
    const std::string fp = all.substr(newIntLen);
    while (ip.size() > 1 && ip.front() == '0') ip.erase(0, 1);
    if (ip == "0" && !leadingZero && digits > 0) ip.clear();
    if (ip.empty() && (leadingZero || digits == 0)) ip = "0";
    std::string number = GroupDigits(ip, groups, repeat, thousandSep);
    if (digits > 0) number += decimalSep + fp;
    bool isZero = true;
    for (char c : all)
        if (c != '0') isZero = false;
    if (!negative || isZero) return number;
    switch (negativeOrder) {
        case 0: return "(" + number + ")";
        case 2: return negativeSign + " " + number;
        case 3: return number + negativeSign;
        case 4: return number + " " + negativeSign;
        default: return negativeSign + number;
    }
}

std::string FormatGroupedInteger(long long value, LCID lcid) {
    const auto f = FormatsForLcid(lcid, LC_NUMERIC);
    NUMBERFMT fmt{};
    fmt.NumDigits = 0;
    fmt.LeadingZero = f->leadingZero;
    fmt.lpDecimalSep = f->decimal.c_str();
    fmt.lpThousandSep = f->thousand.c_str();
    fmt.NegativeOrder = f->negativeOrder;
    // Express the locale grouping as NUMBERFMT digits ("3;2;0" -> 32, "3" -> 30).
    std::vector<int> groups;
    bool repeat = false;
    ParseGrouping(f->grouping, groups, repeat);
    UINT g = 0;
    for (int n : groups) g = g * 10 + static_cast<UINT>(n);
    if (!groups.empty() && !repeat) g *= 10;
    fmt.Grouping = g;
    std::string text = GetNumberFormat(lcid, 0, FormatInt(value).c_str(), &fmt);
    if (value < 0 && f->negativeSign != "-" && !text.empty() && text[0] == '-')
        text = f->negativeSign + text.substr(1);
    return text;
}

}  // namespace sys
