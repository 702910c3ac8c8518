// Typed metadata values bound to a field descriptor, with the display
// formatting of each field type.
//
// Field types: 0 and 3 integer, 1 binary block, 2 real number, 4 date and
// time (FILETIME), 5 and 6 text, 7 other, 8 and 9 lookup items, 10 rational,
// 11 text list (lookup items as well). Catalog tags with their own value
// shapes: 22 keywords, 23 categories, 32 collections (id pairs), 33
// snapshots (texts), 34 face regions (text).
#pragma once

#include "platform/system/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDataManager;  // the catalog's data manager, known here by name only

enum MetadataFieldType : int {
    MFT_INT = 0, MFT_BINARY = 1, MFT_REAL = 2, MFT_INT2 = 3, MFT_DATE = 4, MFT_TEXT = 5, MFT_LONGTEXT = 6,
    MFT_OTHER = 7, MFT_LOOKUP = 8, MFT_LOOKUP_MULTI = 9, MFT_RATIONAL = 10, MFT_TEXT_LIST = 11,
};

enum : int {
    MDSF_DB_KEYWORDS = 22,
    MDSF_DB_CATEGORIES = 23,
    MDSF_DB_COLLECTIONS = 32,
    MDSF_DB_SNAPSHOTS = 33,
    MDSF_DB_FACEREGIONS = 34,
};

// One entry of a lookup list.
struct CDBLookupListItemRec {
    std::uint64_t id = 0;
    std::uint32_t listId = 0;
    std::string key;    // narrow key text
    std::string value;  // shown text
    sys::FILETIME timeStamp{};
    bool operator==(const CDBLookupListItemRec& o) const {
        return id == o.id && listId == o.listId && key == o.key && value == o.value;
    }
};
using LookupItemList = std::vector<CDBLookupListItemRec>;

// {64-bit item id, state} as keyword, category and collection values hold them.
struct AssignedItemId {
    std::uint64_t id;
    std::uint32_t state;
    bool operator==(const AssignedItemId& o) const { return id == o.id && state == o.state; }
};

// What a value needs to know of its field. The catalog's field descriptor
// derives from this and supplies the lookup list and the item names.
class MetadataFieldDesc {
public:
    MetadataFieldDesc(int tag, int fieldType, std::uint16_t exifTag = 0) : m_tag(tag), m_type(fieldType), m_exifTag(exifTag) {}
    virtual ~MetadataFieldDesc() = default;
    int GetTag() const { return m_tag; }
    int GetFieldType() const { return m_type; }
    // The EXIF tag the field shows (0 for none): numbers are then shown the
    // way the EXIF value is ("1/250 s", "Aperture priority" ...).
    std::uint16_t GetExifTag() const { return m_exifTag; }
    virtual const CDBLookupListItemRec* FindLookupItemById(std::uint64_t id) const;
    virtual const CDBLookupListItemRec* FindLookupItemByValue(std::string_view value) const;
    // The shown name of a keyword, category or collection id (its full path
    // for categories and collections, levels joined with ":").
    virtual std::string GetAssignedItemText(std::uint64_t id) const { return std::to_string(id); }
    LookupItemList& LookupList() { return m_lookup; }

protected:
    // The catalog's field descriptor takes the type of the catalog field it
    // is bound to.
    void SetFieldType(int type) { m_type = type; }

private:
    int m_tag;
    int m_type;
    std::uint16_t m_exifTag;
    LookupItemList m_lookup;
};

struct MetadataRational {
    std::int64_t numerator = 0, denominator = 0;
};
// numerator / denominator; a float numerator is cut to a whole number.
MetadataRational MakeRational(double value, std::int64_t denominator);

class MetadataValue {
public:
    MetadataValue() = default;
    MetadataValue(const MetadataFieldDesc* desc, std::string_view text);
    MetadataValue(const MetadataFieldDesc* desc, int value);
    MetadataValue(const MetadataFieldDesc* desc, double value);
    MetadataValue(const MetadataFieldDesc* desc, sys::FILETIME value);
    MetadataValue(const MetadataFieldDesc* desc, const void* data, std::size_t length);
    MetadataValue(const MetadataFieldDesc* desc, MetadataRational value);
    MetadataValue(const MetadataFieldDesc* desc, const LookupItemList& items);
    MetadataValue(const MetadataValue&) = default;
    MetadataValue& operator=(const MetadataValue&) = default;
    void Assign(const MetadataValue& other) { *this = other; }

    bool IsSet() const { return m_set; }
    const MetadataFieldDesc* GetDescriptor() const { return m_desc; }
    int GetFieldType() const { return m_desc ? m_desc->GetFieldType() : -1; }
    bool GetTag(int* tag) const;
    bool Equals(const MetadataValue& other) const;

