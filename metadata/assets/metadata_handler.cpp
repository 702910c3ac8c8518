#include "metadata/assets/metadata_handler.h"

#include <strings.h>

#include <string_view>

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/data_manager.h"
#include "core/util/build_features.h"
#include "metadata/assets/tag_correspondence.h"
#include "metadata/assets/tag_names.h"
#include "catalog/request/db_protocols.h"
#include "platform/system/eventlog.h"
#include "plugins/id_plug_in.h"
#include "plugins/plugin_manager.h"

namespace {

constexpr int kNoFixedOrder = -1;
constexpr int kNoMask = -1;
constexpr int kImageTypeTag = 49;
constexpr int kDatabaseUpToDateTag = 26;
// The build feature that shows the embed-pending field among the database
// fields and names tag 26 after writing into files.
constexpr int kEmbedPendingFeature = 117;

// The fixed item numbers: 0 for the record's own fields, 1 to 7 the order
// of the default details-view columns.
int fixedOrder(int tag) {
    switch (tag) {
        case 0: case 1: case 2: case 3: case 4: case 487: return 0;
        case 9: return 1;
        case 49: return 2;
        case 88: return 3;
        case 10: return 4;
        case 52: return 5;
        case 19: return 6;
        case 21: return 7;
        default: return kNoFixedOrder;
    }
}

// The file, database and image tags as the default field set binds them.
struct TagRow {
    int tag;
    std::uint32_t flags;
    int valueClass, readOnly, alignment, listed, maskBit, sourceKey;
    unsigned nameId;
    bool textKind;  // the kind becomes text (80 characters) once made
};

constexpr TagRow kRecordRows[] = {
    {0, 0, 0, 1, 0, 0, 1, 0, 0, false},
    {1, 0, 0, 1, 0, 0, 0, 0, 0, false},
    {2, 0, 0, 1, 0, 0, 4, 0, 0, false},
    {3, 0, 0, 1, 0, 0, 3, 0, 0, false},
};

constexpr TagRow kFileRows[] = {
    {4, 0x21, 0, 0, 0, 1, 2, 0, 18053, false},
    {5, 0, 0, 1, 0, 1, kNoMask, 0, 18054, false},
    {6, 0x20, 0, 1, 0, 1, kNoMask, 0, 18055, true},
    {7, 0, 0, 1, 0, 1, kNoMask, 0, 18056, true},
    {8, 4, 0, 1, 1, 1, 16, 0, 18057, false},
    {9, 0x21, 0, 1, 1, 1, kNoMask, 0, 18058, true},
    {10, 5, 1, 1, 0, 1, 10, 0, 18059, false},
    {11, 4, 1, 1, 0, 1, 11, 0, 18060, false},
    {12, 4, 1, 1, 0, 1, 12, 0, 18061, false},
    {13, 4, 2, 0, 0, 1, 5, 0, 18062, false},
    {14, 4, 2, 0, 0, 1, 6, 0, 18065, false},
    {15, 4, 2, 0, 0, 1, 7, 0, 18081, false},
    {16, 4, 2, 0, 0, 1, 8, 0, 18082, false},
};

constexpr TagRow kImageRows[] = {
    {50, 4, 0, 1, 1, 1, 17, 0, 18066, false},
    {47, 4, 0, 1, 1, 1, 18, 0, 18067, false},
    {45, 4, 0, 1, 1, 1, 19, 0, 18068, false},
    {48, 4, 0, 1, 1, 1, 20, 0, 18069, false},
    {46, 0, 0, 1, 1, 1, 9, 0, 18070, false},
    {49, 5, 2, 1, 0, 1, 21, 0, 18071, false},
    {51, 0, 0, 1, 1, 1, kNoMask, 0, 18072, true},
    {52, 1, 0, 1, 1, 1, kNoMask, 0, 18073, true},
    {53, 0, 0, 1, 1, 1, kNoMask, 0, 18083, true},
    {54, 0x20, 0, 1, 1, 1, kNoMask, 0, 18084, true},
};

constexpr TagRow kDatabaseRows[] = {
    {18, 4, 1, 0, 0, 1, 13, 3, 18074, false},
    {35, 4, 1, 0, 0, 1, 31, 0, 18373, false},
    {19, 5, 0, 0, 0, 1, 22, 2, 18075, false},
    {20, 4, 0, 0, 0, 1, 24, 7, 18076, false},
    {17, 4, 0, 0, 0, 1, 23, 4, 18077, false},
    {21, 5, 2, 0, 0, 1, 25, 5, 18078, false},
    {22, 4, 3, 1, 0, 1, kNoMask, 8, 18079, false},
    {23, 0, 0, 1, 0, 1, kNoMask, 9, 18217, false},
    {24, 5, 0, 0, 0, 1, 32, 6, 18212, false},
    {25, 4, 0, 1, 0, 1, 34, 1, 18302, false},
    {29, 4, 0, 1, 0, 1, 33, 0, 18214, false},
    {30, 4, 0, 1, 0, 1, 35, 11, 18215, false},
    {36, 4, 0, 1, 0, 1, 36, 0, 18216, false},
    {34, 0, 0, 1, 0, 1, kNoMask, 17, 18392, false},
    {37, 4, 0, 1, 0, 1, 57, 0, 18229, false},
    {38, 4, 0, 1, 0, 1, 58, 0, 18229, false},
    {39, 4, 0, 1, 0, 1, 59, 0, 18229, false},
    {40, 4, 0, 1, 0, 1, 60, 0, 18229, false},
    {41, 4, 0, 1, 0, 1, 61, 0, 18229, false},
    {42, 4, 0, 1, 0, 1, 62, 0, 18229, false},
    {43, 4, 0, 1, 0, 1, 63, 0, 18229, false},
    {26, 4, 0, 1, 0, 1, 37, 0, 18126, false},
    {44, 4, 0, 1, 0, 1, 52, 0, 18393, false},
    {27, 4, 0, 1, 0, 1, 39, 10, 18127, false},
    {28, 4, 0, 1, 0, 1, 40, 0, 18300, false},
    {31, 4, 0, 0, 0, 1, 44, 14, 18317, false},
    {32, 0, 0, 1, 0, 1, kNoMask, 15, 18371, false},
    {33, 0, 0, 1, 0, 1, 48, 16, 18374, true},
};

// The group an EXIF or IPTC row joins by its group code; -1 for none.
int exifGroupForCode(int code) {
    switch (code) {
        case 0: return 6;
        case 1: return 7;
        case 2: return 8;
        case 3: return 9;
        case 4: return 10;
        case 6: return 11;
        case 12: return 12;
        default: return -1;
    }
}

int iptcGroupForCode(int code) { return code >= 7 && code <= 11 ? code + 18 : -1; }

constexpr unsigned kMakerGroupNames[] = {18191, 18200, 18202, 18203, 18201, 18224,
                                         18225, 18319, 18320, 18321, 18226};

}  // namespace

