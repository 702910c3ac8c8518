// Fields of a table: the description a table is created from, the layout read
// from the file, and the field handles callers read and assign through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/code4.h"
#include "platform/xbase/xbase_codes.h"

namespace xbase {

class Data4;

struct Field4infoItem {
    std::string name;
    char type = 'C';
    int len = 0;
    int dec = 0;
    int nulls = 0;  // attribute: 0, r4autoIncrement or r4autoTimestamp
};

class Field4info {
public:
    Field4info() = default;
    explicit Field4info(Code4&) {}
    int add(const char* name, char type, int len = 0, int dec = 0, int nulls = 0);
    int add(const Field4infoItem& item) { items.push_back(item); return 0; }
    void free() { items.clear(); }
    int numFields() const { return static_cast<int>(items.size()); }
    std::vector<Field4infoItem> items;
};

// A field as the table stores it (internal; shared with the expression evaluator).
struct FieldDesc {
    std::string name;   // upper case as stored
    char type = 'C';    // our letter
    char stored = 'C';  // letter in the file
    int len = 0;        // bytes in the record
    int dec = 0;
    int offset = 0;     // from the start of the record (deleted flag is byte 0)
    std::uint8_t flags = 0;
    int attribute = 0;  // 0, 195, 200
    std::uint32_t autoNext = 0;
    std::uint8_t autoStep = 0;
    bool isMemo() const { return type == 'M' || type == 'X'; }
};

class Field4 {
public:
    Field4() = default;
    Field4(Data4& d, const char* name) { init(d, name); }
    Field4(Data4& d, int number) { init(d, number); }
    int init(Data4& d, const char* name);
    int init(Data4& d, int number);  // 1-based
    bool isValid() const { return data_ != nullptr; }

    char type() const;
    const char* name() const;
    int len() const;       // width in the record (memo: 4)
    int decimals() const;
    int number() const { return index_ + 1; }
    Data4* data() const { return data_; }

    // Assignment. Text is cut to the width and blank-padded (C), parsed (numbers,
    // dates: "YYYYMMDD", date-times: "YYYYMMDDhh:mm:ss.mmm"), or stored whole (memos).
    int assign(const char* text);
    int assign(const char* bytes, std::size_t len);
    int assignLong(long value);
    int assignDouble(double value);
    int assignUnicode(const char16_t* text);  // W fields; others get UTF-8
    int assignField(const Field4& from);      // converts between types
    int assignDateTime(std::int32_t jd, std::int32_t ms);

    // Reading. str(): the text form (C: blank-padded to the width; numbers as
    // text; date-times in the text form above; memos their content).
    std::string str() const;
    long getLong() const;
    double getDouble() const;
    void getDateTime(std::int32_t& jd, std::int32_t& ms) const;
    std::u16string unicode() const;  // W fields
    const char* ptr() const;         // raw bytes in the record buffer
    // A character field's bytes without the trailing blanks and NULs, viewed in
    // the record buffer (valid until the record changes); empty for other types.
    std::string_view text() const;
    bool isNull() const;             // date-time or number field that is empty

protected:
    Data4* data_ = nullptr;
    int index_ = -1;
};

class Field4memo : public Field4 {
public:
    Field4memo() = default;
    Field4memo(Data4& d, const char* name) { init(d, name); }
    Field4memo(Data4& d, int number) { init(d, number); }
    Field4memo(Field4& f) { data_ = f.data(); index_ = f.number() - 1; }
    int assign(const char* text);
    int assign(const char* bytes, std::size_t len);
    // Memo content of the current record.
    std::size_t len() const;
    const char* ptr() const;
    std::string str() const;
    int setLen(std::size_t n);
};

}  // namespace xbase
