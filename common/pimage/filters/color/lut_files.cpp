#include "common/pimage/filters/color/lut_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include "common/pimage/filters/framework/filter_strings.h"
#include "platform/system/fs.h"
#include "platform/system/text.h"

namespace {

// ---- text ------------------------------------------------------------------------------

// Line terminators and white space as regular expressions of the ECMAScript
// grammar know them (the readers' syntax is given in those terms).
bool IsLineTerminator(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }

bool IsPatternSpace(char32_t c) {
    return (c >= 9 && c <= 13) || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// White space as the stream reads of numbers skip it.
bool IsStreamSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string CleanUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) sys::AppendUtf8(out, sys::DecodeUtf8(s, pos));
    return out;
}

std::string_view TrimPatternSpace(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t p = begin;
        if (!IsPatternSpace(sys::DecodeUtf8(s, p))) break;
        begin = p;
    }
    std::size_t end = begin, kept = begin;
    while (end < s.size()) {
        const char32_t c = sys::DecodeUtf8(s, end);
        if (!IsPatternSpace(c)) kept = end;
    }
    return s.substr(begin, kept - begin);
}

// A stream read of a float at `pos` (white space skipped first): sign,
// digits, point, digits, exponent; false when no number starts there, it is
// out of range or not finite. `pos` moves past the number.
bool ReadStreamFloat(std::string_view t, std::size_t& pos, float& out) {
    std::size_t p = pos;
    while (p < t.size() && IsStreamSpace(t[p])) ++p;
    const std::size_t begin = p;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
    std::size_t digits = 0;
    while (p < t.size() && IsDigit(t[p])) ++p, ++digits;
    if (p < t.size() && t[p] == '.') {
        ++p;
        while (p < t.size() && IsDigit(t[p])) ++p, ++digits;
    }
    if (digits == 0) return false;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
        if (q < t.size() && IsDigit(t[q])) {
            while (q < t.size() && IsDigit(t[q])) ++q;
            p = q;
        }
    }
    const char* first = t.data() + begin + (t[begin] == '+' ? 1 : 0);
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(first, t.data() + p, v);
    if (ec != std::errc() || end != t.data() + p || !std::isfinite(v)) return false;
    out = v;
    pos = p;
    return true;
}

// The next word (after white space) as an int, a sign allowed; false when
// there is none, it is not wholly a number (a word such as "3DMESH") or it
// does not fit.
bool ReadIntWord(std::string_view t, std::size_t& pos) {
    std::size_t p = pos;
    while (p < t.size() && IsStreamSpace(t[p])) ++p;
    const std::size_t begin = p;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
    const std::size_t digitsFrom = p;
    while (p < t.size() && IsDigit(t[p])) ++p;
    if (p == digitsFrom || (p < t.size() && !IsStreamSpace(t[p]))) return false;
    long long v = 0;
    const char* first = t.data() + begin + (t[begin] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, t.data() + p, v);
    if (ec != std::errc() || end != t.data() + p || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    pos = p;
    return true;
}

// An unsigned 32-bit number after optional white space (a plus sign
// allowed); false for none, a minus sign or a value past 32 bits.
bool ReadUnsigned(std::string_view t, std::size_t& pos, std::uint32_t& out) {
    std::size_t p = pos;
    while (p < t.size() && IsStreamSpace(t[p])) ++p;
    if (p < t.size() && t[p] == '+') ++p;
    const std::size_t from = p;
    while (p < t.size() && IsDigit(t[p])) ++p;
    if (p == from) return false;
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data() + from, t.data() + p, v);
    if (ec != std::errc() || end != t.data() + p) return false;
    out = v;
    pos = p;
    return true;
}

// ---- progress ----------------------------------------------------------------------------

bool Cancelled(const LUTFileProgress& p) { return p.Cancel && *p.Cancel; }
void SetRange(const LUTFileProgress& p, std::uint32_t maximum) {
    if (p.SetRange) p.SetRange(0, static_cast<int>(std::min<std::uint32_t>(maximum, std::numeric_limits<int>::max())));
}
void SetPos(const LUTFileProgress& p, std::uint32_t position) {
    if (p.SetPos) p.SetPos(static_cast<int>(std::min<std::uint32_t>(position, std::numeric_limits<int>::max())));
}

