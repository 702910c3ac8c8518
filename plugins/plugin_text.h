// Text conversions at the plug-in boundary. Narrow plug-in text is in the
// system ANSI code page, which is UTF-8 here; wide text is UTF-16. Fixed text
// arrays are copied with truncation and always terminated; lists are
// double-NUL-terminated (an empty text ends them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plugtext {

// A null narrow text becomes an empty wide text, and the other way round.
std::u16string ToWide(const char* narrow);
std::string ToNarrow(const char16_t* wide);
std::u16string ToWide(std::string_view narrow);
std::string ToNarrow(std::u16string_view wide);

// Texts held in fixed arrays: up to the terminator or the array's end.
std::u16string FromFixed(const char16_t* array, std::size_t capacity);
std::string FromFixed(const char* array, std::size_t capacity);
// Copies with truncation to capacity - 1 units (cut on a code-point
// boundary) and a terminator. Nothing happens for a zero capacity.
void CopyFixed(char16_t* array, std::size_t capacity, std::u16string_view text);
void CopyFixed(char* array, std::size_t capacity, std::string_view text);

// Lists. A null list counts as empty.
std::vector<std::u16string> SplitList(const char16_t* list);
std::vector<std::string> SplitList(const char* list);
// New double-NUL-terminated lists (new[]; free with FreeText).
char16_t* DupMultiString(const char16_t* list);
char16_t* AnsiMultiStringToWide(const char* list);
char* WideMultiStringToAnsi(const char16_t* list);
char16_t* MakeList(const std::vector<std::u16string>& texts);
// New single texts (new[]; a null source gives an empty text).
char16_t* DupString(const char16_t* text);
char16_t* DupStringFromNarrow(const char* text);
char* DupNarrowFromWide(const char16_t* text);
void FreeText(const char16_t* text);
void FreeText(const char* text);

// Last path component ('/' separated).
std::string FileNameOf(std::string_view path);
// Text after the last '.' of the last component; empty when none.
std::string ExtensionOf(std::string_view path);

}  // namespace plugtext
