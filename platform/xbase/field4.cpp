#include "platform/xbase/field4.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/data4.h"
#include "platform/xbase/datetime4.h"
#include "platform/xbase/text4.h"

namespace xbase {

namespace {
std::string rtrimBlank(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
}  // namespace

int Field4info::add(const char* name, char type, int len, int dec, int nulls) {
    if (!name) return e4parm;
    items.push_back({name, type, len, dec, nulls});
    return 0;
}

int Field4::init(Data4& d, const char* name) {
    data_ = nullptr;
    index_ = -1;
    if (!name || !d.isValid()) return e4fieldName;
    const int n = d.fieldNumber(name);
    if (n <= 0) return d.codeBase().error(e4fieldName, std::string("unknown field \"") + name + "\"");
    data_ = &d;
    index_ = n - 1;
    return 0;
}

int Field4::init(Data4& d, int number) {
    data_ = nullptr;
    index_ = -1;
    if (!d.isValid() || number < 1 || number > d.numFields()) return e4fieldName;
    data_ = &d;
    index_ = number - 1;
    return 0;
}

char Field4::type() const { return data_ ? data_->fieldDesc(index_).type : 0; }
const char* Field4::name() const { return data_ ? data_->fieldDesc(index_).name.c_str() : ""; }
int Field4::len() const { return data_ ? data_->fieldDesc(index_).len : 0; }
int Field4::decimals() const { return data_ ? data_->fieldDesc(index_).dec : 0; }

const char* Field4::ptr() const {
    return data_ ? data_->record() + data_->fieldDesc(index_).offset : nullptr;
}

std::string_view Field4::text() const {
    if (!data_) return {};
    const FieldDesc& f = data_->fieldDesc(index_);
    if (f.type != 'C') return {};
    const char* p = data_->record() + f.offset;
    size_t n = static_cast<size_t>(f.len);
    // Wide text fields are mostly blanks: step over them eight at a time.
    static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n >= 8 && std::memcmp(p + n - 8, kBlanks, 8) == 0) n -= 8;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return {p, n};
}

int Field4::assign(const char* text) { return assign(text ? text : "", text ? std::strlen(text) : 0); }

int Field4::assign(const char* bytes, std::size_t n) {
    if (!data_) return e4fieldName;
    const FieldDesc& f = data_->fieldDesc(index_);
    if (f.isMemo()) {
        return data_->memoSet(index_, std::string(bytes, n));
    }
    if (int rc = data_->fieldCheckWrite(); rc != 0) return rc;
    char* p = data_->record() + f.offset;
    const std::string_view s(bytes, n);
    switch (f.type) {
        case 'C': {
            const size_t k = utf8Cut(s, static_cast<size_t>(f.len));
            std::memset(p, ' ', static_cast<size_t>(f.len));
            std::memcpy(p, s.data(), k);
            break;
        }
        case 'W': {
            std::u16string w = utf8ToUtf16(s);
            return assignUnicode(w.c_str());
        }
        case 'B': case 'I': case 'N': case 'F': case 'Y': {
            const std::string t(s);
            return assignDouble(std::strtod(t.c_str(), nullptr));
        }
        case 'D': {
            std::int32_t jd = 0;
            std::memset(p, ' ', 8);
            std::string_view t = s;
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            if (!t.empty()) {
                if (!parseDateText(t, jd)) return data_->codeBase().error(e4parm, "bad date \"" + std::string(s) + "\"");
                std::memcpy(p, formatDateText(jd).data(), 8);
            }
            break;
        }
        case 'T': case '7': {
            std::int32_t jd = 0, ms = 0;
            std::string_view t = s;
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            if (!t.empty() && !parseDateTimeText(t, jd, ms))
                return data_->codeBase().error(e4parm, "bad date-time \"" + std::string(s) + "\"");
            return assignDateTime(jd, ms);
        }
        case 'L':
            *p = !s.empty() && std::strchr("TtYy1", s[0]) ? 'T' : (s.empty() ? ' ' : 'F');
            break;
        default:
            return data_->codeBase().error(e4fieldType, std::string("cannot assign to a field of type ") + f.type);
    }
    data_->markChanged();
    return 0;
}

int Field4::assignDateTime(std::int32_t jd, std::int32_t ms) {
    if (!data_) return e4fieldName;
    const FieldDesc& f = data_->fieldDesc(index_);
    if (f.type != 'T' && f.type != '7') return data_->codeBase().error(e4fieldType, "not a date-time field");
    if (int rc = data_->fieldCheckWrite(); rc != 0) return rc;
    char* p = data_->record() + f.offset;
    std::memcpy(p, &jd, 4);
    std::memcpy(p + 4, &ms, 4);
    data_->markChanged();
    return 0;
}

int Field4::assignLong(long v) { return assignDouble(static_cast<double>(v)); }

int Field4::assignDouble(double v) {
    if (!data_) return e4fieldName;
    const FieldDesc& f = data_->fieldDesc(index_);
    if (int rc = data_->fieldCheckWrite(); rc != 0) return rc;
    char* p = data_->record() + f.offset;
    switch (f.type) {
        case 'B': std::memcpy(p, &v, 8); break;
        case 'I': {
            const double r = std::round(v);
            const std::int32_t i = r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? INT32_MIN : static_cast<std::int32_t>(r);
            std::memcpy(p, &i, 4);
            break;
        }
        case 'Y': { const std::int64_t c = static_cast<std::int64_t>(std::llround(v * 10000.0)); std::memcpy(p, &c, 8); break; }
        case 'N': case 'F': {
            char b[64];
            std::snprintf(b, sizeof b, "%*.*f", f.len, f.dec, v);
            if (static_cast<int>(std::strlen(b)) > f.len) std::memset(b, '*', static_cast<size_t>(f.len));
            std::memcpy(p, b, static_cast<size_t>(f.len));
            break;
        }
        case 'C': case 'W': case 'M': case 'X': case 'L': {
            char b[64];
            if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(b, sizeof b, "%.0f", v);
            else std::snprintf(b, sizeof b, "%.15g", v);
            return assign(b);
        }
        default:
            return data_->codeBase().error(e4fieldType, std::string("cannot assign a number to a field of type ") + f.type);
    }
    data_->markChanged();
    return 0;
}

int Field4::assignUnicode(const char16_t* text) {
    if (!data_) return e4fieldName;
    const FieldDesc& f = data_->fieldDesc(index_);
    std::u16string w = text ? std::u16string(text) : std::u16string();
    if (f.type != 'W') return assign(utf16ToUtf8(w).c_str());
    if (int rc = data_->fieldCheckWrite(); rc != 0) return rc;
    char* p = data_->record() + f.offset;
    size_t units = static_cast<size_t>(f.len / 2);
    if (w.size() > units) {
        w.resize(units);
        if (!w.empty() && w.back() >= 0xD800 && w.back() < 0xDC00) w.pop_back();  // no half pair
    }
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = i < w.size() ? w[i] : u' ';
        p[2 * i] = static_cast<char>(c & 0xFF);
        p[2 * i + 1] = static_cast<char>(c >> 8);
    }
    data_->markChanged();
    return 0;
}

