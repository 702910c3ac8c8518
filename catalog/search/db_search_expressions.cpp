#include "catalog/search/db_search_expressions.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "catalog/engine/db_codes.h"
#include "catalog/tables/db_date_time_filter.h"
#include "platform/system/text.h"
#include "platform/xbase/expr4.h"

namespace cat {

namespace {

constexpr int kBadPhrase = 1040;

// A value below this counts as no date.
constexpr CDBTimestamp kNoDateBelow = 10000;

std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(kPhraseValueSeparator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Joins the terms of the values with a connector that has no blanks.
std::string JoinTerms(const std::vector<std::string>& terms, const char* connector) {
    std::string out = "(";
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i) out += connector;
        out += terms[i];
    }
    return out + ")";
}

std::string Format(const char* fmt, const std::string& a, const std::string& b, const std::string& c) {
    std::string out;
    // Each form has its %s in this order; the texts can be of any length.
    std::size_t k = 0;
    const std::string* args[] = {&a, &b, &c};
    for (const char* p = fmt; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && k < 3) {
            out += *args[k++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool ReadDigits(const std::string& s, std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
}

// One decimal number: sign, digits, optional decimal part.
bool ReadDecimal(const std::string& s, std::size_t& i, std::string& out) {
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') out += '-';
        ++i;
    }
    const std::size_t digits = i;
    if (!ReadDigits(s, i)) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        ReadDigits(s, i);
    }
    out += s.substr(digits, i - digits);
    return true;
}

std::string Trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::u32string CodePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out.push_back(sys::DecodeUtf8(utf8, i));
    return out;
}

bool IsNullWord(const std::string& v) { return sys::UpperCase(Trimmed(v)) == "NULL"; }

// The column text of a field: prefix and column.
std::string Column(const CDBFieldSetFieldRec& field, const std::string& prefix) { return prefix + field.COL_NAME; }

int RangeTerms(const std::string& text, const std::string& col, std::string& out) {
    const int count = PhraseValueCount(text);
    if (count < 2 || count % 2) return kBadPhrase;
    std::vector<std::string> terms;
    for (int i = 1; i < count; i += 2) {
        const std::string low = PhraseValue(text, i), high = PhraseValue(text, i + 1);
        std::string lo, hi;
        const bool lowNull = IsNullWord(low), highNull = IsNullWord(high);
        if (!lowNull && !ReadPhraseNumber(low, lo)) return kBadPhrase;
        if (!highNull && !ReadPhraseNumber(high, hi)) return kBadPhrase;
        if (lowNull && highNull) return kBadPhrase;
        if (lowNull) terms.push_back("(" + col + " <= " + hi + ")");
        else if (highNull) terms.push_back("(" + col + " >= " + lo + ")");
        else terms.push_back("((" + col + " >= " + lo + ") .AND. (" + col + " <= " + hi + "))");
    }
    out = JoinTerms(terms, ".OR.");
    return DB_OK;
}

}  // namespace

int PhraseValueCount(const std::string& text) {
    int n = 1;
    for (char c : text)
        if (c == kPhraseValueSeparator) ++n;
    return n;
}

std::string PhraseValue(const std::string& text, int i) {
    const std::vector<std::string> pieces = Pieces(text);
    if (i < 1 || static_cast<std::size_t>(i) > pieces.size()) return {};
    return pieces[static_cast<std::size_t>(i - 1)];
}

std::string MakeXBaseStringLiteral(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\0') continue;
        if (c == '"') out += "\" + '\"' + \"";
        else out += c;
    }
    return out + "\"";
}

bool ReadPhraseNumber(const std::string& raw, std::string& out) {
    const std::string s = Trimmed(raw);
    out.clear();
    std::size_t i = 0;
    if (!ReadDecimal(s, i, out)) return false;
    if (i < s.size() && s[i] == '/') {
        out += '/';
        ++i;
        if (!ReadDecimal(s, i, out)) return false;
    }
    return i == s.size();
}

int BuildBooleanExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                     const std::string& prefix) {
    if (phrase.Operator != 1 && phrase.Operator != 2) return kBadPhrase;
    out = "(" + Column(field, prefix) + " = " + (phrase.Operator == 1 ? "1" : "-1") + ")";
    return DB_OK;
}

int BuildNumberExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                    const std::string& prefix) {
    out.clear();
    const std::string col = Column(field, prefix);
    const int count = PhraseValueCount(phrase.Value);
    auto number = [&](int i, std::string& n) { return ReadPhraseNumber(PhraseValue(phrase.Value, i), n); };
    switch (phrase.Operator) {
        case 1:
        case 8:
        case 2: {
            std::vector<std::string> terms;
            const char* op = phrase.Operator == 2 ? " <> " : " = ";
            for (int i = 1; i <= count; ++i) {
                std::string n;
                if (!number(i, n)) return kBadPhrase;
                terms.push_back("(" + col + op + n + ")");
            }
            out = JoinTerms(terms, phrase.Operator == 2 ? ".AND." : ".OR.");
            return DB_OK;
        }
        case 3:
        case 4:
        case 5:
        case 6: {
            static const char* const ops[] = {" < ", " <= ", " > ", " >= "};
            std::string n;
            if (count != 1 || !number(1, n)) return kBadPhrase;
            out = "(" + col + ops[phrase.Operator - 3] + n + ")";
            return DB_OK;
        }
        case 7:
        case 13: return RangeTerms(phrase.Value, col, out);
        default: return kBadPhrase;
    }
}

int BuildStringExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                    const std::string& prefix) {
    out.clear();
    const std::string col = Column(field, prefix);
    const std::string text = sys::UpperCase(phrase.Value);
    const int count = PhraseValueCount(text);
    const std::string width = std::to_string(2 * field.SIZE);
    auto literal = [&](int i) { return MakeXBaseStringLiteral(PhraseValue(text, i)); };
    auto padded = [&](int i) { return "PADR(" + literal(i) + "," + width + ")"; };
    auto each = [&](const char* form, const char* connector, bool needValue) {
        std::vector<std::string> terms;
        for (int i = 1; i <= count; ++i) {
            if (needValue && PhraseValue(text, i).empty()) return false;
            terms.push_back(Format(form, col, padded(i), literal(i)));
        }
        out = JoinTerms(terms, connector);
        return true;
    };
    switch (phrase.Operator) {
        case 1:
        case 8: return each("(UPPER(%s) = %s)", ".OR.", false) ? DB_OK : kBadPhrase;
        case 2: return each("(UPPER(%s) <> %s)", ".AND.", false) ? DB_OK : kBadPhrase;
        case 3:
        case 4:
        case 5:
        case 6: {
            // Text fields: 4 is "greater than" and 5 "at most".
            static const char* const ops[] = {" < ", " > ", " <= ", " >= "};
            const bool needValue = phrase.Operator == 3 || phrase.Operator == 5;
            if (count != 1 || (needValue && PhraseValue(text, 1).empty())) return kBadPhrase;
            out = "(UPPER(" + col + ")" + ops[phrase.Operator - 3] + padded(1) + ")";
            return DB_OK;
        }
        case 7:
        case 13:
            if (count != 2) return kBadPhrase;
            out = "((UPPER(" + col + ") >= " + padded(1) + ") .AND. (UPPER(" + col + ") <= " + padded(2) + "))";
            return DB_OK;
        case 10: {
            std::vector<std::string> terms;
            for (int i = 1; i <= count; ++i) {
                if (PhraseValue(text, i).empty()) return kBadPhrase;
                terms.push_back("(" + literal(i) + " $ UPPER(" + col + "))");
            }
            out = JoinTerms(terms, ".OR.");
            return DB_OK;
        }
        case 11: {
            std::vector<std::string> terms;
            for (int i = 1; i <= count; ++i) {
                if (PhraseValue(text, i).empty()) return kBadPhrase;
                terms.push_back("(UPPER(" + col + ") = " + literal(i) + ")");
            }
            out = JoinTerms(terms, ".OR.");
            return DB_OK;
        }
        default: return kBadPhrase;
    }
}

int BuildMemoExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                  const std::string& prefix) {
    out.clear();
    const std::string col = Column(field, prefix);
    const std::string text = sys::UpperCase(phrase.Value);
    const int count = PhraseValueCount(text);
    const std::string sep(1, kPhraseValueSeparator);
    auto withSep = [&](int i) { return MakeXBaseStringLiteral(PhraseValue(text, i) + sep); };
    auto plain = [&](int i) { return MakeXBaseStringLiteral(PhraseValue(text, i)); };
    std::vector<std::string> terms;
    switch (phrase.Operator) {
        case 1:
        case 8:
        case 2: {
            const char* op = phrase.Operator == 2 ? " <> " : " = ";
            for (int i = 1; i <= count; ++i)
                terms.push_back("(UPPER(" + col + ")+'" + sep + "'" + op + "UPPER(" + withSep(i) + "))");
            out = JoinTerms(terms, phrase.Operator == 2 ? ".AND." : ".OR.");
            return DB_OK;
        }
        case 10:
            for (int i = 1; i <= count; ++i) {
                if (PhraseValue(text, i).empty()) return kBadPhrase;
                terms.push_back("(UPPER(" + plain(i) + ") $ UPPER(" + col + "))");
            }
            out = JoinTerms(terms, ".OR.");
            return DB_OK;
        case 11:
            for (int i = 1; i <= count; ++i) {
                if (PhraseValue(text, i).empty()) return kBadPhrase;
                terms.push_back("(UPPER(" + col + ") = UPPER(" + plain(i) + "))");
            }
            if (terms.size() == 1) {
                out = terms[0];
            } else {
                out = JoinTerms(terms, ".OR.");
            }
            return DB_OK;
        default: return kBadPhrase;
    }
}


int BuildDateExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                  const std::string& prefix, CDBTimestamp now) {
    out.clear();
    const std::string col = Column(field, prefix);
    CDBTimestamp f = phrase.Value1 < kNoDateBelow ? 0 : phrase.Value1;
    CDBTimestamp s = phrase.Value2 < kNoDateBelow ? 0 : phrase.Value2;
    CDBTimestamp from = 0, to = 0;
    switch (phrase.Operator) {
        case 4:
            if (!f) to = s;
            else if (!s) to = f;
            else from = f, to = s;
            break;
        case 6:
            if (!s) from = f;
            else if (!f) from = s;
            else from = f, to = s;
            break;
        case 7:
            from = f;
            to = s;
            break;
        case 13: {
            if (!f || !s) break;
            // The range keeps its length and ends now; a reversed range stays reversed.
            const std::int64_t length = static_cast<std::int64_t>(s) - static_cast<std::int64_t>(f);
            to = now;
            from = static_cast<CDBTimestamp>(static_cast<std::int64_t>(now) - length);
            break;
        }
        default: return kBadPhrase;
    }
    const bool creationDate = sys::UpperCase(col) == "RECCREDATE";
    FormatDateRangeExpr(col, from, to, out, !creationDate);
    return DB_OK;
}

void FormatDateRangeExpr(const std::string& column, CDBTimestamp start, CDBTimestamp end, std::string& out,
                         bool noConversion) {
    FormatDateTimeRangeFilter(column, start, end, out, noConversion ? 1 : 0);
}

void SplitFileMask(const char* mask, std::vector<std::string>& tokens, bool lowerCase) {
    tokens.clear();
    if (!mask) return;
    const std::string m(mask);
    std::size_t i = 0;
    auto keep = [&](std::string t) {
        if (t.empty()) return;
        tokens.push_back(lowerCase ? sys::LowerCase(t) : std::move(t));
    };
    while (i < m.size()) {
        bool quoted = false;
        while (i < m.size() && (m[i] == ' ' || m[i] == '"' || m[i] == ';')) {
            quoted = m[i] == '"';
            ++i;
        }
        if (i >= m.size()) break;
        if (quoted) {
            const std::size_t close = m.find('"', i);
            if (close != std::string::npos) {
                keep(m.substr(i, close - i));
                i = close + 1;
                continue;
            }
        }
        const std::size_t end = m.find_first_of(" ;", i);
        keep(m.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? m.size() : end;
    }
}

bool WildcardSetMatch(const std::string& pattern, const std::string& name) {
    const std::u32string p = CodePoints(sys::UpperCase(pattern));
    const std::u32string n = CodePoints(sys::UpperCase(name));
    // One pattern element at pi against n[ni]; elen receives its length.
    auto single = [&](std::size_t pi, char32_t c, std::size_t& elen) {
        if (p[pi] == U'?') {
            elen = 1;
            return true;
        }
        if (p[pi] == U'[') {
            std::size_t k = pi + 1;
            const bool negate = k < p.size() && (p[k] == U'!' || p[k] == U'^');
            if (negate) ++k;
            bool hit = false;
            const std::size_t first = k;
            while (k < p.size() && (p[k] != U']' || k == first)) {
                if (k + 2 < p.size() && p[k + 1] == U'-' && p[k + 2] != U']') {
                    if (c >= p[k] && c <= p[k + 2]) hit = true;
                    k += 3;
                } else {
                    if (c == p[k]) hit = true;
                    ++k;
                }
            }
            if (k < p.size()) {
                elen = k - pi + 1;
                return hit != negate;
            }
            // No closing bracket: the bracket is a character of its own.
        }
        elen = 1;
        return p[pi] == c;
    };
    std::size_t pi = 0, ni = 0, star = std::u32string::npos, mark = 0;
    while (ni < n.size()) {
        std::size_t elen = 1;
        if (pi < p.size() && p[pi] != U'*' && single(pi, n[ni], elen)) {
            pi += elen;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u32string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

int MatchFileMask(const std::vector<std::string>& tokens, const std::string& name) {
    if (tokens.empty()) return 1;
    std::string n = sys::LowerCase(name);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    for (const std::string& t : tokens) {
        const std::string pattern = t.find('*') != std::string::npos ? t : "*" + t + "*";
        if (WildcardSetMatch(pattern, n)) return 1;
    }
    return 0;
}

int HasWord(const std::string& text, const std::string& word) {
    const std::string want = sys::UpperCase(word);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        std::size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        if (sys::UpperCase(std::string_view(text).substr(start, end - start)) == want) return 1;
        i = end;
    }
    return 0;
}

}  // namespace cat
