#include "core/threads/byte_tuple.h"

#include <new>

ByteBuffer::ByteBuffer(const void* bytes, std::uint32_t length) {
    if (length == 0) return;
    data_.reset(new (std::nothrow) std::uint8_t[length]);
    if (!data_) return;
    length_ = length;
    if (bytes) std::memcpy(data_.get(), bytes, length);
    else std::memset(data_.get(), 0, length);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this == &other) return *this;
    if (length_ != other.length_ && !Resize(other.length_)) return *this;
    if (length_) std::memcpy(data_.get(), other.data_.get(), length_);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        length_ = other.length_;
        data_ = std::move(other.data_);
        other.length_ = 0;
    }
    return *this;
}

bool ByteBuffer::operator==(const ByteBuffer& other) const {
    if (length_ != other.length_) return false;
    if (!data_ && !other.data_) return true;
    if (!data_ || !other.data_) return false;
    return std::memcmp(data_.get(), other.data_.get(), length_) == 0;
}

bool ByteBuffer::Resize(std::uint32_t n) {
    if (n == length_) return true;
    data_.reset();
    length_ = 0;
    if (n == 0) return true;
    data_.reset(new (std::nothrow) std::uint8_t[n]());
    if (!data_) return false;
    length_ = n;
    return true;
}

ByteTuple::ByteTuple(std::uint32_t positions) {
    if (positions == 0) return;
    items_.reset(new (std::nothrow) ByteBuffer[positions]);
    if (items_) count_ = positions;
}

ByteTuple::ByteTuple(const ByteTuple& other) : ByteTuple(other.count_) {
    for (std::uint32_t i = 0; i < count_; ++i) items_[i] = other.items_[i];
}

ByteTuple& ByteTuple::operator=(const ByteTuple& other) {
    if (this == &other) return *this;
    ByteTuple copy(other);
    *this = std::move(copy);
    return *this;
}

ByteBuffer ByteTuple::Get(std::uint32_t i) const {
    if (i >= count_) return ByteBuffer();
    return items_[i];
}

bool ByteTuple::Set(std::uint32_t i, const ByteBuffer& value) {
    if (i >= count_) return false;
    items_[i] = value;
    return items_[i].Length() == value.Length();
}
