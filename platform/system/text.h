// Text: UTF-8 <-> UTF-16 conversion, UTF-16 lengths and truncation, the one
// shared upper-casing rule, case-insensitive comparison, and number parsing and
// formatting that never depend on the process locale.
//
// Case mapping
// ------------
// UpperCase/UpperCaseChar is THE upper-casing rule of the whole program: every
// place that upper-cases a key (registry names, index keys, the xBase UPPER()
// function, plug-in and extension matching, case-insensitive comparison) uses
// it, so that a key upper-cased in one place gives exactly the same bytes in
// every other. It is the Unicode simple upper-case mapping: one code point to
// one code point, no locale, no context. Consequences worth knowing:
//   - "ß" stays "ß" (its upper case "SS" is two code points);
//   - Turkish dotless "ı" (U+0131) becomes "I", dotted "i" becomes "I",
//     "İ" (U+0130) stays as it is;
//   - the UTF-8 byte length can change ("ı" is two bytes, "I" one; "ɐ" is two
//     bytes, "Ɐ" three), the UTF-16 length never does.
// Bytes that are not valid UTF-8 pass through UpperCase/LowerCase unchanged.
// The tables are generated (see gen_case_tables.py, Unicode 14.0; the result is
// identical to ICU's u_toupper/u_tolower) and cover all of Unicode. Stored
// index keys depend on them: regenerating from another Unicode version changes
// keys of characters new to that version, so do it deliberately.
//
// Number parsing follows the Windows C runtime: `long` is 32 bits there, so
// Strtoul/Wcstoul work in 32-bit unsigned arithmetic and Atoi/Wtoi/Strtol
// saturate at the 32-bit limits.
#pragma once

#include <cstddef>
#include <cstdarg>
#include <string>
#include <string_view>

namespace sys {

// ---- UTF-8 / UTF-16 ---------------------------------------------------------

// Each maximal ill-formed subsequence (overlong forms, encoded surrogates,
// values above U+10FFFF, truncated sequences, stray continuation bytes)
// becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-16 code units Utf8ToUtf16(utf8) would produce.
size_t Utf16Length(std::string_view utf8);
// The longest prefix of utf8 whose UTF-16 form has at most maxUnits units,
// cut on a code-point boundary (a code point that would need a surrogate pair
// is dropped whole when only one unit is left).
std::string TruncateUtf16(std::string_view utf8, size_t maxUnits);
// The first maxUnits units, one fewer when the cut would split a surrogate pair.
std::u16string TruncateUtf16(std::u16string_view s, size_t maxUnits);

// Decodes one code point at utf8[pos]; advances pos. Returns U+FFFD for an
// ill-formed subsequence (pos then advances past that subsequence only).
char32_t DecodeUtf8(std::string_view utf8, size_t& pos);
// Appends the UTF-8 form of c (surrogates and values above U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, char32_t c);
void AppendUtf16(std::u16string& out, char32_t c);

// ---- case -----------------------------------------------------------------

char32_t UpperCaseChar(char32_t c);
char32_t LowerCaseChar(char32_t c);
std::string UpperCase(std::string_view utf8);
std::u16string UpperCase(std::u16string_view s);
std::string LowerCase(std::string_view utf8);
std::u16string LowerCase(std::u16string_view s);

// <0, 0, >0 comparing the upper-cased code points one by one (a shorter string
// that is a prefix of the other sorts first). Invalid UTF-8 bytes compare above
// every code point, by byte value; lone surrogates compare as their own value.
int CompareNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// ---- number parsing (locale-free, Windows C runtime rules) -------------------

// atoi/_wtoi: skip leading white space, optional sign, decimal digits; stops at
// the first other character; 0 when there are no digits; saturates at
// INT_MIN/INT_MAX.
int Atoi(std::string_view s);
int Wtoi(std::u16string_view s);

// strtoul/wcstoul with 32-bit unsigned long: leading white space, optional
// sign, base 0 picks 16 for "0x"/"0X", 8 for a leading "0", else 10; base 16
// also accepts "0x". A leading '-' negates modulo 2^32 ("-1" -> 0xFFFFFFFF).
// Overflow gives 0xFFFFFFFF. *consumed (may be null) receives the number of
// characters used, 0 when nothing was converted. A base other than 0 or 2..36
// converts nothing.
unsigned long Strtoul(std::string_view s, size_t* consumed, int base);
unsigned long Wcstoul(std::u16string_view s, size_t* consumed, int base);
// strtol/wcstol with 32-bit long: saturates at -2147483648 / 2147483647.
long Strtol(std::string_view s, size_t* consumed, int base);
long Wcstol(std::u16string_view s, size_t* consumed, int base);

// strtod with '.' as the decimal point whatever the locale: leading white
// space, sign, decimal or hexadecimal ("0x1.8p3") forms, "inf", "infinity",
// "nan". Overflow gives +-HUGE_VAL. *consumed (may be null) as for Strtoul.
double Strtod(std::string_view s, size_t* consumed);
double Wcstod(std::u16string_view s, size_t* consumed);

// ---- formatting (locale-free) -----------------------------------------------

std::string FormatInt(long long v);
std::string FormatUInt(unsigned long long v);
// Fixed notation with `decimals` digits after '.', rounded to nearest;
// decimals < 0 gives the shortest text that reads back to the same double.
std::string FormatDouble(double v, int decimals);
// printf-style formatting with the C locale ('.' decimal point, no grouping),
// whatever locale the process or thread has set.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* fmt, va_list args);

}  // namespace sys
