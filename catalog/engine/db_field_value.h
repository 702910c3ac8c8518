// Field values: the values of user-visible catalog fields that a record
// carries beside its fixed members, one object per field of the kind that
// matches the field's data type, held together in a map keyed by field id.
// Each value has a flat little-endian buffer form used to deep-copy a map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_id_vector.h"
#include "catalog/engine/db_timestamp.h"

namespace cat {

// Kinds of field values (the DataType of a field-set field).
enum CDBFieldValueKind : int {
    FV_INTEGER = 0,
    FV_ID = 1,
    FV_DOUBLE = 2,
    FV_BOOLEAN = 3,
    FV_DATETIME = 4,
    FV_STRING = 5,
    FV_MEMO = 6,
    FV_BINARY_MEMO = 7,
    FV_SINGLE_LOOKUP = 8,
    FV_MULTI_LOOKUP = 9,
    FV_RATIONAL = 10,
    FV_MULTI_STRING = 11,
};

class CDBFieldValueBase {
public:
    // Bytes of the header of the buffer form: modified flag, stored flag.
    static constexpr std::size_t kHeaderSize = 6;

    virtual ~CDBFieldValueBase() = default;
    int GetType() const { return kind_; }
    std::uint64_t GetFieldID() const { return fieldId_; }
    int IsModified() const { return modified_; }
    void SetModified() { modified_ = 1; }
    void ClearModified() { modified_ = 0; }
    // 1 once read from or written to a record; 2 when the record had no row for it.
    std::uint16_t GetStored() const { return stored_; }
    void SetStored(std::uint16_t s) { stored_ = s; }