CMetadataHandler::CMetadataHandler(CDataManager* dataManager) : m_dataManager(dataManager) {}

CMetadataHandler::~CMetadataHandler() = default;

bool CMetadataHandler::Load(cat::CCatalogAccess& gateway) { return Build(gateway); }

bool CMetadataHandler::Build() {
    cat::CCatalogAccess* gateway = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
    if (!gateway) return false;
    return Build(*gateway);
}

bool CMetadataHandler::Build(cat::CCatalogAccess& gateway) {
    m_gateway = &gateway;
    buildTagTable();
    m_built = 1;
    return true;
}

int CMetadataHandler::nextOrder() { return m_counter++; }

void CMetadataHandler::addGroup(METADATA_GROUP group, METADATA_GROUP parent, unsigned nameId, unsigned iconId) {
    MetadataGroupInfo& g = m_groups[static_cast<std::size_t>(group)];
    g.order = nextOrder();
    g.nameId = nameId;
    g.displayName = LoadTagString(nameId);
    g.iconId = iconId;
    g.parent = parent;
    // The root's children are fixed when the root is made.
    if (parent > 0) m_groups[static_cast<std::size_t>(parent)].childGroups.push_back(group);
}

MetadataField* CMetadataHandler::addField(METADATA_TAG tag, METADATA_GROUP group, std::uint32_t flags, int fixed,
                                          int valueClass, int readOnly, int alignment, unsigned nameId, int listed,
                                          int maskBit, int sourceKey) {
    const int order = fixed != kNoFixedOrder ? fixed : nextOrder();
    const std::uint64_t mask = maskBit >= 0 ? std::uint64_t{1} << maskBit : 0;
    auto field = std::make_unique<MetadataField>(tag, flags, order, valueClass, readOnly, alignment, nameId, listed,
                                                 mask, sourceKey);
    MetadataTagEntry& entry = m_tags[static_cast<std::size_t>(tag)];
    entry.group = group;
    entry.field = field.get();
    if (group >= 0) m_groups[static_cast<std::size_t>(group)].tags.push_back(tag);
    m_fields[static_cast<std::size_t>(tag)] = std::move(field);
    return entry.field;
}

