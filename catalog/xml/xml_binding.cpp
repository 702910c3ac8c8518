#include "catalog/xml/xml_binding.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/system/text.h"

namespace catxml {

// ---------------------------------------------------------------- output

void xmlBBuffer::WriteAscii(std::string_view text) {
    for (char c : text) Write(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

void xmlBStringBuffer::Reserve(std::size_t more) {
    const std::size_t need = text_.size() + more + 1;
    if (need > text_.capacity()) text_.reserve((need + 2047) / 2048 * 2048);
}

void xmlBStringBuffer::Write(std::u16string_view text) {
    Reserve(text.size());
    text_.append(text);
}

void xmlBStringBuffer::Write(char16_t unit) {
    Reserve(1);
    text_.push_back(unit);
}

void xmlBFileBuffer::Write(std::u16string_view text) {
    if (!file_ || text.empty()) return;
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void xmlBFileBuffer::Write(char16_t unit) {
    if (!file_) return;
    const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
    std::fwrite(bytes, 1, 2, file_);
}

// ---------------------------------------------------------------- reading

void xmlBContext::SetError(std::string_view message) {
    if (error_) return;
    error_ = true;
    errorPos_ = static_cast<std::int64_t>(pos_);
    message_ = sys::TruncateUtf16(message, kMaxMessageUnits);
}

void xmlBContext::Reset() {
    pos_ = 0;
    error_ = false;
    errorPos_ = -1;
    message_.clear();
    depth_ = 0;
}

void xmlBContext::CheckEnd() {
    if (!error_ && pos_ >= data_.size()) SetError("Unexpected end of file");
}

void xmlBContext::SkipTo(char16_t unit) {
    while (pos_ < data_.size() && data_[pos_] != unit) ++pos_;
    CheckEnd();
}

bool xmlBContext::MatchString(std::u16string_view text) {
    if (error_ || data_.compare(pos_, text.size(), text) != 0) return false;
    pos_ += text.size();
    return true;
}

bool xmlBContext::MatchTag(std::u16string_view text) {
    if (error_ || data_.compare(pos_, text.size(), text) != 0) return false;
    const std::size_t after = pos_ + text.size();
    const char16_t next = after < data_.size() ? data_[after] : u'\0';
    if (next > u' ' && next != u'/' && next != u'<' && next != u'>') return false;
    pos_ = after;
    return true;
}

void xmlBContext::ExpectChar(char16_t unit) {
    if (error_) return;
    if (Peek() == unit && pos_ < data_.size()) {
        ++pos_;
        CheckEnd();
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "Char expected: %c\n", static_cast<char>(unit));
    SetError(buf);
}

void xmlBContext::ExpectString(std::u16string_view text) {
    if (error_ || MatchString(text)) return;
    SetError("String expected: " + sys::Utf16ToUtf8(text) + "\n");
}

bool xmlBContext::IsNameChar() const {
    const char16_t c = Peek();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::int32_t xmlBContext::ReadInteger() {
    if (error_) return 0;
    bool negative = false;
    if (Peek() == u'-' || Peek() == u'+') {
        negative = Peek() == u'-';
        Advance();
    }
    std::uint32_t value = 0;
    while (Peek() >= u'0' && Peek() <= u'9') {
        value = value * 10u + static_cast<std::uint32_t>(Peek() - u'0');
        Advance();
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

void xmlBContext::SkipBlanks() {
    while (!error_) {
        const char16_t c = Peek();
        if (pos_ < data_.size() && (c <= u' ' || c == u'\xFEFF')) {
            ++pos_;
        } else if (MatchString(u"<!--")) {
            const std::size_t end = data_.find(u"-->", pos_);
            if (end == std::u16string::npos) {
                pos_ = data_.size();
                CheckEnd();
            } else {
                pos_ = end + 3;
            }
        } else if (data_.compare(pos_, 2, u"<?") == 0 || data_.compare(pos_, 2, u"<!") == 0) {
            int depth = 0;
            for (; pos_ < data_.size(); ++pos_) {
                if (data_[pos_] == u'<') {
                    ++depth;
                } else if (data_[pos_] == u'>' && --depth == 0) {
                    ++pos_;
                    break;
                }
            }
            if (depth != 0) CheckEnd();
        } else {
            return;
        }
    }
}

bool xmlBContext::Enter() {
    if (++depth_ > kMaxDepth) {
        SetError("Elements nested too deep");
        return false;
    }
    return true;
}

bool xmlBFileContext::Open(const std::filesystem::path& file) {
    Reset();
    data_.clear();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    Assign(bytes);
    return true;
}

void xmlBFileContext::Assign(std::string_view bytes) {
    Reset();
    data_.assign(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < data_.size(); ++i)
        data_[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
}

// ---------------------------------------------------------------- entities

namespace {

// Expects the remainder of an entity; the message names it as the reader
// has always named it (two and three units spelled out, longer as a text).
bool ExpectRemainder(xmlBContext& ctx, std::u16string_view rest) {
    if (ctx.MatchString(rest)) return true;
    const std::string r = sys::Utf16ToUtf8(rest);
    char buf[64];
    if (r.size() == 2)
        std::snprintf(buf, sizeof buf, "String expected: %c%c\n", r[0], r[1]);
    else if (r.size() == 3)
        std::snprintf(buf, sizeof buf, "String expected: %c%c%c\n", r[0], r[1], r[2]);
    else
        std::snprintf(buf, sizeof buf, "String expected: %s\n", r.c_str());
    ctx.SetError(buf);
    return false;
}

}  // namespace

char16_t ParseXmlEntity(xmlBContext& ctx) {
    if (ctx.HasError()) return 0;
    // The entity's first one or two letters, the rest it must have, and
    // what it stands for.
    static const struct {
        const char16_t* start;
        const char16_t* rest;
        char16_t value;
    } kEntities[] = {{u"am", u"p;", u'&'}, {u"ap", u"os;", u'\''}, {u"g", u"t;", u'>'},
                     {u"l", u"t;", u'<'},  {u"n", u"bsp;", u' '},   {u"q", u"uot;", u'"'}};
    const char16_t first = ctx.Peek();
    if (first == u'a') {
        ctx.Advance();
        const char16_t second = ctx.Peek();
        for (const auto& e : kEntities)
            if (e.start[0] == u'a' && e.start[1] == second) {
                ctx.Advance();
                return ExpectRemainder(ctx, e.rest) ? e.value : 0;
            }
        ctx.SetError("Other character expected (145)");
        return 0;
    }
    for (const auto& e : kEntities)
        if (e.start[0] == first && e.start[1] == u'\0') {
            ctx.Advance();
            return ExpectRemainder(ctx, e.rest) ? e.value : 0;
        }
    ctx.SetError("Other character expected (146)");
    return 0;
}

void WriteXmlEscapedText(xmlBBuffer& out, std::u16string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t* entity = nullptr;
        switch (text[i]) {
            case u'"': entity = u"&quot;"; break;
            case u'&': entity = u"&amp;"; break;
            case u'\'': entity = u"&apos;"; break;
            case u'<': entity = u"&lt;"; break;
            case u'>': entity = u"&gt;"; break;
            default: continue;
        }
        out.Write(text.substr(start, i - start));
        out.Write(std::u16string_view(entity));
        start = i + 1;
    }
    out.Write(text.substr(start));
}

}  // namespace catxml
