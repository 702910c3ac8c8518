// How drawing records write and read their one-line text: numbers formatted
// the printf way ("%d", "%u", "%f", "%.12f") but without the process locale
// (a comma decimal point would break the comma-separated form), the comma
// tokenizer of the stroke records and the comma-run splitter of the shape
// records, and the number readers each uses. The text is outside input: the
// readers never read past a token and report failure by their own rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace drawing_text {

// ---- writing ----
void AppendInt(std::string& out, long long v);
void AppendUnsigned(std::string& out, unsigned long long v);
// Fixed notation with `decimals` digits after the point ("%f" is 6).
void AppendFixed(std::string& out, double v, int decimals = 6);

// ---- comma tokens ----
// Cuts a text at commas the way the stroke records do: from the position,
// commas are skipped, the token runs to the next comma and the position
// moves behind it; with nothing but commas left the token is empty and the
// position becomes -1. Asking again at -1 throws TokenError.
struct TokenError : std::runtime_error {
    TokenError() : std::runtime_error("invalid argument") {}
};
class CommaTokens {
public:
    explicit CommaTokens(std::string_view text) : m_text(text) {}
    std::string_view Next();
    bool AtEnd() const { return m_pos < 0; }

private:
    std::string_view m_text;
    long long m_pos = 0;
};

// Leading white space skipped, then the longest number that fits; 0 when
// there is none. Integers saturate at the 32-bit limits.
int32_t ReadInt(std::string_view token);
double ReadFloat(std::string_view token);

// ---- comma runs ----
// The parts between runs of commas: the part before the first comma (empty
// when the text starts with one), each part between two runs, and the part
// after the last comma only when it is not empty.
std::vector<std::string> SplitCommaRuns(std::string_view text);

// Leading white space skipped; throws std::invalid_argument when no number
// starts there and std::out_of_range when it does not fit (the standard
// library's stoi and stof rules, base 10 for integers).
int32_t ParseInt(const std::string& token);
float ParseFloat(const std::string& token);
// As ParseInt, up to the 32-bit unsigned limit (negative values wrap).
uint32_t ParseUnsigned(const std::string& token);

}  // namespace drawing_text
