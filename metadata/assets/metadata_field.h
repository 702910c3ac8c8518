// The descriptor of one catalog metadata tag: its kind (the type of the
// catalog field that holds it), display name, flags, item number, the
// catalog field and lookup list it is bound to, and the cached items of
// that lookup list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/engine/db_records.h"
#include "metadata/model/metadata_value.h"

// Descriptor flags.
enum : std::uint32_t {
    MDF_DEFAULT_COLUMN = 0x01,    // a default column of the details view
    MDF_FROM_FILE = 0x02,         // read from a file's embedded metadata
    MDF_SHOWN = 0x04,
    MDF_DEFAULT_TILES = 0x08,     // a default line of the Tiles view
    MDF_DEFAULT_THUMBS = 0x10,    // a default thumbnail text
    MDF_DEFAULT_INFOTIP = 0x20,   // a default info-tip line (and Photos tile)
};

// Value classes: how values compare and show.
enum : int { MVC_TEXT = 0, MVC_DATE = 1, MVC_NUMBER = 2, MVC_LIST = 3 };

class MetadataField : public MetadataFieldDesc {
public:
    MetadataField(int tag, std::uint32_t flags, int order, int valueClass, int readOnly, int alignment,
                  unsigned nameId, int listedWhenEmpty, std::uint64_t recordMask, int sourceKey);
    MetadataField(const MetadataField&) = delete;
    MetadataField& operator=(const MetadataField&) = delete;

    // Kind 4 makes the value class a date; kinds 5 and 6 limit texts to 80.
    void SetKind(int kind);
    // Binds the field to its catalog lookup list; kinds 8, 9 and 11 get an
    // empty cached list for the handler to fill.
    void Bind(std::int64_t lookupListId);

    int GetKind() const { return GetFieldType(); }
    int GetTag(int* out = nullptr) const {
        if (out) *out = MetadataFieldDesc::GetTag();
        return MetadataFieldDesc::GetTag();
    }
    const std::string& GetDisplayName(std::string& out) const { return out = m_displayName; }
    const std::string& GetDisplayName() const { return m_displayName; }
    bool HasSameTag(const MetadataField& other) const { return GetTag() == other.GetTag(); }

    std::uint32_t GetFlags() const { return m_flags; }
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }
    void AddFlags(std::uint32_t flags) { m_flags |= flags; }
    void SetValueClass(int valueClass) { m_valueClass = valueClass; }
    int GetValueClass() const { return m_valueClass; }
    int GetReadOnly() const { return m_readOnly; }
    int GetAlignment() const { return m_alignment; }
    int GetMaxLength() const { return m_maxLength; }
    int GetListedWhenEmpty() const { return m_listedWhenEmpty; }
    std::uint64_t GetRecordMask() const { return m_recordMask; }
    int GetSourceKey() const { return m_sourceKey; }
    unsigned GetNameId() const { return m_nameId; }
    std::int64_t GetFieldSetFieldID() const { return m_fieldSetFieldId; }
    void SetFieldSetFieldID(std::int64_t id) { m_fieldSetFieldId = id; }
    std::int64_t GetLookupListID() const { return m_lookupListId; }
    bool HasLookupList() const { return m_list != nullptr; }

    // The cached lookup list: adds take kinds 9 and 11 only, and an item
    // with an id; the finds answer for kinds 8, 9 and 11. Items found stay
    // owned by the field.
    bool AddLookupItem(const cat::CDBLookupListItemRec& item);
    bool FindLookupItemByID(std::int64_t id, const cat::CDBLookupListItemRec** out) const;
    bool FindLookupItemByKey(std::string_view key, const cat::CDBLookupListItemRec** out) const;
    bool FindLookupItemByValue(std::string_view value, const cat::CDBLookupListItemRec** out) const;
    // Replaces the cached items (the handler's fill from the catalog).
    void SetLookupItems(const std::vector<cat::CDBLookupListItemRec>& items);
    std::vector<cat::CDBLookupListItemRec> GetLookupItems() const;

    // What typed values ask of their field.
    const CDBLookupListItemRec* FindLookupItemById(std::uint64_t id) const override;
    const CDBLookupListItemRec* FindLookupItemByValue(std::string_view value) const override;

private:
    struct CachedList {
        std::vector<std::unique_ptr<cat::CDBLookupListItemRec>> items;  // insertion order
        std::map<std::int64_t, cat::CDBLookupListItemRec*> byId;
        std::size_t cursor = 0;
    };
    bool listKind() const;
    bool walkLookupItems(std::string cat::CDBLookupListItemRec::*member, std::string_view text,
                         const cat::CDBLookupListItemRec** out) const;
    bool addLocked(const cat::CDBLookupListItemRec& item);

    std::uint32_t m_flags;
    int m_order;
    std::int64_t m_fieldSetFieldId = 0;
    int m_readOnly;
    int m_maxLength = 0;
    std::int64_t m_lookupListId = 0;
    mutable std::mutex m_lock;
    std::unique_ptr<CachedList> m_list;
    int m_valueClass;
    int m_alignment;
    unsigned m_nameId;
    std::string m_displayName;
    int m_listedWhenEmpty;
    std::uint64_t m_recordMask;
    int m_sourceKey;
};
