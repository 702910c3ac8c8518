#include "catalog/engine/db_field_value.h"

#include <cstring>

#include "catalog/engine/db_codes.h"
#include "platform/system/text.h"

namespace cat {

namespace {
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}
std::uint64_t get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}
template <class T>
std::uint64_t bitsOf(T v) {
    std::uint64_t b = 0;
    static_assert(sizeof(T) == 8);
    std::memcpy(&b, &v, 8);
    return b;
}
template <class T>
T fromBits(std::uint64_t b) {
    T v;
    std::memcpy(&v, &b, 8);
    return v;
}
}  // namespace

int CDBFieldValueBase::WriteHeader(unsigned char* buffer, std::size_t len) const {
    if (len < kHeaderSize) return 0;
    put32(buffer, static_cast<std::uint32_t>(modified_));
    buffer[4] = static_cast<unsigned char>(stored_ & 0xFF);
    buffer[5] = static_cast<unsigned char>(stored_ >> 8);
    return 1;
}

int CDBFieldValueBase::ReadHeader(const unsigned char* buffer, std::size_t len) {
    if (len < kHeaderSize) return 0;
    modified_ = static_cast<int>(get32(buffer));
    stored_ = static_cast<std::uint16_t>(buffer[4] | (buffer[5] << 8));
    return 1;
}

// ---------------------------------------------------------------- fixed kinds

int CDBFieldValueInteger::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    put32(b + kHeaderSize, static_cast<std::uint32_t>(value_));
    return 1;
}

int CDBFieldValueInteger::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len)) return 0;
    value_ = static_cast<std::int32_t>(get32(b + kHeaderSize));
    return 1;
}

template <int Kind, class T>
int CDBFieldValue8<Kind, T>::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    put64(b + kHeaderSize, bitsOf(value_));
    return 1;
}

template <int Kind, class T>
int CDBFieldValue8<Kind, T>::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len)) return 0;
    value_ = fromBits<T>(get64(b + kHeaderSize));
    return 1;
}

template class CDBFieldValue8<FV_ID, std::uint64_t>;
template class CDBFieldValue8<FV_DOUBLE, double>;
template class CDBFieldValue8<FV_DATETIME, CDBTimestamp>;
template class CDBFieldValue8<FV_SINGLE_LOOKUP, std::uint64_t>;

int CDBFieldValueBoolean::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    b[kHeaderSize] = value_;
    return 1;
}

int CDBFieldValueBoolean::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len)) return 0;
    value_ = b[kHeaderSize];
    return 1;
}

int CDBFieldValueRational::SetDenominator(int d) {
    if (d == 0) return DB_BAD_ARGUMENT;
    den_ = d;
    SetModified();
    return DB_OK;
}

int CDBFieldValueRational::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    put32(b + kHeaderSize, static_cast<std::uint32_t>(num_));
    put32(b + kHeaderSize + 4, static_cast<std::uint32_t>(den_));
    return 1;
}

int CDBFieldValueRational::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len)) return 0;
    num_ = static_cast<std::int32_t>(get32(b + kHeaderSize));
    den_ = static_cast<std::int32_t>(get32(b + kHeaderSize + 4));
    return 1;
}

// ---------------------------------------------------------------- texts

std::size_t CDBFieldValueTextBase::GetLength() const { return sys::Utf16Length(text_); }
std::size_t CDBFieldValueTextBase::GetSize() const { return kHeaderSize + 4 + 2 * GetLength(); }

int CDBFieldValueTextBase::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    const std::u16string units = sys::Utf8ToUtf16(text_);
    put32(b + kHeaderSize, static_cast<std::uint32_t>(units.size()));
    unsigned char* p = b + kHeaderSize + 4;
    for (char16_t u : units) {
        *p++ = static_cast<unsigned char>(u & 0xFF);
        *p++ = static_cast<unsigned char>(u >> 8);
    }
    return 1;
}

int CDBFieldValueTextBase::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len) || len < kHeaderSize + 4) return 0;
    const std::size_t n = get32(b + kHeaderSize);
    if (n > (len - kHeaderSize - 4) / 2) return 0;  // a count past the end of the buffer
    std::u16string units(n, u'\0');
    const unsigned char* p = b + kHeaderSize + 4;
    for (std::size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    text_ += sys::Utf16ToUtf8(units);
    return 1;
}

int CDBFieldValueString::SetValue(const char* text) {
    if (!text) return DB_OK;
    text_ = text;
    text_.erase(text_.find_last_not_of(' ') + 1);
    SetModified();
    return DB_OK;
}

int CDBFieldValueMemo::SetValue(const char* text) {
    if (!text) return DB_OK;
    text_ = text;
    SetModified();
    return DB_OK;
}

int CDBFieldValueMemo::SetValue(const std::string& text) {
    text_ = text;
    SetModified();
    return DB_OK;
}

// ---------------------------------------------------------------- binary and lists

int CDBFieldValueBinaryMemo::SetValue(const void* data, int length) {
    bytes_.clear();
    if (!data) return DB_OK;
    if (length > 0) bytes_.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
    SetModified();
    return DB_OK;
}