int Fail(int status, std::vector<float>& values, LUTSize& size, std::string& title) {
    values.clear();
    values.shrink_to_fit();
    size = {0, 0, 0};
    title.clear();
    return status;
}

// ---- ".cube" patterns ------------------------------------------------------------------

// The title: the first "TITLE" with two double quotes after it on its line;
// the text between the last two of them.
std::string FindCubeTitle(std::string_view t) {
    std::size_t from = 0;
    while (from < t.size()) {
        const std::size_t at = t.find("TITLE", from);
        if (at == std::string_view::npos) break;
        std::size_t p = at + 5, last = std::string_view::npos, before = std::string_view::npos, lineEnd = t.size();
        while (p < t.size()) {
            const std::size_t here = p;
            const char32_t c = sys::DecodeUtf8(t, p);
            if (IsLineTerminator(c)) {
                lineEnd = here;
                break;
            }
            if (c == U'"') before = last, last = here;
        }
        if (before != std::string_view::npos) return CleanUtf8(t.substr(before + 1, last - before - 1));
        // A later "TITLE" on the same line has fewer quotes after it still.
        from = std::max(lineEnd, at + 1);
    }
    return {};
}

// The grid size: the first "LUT_3D_SIZE", white space and digits. False
// without one; *tooLarge for a number past kMaxLUTGridSize.
bool FindCubeSize(std::string_view t, std::uint32_t& n, bool& tooLarge) {
    static constexpr std::string_view kKey = "LUT_3D_SIZE";
    tooLarge = false;
    std::size_t from = 0;
    while (from < t.size()) {
        const std::size_t at = t.find(kKey, from);
        if (at == std::string_view::npos) return false;
        std::size_t p = at + kKey.size();
        while (p < t.size()) {
            std::size_t q = p;
            if (!IsPatternSpace(sys::DecodeUtf8(t, q))) break;
            p = q;
        }
        std::size_t q = p;
        while (q < t.size() && IsDigit(t[q])) ++q;
        if (p > at + kKey.size() && q > p) {
            std::uint64_t v = 0;
            for (std::size_t i = p; i < q && v <= kMaxLUTGridSize; ++i) v = v * 10 + static_cast<unsigned>(t[i] - '0');
            tooLarge = v > kMaxLUTGridSize;
            n = static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxLUTGridSize));
            return true;
        }
        from = at + 1;
    }
    return false;
}

// Where the data of a ".cube" file starts: the first line start from which
// white space, three numbers (digits, optionally any one character and
// digits) separated by white space and trailing white space reach the end of
// a line; white space may run over line ends. Found in one pass, every
// state of the pattern keeping the earliest start that reaches it.
std::size_t FindCubeDataStart(std::string_view t) {
    enum State { S0, D1, P1, F1, W1, D2, P2, F2, W2, D3, P3, F3, T, kStates };
    constexpr std::size_t kNone = std::string_view::npos;
    std::array<std::size_t, kStates> start;
    start.fill(kNone);
    std::size_t best = kNone;
    bool lineStart = true;
    std::size_t pos = 0;
    for (;;) {
        if (lineStart) start[S0] = std::min(start[S0], pos);
        std::size_t next = pos;
        const char32_t c = pos < t.size() ? sys::DecodeUtf8(t, next) : U'\n';
        const bool term = IsLineTerminator(c);
        if (term)
            for (State s : {D3, F3, T}) best = std::min(best, start[s]);
        if (pos >= t.size()) break;
        const bool space = IsPatternSpace(c), digit = c >= U'0' && c <= U'9', any = !term;
        std::array<std::size_t, kStates> to;
        to.fill(kNone);
        auto go = [&](State s, std::size_t from) { to[s] = std::min(to[s], from); };
        for (int s = 0; s < kStates; ++s) {
            const std::size_t from = start[s];
            if (from == kNone) continue;
            switch (s) {
                case S0:
                    if (space) go(S0, from);
                    if (digit) go(D1, from);
                    break;
                case D1: case D2: case D3: {
                    const int k = (s - D1) / 4;
                    if (digit) go(State(s), from);
                    if (any) go(State(s + 1), from);  // the one character of the fraction
                    if (space) go(k < 2 ? State(s + 3) : T, from);
                    break;
                }
                case P1: case P2: case P3:
                    if (digit) go(State(s + 1), from);
                    break;
                case F1: case F2: case F3: {
                    const int k = (s - F1) / 4;
                    if (digit) go(State(s), from);
                    if (space) go(k < 2 ? State(s + 1) : T, from);
                    break;
                }
                case W1: case W2:
                    if (space) go(State(s), from);
                    if (digit) go(State(s + 1), from);
                    break;
                default:  // T
                    if (space) go(T, from);
                    break;
            }
        }
        start = to;
        lineStart = term;
        pos = next;
        if (best != kNone && std::all_of(start.begin(), start.end(), [&](std::size_t s) { return s >= best; })) break;
    }
    return best;
}