void CMetadataHandler::loadSupportedMetadataTypes() {
    for (ID_PlugIn* decoder : PlugInManager().GetDecoders()) {
        if (!decoder || !decoder->IsEnabled()) continue;
        for (int i = 0; i < decoder->GetFormatCount(); ++i) {
            const apl::IDP_FormatInfoS* format = decoder->GetFormat(i);
            if (!format) continue;
            std::vector<sys::GUID> kinds;
            if (format->m_metadataKinds && format->m_metadataKindCount > 0)
                kinds.assign(format->m_metadataKinds, format->m_metadataKinds + format->m_metadataKindCount);
            // The first plug-in that declares a format wins.
            (void)m_supportedTypes.emplace(format->m_format.m_formatId, std::move(kinds));
        }
    }
}

void CMetadataHandler::buildTagTable() {
    loadSupportedMetadataTypes();

    // The root group and the record's own fields.
    m_groups[0].parent = -1;
    m_groups[0].childGroups = {1, 2, 3, 4, 5, 24};
    for (const TagRow& r : kRecordRows)
        addField(r.tag, -1, r.flags, fixedOrder(r.tag), r.valueClass, r.readOnly, r.alignment, r.nameId, r.listed,
                 r.maskBit, r.sourceKey);

    auto rows = [this](METADATA_GROUP group, const auto& table) {
        for (const TagRow& r : table) {
            unsigned nameId = r.nameId;
            if (r.tag == kDatabaseUpToDateTag && IsFeatureEnabled(kEmbedPendingFeature)) nameId = 18394;
            MetadataField* f = addField(r.tag, group, r.flags, fixedOrder(r.tag), r.valueClass, r.readOnly,
                                        r.alignment, nameId, r.listed, r.maskBit, r.sourceKey);
            if (r.textKind) f->SetKind(MFT_TEXT);
        }
    };
    addGroup(1, 0, 18052, 18120);
    rows(1, kFileRows);
    addGroup(3, 0, 18064, 18119);
    rows(3, kImageRows);
    addGroup(2, 0, 18063, 18121);
    rows(2, kDatabaseRows);

    buildMetadataGroupTree();
    SortTagCorrespondenceIndexes();
    bindToFieldSet();
}

