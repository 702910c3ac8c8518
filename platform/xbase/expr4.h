// Expressions of the xBase engine: fields, alias->field, literals, the
// classic operators and functions, and named calculations. An expression is
// parsed against a table and evaluated on its current record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xbase {

class Code4;
class Data4;
struct ExprNode;

// Value of an evaluated expression.
struct Expr4Value {
    char type = 'C';  // 'C' text, 'N' number, 'L' logical, 'T' date-time, 'D' date
    std::string text;
    double number = 0;
    bool logical = false;
    std::int32_t jd = 0;  // date and date-time: Julian day
    std::int32_t ms = 0;  // date-time: milliseconds since midnight
};

class Expr4 {
public:
    Expr4();
    Expr4(Data4& data, const char* source);  // parses; check isValid()
    ~Expr4();
    Expr4(const Expr4&);
    Expr4& operator=(const Expr4&);

    // 0 or a negative error (also kept in the table's context).
    int parse(Data4& data, const char* source);
    bool isValid() const { return root_ != nullptr; }
    void free();

    // 'C', 'N', 'L', 'T' or 'D'.
    char type() const;
    // Width of a text result (what a key of it takes); 8 for numbers, dates and
    // date-times, 1 for logicals.
    int len() const;
    const std::string& source() const { return source_; }

    // Evaluation on the current record of the tables the expression names.
    Expr4Value value() const;
    std::string str() const;  // text result blank-padded to len(); other types as text
    double number() const;
    bool isTrue() const;  // logical result; false for any other type
    // Index key: text padded/cut to len(); numbers, dates and date-times as
    // 8 bytes that sort as unsigned bytes.
    std::string key() const;
    // Writes the key (len() bytes, as key() makes it) into out, straight from
    // the record, when the expression is a field, or UPPER or LEFT of a text
    // field holding plain ASCII; false otherwise (use key()).
    bool keyInto(char* out) const;

    Data4* data() const { return data_; }
    const std::shared_ptr<ExprNode>& root() const { return root_; }

    // Key encodings shared with seeks.
    static std::string numberKey(double v);
    static std::string dateTimeKey(std::int32_t jd, std::int32_t ms);
    static std::string keyOf(const Expr4Value& v, char type, int len);

private:
    Data4* data_ = nullptr;
    std::shared_ptr<ExprNode> root_;
    std::string source_;
};

// Named calculation: `Name()` in later expressions evaluates `expr`.
// 0, or a negative error (bad expression, name in use).
int expr4calcCreate(Code4& code, Expr4& expr, const char* name);
void expr4calcDelete(Code4& code, const char* name);
inline int expr4parse(Data4& data, const char* source, Expr4& out) { return out.parse(data, source); }

// Upper-casing used by UPPER(): the platform's shared rule, so keys built here
// match names upper-cased elsewhere in the program.
std::string upper4(std::string_view s);

}  // namespace xbase