// The text of a resource string, or its built-in English text.
std::string ResourceText(unsigned id, const char* fallback) {
    std::string text;
    if (!LoadFilterString(id, &text)) text = fallback;
    return text;
}

// A title or comment on one line of its own.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// ---- ".3dl" lines ------------------------------------------------------------------------

// The text's lines (a line ends at a line feed; a carriage return before it
// goes, as a text-mode read drops it).
class LineReader {
public:
    explicit LineReader(std::string_view t) : m_text(t) {}
    bool Next(std::string_view& line) {
        if (m_pos >= m_text.size()) return false;
        std::size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos) end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_pos = end + 1;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::string_view SkipLeadingSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsStreamSpace(s[i])) ++i;
    return s.substr(i);
}

// Pattern white space at p, at least one when `required`.
bool SkipPatternSpace(std::string_view s, std::size_t& p, bool required) {
    const std::size_t from = p;
    while (p < s.size()) {
        std::size_t q = p;
        if (!IsPatternSpace(sys::DecodeUtf8(s, q))) break;
        p = q;
    }
    return !required || p > from;
}

bool SkipDigits(std::string_view s, std::size_t& p) {
    const std::size_t from = p;
    while (p < s.size() && IsDigit(s[p])) ++p;
    return p > from;
}

// "#", white space, "Description" or the local word for it, ":" and the
// rest of the line (without line terminators) as *capture.
bool MatchDescription(std::string_view line, const std::string& localWord, std::string_view& capture) {
    if (line.empty() || line[0] != '#') return false;
    std::size_t p = 1;
    SkipPatternSpace(line, p, false);
    std::string_view rest = line.substr(p);
    std::size_t word = 0;
    if (rest.substr(0, 11) == "Description" && rest.substr(11, 1) == ":") word = 11;
    else if (!localWord.empty() && rest.substr(0, localWord.size()) == localWord &&
             rest.substr(localWord.size(), 1) == ":")
        word = localWord.size();
    else
        return false;
    capture = rest.substr(word + 1);
    for (std::size_t q = 0; q < capture.size();)
        if (IsLineTerminator(sys::DecodeUtf8(capture, q))) return false;
    return true;
}

// "Mesh", white space, digits, white space, digits, end of line.
bool MatchMeshLine(std::string_view line) {
    if (line.substr(0, 4) != "Mesh") return false;
    std::size_t p = 4;
    return SkipPatternSpace(line, p, true) && SkipDigits(line, p) && SkipPatternSpace(line, p, true) &&
           SkipDigits(line, p) && p == line.size();
}

// Progress steps: the range halved (and the step doubled) until it is at
// most `limit`.
std::uint32_t ProgressStep(std::uint32_t& range, std::uint32_t limit) {
    std::uint32_t step = 1;
    while (range > limit) range /= 2, step *= 2;
    return step;
}

