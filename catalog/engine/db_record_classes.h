// Record classes of the catalog tables not kept with the asset and folder
// records: one row each, the 64-bit id first, most with the row's time
// stamp ("TS", zero until read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/engine/db_records.h"
#include "catalog/engine/db_timestamp.h"
#include "platform/system/text.h"

namespace cat {

// An owned block of bytes (an image or a descriptor) and its length.
class CDBByteBlock {
public:
    // Frees what is held, then holds a copy of length bytes (nothing for a
    // null pointer or a length of 0 or less).
    void SetData(const void* bytes, int length) {
        FreeData();
        if (bytes && length > 0) {
            const auto* p = static_cast<const unsigned char*>(bytes);
            data_.assign(p, p + length);
        }
    }
    // Frees what is held, then takes the given block over.
    void TakeData(std::vector<unsigned char>&& block) {
        FreeData();
        data_ = std::move(block);
    }
    void FreeData() { std::vector<unsigned char>().swap(data_); }
    const unsigned char* Data() const { return data_.empty() ? nullptr : data_.data(); }
    int Size() const { return static_cast<int>(data_.size()); }

private:
    std::vector<unsigned char> data_;
};

struct CDBAssetTypeRec {
    virtual ~CDBAssetTypeRec() = default;
    std::int64_t ASST_TP_ID = 0;
    std::string NAME, DESCR;
    CDBTimestamp TS = 0;
};

struct CDBCategoryRootRec {
    virtual ~CDBCategoryRootRec() = default;
    std::int64_t CAT_ROOTID = 0;
    std::string NAME;
    int ICON_ID = 0;
    CDBTimestamp TS = 0;
};

struct CDBCollectionRootRec {
    virtual ~CDBCollectionRootRec() = default;
    std::int64_t CLR_ROOTID = 0;
    std::string NAME;
    CDBTimestamp TS = 0;
};

struct CDBPersonRec {
    virtual ~CDBPersonRec() = default;
    std::int64_t PERSON_ID = 0;
    CDBTimestamp TS = 0;
    std::string NAME;
};

struct CDBFaceDescriptorRec {
    virtual ~CDBFaceDescriptorRec() = default;
    std::int64_t DESC_ID = 0;
    std::int64_t HASH_VALUE = 0;
    CDBTimestamp TS = 0;
    CDBByteBlock DESCRIPTOR;  // its length is the "SIZE"
    // With copy a copy of the bytes is held, otherwise the block is taken over.
    void SetData(std::vector<unsigned char>&& block, bool copy) {
        if (copy) DESCRIPTOR.SetData(block.data(), static_cast<int>(block.size()));
        else DESCRIPTOR.TakeData(std::move(block));
    }
};

struct CDBPersonThumbRec {
    std::int64_t THUMB_ID = 0;
    std::int64_t PERSON_ID = 0;
    CDBTimestamp TS = 0;
    int WIDTH = 0, HEIGHT = 0, CRC = 0, QUALITY = 0, CLR_TRFM = 0;
    CDBByteBlock THUMBNAIL;  // its length is the "SIZE"
    void SetData(const void* bytes, int length) { THUMBNAIL.SetData(bytes, length); }
    void FreeData() { THUMBNAIL.FreeData(); }
};

// An asset's link to a category, collection or keyword, in its sort order.
struct CDBJoinCategoryAssetRec {
    virtual ~CDBJoinCategoryAssetRec() = default;
    std::int64_t ID = 0, ASSET_ID = 0, CAT_ID = 0;
    int SORT_ORDER = 0;
    CDBTimestamp TS = 0;
};

struct CDBCollectionAssetRec {
    virtual ~CDBCollectionAssetRec() = default;
    std::int64_t ID = 0, ASSET_ID = 0, COL_ID = 0;
    int SORT_ORDER = 0;
    CDBTimestamp TS = 0;
};

struct CDBJoinKeywordAssetRec {
    virtual ~CDBJoinKeywordAssetRec() = default;
    std::int64_t ID = 0, ASSET_ID = 0, KW_ID = 0;
    int SORT_ORDER = 0;
    CDBTimestamp TS = 0;
};

// An asset of the orphan check: its file's full path, its root, and its
// file type when that is the folder-entry type 1 (else 0).
struct CDBOrphanAssetCheckRec {
    virtual ~CDBOrphanAssetCheckRec() = default;
    std::int64_t ASSET_ID = 0;
    std::string FullPath;
    std::int64_t FOLD_RT_ID = 0;
    std::int64_t FILE_TP_ID = 0;
};

// One phrase of a query: a field, an operator, a value and two 64-bit values.
class CDBQueryPhraseRec {
public:
    CDBQueryPhraseRec() = default;
    CDBQueryPhraseRec(const std::string& field, int op, const std::string& value,
                      const std::uint64_t* value1 = nullptr, const std::uint64_t* value2 = nullptr) {
        Set(field, op, value, value1, value2);
    }
    virtual ~CDBQueryPhraseRec() = default;
    // All five parts at once: the field name trimmed of blanks at both
    // ends, a null value pointer giving 0.
    void Set(const std::string& field, int op, const std::string& value, const std::uint64_t* value1 = nullptr,
             const std::uint64_t* value2 = nullptr) {
        const auto first = field.find_first_not_of(' ');
        Field = first == std::string::npos ? std::string() : field.substr(first, field.find_last_not_of(' ') - first + 1);
        Operator = op;
        Value = value;
        Value1 = value1 ? *value1 : 0;
        Value2 = value2 ? *value2 : 0;
    }
    // Copies the phrase part of another record.
    virtual void CopyPhrase(const CDBQueryPhraseRec& other) {
        Field = other.Field;
        Operator = other.Operator;
        Value = other.Value;
        Value1 = other.Value1;
        Value2 = other.Value2;
    }
    // "<field> <operator> <value>".
    virtual std::string GetText() const { return Field + " " + std::to_string(Operator) + " " + Value; }
    // The field is named by its field id, in decimal.
    void SetFieldID(std::int64_t fieldId) { Field = std::to_string(fieldId); }