int Field4::assignField(const Field4& from) {
    if (!data_ || !from.data_) return e4fieldName;
    const char t = from.type();
    const FieldDesc& f = data_->fieldDesc(index_);
    if (from.data_->fieldDesc(from.index_).isMemo()) return assign(Field4memo(const_cast<Field4&>(from)).str().c_str(), Field4memo(const_cast<Field4&>(from)).len());
    if (t == f.type && t != 'C' && t != 'N' && t != 'F') {
        if (int rc = data_->fieldCheckWrite(); rc != 0) return rc;
        if (t == 'W') {
            std::u16string w = from.unicode();
            return assignUnicode(w.c_str());
        }
        std::memcpy(data_->record() + f.offset, from.ptr(), static_cast<size_t>(std::min(f.len, from.len())));
        data_->markChanged();
        return 0;
    }
    if ((t == 'T' || t == '7') && (f.type == 'T' || f.type == '7')) {
        std::int32_t jd, ms;
        from.getDateTime(jd, ms);
        return assignDateTime(jd, ms);
    }
    if (std::strchr("BINFY", t)) return assignDouble(from.getDouble());
    if (t == 'W') return assign(utf16ToUtf8(from.unicode()).c_str());
    const std::string s = rtrimBlank(from.str());
    return assign(s.c_str());
}