bool ValidTable(const std::vector<float>& values, const LUTSize& size) {
    const std::uint64_t n = size[0];
    return n <= kMaxLUTGridSize && values.size() >= 3 * n * n * n;
}

}  // namespace

// ---- reading ---------------------------------------------------------------------------------

std::string ReadTextFileUtf8(const std::filesystem::path& path, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return {};
    if (static_cast<std::uintmax_t>(length) > kMaxLUTFileBytes) {
        if (tooLarge) *tooLarge = true;
        return {};
    }
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(length), '\0');
    if (length > 0 && !in.read(text.data(), length)) return {};
    return text;
}

int ParseCubeLUT(std::string_view text, std::vector<float>& values, LUTSize& size, std::string& title,
                 const LUTFileProgress& progress) {
    Fail(kLUTDone, values, size, title);
    if (text.empty()) return kLUTCannotOpen;
    if (Cancelled(progress)) return kLUTCancelled;
    title = FindCubeTitle(text);
    std::uint32_t n = 0;
    bool tooLarge = false;
    if (!FindCubeSize(text, n, tooLarge) || tooLarge) return Fail(kLUTMalformed, values, size, title);
    size = {n, n, n};
    const std::uint32_t entries = n * n * n;
    const std::size_t dataStart = FindCubeDataStart(text);
    if (dataStart == std::string_view::npos) return Fail(kLUTMalformed, values, size, title);

    std::uint32_t parseWeight = entries, reorderWeight = entries / 2, step = 1;
    if (parseWeight + reorderWeight >= 2501)
        while (parseWeight + reorderWeight > 2500) parseWeight /= 2, reorderWeight /= 2, step *= 2;
    SetRange(progress, parseWeight + reorderWeight);

    // Rows in file order (red fastest), for no more numbers than the text can hold.
    std::vector<float> rows;
    rows.reserve(std::min<std::size_t>(3 * static_cast<std::size_t>(entries), (text.size() - dataStart) / 2 + 3));
    std::size_t pos = dataStart;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (Cancelled(progress)) return Fail(kLUTCancelled, values, size, title);
        if (i % step == 0) SetPos(progress, i / step);
        float triple[3] = {-1.0f, -1.0f, -1.0f};
        for (float& v : triple)
            if (!ReadStreamFloat(text, pos, v)) break;
        if (triple[0] < 0 || triple[1] < 0 || triple[2] < 0) return Fail(kLUTMalformed, values, size, title);
        rows.insert(rows.end(), triple, triple + 3);
    }
    values.resize(3 * static_cast<std::size_t>(entries));
    std::size_t e = 0;
    for (std::uint32_t r = 0; r < n; ++r) {
        if (Cancelled(progress)) return Fail(kLUTCancelled, values, size, title);
        SetPos(progress, r * (reorderWeight / n) + entries / step);
        for (std::uint32_t g = 0; g < n; ++g)
            for (std::uint32_t b = 0; b < n; ++b, e += 3) {
                const std::size_t row = 3 * (static_cast<std::size_t>(r) + n * g + static_cast<std::size_t>(n) * n * b);
                std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(row), 3, values.begin() + static_cast<std::ptrdiff_t>(e));
            }
    }
    return kLUTDone;
}