    // A value may hold several values, separated by the character 4.
    static constexpr char kValueSeparator = '\x04';
    // Appends a value: the text itself when the value is empty, else joined
    // to it by the separator.
    void AppendValue(const std::string& text) {
        if (Value.empty()) Value = text;
        else Value += kValueSeparator + text;
    }
    // 1 for an empty value, else 1 plus the number of separators.
    int GetValueCount() const {
        int n = 1;
        for (char c : Value)
            if (c == kValueSeparator) ++n;
        return n;
    }
    // Upper-cases the value in place.
    void MakeValueUpper() { Value = sys::UpperCase(Value); }
    // The n-th value (1-based) when the value is split at the separators,
    // empty pieces skipped; empty when there are fewer.
    std::string GetValue(int n) const {
        int seen = 0;
        std::size_t start = 0;
        while (start <= Value.size()) {
            std::size_t stop = Value.find(kValueSeparator, start);
            if (stop == std::string::npos) stop = Value.size();
            if (stop > start && ++seen == n) return Value.substr(start, stop - start);
            start = stop + 1;
        }
        return {};
    }

    std::string Field;
    int Operator = 0;
    std::string Value;
    std::uint64_t Value1 = 0, Value2 = 0;
};

// One rule of a smart collection; the phrase's two values are the rule's
// two time stamps.
class CDBCollectionQueryRec : public CDBQueryPhraseRec {
public:
    // From another collection query: row id, collection id and the phrase
    // (both time stamps included), never TS. From a plain phrase: the phrase.
    virtual void Assign(const CDBQueryPhraseRec& other) {
        if (const auto* q = dynamic_cast<const CDBCollectionQueryRec*>(&other)) {
            ID = q->ID;
            COL_ID = q->COL_ID;
        }
        CopyPhrase(other);
    }
    std::int64_t ID = 0, COL_ID = 0;
    CDBTimestamp TS = 0;
};

using CDBAssetTypeList = CollectionClass<CDBAssetTypeRec>;
using CDBPersonList = CollectionClass<CDBPersonRec>;

}  // namespace cat
