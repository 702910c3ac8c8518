#include "platform/xbase/expr4.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/xbase/data4.h"
#include "platform/xbase/datetime4.h"

#include "platform/system/text.h"

namespace xbase {

std::string upper4(std::string_view s) { return sys::UpperCase(s); }

enum class Op {
    Field, Number, Text, Logical, Call, Calc,
    Add, Sub, Mul, Div, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains, And, Or, Not, Neg
};

struct ExprNode {
    Op op;
    char type = 'C';
    int len = 0;
    Data4* data = nullptr;  // field's table
    int field = -1;
    Expr4Value literal;
    std::string fn;
    std::vector<std::shared_ptr<ExprNode>> kids;
};

namespace {

struct Token {
    enum Kind { End, Name, Number, String, Punct, Dot } kind = End;  // Dot: .AND. .OR. .NOT. .T. .F.
    std::string text;
    double number = 0;
};

class Parser {
public:
    Parser(Data4& d, std::string_view src) : data_(d), src_(src) { next(); }
    std::string error;

    std::shared_ptr<ExprNode> parseAll() {
        auto n = parseOr();
        if (n && tok_.kind != Token::End) fail("unexpected \"" + tok_.text + "\"");
        return error.empty() ? n : nullptr;
    }

private:
    Data4& data_;
    std::string_view src_;
    size_t p_ = 0;
    int depth_ = 0;
    Token tok_;

    void fail(const std::string& m) {
        if (error.empty()) error = m;
    }