int Parse3dlLUT(std::string_view text, std::vector<float>& values, LUTSize& size, std::string& title,
                const LUTFileProgress& progress) {
    Fail(kLUTDone, values, size, title);
    const std::string localWord = ResourceText(45166, "Description");
    LineReader lines(text);
    std::string_view line;
    std::uint32_t n = 0;
    while (!Cancelled(progress) && lines.Next(line)) {
        line = SkipLeadingSpace(line);
        if (line.empty()) continue;
        std::string_view capture;
        if (line[0] == '#') {
            if (MatchDescription(line, localWord, capture)) title = CleanUtf8(TrimPatternSpace(capture));
            continue;
        }
        if (line == "3DMESH" || MatchMeshLine(line)) continue;
        // The input line: its count of numbers is the grid size.
        std::size_t p = 0, count = 0;
        while (ReadIntWord(line, p))
            if (++count > 512) return Fail(kLUTMalformed, values, size, title);
        if (count > kMaxLUTGridSize) return Fail(kLUTMalformed, values, size, title);
        n = static_cast<std::uint32_t>(count);
        break;
    }
    if (Cancelled(progress)) return Fail(kLUTCancelled, values, size, title);
    size = {n, n, n};
    const std::uint32_t entries = n * n * n;
    std::uint32_t range = entries;
    const std::uint32_t step = ProgressStep(range, 2500);
    SetRange(progress, range);
    values.reserve(std::min<std::size_t>(3 * static_cast<std::size_t>(entries), text.size() / 2 + 3));
    for (std::uint32_t j = 0; j < entries;) {
        if (Cancelled(progress)) return Fail(kLUTCancelled, values, size, title);
        if (!lines.Next(line)) return Fail(kLUTMalformed, values, size, title);
        line = SkipLeadingSpace(line);
        if (line.empty() || line[0] == '#') continue;
        if (j % step == 0) SetPos(progress, j / step);
        std::size_t p = 0;
        std::uint32_t v[3];
        for (std::uint32_t& x : v)
            if (!ReadUnsigned(line, p, x)) return Fail(kLUTMalformed, values, size, title);
        // Every file counts as 12-bit, whatever its mesh line says.
        for (std::uint32_t x : v) values.push_back(static_cast<float>(x) / 4095.0f);
        ++j;
    }
    return kLUTDone;
}

namespace {

bool ReadWith(int (*parse)(std::string_view, std::vector<float>&, LUTSize&, std::string&, const LUTFileProgress&),
              const std::filesystem::path& path, std::vector<float>& values, LUTSize& size, std::string& title,
              int& status, const LUTFileProgress& progress, bool emptyIsUnreadable) {
    Fail(kLUTDone, values, size, title);
    bool tooLarge = false;
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    const std::string text = exists ? ReadTextFileUtf8(path, &tooLarge) : std::string();
    if (!exists) status = kLUTCannotOpen;
    else if (tooLarge) status = kLUTMalformed;
    else if (text.empty() && emptyIsUnreadable) status = kLUTCannotOpen;
    else status = parse(text, values, size, title, progress);
    return status != kLUTCancelled;
}

}  // namespace

bool ReadCubeLUTFile(const std::filesystem::path& path, std::vector<float>& values, LUTSize& size,
                     std::string& title, int& status, const LUTFileProgress& progress) {
    return ReadWith(&ParseCubeLUT, path, values, size, title, status, progress, true);
}

bool Read3dlLUTFile(const std::filesystem::path& path, std::vector<float>& values, LUTSize& size,
                    std::string& title, int& status, const LUTFileProgress& progress) {
    return ReadWith(&Parse3dlLUT, path, values, size, title, status, progress, false);
}

int ReadColorLUTFile(const std::filesystem::path& path, std::vector<float>& values, LUTSize& size,
                     std::string& title, const LUTFileProgress& progress) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    int status = kLUTUnsupported;
    if (ext == ".3DL") Read3dlLUTFile(path, values, size, title, status, progress);
    else if (ext == ".CUBE") ReadCubeLUTFile(path, values, size, title, status, progress);
    else Fail(kLUTDone, values, size, title);
    return status;
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

// Runs `entry(k)` for every entry with the writers' progress and cancel.
template <class Entry>
int ForEachEntry(std::uint64_t count, const LUTFileProgress& progress, Entry&& entry) {
    std::uint32_t range = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0x7FFFFFFF));
    const std::uint32_t step = ProgressStep(range, 2500);
    SetRange(progress, range);
    for (std::uint64_t k = 0; k < count; ++k) {
        if (Cancelled(progress)) return kLUTCancelled;
        if (k % step == 0) SetPos(progress, static_cast<std::uint32_t>(k / step));
        entry(k);
    }
    return kLUTDone;
}

void AppendFixed6(std::string& out, float v) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    if (ec == std::errc()) out.append(buffer, end);
    else out += "0.000000";
}

