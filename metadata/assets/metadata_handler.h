// The catalog's metadata tag table: every metadata field the browser shows,
// sorts, groups, searches or edits is a tag from 0 to 527. The handler keeps
// one descriptor per tag, the group tree the tags are shown in, the catalog
// field and lookup list bound to each tag, the metadata kinds each decoder
// format supports, and a table for finding a tag by its display texts.
//
// The data manager makes one handler per open catalog (registered with
// RegisterMetadataHandler) and builds it when it connects; the table is
// read without locks afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/datamanager/data_manager_services.h"
#include "metadata/assets/metadata_field.h"
#include "platform/system/guid.h"

using METADATA_TAG = std::int32_t;
using METADATA_GROUP = std::int32_t;

inline constexpr int kMetadataTagCount = 528;
inline constexpr int kMetadataGroupCount = 30;

struct MetadataTagEntry {
    METADATA_GROUP group = -1;
    std::int64_t fieldSetFieldId = 0;
    MetadataField* field = nullptr;
};

struct MetadataGroupInfo {
    std::vector<std::int32_t> tags;  // display order
    unsigned iconId = 0;             // 0: no icon
    int order = 0;
    std::string displayName;
    unsigned nameId = 0;
    METADATA_GROUP parent = -1;
    std::vector<std::int32_t> childGroups;
};

// One column of the details view, or one line of the Tiles view or of the
// info tips: count is -1 for a column, the number of lines for a Tiles line.
struct ColumnInfo {
    ColumnInfo(METADATA_GROUP g, METADATA_TAG t, int c) : tag(t), group(g), count(c) {}
    METADATA_TAG GetTag(METADATA_TAG* out = nullptr) const {
        if (out) *out = tag;
        return tag;
    }
    METADATA_TAG tag;
    METADATA_GROUP group;
    int count;
};
using CTilesInfo = ColumnInfo;

class CMetadataHandler : public IMetadataHandler {
public:
    explicit CMetadataHandler(CDataManager* dataManager);
    ~CMetadataHandler() override;
    CMetadataHandler(const CMetadataHandler&) = delete;
    CMetadataHandler& operator=(const CMetadataHandler&) = delete;

    // ---- IMetadataHandler ----
    bool IsLoaded() const override { return m_built != 0; }
    bool Load(cat::CCatalogAccess& gateway) override;
    bool GetTagFieldSetFieldID(int tag, std::int64_t& fieldId) override;
    bool GetTagLookupListID(int tag, std::int64_t& listId) override;
    // The catalog fields and record-mask bits of a selection: the selection
    // is a tag; its bound catalog field joins the ids and its record bit the
    // mask.
    void GetFieldSelectionIDs(int selection, cat::CDBIDVector& fieldIds, std::uint64_t& mask) override;

    // Takes the data manager's catalog access and builds the table.
    bool Build();
    bool Build(cat::CCatalogAccess& gateway);

    CDataManager* GetDataManager() const { return m_dataManager; }
    MetadataField* GetTagInfo(METADATA_TAG tag) const;
    const std::string& GetTagDisplayName(METADATA_TAG tag, std::string& out) const;
    int GetTagKind(METADATA_TAG tag) const;
    int GetTagAlignment(METADATA_TAG tag) const;
    int GetTagForFieldSetFieldID(const std::int64_t* fieldId, METADATA_TAG* tag) const;
    MetadataTagEntry* GetTagEntry(METADATA_TAG tag);
    void GetTagEntries(MetadataTagEntry** out, int* count);
    void GetGroups(MetadataGroupInfo** out, int* count);
    const std::string& GetGroupDisplayName(METADATA_GROUP group, std::string& out) const;
    METADATA_TAG FindTagByDisplayName(const std::string& groupName, const std::string& tagName);
    static int GetComponentTags(METADATA_TAG tag, std::vector<std::int32_t>& tags);

    void GetDefaultColumns(std::vector<ColumnInfo>& columns) const;
    void GetDefaultTilesFields(std::vector<CTilesInfo>& fields) const;
    void GetDefaultThumbsFields(std::vector<CTilesInfo>& fields) const;
    void GetDefaultInfoTipFields(std::vector<CTilesInfo>& fields) const;

    int IsMetadataTypeSupported(std::uint32_t formatId, const sys::GUID& kind) const;
    int GetSupportedMetadataTypes(std::uint32_t formatId, const sys::GUID** kinds, int* count) const;

    // ---- lookup-list values ----
    int AddLookupListItem(METADATA_TAG tag, const std::string& text, cat::CDBLookupListItemRec* item);
    int FindLookupListItem(METADATA_TAG tag, const std::string& text, cat::CDBLookupListItemRec* item);
    int DeleteLookupListItem(std::int64_t itemId);
    int RenameLookupListItem(std::int64_t itemId, const std::string& text);
    bool FindImageTypeItemByID(std::int64_t itemId, const cat::CDBLookupListItemRec** item) const;
    bool FindImageTypeItemByFormat(std::uint32_t formatId, const cat::CDBLookupListItemRec** item) const;

private:
    int nextOrder();
    void addGroup(METADATA_GROUP group, METADATA_GROUP parent, unsigned nameId, unsigned iconId);
    MetadataField* addField(METADATA_TAG tag, METADATA_GROUP group, std::uint32_t flags, int fixedOrder,
                            int valueClass, int readOnly, int alignment, unsigned nameId, int listed,
                            int maskBit, int sourceKey);
    void loadSupportedMetadataTypes();
    void buildTagTable();
    void buildMetadataGroupTree();
    void bindToFieldSet();
    void fillLookupList(MetadataField* field);
    void buildDisplayNameTable();
    bool inRange(METADATA_TAG tag) const { return tag >= 0 && tag < kMetadataTagCount; }

    struct TagDisplayNameInfo {
        METADATA_TAG tag;
        std::string tagName, groupName;
    };

    CDataManager* m_dataManager;
    cat::CCatalogAccess* m_gateway = nullptr;
    int m_built = 0;
    int m_counter = 8;
    std::array<MetadataTagEntry, kMetadataTagCount> m_tags{};
    std::array<std::unique_ptr<MetadataField>, kMetadataTagCount> m_fields;
    std::array<MetadataGroupInfo, kMetadataGroupCount> m_groups;
    std::unordered_map<std::uint32_t, std::vector<sys::GUID>> m_supportedTypes;
    std::map<std::int64_t, METADATA_TAG> m_tagByFieldId;
    std::mutex m_namesLock;
    bool m_namesBuilt = false;
    std::vector<TagDisplayNameInfo> m_names;
};

// Tag and group predicates.
bool IsDatabasePageTag(METADATA_TAG tag);
bool IsExifPageTag(METADATA_TAG tag);
bool IsIptcPageTag(METADATA_TAG tag);
bool IsFileEntryTag(METADATA_TAG tag);
bool IsComputedFileTag(METADATA_TAG tag);
bool IsNonColumnTag(METADATA_TAG tag);
bool IsExifBranchGroup(METADATA_GROUP group);
bool IsMakerNoteGroup(METADATA_GROUP group);
bool IsIptcBranchGroup(METADATA_GROUP group);
// The lens tag a makers'-note field feeds; -1 for none.
METADATA_TAG GetLensTagForMakerNoteTag(METADATA_TAG tag);

// Registers the handler's factory with the data manager.
void RegisterMetadataHandler();