void CMetadataHandler::buildMetadataGroupTree() {
    addGroup(4, 0, 18204, 18119);
    for (int g = 6; g <= 12; ++g) addGroup(g, 4, static_cast<unsigned>(18192 + g - 6), 0);
    addGroup(5, 0, 18205, 0);

    for (const TagCorrespondence& row : ExifCorrespondenceRows()) {
        std::uint32_t flags = 6;
        const std::uint32_t key = row.sourceKey;
        if (key == 37121 || key == 37500 || key == 41989 || key == 45086) flags = 2;
        const bool dateTaken = row.catalogTag == 88;
        if (dateTaken) flags |= 0x21;
        MetadataField* f = addField(row.catalogTag, exifGroupForCode(row.groupCode), flags, fixedOrder(row.catalogTag),
                                    0, row.readOnly, 0, static_cast<unsigned>(row.nameId), row.listedWhenEmpty,
                                    dateTaken ? 14 : kNoMask, static_cast<int>(key));
        f->SetKind(MFT_TEXT);
    }
    for (const TagCorrespondence& row : MediaCorrespondenceRows()) {
        MetadataField* f = addField(row.catalogTag, 5, 4, kNoFixedOrder, 0, row.readOnly, 0,
                                    static_cast<unsigned>(row.nameId), row.listedWhenEmpty, kNoMask, 0);
        f->SetKind(MFT_TEXT);
    }
    for (int kind = 13; kind <= 23; ++kind) {
        addGroup(kind, 4, kMakerGroupNames[kind - 13], 0);
        for (const TagCorrespondence& row : MakerNoteRows(kind)) {
            // A label row's second number is its label's string id.
            MetadataField* f = addField(row.catalogTag, kind, 2, kNoFixedOrder, 0, row.readOnly, 0, row.sourceKey,
                                        row.listedWhenEmpty, kNoMask, 0);
            f->SetKind(MFT_TEXT);
        }
    }
    addField(488, 7, 6, kNoFixedOrder, 0, 1, 0, 37843, 0, kNoMask, 0)->SetKind(MFT_LONGTEXT);
    addField(489, 7, 6, kNoFixedOrder, 0, 1, 0, 37844, 0, kNoMask, 0)->SetKind(MFT_LONGTEXT);
    addField(487, -1, 0, fixedOrder(487), 0, 1, 0, 37846, 0, kNoMask, 0)->SetKind(MFT_LONGTEXT);

    addGroup(24, 0, 18206, 0);
    for (int g = 25; g <= 29; ++g) addGroup(g, 24, static_cast<unsigned>(18134 + g - 25), 0);
    for (const TagCorrespondence& row : IptcCorrespondenceRows()) {
        const int valueClass = row.catalogTag == 494 || row.catalogTag == 496 ? MVC_LIST : MVC_TEXT;
        MetadataField* f = addField(row.catalogTag, iptcGroupForCode(row.groupCode), 6, kNoFixedOrder, valueClass,
                                    row.readOnly, 0, static_cast<unsigned>(row.nameId), row.listedWhenEmpty, kNoMask,
                                    static_cast<int>(row.sourceKey));
        f->SetKind(MFT_TEXT);
    }
}

void CMetadataHandler::bindToFieldSet() {
    cat::CDBClientFieldMap byClient;
    std::vector<std::pair<int, std::int64_t>> lists;
    if (m_gateway->GetFieldSetFieldIDsOrderByClientID(&byClient, &lists) != cat::REQUEST_SUCCESS) {
        byClient.clear();
        lists.clear();
        sys::DebugOut("metadata handler: the catalog's field set cannot be read; no tag is bound\n");
    }
    for (int tag = 0; tag < kMetadataTagCount; ++tag) {
        MetadataTagEntry& entry = m_tags[static_cast<std::size_t>(tag)];
        if (!entry.field) continue;
        const auto it = byClient.find(tag);
        if (it != byClient.end()) {
            entry.fieldSetFieldId = it->second.first;
            entry.field->SetFieldSetFieldID(it->second.first);
            entry.field->SetKind(it->second.second);
            continue;
        }
        if (tag != kDatabaseUpToDateTag) continue;
        // Catalogs whose up-to-date column lost its client number: the last
        // field of that column takes it again.
        cat::CDBFieldSetFieldRec* out = nullptr;
        std::int64_t count = 0;
        m_gateway->GetFieldSetFieldList(&out, &count);
        std::unique_ptr<cat::CDBFieldSetFieldRec[]> fields(out);
        for (std::int64_t i = count - 1; fields && i >= 0; --i) {
            if (strcasecmp(fields[i].COL_NAME.c_str(), "QELDBUPOFF") != 0) continue;
            (void)m_gateway->UpdateClientID(&fields[i], kDatabaseUpToDateTag);
            entry.fieldSetFieldId = fields[i].FLD_SET_ID;
            entry.field->SetFieldSetFieldID(fields[i].FLD_SET_ID);
            entry.field->SetKind(fields[i].DATA_TYPE);
            break;
        }
    }
    for (const auto& [client, listId] : lists) {
        if (!inRange(client) || !m_tags[static_cast<std::size_t>(client)].field) continue;
        MetadataField* field = m_tags[static_cast<std::size_t>(client)].field;
        field->Bind(listId);
        if (field->HasLookupList()) fillLookupList(field);
    }
    MetadataField* imageType = m_tags[kImageTypeTag].field;
    m_gateway->InitDefaultAssetTypes(imageType ? imageType->GetLookupListID() : 0);
    if (imageType && imageType->HasLookupList()) fillLookupList(imageType);

    m_tagByFieldId.clear();
    for (int tag = 4; tag < kMetadataTagCount; ++tag)
        if (const MetadataField* f = m_tags[static_cast<std::size_t>(tag)].field)
            m_tagByFieldId[f->GetFieldSetFieldID()] = tag;
}