int CDBFieldValueBinaryMemo::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    put32(b + kHeaderSize, static_cast<std::uint32_t>(bytes_.size()));
    if (!bytes_.empty()) std::memcpy(b + kHeaderSize + 4, bytes_.data(), bytes_.size());
    return 1;
}

int CDBFieldValueBinaryMemo::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len) || len < kHeaderSize + 4) return 0;
    const std::size_t n = get32(b + kHeaderSize);
    if (n > len - kHeaderSize - 4) return 0;
    bytes_.assign(reinterpret_cast<const char*>(b + kHeaderSize + 4), n);
    SetModified();  // a block read in is always one to store
    return 1;
}

int CDBFieldValueMultiListBase::Write(unsigned char* b, std::size_t len) const {
    if (len < GetSize() || !WriteHeader(b, len)) return 0;
    put32(b + kHeaderSize, static_cast<std::uint32_t>(ids_.size()));
    for (std::size_t i = 0; i < ids_.size(); ++i) put64(b + kHeaderSize + 4 + 8 * i, static_cast<std::uint64_t>(ids_[i]));
    return 1;
}

int CDBFieldValueMultiListBase::Read(const unsigned char* b, std::size_t len) {
    if (len < GetSize() || !ReadHeader(b, len) || len < kHeaderSize + 4) return 0;
    const std::size_t n = get32(b + kHeaderSize);
    if (n > (len - kHeaderSize - 4) / 8) return 0;
    for (std::size_t i = 0; i < n; ++i) ids_.push_back(static_cast<std::int64_t>(get64(b + kHeaderSize + 4 + 8 * i)));
    return 1;
}

// ---------------------------------------------------------------- making and maps

std::unique_ptr<CDBFieldValueBase> MakeFieldValue(int kind, std::uint64_t id) {
    switch (kind) {
        case FV_INTEGER: return std::make_unique<CDBFieldValueInteger>(id);
        case FV_ID: return std::make_unique<CDBFieldValueID>(id);
        case FV_DOUBLE: return std::make_unique<CDBFieldValueDouble>(id);
        case FV_BOOLEAN: return std::make_unique<CDBFieldValueBoolean>(id);
        case FV_DATETIME: return std::make_unique<CDBFieldValueDateTime>(id);
        case FV_STRING: return std::make_unique<CDBFieldValueString>(id);
        case FV_MEMO: return std::make_unique<CDBFieldValueMemo>(id);
        case FV_BINARY_MEMO: return std::make_unique<CDBFieldValueBinaryMemo>(id);
        case FV_SINGLE_LOOKUP: return std::make_unique<CDBFieldValueSingleLookupList>(id);
        case FV_MULTI_LOOKUP: return std::make_unique<CDBFieldValueMultiLookupList>(id);
        case FV_RATIONAL: return std::make_unique<CDBFieldValueRational>(id);
        case FV_MULTI_STRING: return std::make_unique<CDBFieldValueMultiStringList>(id);
        default: return nullptr;
    }
}

CDBFieldValueBase* CreateFieldValue(int kind, std::uint64_t fieldId, CDBFieldValueRecMap& map, bool includeMemos) {
    if (!includeMemos && (kind == FV_MEMO || kind == FV_BINARY_MEMO)) return nullptr;
    auto v = MakeFieldValue(kind, fieldId);
    if (!v) return nullptr;
    CDBFieldValueBase* raw = v.get();
    return map.Add(static_cast<std::int64_t>(fieldId), std::move(v)) == DB_OK ? raw : nullptr;
}

std::size_t CDBFieldValueRecMap::GetBufferSize() const {
    std::size_t n = 0;
    for (std::int64_t id : Ids()) n += 12 + Find(id)->GetSize();
    return n;
}

int CDBFieldValueRecMap::ToBuffer(unsigned char* buffer, std::size_t len) const {
    std::size_t at = 0;
    for (std::int64_t id : Ids()) {
        const CDBFieldValueBase* v = Find(id);
        if (len - at < 12) return 0;
        put32(buffer + at, static_cast<std::uint32_t>(v->GetType()));
        put64(buffer + at + 4, v->GetFieldID());
        if (!v->Write(buffer + at + 12, len - at - 12)) return 0;
        at += 12 + v->GetSize();
    }
    return 1;
}

int CDBFieldValueRecMap::FromBuffer(const unsigned char* buffer, std::size_t len) {
    Clear();
    std::size_t at = 0;
    while (at < len) {
        if (len - at <= 16) return 0;
        const int kind = static_cast<int>(get32(buffer + at));
        const std::uint64_t fieldId = get64(buffer + at + 4);
        auto v = MakeFieldValue(kind, fieldId);
        if (!v || !v->Read(buffer + at + 12, len - at - 12)) return 0;
        const std::size_t size = v->GetSize();
        if (Add(static_cast<std::int64_t>(fieldId), std::move(v)) != DB_OK) return 0;
        at += 12 + size;
    }
    return 1;
}

}  // namespace cat
