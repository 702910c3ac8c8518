// The binding runtime under the catalog exchange document: output buffers
// of 16-bit units, a reading context over 16-bit units with its scanning
// operations and first-error state, the element base, and the entity and
// escape helpers. The context never fetches anything and knows no entity
// beyond the six of the document; a file is refused above a fixed size and
// element nesting is bounded, so hostile input cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace catxml {

// ---------------------------------------------------------------- output

class xmlBBuffer {
public:
    virtual ~xmlBBuffer() = default;
    virtual void Write(std::u16string_view text) = 0;
    virtual void Write(char16_t unit) = 0;
    // ASCII markup.
    void WriteAscii(std::string_view text);
};

// Collects units in memory, growing in steps of 2048 units.
class xmlBStringBuffer : public xmlBBuffer {
public:
    void Write(std::u16string_view text) override;
    void Write(char16_t unit) override;
    const std::u16string& Text() const { return text_; }

private:
    void Reserve(std::size_t more);
    std::u16string text_;
};

// Writes every unit as two bytes, low byte first, to an open file; with no
// file bound it writes nothing. Write errors are not reported here: the
// caller checks the stream once at the end.
class xmlBFileBuffer : public xmlBBuffer {
public:
    explicit xmlBFileBuffer(std::FILE* file = nullptr) : file_(file) {}
    void Write(std::u16string_view text) override;
    void Write(char16_t unit) override;

private:
    std::FILE* file_;
};

// ---------------------------------------------------------------- reading

class xmlBContext {
public:
    static constexpr std::size_t kMaxMessageUnits = 256;
    // Lists nested deeper than this are refused.
    static constexpr int kMaxDepth = 256;

    xmlBContext() = default;
    explicit xmlBContext(std::u16string units) : data_(std::move(units)) {}
    virtual ~xmlBContext() = default;

    // The current unit; 0 past the data.
    char16_t Peek() const { return pos_ < data_.size() ? data_[pos_] : u'\0'; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void Advance() {
        if (pos_ < data_.size()) ++pos_;
    }
    // After a move: records "Unexpected end of file" when nothing is left.
    void CheckEnd();
    // Advances to the next `unit` (or the end of the data).
    void SkipTo(char16_t unit);
    bool MatchString(std::u16string_view text);
    // True, with the text consumed, when a delimiter (up to U+0020, "/",
    // "<" or ">") or the end of the data follows it.
    bool MatchTag(std::u16string_view text);
    void ExpectChar(char16_t unit);
    void ExpectString(std::u16string_view text);
    bool IsNameChar() const;
    // Optional sign and decimal digits, wrapping to 32 bits.
    std::int32_t ReadInteger();
    // Blanks, U+FEFF, comments and "<?" / "<!" constructs.
    void SkipBlanks();

    std::size_t GetPosition() const { return pos_; }
    void SetPosition(std::size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }
    std::u16string Substring(std::size_t start, std::size_t length) const { return data_.substr(start, length); }
    void Reset();

    bool HasError() const { return error_; }
    // Where the first error was found; -1 when none.
    std::int64_t ErrorPosition() const { return errorPos_; }
    // The first error's message (UTF-8; cut at 256 units).
    const std::string& ErrorMessage() const { return message_; }
    // Records an error unless one is recorded already.
    void SetError(std::string_view message);

    // Nesting of lists being read; false (with an error) when too deep.
    bool Enter();
    void Leave() { --depth_; }

protected:
    std::u16string data_;

private:
    std::size_t pos_ = 0;
    bool error_ = false;
    std::int64_t errorPos_ = -1;
    std::string message_;
    int depth_ = 0;
};

// A reading context over a whole file of 16-bit units, low byte first.
class xmlBFileContext : public xmlBContext {
public:
    // Files above this size are not opened.
    static constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
    // False when the file cannot be opened or read, or is too large.
    bool Open(const std::filesystem::path& file);
    // The same over bytes in memory; an odd last byte is dropped.
    void Assign(std::string_view bytes);
};

// Called just after a consumed "&": reads the rest of one of "&amp;",
// "&apos;", "&gt;", "&lt;", "&nbsp;", "&quot;" and answers its character (a
// plain space for "&nbsp;"), or records an error and answers 0.
char16_t ParseXmlEntity(xmlBContext& ctx);

// The text with the five markup characters as entity references.
void WriteXmlEscapedText(xmlBBuffer& out, std::u16string_view text);

// ---------------------------------------------------------------- elements

class xmlBBase {
public:
    explicit xmlBBase(int kind) : kind_(kind) {}
    xmlBBase(const xmlBBase&) = delete;
    xmlBBase& operator=(const xmlBBase&) = delete;
    virtual ~xmlBBase() = default;
    virtual void WriteElement(xmlBBuffer& out) const = 0;

    int Kind() const { return kind_; }
    xmlBBase* Owner() const { return owner_; }
    // An element keeps the first owner it was given.
    void SetOwner(xmlBBase* owner) {
        if (!owner_) owner_ = owner;
    }

private:
    int kind_;
    xmlBBase* owner_ = nullptr;
};

}  // namespace catxml