void CMetadataHandler::fillLookupList(MetadataField* field) {
    cat::CDBLookupListItemRec* out = nullptr;
    std::int64_t count = 0;
    std::vector<cat::CDBLookupListItemRec> items;
    if (m_gateway->GetLookupListItemList(field->GetLookupListID(), &out, &count)) {
        std::unique_ptr<cat::CDBLookupListItemRec[]> owned(out);
        for (std::int64_t i = 0; owned && i < count; ++i) items.push_back(owned[i]);
    } else {
        delete[] out;
    }
    field->SetLookupItems(items);
}

// ---- questions ---------------------------------------------------------------------

MetadataField* CMetadataHandler::GetTagInfo(METADATA_TAG tag) const {
    return inRange(tag) ? m_tags[static_cast<std::size_t>(tag)].field : nullptr;
}

const std::string& CMetadataHandler::GetTagDisplayName(METADATA_TAG tag, std::string& out) const {
    const MetadataField* f = GetTagInfo(tag);
    if (!f) return out = std::string();
    return f->GetDisplayName(out);
}

int CMetadataHandler::GetTagKind(METADATA_TAG tag) const {
    const MetadataField* f = GetTagInfo(tag);
    return f ? f->GetKind() : MFT_TEXT;
}

int CMetadataHandler::GetTagAlignment(METADATA_TAG tag) const {
    const MetadataField* f = GetTagInfo(tag);
    return f ? f->GetAlignment() : 0;
}

bool CMetadataHandler::GetTagFieldSetFieldID(int tag, std::int64_t& fieldId) {
    fieldId = inRange(tag) ? m_tags[static_cast<std::size_t>(tag)].fieldSetFieldId : 0;
    return inRange(tag);
}

bool CMetadataHandler::GetTagLookupListID(int tag, std::int64_t& listId) {
    const MetadataField* f = GetTagInfo(tag);
    listId = f ? f->GetLookupListID() : 0;
    return inRange(tag);
}

void CMetadataHandler::GetFieldSelectionIDs(int selection, cat::CDBIDVector& fieldIds, std::uint64_t& mask) {
    const MetadataField* f = GetTagInfo(selection);
    if (!f) return;
    if (f->GetFieldSetFieldID() && !fieldIds.Contains(f->GetFieldSetFieldID())) fieldIds.Add(f->GetFieldSetFieldID());
    mask |= f->GetRecordMask();
}

int CMetadataHandler::GetTagForFieldSetFieldID(const std::int64_t* fieldId, METADATA_TAG* tag) const {
    if (!fieldId) return 0;
    const auto it = m_tagByFieldId.find(*fieldId);
    if (it == m_tagByFieldId.end()) return 0;
    *tag = it->second;
    return 1;
}

MetadataTagEntry* CMetadataHandler::GetTagEntry(METADATA_TAG tag) {
    return inRange(tag) ? &m_tags[static_cast<std::size_t>(tag)] : nullptr;
}

void CMetadataHandler::GetTagEntries(MetadataTagEntry** out, int* count) {
    *out = m_tags.data();
    *count = kMetadataTagCount;
}

void CMetadataHandler::GetGroups(MetadataGroupInfo** out, int* count) {
    *out = m_groups.data();
    *count = kMetadataGroupCount;
}

const std::string& CMetadataHandler::GetGroupDisplayName(METADATA_GROUP group, std::string& out) const {
    if (group < 0 || group >= kMetadataGroupCount) return out = std::string();
    return out = m_groups[static_cast<std::size_t>(group)].displayName;
}