    bool GetInt(int* out) const;
    bool GetDouble(double* out) const;
    bool GetInt64(std::int64_t* out) const;
    bool GetFileTime(sys::FILETIME* out) const;
    bool GetRationalValue(std::int64_t* numerator, std::int64_t* denominator) const;
    bool GetBinary(const std::uint8_t** data, std::size_t* length) const;
    bool GetStringList(LookupItemList* out) const;
    const std::vector<std::string>* GetTextList() const;
    bool GetKeywordIDs(const AssignedItemId** ids, std::size_t* count) const;
    bool GetCategoryIDs(const AssignedItemId** ids, std::size_t* count) const;
    bool GetCollectionIDs(const AssignedItemId** ids, std::size_t* count) const;
    // The keyword entries of a keyword value (tag 22) as GetKeywordIDs gives
    // them: null and 0 for another tag, the outputs left as they were for an
    // empty value. The data manager is the catalog's; the ids need none.
    bool GetKeywordList(const AssignedItemId** ids, std::size_t* count, const CDataManager* dataManager) const;
    // The same getters under the spelling other callers use.
    bool GetKeywordIds(const AssignedItemId** ids, std::size_t* count) const { return GetKeywordIDs(ids, count); }
    bool GetCategoryIds(const AssignedItemId** ids, std::size_t* count) const { return GetCategoryIDs(ids, count); }
    bool GetCollectionIds(const AssignedItemId** ids, std::size_t* count) const { return GetCollectionIDs(ids, count); }
    // Display text by field type; false when there is nothing to show.
    bool ToDisplayString(std::string* out) const;

    // Setters return false (and change nothing) when the field type does not fit.
    void SetEmpty(const MetadataFieldDesc* desc);
    bool SetInt(const MetadataFieldDesc* desc, int value);
    bool SetDouble(const MetadataFieldDesc* desc, double value);
    bool SetInt64(const MetadataFieldDesc* desc, std::int64_t value);
    bool SetString(const MetadataFieldDesc* desc, std::string_view text);
    // Parses the text by the field type (numbers, "n/d", dates
    // "YYYY:MM:DD HH:MM:SS" or ISO, lookup values).
    bool SetFromString(const MetadataFieldDesc* desc, std::string_view text);
    bool SetStringList(const MetadataFieldDesc* desc, const LookupItemList& items);
    bool SetTextList(const MetadataFieldDesc* desc, std::vector<std::string> texts);
    bool SetBinary(const MetadataFieldDesc* desc, std::vector<std::uint8_t> data);
    bool SetRational(const MetadataFieldDesc* desc, std::int64_t numerator, std::int64_t denominator);
    // A single lookup item by id; id 0 or an unknown id gives an item with
    // that id and an empty text.
    bool SetLookupItemId(const MetadataFieldDesc* desc, std::uint64_t id);
    bool SetLookupItem(const MetadataFieldDesc* desc, std::uint64_t id) { return SetLookupItemId(desc, id); }
    // Keyword ids with their assignment states (tag 22 only). The vector
    // form takes the caller's array over without copying it; the pointer
    // form copies the pairs, so the caller's array (often a local one) may go
    // away afterwards. dataManager is accepted for the callers.
    bool SetKeywordIds(const MetadataFieldDesc* desc, std::vector<AssignedItemId> ids);
    bool SetKeywordIds(const MetadataFieldDesc* desc, const AssignedItemId* ids, std::size_t count,
                       const CDataManager* dataManager);
    bool SetCategoryIds(const MetadataFieldDesc* desc, std::vector<AssignedItemId> ids);
    bool SetCollectionIds(const MetadataFieldDesc* desc, std::vector<AssignedItemId> ids);

private:
    bool IdsOf(int tag, const AssignedItemId** ids, std::size_t* count) const;
    void Bind(const MetadataFieldDesc* desc) {
        m_desc = desc;
        m_set = true;
    }
    void Reset();

    const MetadataFieldDesc* m_desc = nullptr;
    bool m_set = false;
    std::int64_t m_int = 0;  // integers, dates (FILETIME), rational numerator
    std::int64_t m_den = 0;  // rational denominator
    double m_real = 0;
    std::string m_text;
    std::vector<std::uint8_t> m_binary;
    LookupItemList m_items;
    std::vector<std::string> m_texts;
    std::vector<AssignedItemId> m_ids;
};

// One latitude or longitude.
class GeoCoordinate {
public:
    void Clear() { *this = GeoCoordinate(); }
    void SetDecimal(double degrees) {
        Clear();
        m_value = degrees;
    }
    double GetDecimal() const { return m_value; }
    int GetForm() const { return m_form; }
    // The first three runs of digits and "." are degrees (whole), minutes
    // (whole) and seconds; value = d + m/60 + s/3600, times sign unless 0.
    // Runs longer than 63 characters are cut.
    void ParseDegrees(std::string_view text, int sign);
    // "%d, %d' %0.6f\"" and the sign (+1 or -1).
    std::string FormatDegrees(int* sign) const;

private:
    int m_form = 0;  // 0 decimal only, 1 with degree parts
    double m_value = 0;
    int m_sign = 1, m_degrees = 0, m_minutes = 0;
    double m_seconds = 0;
};

// The same reading as a plain function (sign 1, -1 or 0).
double GpsCoordinate(std::string_view text, int sign);

struct GeoBounds {
    double south = 0, west = 0, north = 0, east = 0;
    // Longitudes wrap when west > east.
    bool Contains(double latitude, double longitude) const;
};
