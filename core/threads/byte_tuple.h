// Small value types of the request-serving code: a counted string, a byte
// buffer and a fixed-length tuple of byte buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// Counted string (UTF-8). An empty string still holds its terminator.
class WString {
public:
    WString() = default;
    WString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit on purpose
    WString(std::string text) : text_(std::move(text)) {}    // NOLINT
    WString& operator=(const char* text) {
        text_ = text ? text : "";
        return *this;
    }
    WString operator+(const char* text) const { return WString(text_ + (text ? text : "")); }
    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(text_.size()); }
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    bool operator==(const WString& other) const { return text_ == other.text_; }

private:
    std::string text_;
};

// Owned bytes; null data when the length is 0. Values are stored in host byte
// order by copying their bytes.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const void* bytes, std::uint32_t length);
    ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.data_.get(), other.length_) {}
    ByteBuffer(ByteBuffer&& other) noexcept : length_(other.length_), data_(std::move(other.data_)) {
        other.length_ = 0;
    }
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    template <class V>
    static ByteBuffer Of(const V& value) {
        return ByteBuffer(&value, sizeof(V));
    }
    // The buffer's bytes read back as a V (zero when the length differs).
    template <class V>
    V As() const {
        V v{};
        if (length_ == sizeof(V)) std::memcpy(&v, data_.get(), sizeof(V));
        return v;
    }

    bool operator==(const ByteBuffer& other) const;
    bool operator!=(const ByteBuffer& other) const { return !(*this == other); }
    // Frees the old data and allocates n zeroed bytes (true at once when the
    // length is already n).
    bool Resize(std::uint32_t n);

    std::uint32_t Length() const { return length_; }
    const std::uint8_t* Data() const { return data_.get(); }
    std::uint8_t* Data() { return data_.get(); }

private:
    std::uint32_t length_ = 0;
    std::unique_ptr<std::uint8_t[]> data_;
};

// A tuple of byte buffers with a number of positions fixed when it is made.
class ByteTuple {
public:
    ByteTuple() = default;
    explicit ByteTuple(std::uint32_t positions);
    ByteTuple(const ByteTuple& other);
    ByteTuple(ByteTuple&& other) noexcept = default;
    ByteTuple& operator=(const ByteTuple& other);
    ByteTuple& operator=(ByteTuple&& other) noexcept = default;

    std::uint32_t Size() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    // A copy of position i, or an empty buffer when i is not below Size().
    ByteBuffer Get(std::uint32_t i) const;
    const ByteBuffer* At(std::uint32_t i) const { return i < count_ ? &items_[i] : nullptr; }
    // True when i is valid and the stored length equals the source length.
    bool Set(std::uint32_t i, const ByteBuffer& value);

private:
    std::uint32_t count_ = 0;
    std::unique_ptr<ByteBuffer[]> items_;
};