void CMetadataHandler::buildDisplayNameTable() {
    for (int tag = 4; tag < kMetadataTagCount; ++tag) {
        const MetadataTagEntry& e = m_tags[static_cast<std::size_t>(tag)];
        if (!e.field || e.group < 0) continue;
        m_names.push_back({tag, e.field->GetDisplayName(), m_groups[static_cast<std::size_t>(e.group)].displayName});
    }
}

METADATA_TAG CMetadataHandler::FindTagByDisplayName(const std::string& groupName, const std::string& tagName) {
    {
        std::lock_guard<std::mutex> l(m_namesLock);
        if (!m_namesBuilt) {
            buildDisplayNameTable();
            m_namesBuilt = true;
        }
    }
    for (const TagDisplayNameInfo& n : m_names)
        if (n.tagName == tagName && n.groupName == groupName) return n.tag;
    return -1;
}

int CMetadataHandler::GetComponentTags(METADATA_TAG tag, std::vector<std::int32_t>& tags) {
    switch (tag) {
        case 9: tags.push_back(8); return 1;
        case 51: tags.insert(tags.end(), {47, 50, 45}); return 1;
        case 52: tags.insert(tags.end(), {47, 50, 45, 48}); return 1;
        case 53:
        case 54: tags.insert(tags.end(), {47, 50}); return 1;
        default: return 0;
    }
}

void CMetadataHandler::GetDefaultColumns(std::vector<ColumnInfo>& columns) const {
    for (int tag = 4; tag < kMetadataTagCount; ++tag) {
        const MetadataTagEntry& e = m_tags[static_cast<std::size_t>(tag)];
        if (e.field && (e.field->GetFlags() & MDF_DEFAULT_COLUMN)) columns.emplace_back(e.group, tag, e.field->GetOrder());
    }
}

namespace {

void defaultLines(const std::array<MetadataTagEntry, kMetadataTagCount>& tags, std::uint32_t flag,
                  std::vector<CTilesInfo>& out) {
    for (int tag = 4; tag < kMetadataTagCount; ++tag) {
        const MetadataTagEntry& e = tags[static_cast<std::size_t>(tag)];
        if (e.field && (e.field->GetFlags() & flag)) out.emplace_back(e.group, tag, 1);
    }
}

}  // namespace

void CMetadataHandler::GetDefaultTilesFields(std::vector<CTilesInfo>& fields) const {
    defaultLines(m_tags, MDF_DEFAULT_TILES, fields);
}

void CMetadataHandler::GetDefaultThumbsFields(std::vector<CTilesInfo>& fields) const {
    defaultLines(m_tags, MDF_DEFAULT_THUMBS, fields);
}

void CMetadataHandler::GetDefaultInfoTipFields(std::vector<CTilesInfo>& fields) const {
    defaultLines(m_tags, MDF_DEFAULT_INFOTIP, fields);
}

int CMetadataHandler::IsMetadataTypeSupported(std::uint32_t formatId, const sys::GUID& kind) const {
    const auto it = m_supportedTypes.find(formatId);
    if (it == m_supportedTypes.end()) return 0;
    for (const sys::GUID& k : it->second)
        if (k == kind) return 1;
    return 0;
}

int CMetadataHandler::GetSupportedMetadataTypes(std::uint32_t formatId, const sys::GUID** kinds, int* count) const {
    const auto it = m_supportedTypes.find(formatId);
    if (it == m_supportedTypes.end()) return 0;
    *kinds = it->second.empty() ? nullptr : it->second.data();
    *count = static_cast<int>(it->second.size());
    return 1;
}

// ---- lookup-list values ------------------------------------------------------------

int CMetadataHandler::AddLookupListItem(METADATA_TAG tag, const std::string& text, cat::CDBLookupListItemRec* item) {
    MetadataField* f = GetTagInfo(tag);
    if (!item || !f || !m_gateway) return 0;
    item->LUL_ID = f->GetLookupListID();
    item->KEY = text;
    item->VALUE = text;
    if (!m_gateway->AddLookupListItem(item)) return 0;
    return f->AddLookupItem(*item) ? 1 : 0;
}