    // Header plus the kind's payload.
    virtual std::size_t GetSize() const = 0;
    // 1, or 0 (nothing written) when len is below GetSize().
    virtual int Write(unsigned char* buffer, std::size_t len) const = 0;
    // 1, or 0 when len is below GetSize() (or a stated count runs past the end).
    virtual int Read(const unsigned char* buffer, std::size_t len) = 0;

protected:
    CDBFieldValueBase(int kind, std::uint64_t fieldId) : kind_(kind), fieldId_(fieldId) {}
    int WriteHeader(unsigned char* buffer, std::size_t len) const;
    int ReadHeader(const unsigned char* buffer, std::size_t len);

private:
    int kind_;
    std::uint64_t fieldId_;
    int modified_ = 0;
    std::uint16_t stored_ = 0;
};

class CDBFieldValueInteger : public CDBFieldValueBase {
public:
    explicit CDBFieldValueInteger(std::uint64_t fieldId) : CDBFieldValueBase(FV_INTEGER, fieldId) {}
    int GetValue() const { return value_; }
    int SetValue(int v) { value_ = v; SetModified(); return 1013; }
    std::size_t GetSize() const override { return kHeaderSize + 4; }
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

private:
    std::int32_t value_ = 0;
};

// Kinds whose payload is 8 raw bytes: ids, doubles, time stamps, single lookup items.
template <int Kind, class T>
class CDBFieldValue8 : public CDBFieldValueBase {
public:
    explicit CDBFieldValue8(std::uint64_t fieldId) : CDBFieldValueBase(Kind, fieldId) {}
    T GetValue() const { return value_; }
    int SetValue(T v) { value_ = v; SetModified(); return 1013; }
    std::size_t GetSize() const override { return kHeaderSize + 8; }
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

private:
    T value_{};
};

using CDBFieldValueID = CDBFieldValue8<FV_ID, std::uint64_t>;
using CDBFieldValueDouble = CDBFieldValue8<FV_DOUBLE, double>;
using CDBFieldValueDateTime = CDBFieldValue8<FV_DATETIME, CDBTimestamp>;
using CDBFieldValueSingleLookupList = CDBFieldValue8<FV_SINGLE_LOOKUP, std::uint64_t>;

class CDBFieldValueBoolean : public CDBFieldValueBase {
public:
    explicit CDBFieldValueBoolean(std::uint64_t fieldId) : CDBFieldValueBase(FV_BOOLEAN, fieldId) {}
    unsigned char GetValue() const { return value_; }
    // Only the low byte is kept.
    int SetValue(int v) { value_ = static_cast<unsigned char>(v & 0xFF); SetModified(); return 1013; }
    std::size_t GetSize() const override { return kHeaderSize + 1; }
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

private:
    unsigned char value_ = 0;
};

// Text values, UTF-8 in memory and UTF-16 in the buffer form.
class CDBFieldValueTextBase : public CDBFieldValueBase {
public:
    const std::string& GetValue() const { return text_; }
    // Length in UTF-16 units.
    std::size_t GetLength() const;
    std::size_t GetSize() const override;
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

protected:
    using CDBFieldValueBase::CDBFieldValueBase;
    std::string text_;
};

class CDBFieldValueString : public CDBFieldValueTextBase {
public:
    explicit CDBFieldValueString(std::uint64_t fieldId) : CDBFieldValueTextBase(FV_STRING, fieldId) {}
    // Null is ignored; trailing blanks are removed.
    int SetValue(const char* text);
    int SetValue(const std::string& text) { return SetValue(text.c_str()); }
};

class CDBFieldValueMemo : public CDBFieldValueTextBase {
public:
    explicit CDBFieldValueMemo(std::uint64_t fieldId) : CDBFieldValueTextBase(FV_MEMO, fieldId) {}
    // Null is ignored; the text is kept as given.
    int SetValue(const char* text);
    int SetValue(const std::string& text);
};

class CDBFieldValueBinaryMemo : public CDBFieldValueBase {
public:
    explicit CDBFieldValueBinaryMemo(std::uint64_t fieldId) : CDBFieldValueBase(FV_BINARY_MEMO, fieldId) {}
    const std::string& GetValue() const { return bytes_; }
    // The held bytes are dropped first; null data leaves the value empty
    // without touching the modified flag.
    int SetValue(const void* data, int length);
    std::size_t GetSize() const override { return kHeaderSize + 4 + bytes_.size(); }
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

private:
    std::string bytes_;
};

class CDBFieldValueMultiListBase : public CDBFieldValueBase {
public:
    std::size_t GetCount() const { return ids_.size(); }
    virtual void GetIDs(CDBIDVector& out) const { out.assign(ids_.begin(), ids_.end()); }
    virtual int SetIDs(const CDBIDVector& ids) { ids_ = ids; SetModified(); return 1013; }
    std::size_t GetSize() const override { return kHeaderSize + 4 + 8 * ids_.size(); }
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

protected:
    using CDBFieldValueBase::CDBFieldValueBase;
    CDBIDVector ids_;
};

class CDBFieldValueMultiLookupList : public CDBFieldValueMultiListBase {
public:
    explicit CDBFieldValueMultiLookupList(std::uint64_t fieldId) : CDBFieldValueMultiListBase(FV_MULTI_LOOKUP, fieldId) {}
};

class CDBFieldValueMultiStringList : public CDBFieldValueMultiListBase {
public:
    explicit CDBFieldValueMultiStringList(std::uint64_t fieldId) : CDBFieldValueMultiListBase(FV_MULTI_STRING, fieldId) {}
};

class CDBFieldValueRational : public CDBFieldValueBase {
public:
    explicit CDBFieldValueRational(std::uint64_t fieldId) : CDBFieldValueBase(FV_RATIONAL, fieldId) {}
    int GetNumerator() const { return num_; }
    int GetDenominator() const { return den_; }
    int SetNumerator(int n) { num_ = n; SetModified(); return 1013; }
    // 1030 for 0: the old denominator stays.
    int SetDenominator(int d);
    double GetValue() const { return den_ == 0 ? 0.0 : static_cast<double>(num_) / static_cast<double>(den_); }
    std::size_t GetSize() const override { return kHeaderSize + 8; }
    int Write(unsigned char* buffer, std::size_t len) const override;
    int Read(const unsigned char* buffer, std::size_t len) override;

private:
    std::int32_t num_ = 0, den_ = 0;
};

// The field values of one record, keyed by field id in insertion order.
class CDBFieldValueRecMap : public CollectionClass<CDBFieldValueBase> {
public:
    std::size_t GetBufferSize() const;
    int ToBuffer(unsigned char* buffer, std::size_t len) const;
    // Empties the map first; 1 when the buffer was consumed exactly.
    int FromBuffer(const unsigned char* buffer, std::size_t len);
};

// A new value of the kind for the field, added to the map (memo kinds 6 and 7
// only when asked for). Null for an unknown kind, a skipped memo or a field
// the map already holds.
CDBFieldValueBase* CreateFieldValue(int kind, std::uint64_t fieldId, CDBFieldValueRecMap& map, bool includeMemos);
// The bare value object of a kind, not added anywhere.
std::unique_ptr<CDBFieldValueBase> MakeFieldValue(int kind, std::uint64_t fieldId);

}  // namespace cat