void AppendUnsigned(std::string& out, std::uint64_t v) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    out.append(buffer, end);
}

// value x 4095 in single precision, truncated, as an unsigned 32-bit number
// (negative and NaN values give 0).
std::uint32_t TwelveBit(float value) {
    const float v = value * 4095.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    sys::AtomicFile file;
    return file.Open(path) && file.Write(text) && file.Commit(true);
}

}  // namespace

int FormatCubeLUT(std::string& out, const std::vector<float>& values, const LUTSize& size, const std::string& title,
                  const std::string& comment, const LUTFileProgress& progress) {
    out.clear();
    if (!ValidTable(values, size)) return kLUTMalformed;
    const std::uint64_t n = size[0];
    out += "#" + ResourceText(45165, "Comment") + ": " + OneLine(comment) + "\r\n";
    out += "TITLE \"" + OneLine(title) + "\"\r\n\r\n";
    out += "LUT_3D_SIZE ";
    AppendUnsigned(out, n);
    out += "\r\n";
    // Rows red fastest: row k holds the entry of r = k % N, g = k / N % N, b = k / N^2.
    const int status = ForEachEntry(n * n * n, progress, [&](std::uint64_t k) {
        const std::uint64_t r = k % n, g = k / n % n, b = k / (n * n);
        const float* e = values.data() + 3 * (b + n * g + n * n * r);
        AppendFixed6(out, e[2]);
        out += ' ';
        AppendFixed6(out, e[1]);
        out += ' ';
        AppendFixed6(out, e[0]);
        out += "\r\n";
    });
    if (status != kLUTDone) out.clear();
    return status;
}

int Format3dlLUT(std::string& out, const std::vector<float>& values, const LUTSize& size, const std::string& title,
                 const std::string& comment, const LUTFileProgress& progress) {
    out.clear();
    if (!ValidTable(values, size)) return kLUTMalformed;
    const std::uint64_t n = size[0];
    out += "#" + ResourceText(45165, "Comment") + ": " + OneLine(comment) + "\r\n";
    out += "#Description: " + OneLine(title) + "\r\n";
    // The input line: N - 1 levels of a running sum of 1024 / (N - 1), then 1023.
    double sum = 0.0;
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        AppendUnsigned(out, static_cast<std::uint64_t>(sum));
        out += ' ';
        sum += 1024.0 / static_cast<double>(n - 1);
    }
    out += "1023\r\n";
    const int status = ForEachEntry(n * n * n, progress, [&](std::uint64_t k) {
        const float* e = values.data() + 3 * k;
        AppendUnsigned(out, TwelveBit(e[2]));
        out += ' ';
        AppendUnsigned(out, TwelveBit(e[1]));
        out += ' ';
        AppendUnsigned(out, TwelveBit(e[0]));
        out += "\r\n";
    });
    if (status != kLUTDone) out.clear();
    return status;
}

namespace {

bool WriteWith(int (*format)(std::string&, const std::vector<float>&, const LUTSize&, const std::string&,
                             const std::string&, const LUTFileProgress&),
               const std::filesystem::path& path, const std::vector<float>& values, const LUTSize& size,
               const std::string& title, const std::string& comment, int& status, const LUTFileProgress& progress) {
    std::string text;
    status = format(text, values, size, title, comment, progress);
    if (status == kLUTDone && !WriteText(path, text)) status = kLUTCannotOpen;
    return status != kLUTCancelled;
}

}  // namespace

bool WriteCubeLUTFile(const std::filesystem::path& path, const std::vector<float>& values, const LUTSize& size,
                      const std::string& title, const std::string& comment, int& status,
                      const LUTFileProgress& progress) {
    return WriteWith(&FormatCubeLUT, path, values, size, title, comment, status, progress);
}

bool Write3dlLUTFile(const std::filesystem::path& path, const std::vector<float>& values, const LUTSize& size,
                     const std::string& title, const std::string& comment, int& status,
                     const LUTFileProgress& progress) {
    return WriteWith(&Format3dlLUT, path, values, size, title, comment, status, progress);
}