int CMetadataHandler::FindLookupListItem(METADATA_TAG tag, const std::string& text, cat::CDBLookupListItemRec* item) {
    MetadataField* f = GetTagInfo(tag);
    if (!item || !f || !m_gateway) return 0;
    item->LUL_ID = f->GetLookupListID();
    cat::CDBLookupListItemRec* out = nullptr;
    std::int64_t count = 0;
    const bool ok = m_gateway->GetLookupListItemList(item->LUL_ID, &out, &count);
    std::unique_ptr<cat::CDBLookupListItemRec[]> owned(out);
    if (!ok) return 0;
    for (std::int64_t i = 0; owned && i < count; ++i) {
        if (owned[i].VALUE != text) continue;
        item->LLITEM_ID = owned[i].LLITEM_ID;
        item->KEY = owned[i].KEY;
        item->VALUE = owned[i].VALUE;
        return 1;
    }
    return 0;
}

int CMetadataHandler::DeleteLookupListItem(std::int64_t itemId) {
    return m_gateway && m_gateway->DeleteLookupListItem(itemId) ? 1 : 0;
}

int CMetadataHandler::RenameLookupListItem(std::int64_t itemId, const std::string& text) {
    if (!m_gateway) return 1;
    cat::CDBLookupListItemRec item;
    (void)m_gateway->GetLookupListItemInfo(itemId, &item);
    item.VALUE = text;
    (void)m_gateway->EditLookupListItem(&item);
    return 1;
}

bool CMetadataHandler::FindImageTypeItemByID(std::int64_t itemId, const cat::CDBLookupListItemRec** item) const {
    *item = nullptr;
    const MetadataField* f = GetTagInfo(kImageTypeTag);
    return f && f->FindLookupItemByID(itemId, item);
}

bool CMetadataHandler::FindImageTypeItemByFormat(std::uint32_t formatId, const cat::CDBLookupListItemRec** item) const {
    *item = nullptr;
    const MetadataField* f = GetTagInfo(kImageTypeTag);
    return f && f->FindLookupItemByKey(std::to_string(static_cast<std::int32_t>(formatId)), item);
}

// ---- predicates ----------------------------------------------------------------------

bool IsDatabasePageTag(METADATA_TAG tag) {
    return tag >= 17 && tag <= (IsFeatureEnabled(kEmbedPendingFeature) ? 44 : 43);
}
bool IsExifPageTag(METADATA_TAG tag) { return (tag >= 55 && tag <= 176) || (tag >= 201 && tag <= 489); }
bool IsIptcPageTag(METADATA_TAG tag) { return tag >= 490 && tag <= 527; }
bool IsFileEntryTag(METADATA_TAG tag) { return tag == 4 || tag == 8 || (tag >= 10 && tag <= 14); }
bool IsComputedFileTag(METADATA_TAG tag) { return tag == 7 || tag == 9; }
bool IsNonColumnTag(METADATA_TAG tag) { return (tag >= 4 && tag <= 7) || tag == 9 || (tag >= 51 && tag <= 54); }
bool IsExifBranchGroup(METADATA_GROUP group) { return group == 4 || (group >= 6 && group <= 23); }
bool IsMakerNoteGroup(METADATA_GROUP group) { return group >= 13 && group <= 23; }
bool IsIptcBranchGroup(METADATA_GROUP group) { return group >= 25 && group <= 29; }

METADATA_TAG GetLensTagForMakerNoteTag(METADATA_TAG tag) {
    switch (tag) {
        case 215: case 231: case 247: case 272: case 287: case 343: case 355: case 405: return 488;
        case 216: case 260: case 276: case 316: case 352: case 412: return 489;
        case 223: case 267: case 350: case 392: case 451: return 487;
        case 224: case 268: case 430: return 143;
        default: return -1;
    }
}

void RegisterMetadataHandler() {
    CDataManagerServiceFactories f;
    f.MetadataHandler = [](CDataManager& dm) -> std::unique_ptr<IMetadataHandler> {
        return std::make_unique<CMetadataHandler>(&dm);
    };
    RegisterDataManagerServices(f);
}