std::string Field4::str() const {
    if (!data_) return {};
    const FieldDesc& f = data_->fieldDesc(index_);
    const char* p = ptr();
    switch (f.type) {
        case 'M': case 'X': return data_->memoValue(index_);
        case 'W': return utf16ToUtf8(unicode());
        case 'B': case 'I': case 'Y': {
            const double v = getDouble();
            char b[64];
            if (f.type == 'I' || (v == std::floor(v) && std::fabs(v) < 1e15)) std::snprintf(b, sizeof b, "%.0f", v);
            else if (f.dec > 0) std::snprintf(b, sizeof b, "%.*f", f.dec, v);
            else std::snprintf(b, sizeof b, "%.15g", v);
            return b;
        }
        case 'T': case '7': {
            std::int32_t jd, ms;
            getDateTime(jd, ms);
            return formatDateTimeText(jd, ms);
        }
        default:
            return std::string(p, static_cast<size_t>(f.len));
    }
}

double Field4::getDouble() const {
    if (!data_) return 0;
    const FieldDesc& f = data_->fieldDesc(index_);
    const char* p = ptr();
    switch (f.type) {
        case 'B': { double v; std::memcpy(&v, p, 8); return v; }
        case 'I': { std::int32_t v; std::memcpy(&v, p, 4); return v; }
        case 'Y': { std::int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v) / 10000.0; }
        case 'M': case 'X': return std::strtod(data_->memoValue(index_).c_str(), nullptr);
        case 'W': return std::strtod(utf16ToUtf8(unicode()).c_str(), nullptr);
        case 'T': case '7': { std::int32_t jd, ms; getDateTime(jd, ms); return jd + ms / 86400000.0; }
        case 'D': { std::int32_t jd = 0; parseDateText(std::string_view(p, 8), jd); return jd; }
        default: return std::strtod(std::string(p, static_cast<size_t>(f.len)).c_str(), nullptr);
    }
}

long Field4::getLong() const {
    const double v = getDouble();
    if (v >= 9.2e18 || v <= -9.2e18) return 0;
    return static_cast<long>(v);
}

void Field4::getDateTime(std::int32_t& jd, std::int32_t& ms) const {
    jd = ms = 0;
    if (!data_) return;
    const FieldDesc& f = data_->fieldDesc(index_);
    const char* p = ptr();
    if (f.type == 'T' || f.type == '7') {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        jd = a == 0x20202020u ? 0 : static_cast<std::int32_t>(a);
        ms = b == 0x20202020u ? 0 : static_cast<std::int32_t>(b);
    } else if (f.type == 'D') {
        parseDateText(std::string_view(p, 8), jd);
    } else {
        const std::string s = str();
        parseDateTimeText(s, jd, ms);
    }
}

std::u16string Field4::unicode() const {
    if (!data_) return {};
    const FieldDesc& f = data_->fieldDesc(index_);
    if (f.type != 'W') return utf8ToUtf16(rtrimBlank(str()));
    const char* p = ptr();
    std::u16string w;
    for (int i = 0; i + 1 < f.len; i += 2)
        w.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[i]) | (static_cast<unsigned char>(p[i + 1]) << 8)));
    while (!w.empty() && (w.back() == u' ' || w.back() == 0)) w.pop_back();
    return w;
}

bool Field4::isNull() const {
    if (!data_) return true;
    const FieldDesc& f = data_->fieldDesc(index_);
    if (f.type == 'T' || f.type == '7') {
        std::int32_t jd, ms;
        getDateTime(jd, ms);
        return jd == 0;
    }
    if (f.type == 'N' || f.type == 'F' || f.type == 'D' || f.type == 'C') {
        const char* p = ptr();
        for (int i = 0; i < f.len; ++i)
            if (p[i] != ' ') return false;
        return true;
    }
    return false;
}

int Field4memo::assign(const char* text) { return Field4::assign(text); }
int Field4memo::assign(const char* bytes, std::size_t n) { return Field4::assign(bytes, n); }

std::size_t Field4memo::len() const {
    if (!data_) return 0;
    if (!data_->fieldDesc(index_).isMemo()) return static_cast<size_t>(Field4::len());
    return data_->memoValue(index_).size();
}

const char* Field4memo::ptr() const {
    if (!data_) return "";
    if (!data_->fieldDesc(index_).isMemo()) return Field4::ptr();
    return data_->memoValue(index_).data();
}

std::string Field4memo::str() const { return Field4::str(); }

int Field4memo::setLen(std::size_t n) {
    if (!data_ || !data_->fieldDesc(index_).isMemo()) return e4fieldType;
    std::string v = data_->memoValue(index_);
    v.resize(n, ' ');
    return data_->memoSet(index_, std::move(v));
}

}  // namespace xbase