    void next() {
        while (p_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[p_]))) ++p_;
        tok_ = Token{};
        if (p_ >= src_.size()) return;
        const char c = src_[p_];
        if (c == '"' || c == '\'' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t e = src_.find(close, p_ + 1);
            if (e == std::string_view::npos) { fail("unterminated string"); p_ = src_.size(); return; }
            tok_.kind = Token::String;
            tok_.text = std::string(src_.substr(p_ + 1, e - p_ - 1));
            p_ = e + 1;
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && p_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[p_ + 1])))) {
            size_t e = p_;
            while (e < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[e])) || src_[e] == '.')) ++e;
            tok_.kind = Token::Number;
            tok_.text = std::string(src_.substr(p_, e - p_));
            tok_.number = std::strtod(tok_.text.c_str(), nullptr);
            p_ = e;
            return;
        }
        if (c == '.') {
            const size_t e = src_.find('.', p_ + 1);
            if (e != std::string_view::npos) {
                std::string w = upper4(src_.substr(p_ + 1, e - p_ - 1));
                if (w == "AND" || w == "OR" || w == "NOT" || w == "T" || w == "F" || w == "Y" || w == "N") {
                    tok_.kind = Token::Dot;
                    tok_.text = w;
                    p_ = e + 1;
                    return;
                }
            }
            fail("unexpected '.'");
            p_ = src_.size();
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            size_t e = p_;
            while (e < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[e])) || src_[e] == '_' ||
                                       static_cast<unsigned char>(src_[e]) >= 0x80))
                ++e;
            tok_.kind = Token::Name;
            tok_.text = std::string(src_.substr(p_, e - p_));
            p_ = e;
            return;
        }
        static const char* two[] = {"<>", "<=", ">=", "==", "!=", "->"};
        for (const char* t : two) {
            if (src_.substr(p_, 2) == t) {
                tok_.kind = Token::Punct;
                tok_.text = t;
                p_ += 2;
                return;
            }
        }
        if (std::strchr("=<>#+-*/$(),!", c)) {
            tok_.kind = Token::Punct;
            tok_.text = std::string(1, c);
            ++p_;
            return;
        }
        fail(std::string("unexpected character '") + c + "'");
        p_ = src_.size();
    }

    bool isPunct(const char* t) const { return tok_.kind == Token::Punct && tok_.text == t; }
    bool isDot(const char* t) const { return tok_.kind == Token::Dot && tok_.text == t; }

    std::shared_ptr<ExprNode> make(Op op, char type, int len) {
        auto n = std::make_shared<ExprNode>();
        n->op = op;
        n->type = type;
        n->len = len;
        return n;
    }

    std::shared_ptr<ExprNode> parseOr() {
        auto l = parseAnd();
        while (l && isDot("OR")) {
            next();
            auto r = parseAnd();
            if (!r) return nullptr;
            if (l->type != 'L' || r->type != 'L') { fail(".OR. needs logical operands"); return nullptr; }
            auto n = make(Op::Or, 'L', 1);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }

    std::shared_ptr<ExprNode> parseAnd() {
        auto l = parseNot();
        while (l && isDot("AND")) {
            next();
            auto r = parseNot();
            if (!r) return nullptr;
            if (l->type != 'L' || r->type != 'L') { fail(".AND. needs logical operands"); return nullptr; }
            auto n = make(Op::And, 'L', 1);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }

    std::shared_ptr<ExprNode> parseNot() {
        // Nesting is bounded so that hostile text cannot exhaust the stack.
        if (++depth_ > 200) { fail("expression nested too deeply"); return nullptr; }
        struct Leave { int& d; ~Leave() { --d; } } leave{depth_};
        if (isDot("NOT") || isPunct("!")) {
            next();
            auto k = parseNot();
            if (!k) return nullptr;
            if (k->type != 'L') { fail(".NOT. needs a logical operand"); return nullptr; }
            auto n = make(Op::Not, 'L', 1);
            n->kids = {k};
            return n;
        }
        return parseCmp();
    }

    std::shared_ptr<ExprNode> parseCmp() {
        auto l = parseAdd();
        if (!l) return nullptr;
        struct { const char* t; Op op; } ops[] = {{"=", Op::Eq}, {"==", Op::ExactEq}, {"<>", Op::Ne}, {"#", Op::Ne},
                                                  {"!=", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt},
                                                  {">=", Op::Ge}, {"$", Op::Contains}};
        for (auto& o : ops) {
            if (isPunct(o.t)) {
                next();
                auto r = parseAdd();
                if (!r) return nullptr;
                char lt = l->type == 'D' ? 'T' : l->type, rt = r->type == 'D' ? 'T' : r->type;
                if (lt != rt) { fail("type mismatch in comparison"); return nullptr; }
                if (o.op == Op::Contains && lt != 'C') { fail("$ needs text operands"); return nullptr; }
                if (lt == 'L' && o.op != Op::Eq && o.op != Op::Ne && o.op != Op::ExactEq) {
                    fail("logical values only compare for equality");
                    return nullptr;
                }
                auto n = make(o.op, 'L', 1);
                n->kids = {l, r};
                return n;
            }
        }
        return l;
    }

    std::shared_ptr<ExprNode> parseAdd() {
        auto l = parseMul();
        while (l && (isPunct("+") || isPunct("-"))) {
            const bool plus = tok_.text == "+";
            next();
            auto r = parseMul();
            if (!r) return nullptr;
            if (l->type != r->type || (l->type != 'C' && l->type != 'N')) {
                fail("type mismatch in + or -");
                return nullptr;
            }
            auto n = make(plus ? Op::Add : Op::Sub, l->type, l->type == 'C' ? l->len + r->len : 8);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }

    std::shared_ptr<ExprNode> parseMul() {
        auto l = parseUnary();
        while (l && (isPunct("*") || isPunct("/"))) {
            const bool mul = tok_.text == "*";
            next();
            auto r = parseUnary();
            if (!r) return nullptr;
            if (l->type != 'N' || r->type != 'N') { fail("* and / need numbers"); return nullptr; }
            auto n = make(mul ? Op::Mul : Op::Div, 'N', 8);
            n->kids = {l, r};
            l = n;
        }
        return l;
    }

    std::shared_ptr<ExprNode> parseUnary() {
        if (++depth_ > 200) { fail("expression nested too deeply"); return nullptr; }
        struct Leave { int& d; ~Leave() { --d; } } leave{depth_};
        if (isPunct("-")) {
            next();
            auto k = parseUnary();
            if (!k) return nullptr;
            if (k->type != 'N') { fail("unary - needs a number"); return nullptr; }
            auto n = make(Op::Neg, 'N', 8);
            n->kids = {k};
            return n;
        }
        if (isPunct("+")) next();
        return parsePrimary();
    }

    std::shared_ptr<ExprNode> fieldNode(Data4& d, const std::string& name) {
        const int num = d.fieldNumber(name);
        if (num <= 0) { fail("unknown field \"" + name + "\""); return nullptr; }
        const FieldDesc& f = d.fieldDesc(num - 1);
        char t;
        int len = 8;
        switch (f.type) {
            case 'C': case 'W': t = 'C'; len = f.len; break;
            case 'N': case 'F': case 'B': case 'I': case 'Y': t = 'N'; break;
            case 'D': t = 'D'; break;
            case 'T': case '7': t = 'T'; break;
            case 'L': t = 'L'; len = 1; break;
            // A memo reads as its text in queries; it has no fixed width, so
            // no index key is made of it.
            case 'M': t = 'C'; len = 0; break;
            default: fail("memo field \"" + name + "\" cannot be used in an expression"); return nullptr;
        }
        auto n = make(Op::Field, t, len);
        n->data = &d;
        n->field = num - 1;
        return n;
    }

    static bool literalInt(const std::shared_ptr<ExprNode>& n, int& v) {
        if (n->op == Op::Number) { v = static_cast<int>(n->literal.number); return true; }
        return false;
    }

    std::shared_ptr<ExprNode> call(const std::string& name, std::vector<std::shared_ptr<ExprNode>> a) {
        const std::string fn = upper4(name);
        auto need = [&](size_t lo, size_t hi) {
            if (a.size() < lo || a.size() > hi) { fail(fn + "() has the wrong number of arguments"); return false; }
            return true;
        };
        auto argType = [&](size_t i, char t) {
            if (a[i]->type != t && !(t == 'T' && a[i]->type == 'D')) {
                fail(fn + "() argument " + std::to_string(i + 1) + " has the wrong type");
                return false;
            }
            return true;
        };
        std::shared_ptr<ExprNode> n;
        int w = 0;
        if (fn == "UPPER" || fn == "LOWER" || fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" || fn == "ALLTRIM") {
            if (!need(1, 1) || !argType(0, 'C')) return nullptr;
            n = make(Op::Call, 'C', a[0]->len);
        } else if (fn == "LEFT" || fn == "RIGHT" || fn == "PADR" || fn == "PADL") {
            if (!need(2, 3) || !argType(0, 'C') || !argType(1, 'N')) return nullptr;
            if (!literalInt(a[1], w) || w < 0 || w > 65535) { fail(fn + "() needs a constant length"); return nullptr; }
            if ((fn == "LEFT" || fn == "RIGHT") && w > a[0]->len) w = a[0]->len;
            n = make(Op::Call, 'C', w);
        } else if (fn == "SUBSTR") {
            if (!need(2, 3) || !argType(0, 'C') || !argType(1, 'N')) return nullptr;
            int start = 1;
            literalInt(a[1], start);
            w = a[0]->len - (start - 1);
            if (a.size() == 3 && (!argType(2, 'N') || !literalInt(a[2], w))) { fail("SUBSTR() needs a constant length"); return nullptr; }
            n = make(Op::Call, 'C', std::max(0, w));
        } else if (fn == "STRZERO" || fn == "STR") {
            if (!need(1, 3) || !argType(0, 'N')) return nullptr;
            w = 10;
            if (a.size() >= 2 && (!argType(1, 'N') || !literalInt(a[1], w) || w <= 0 || w > 255)) {
                fail(fn + "() needs a constant length");
                return nullptr;
            }
            n = make(Op::Call, 'C', w);
        } else if (fn == "DELETED") {
            if (!need(0, 0)) return nullptr;
            n = make(Op::Call, 'L', 1);
            n->data = &data_;
        } else if (fn == "RECNO") {
            if (!need(0, 0)) return nullptr;
            n = make(Op::Call, 'N', 8);
            n->data = &data_;
        } else if (fn == "DATETIME") {
            if (a.size() != 0 && (a.size() < 3 || a.size() > 7)) { fail("DATETIME() has the wrong number of arguments"); return nullptr; }
            for (size_t i = 0; i < a.size(); ++i)
                if (!argType(i, 'N')) return nullptr;
            n = make(Op::Call, 'T', 8);
        } else if (fn == "DTOS" || fn == "TTOS") {
            if (!need(1, 1) || !argType(0, 'T')) return nullptr;
            n = make(Op::Call, 'C', fn == "DTOS" ? 8 : 20);
        } else if (fn == "VAL" || fn == "LEN") {
            if (!need(1, 1) || !argType(0, 'C')) return nullptr;
            n = make(Op::Call, 'N', 8);
        } else if (fn == "ABS" || fn == "INT") {
            if (!need(1, 1) || !argType(0, 'N')) return nullptr;
            n = make(Op::Call, 'N', 8);
        } else if (fn == "IIF") {
            if (!need(3, 3) || !argType(0, 'L')) return nullptr;
            if (a[1]->type != a[2]->type) { fail("IIF() branches differ in type"); return nullptr; }
            n = make(Op::Call, a[1]->type, std::max(a[1]->len, a[2]->len));
        } else {
            auto& calcs = data_.codeBase().calcs;
            auto it = calcs.find(fn);
            if (it == calcs.end() || !a.empty()) { fail("unknown function " + name + "()"); return nullptr; }
            n = make(Op::Calc, it->second->type, it->second->len);
            n->kids = {it->second};
            return n;
        }
        n->fn = fn;
        n->kids = std::move(a);
        return n;
    }

    std::shared_ptr<ExprNode> parsePrimary() {
        if (!error.empty()) return nullptr;
        switch (tok_.kind) {
            case Token::Number: {
                auto n = make(Op::Number, 'N', 8);
                n->literal.type = 'N';
                n->literal.number = tok_.number;
                next();
                return n;
            }
            case Token::String: {
                auto n = make(Op::Text, 'C', static_cast<int>(tok_.text.size()));
                n->literal.text = tok_.text;
                next();
                return n;
            }
            case Token::Dot: {
                if (tok_.text == "T" || tok_.text == "F" || tok_.text == "Y" || tok_.text == "N") {
                    auto n = make(Op::Logical, 'L', 1);
                    n->literal.type = 'L';
                    n->literal.logical = tok_.text == "T" || tok_.text == "Y";
                    next();
                    return n;
                }
                fail("unexpected ." + tok_.text + ".");
                return nullptr;
            }
            case Token::Punct:
                if (tok_.text == "(") {
                    next();
                    auto n = parseOr();
                    if (!n) return nullptr;
                    if (!isPunct(")")) { fail("missing )"); return nullptr; }
                    next();
                    return n;
                }
                fail("unexpected \"" + tok_.text + "\"");
                return nullptr;
            case Token::Name: {
                std::string name = tok_.text;
                next();
                if (isPunct("(")) {
                    next();
                    std::vector<std::shared_ptr<ExprNode>> args;
                    if (!isPunct(")")) {
                        for (;;) {
                            auto a = parseOr();
                            if (!a) return nullptr;
                            args.push_back(a);
                            if (isPunct(",")) { next(); continue; }
                            break;
                        }
                    }
                    if (!isPunct(")")) { fail("missing ) after arguments of " + name); return nullptr; }
                    next();
                    return call(name, std::move(args));
                }
                if (isPunct("->")) {
                    next();
                    if (tok_.kind != Token::Name) { fail("field name expected after ->"); return nullptr; }
                    std::string field = tok_.text;
                    next();
                    Data4* other = data_.codeBase().data(name.c_str());
                    if (!other) { fail("unknown alias \"" + name + "\""); return nullptr; }
                    return fieldNode(*other, field);
                }
                return fieldNode(data_, name);
            }
            default:
                fail("unexpected end of expression");
                return nullptr;
        }
    }
};

std::string padTo(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    else s.append(n - s.size(), ' ');
    return s;
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string ltrim(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

std::string numberText(double v, int width, int dec, bool zeros) {
    char buf[512];
    if (zeros) {
        if (v < 0) std::snprintf(buf, sizeof buf, "-%0*.*f", width - 1, dec, -v);
        else std::snprintf(buf, sizeof buf, "%0*.*f", width, dec, v);
    } else {
        std::snprintf(buf, sizeof buf, "%*.*f", width, dec, v);
    }
    std::string s = buf;
    if (static_cast<int>(s.size()) > width) s.assign(static_cast<size_t>(width), '*');
    return s;
}

// Text comparison: '=' compares over the right operand's length (the left is
// blank-padded when shorter); ordering compares both blank-padded to the longer.
int compareText(const std::string& l, const std::string& r) {
    const size_t n = std::max(l.size(), r.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = i < l.size() ? static_cast<unsigned char>(l[i]) : ' ';
        const unsigned char b = i < r.size() ? static_cast<unsigned char>(r[i]) : ' ';
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

bool equalText(const std::string& l, const std::string& r) {
    for (size_t i = 0; i < r.size(); ++i) {
        const char a = i < l.size() ? l[i] : ' ';
        if (a != r[i]) return false;
    }
    return true;
}

double fieldNumber(const Data4& d, const FieldDesc& f) {
    const char* p = d.record() + f.offset;
    switch (f.type) {
        case 'B': { double v; std::memcpy(&v, p, 8); return v; }
        case 'I': { std::int32_t v; std::memcpy(&v, p, 4); return v; }
        case 'Y': { std::int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v) / 10000.0; }
        default: return std::strtod(std::string(p, static_cast<size_t>(f.len)).c_str(), nullptr);
    }
}

Expr4Value eval(const ExprNode& n);

Expr4Value evalCall(const ExprNode& n) {
    Expr4Value v;
    v.type = n.type;
    const std::string& fn = n.fn;
    auto arg = [&](size_t i) { return eval(*n.kids[i]); };
    if (fn == "DELETED") { v.logical = n.data->deleted() != 0; return v; }
    if (fn == "RECNO") { v.number = static_cast<double>(n.data->recNo()); return v; }
    if (fn == "DATETIME") {
        if (n.kids.empty()) { nowJulian(v.jd, v.ms); return v; }
        int p[7] = {0, 1, 1, 0, 0, 0, 0};
        for (size_t i = 0; i < n.kids.size(); ++i) p[i] = static_cast<int>(arg(i).number);
        v.jd = julianDay(p[0], p[1], p[2]);
        v.ms = ((p[3] * 60 + p[4]) * 60 + p[5]) * 1000 + p[6];
        return v;
    }
    if (fn == "IIF") return arg(0).logical ? arg(1) : arg(2);
    if (fn == "ABS") { v.number = std::fabs(arg(0).number); return v; }
    if (fn == "INT") { v.number = std::trunc(arg(0).number); return v; }
    if (fn == "VAL") { v.number = std::strtod(arg(0).text.c_str(), nullptr); return v; }
    if (fn == "LEN") { v.number = static_cast<double>(arg(0).text.size()); return v; }
    if (fn == "DTOS") { v.text = formatDateText(arg(0).jd); return v; }
    if (fn == "TTOS") { Expr4Value a = arg(0); v.text = padTo(formatDateTimeText(a.jd, a.ms), 20); return v; }
    if (fn == "STRZERO" || fn == "STR") {
        const int dec = n.kids.size() == 3 ? static_cast<int>(arg(2).number) : 0;
        v.text = numberText(arg(0).number, n.len, std::clamp(dec, 0, 15), fn == "STRZERO");
        return v;
    }
    Expr4Value a = arg(0);
    if (fn == "UPPER") v.text = upper4(a.text);
    else if (fn == "LOWER") {
        v.text = a.text;
        for (char& c : v.text) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else if (fn == "TRIM" || fn == "RTRIM") v.text = rtrim(a.text);
    else if (fn == "LTRIM") v.text = ltrim(a.text);
    else if (fn == "ALLTRIM") v.text = ltrim(rtrim(a.text));
    else if (fn == "LEFT") v.text = a.text.substr(0, static_cast<size_t>(std::max(0, static_cast<int>(arg(1).number))));
    else if (fn == "RIGHT") {
        const size_t k = static_cast<size_t>(std::max(0, static_cast<int>(arg(1).number)));
        v.text = k >= a.text.size() ? a.text : a.text.substr(a.text.size() - k);
    } else if (fn == "PADR" || fn == "PADL") {
        const size_t w = static_cast<size_t>(n.len);
        const char fill = n.kids.size() == 3 && !arg(2).text.empty() ? arg(2).text[0] : ' ';
        if (a.text.size() >= w) v.text = a.text.substr(0, w);
        else if (fn == "PADR") v.text = a.text + std::string(w - a.text.size(), fill);
        else v.text = std::string(w - a.text.size(), fill) + a.text;
    } else if (fn == "SUBSTR") {
        const long start = static_cast<long>(arg(1).number);
        const long cnt = n.kids.size() == 3 ? static_cast<long>(arg(2).number) : static_cast<long>(a.text.size());
        if (start >= 1 && static_cast<size_t>(start - 1) < a.text.size() && cnt > 0)
            v.text = a.text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(cnt));
    }
    return v;
}

Expr4Value eval(const ExprNode& n) {
    Expr4Value v;
    v.type = n.type;
    switch (n.op) {
        case Op::Number: case Op::Text: case Op::Logical:
            v = n.literal;
            v.type = n.type;
            return v;
        case Op::Calc:
            return eval(*n.kids[0]);
        case Op::Field: {
            const FieldDesc& f = n.data->fieldDesc(n.field);
            const char* p = n.data->record() + f.offset;
            switch (n.type) {
                case 'C':
                    if (f.type == 'M') v.text = n.data->memoValue(n.field);
                    else v.text.assign(p, static_cast<size_t>(f.len));
                    break;
                case 'N': v.number = fieldNumber(*n.data, f); break;
                case 'L': v.logical = std::strchr("TtYy", *p) != nullptr && *p; break;
                case 'D': parseDateText(std::string_view(p, 8), v.jd); break;
                case 'T': {
                    std::uint32_t a, b;
                    std::memcpy(&a, p, 4);
                    std::memcpy(&b, p + 4, 4);
                    v.jd = a == 0x20202020u ? 0 : static_cast<std::int32_t>(a);
                    v.ms = b == 0x20202020u ? 0 : static_cast<std::int32_t>(b);
                    break;
                }
            }
            return v;
        }
        case Op::Call:
            return evalCall(n);
        case Op::Neg:
            v.number = -eval(*n.kids[0]).number;
            return v;
        case Op::Not:
            v.logical = !eval(*n.kids[0]).logical;
            return v;
        case Op::And:
            v.logical = eval(*n.kids[0]).logical && eval(*n.kids[1]).logical;
            return v;
        case Op::Or:
            v.logical = eval(*n.kids[0]).logical || eval(*n.kids[1]).logical;
            return v;
        case Op::Add: case Op::Sub: {
            Expr4Value a = eval(*n.kids[0]), b = eval(*n.kids[1]);
            if (n.type == 'N') v.number = n.op == Op::Add ? a.number + b.number : a.number - b.number;
            else if (n.op == Op::Add) v.text = a.text + b.text;
            else {
                // xBase '-' on text: trailing blanks of the left move to the end.
                std::string l = rtrim(a.text);
                v.text = padTo(l + b.text, a.text.size() + b.text.size());
            }
            return v;
        }
        case Op::Mul: v.number = eval(*n.kids[0]).number * eval(*n.kids[1]).number; return v;
        case Op::Div: {
            const double d = eval(*n.kids[1]).number;
            v.number = d == 0 ? 0 : eval(*n.kids[0]).number / d;
            return v;
        }
        default: break;
    }
    // comparisons
    Expr4Value a = eval(*n.kids[0]), b = eval(*n.kids[1]);
    int c = 0;
    const char t = n.kids[0]->type == 'D' ? 'T' : n.kids[0]->type;
    if (t == 'C') {
        if (n.op == Op::Eq || n.op == Op::Ne) {
            const bool eq = equalText(a.text, b.text);
            v.logical = n.op == Op::Eq ? eq : !eq;
            return v;
        }
        if (n.op == Op::ExactEq) { v.logical = rtrim(a.text) == rtrim(b.text); return v; }
        if (n.op == Op::Contains) { v.logical = b.text.find(a.text) != std::string::npos; return v; }
        c = compareText(a.text, b.text);
    } else if (t == 'N') {
        c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    } else if (t == 'T') {
        const long long x = static_cast<long long>(a.jd) * 86400000LL + a.ms;
        const long long y = static_cast<long long>(b.jd) * 86400000LL + b.ms;
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        c = a.logical == b.logical ? 0 : 1;
    }
    switch (n.op) {
        case Op::Eq: case Op::ExactEq: v.logical = c == 0; break;
        case Op::Ne: v.logical = c != 0; break;
        case Op::Lt: v.logical = c < 0; break;
        case Op::Le: v.logical = c <= 0; break;
        case Op::Gt: v.logical = c > 0; break;
        case Op::Ge: v.logical = c >= 0; break;
        default: break;
    }
    return v;
}

}  // namespace

Expr4::Expr4() = default;
Expr4::Expr4(Data4& data, const char* source) { parse(data, source); }
Expr4::~Expr4() = default;
Expr4::Expr4(const Expr4&) = default;
Expr4& Expr4::operator=(const Expr4&) = default;

int Expr4::parse(Data4& data, const char* source) {
    root_.reset();
    data_ = &data;
    source_ = source ? source : "";
    Parser p(data, source_);
    auto root = p.parseAll();
    if (!root) {
        return data.codeBase().error(e4expr, "expression \"" + source_ + "\": " +
                                                 (p.error.empty() ? std::string("empty") : p.error));
    }
    root_ = root;
    return 0;
}

void Expr4::free() { root_.reset(); }
char Expr4::type() const { return root_ ? root_->type : 'C'; }
int Expr4::len() const { return root_ ? root_->len : 0; }

Expr4Value Expr4::value() const {
    if (!root_) return {};
    return eval(*root_);
}

std::string Expr4::str() const {
    Expr4Value v = value();
    switch (v.type) {
        case 'C': return padTo(v.text, static_cast<size_t>(len()));
        case 'N': { char b[64]; std::snprintf(b, sizeof b, "%.15g", v.number); return b; }
        case 'L': return v.logical ? "T" : "F";
        case 'D': return formatDateText(v.jd);
        default: return formatDateTimeText(v.jd, v.ms);
    }
}

double Expr4::number() const { return value().number; }
bool Expr4::isTrue() const { Expr4Value v = value(); return v.type == 'L' && v.logical; }

namespace {

// The 8-byte keys of numbers and date-times, sorting as unsigned bytes.
void putNumberKey(char* k, double v) {
    if (v == 0) v = 0;  // -0 and 0 share a key
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    for (int i = 0; i < 8; ++i) k[i] = static_cast<char>(bits >> (56 - 8 * i));
}

void putDateTimeKey(char* k, std::int32_t jd, std::int32_t ms) {
    const std::uint32_t a = static_cast<std::uint32_t>(jd), b = static_cast<std::uint32_t>(ms);
    for (int i = 0; i < 4; ++i) {
        k[i] = static_cast<char>(a >> (24 - 8 * i));
        k[4 + i] = static_cast<char>(b >> (24 - 8 * i));
    }
}

// Copies a text field's first n bytes (upper-cased when asked), blank-padded
// to width; false when upper-casing meets bytes that are not plain ASCII (it
// may then change the length: the caller evaluates the expression instead).
bool putUpperAscii(char* out, const char* p, size_t n, size_t width, bool upper) {
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (upper && static_cast<unsigned char>(c) >= 0x80) return false;
        out[i] = upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::memset(out + n, ' ', width - n);
    return true;
}

}  // namespace

std::string Expr4::numberKey(double v) {
    std::string k(8, '\0');
    putNumberKey(k.data(), v);
    return k;
}

std::string Expr4::dateTimeKey(std::int32_t jd, std::int32_t ms) {
    std::string k(8, '\0');
    putDateTimeKey(k.data(), jd, ms);
    return k;
}

bool Expr4::keyInto(char* out) const {
    if (!root_) return false;
    const ExprNode* n = root_.get();
    const size_t width = static_cast<size_t>(n->len);
    // LEFT(x, literal) and UPPER(x) over a text field, or the field itself.
    size_t take = width;
    if (n->op == Op::Call && n->fn == "LEFT" && n->kids.size() == 2 && n->kids[1]->op == Op::Number) n = n->kids[0].get();
    const bool upper = n->op == Op::Call && n->fn == "UPPER" && n->kids.size() == 1;
    if (upper) n = n->kids[0].get();
    if (n->op != Op::Field || !n->data) return false;
    const FieldDesc& f = n->data->fieldDesc(n->field);
    const char* p = n->data->record() + f.offset;
    if (n != root_.get() || upper) {
        if (n->type != 'C') return false;
        take = std::min(width, static_cast<size_t>(f.len));
        return putUpperAscii(out, p, take, width, upper);
    }
    switch (n->type) {
        case 'C':
            take = std::min(width, static_cast<size_t>(f.len));
            std::memcpy(out, p, take);
            std::memset(out + take, ' ', width - take);
            return true;
        case 'N':
            putNumberKey(out, fieldNumber(*n->data, f));
            return true;
        case 'T': {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + 4, 4);
            putDateTimeKey(out, a == 0x20202020u ? 0 : static_cast<std::int32_t>(a), b == 0x20202020u ? 0 : static_cast<std::int32_t>(b));
            return true;
        }
        default:
            return false;
    }
}

std::string Expr4::keyOf(const Expr4Value& v, char type, int len) {
    switch (type) {
        case 'C': return padTo(v.text, static_cast<size_t>(len));
        case 'N': return numberKey(v.number);
        case 'D': return numberKey(v.jd);
        case 'T': return dateTimeKey(v.jd, v.ms);
        default: return v.logical ? "T" : "F";
    }
}

std::string Expr4::key() const { return keyOf(value(), type(), len()); }

int expr4calcCreate(Code4& code, Expr4& expr, const char* name) {
    if (!expr.isValid() || !name || !*name) return code.error(e4parm, "named calculation needs a name and a parsed expression");
    std::string n = upper4(name);
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "()") == 0) n.resize(n.size() - 2);
    code.calcs[n] = expr.root();
    return 0;
}

void expr4calcDelete(Code4& code, const char* name) {
    if (name) code.calcs.erase(upper4(name));
}

}  // namespace xbase
