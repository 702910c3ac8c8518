#include "metadata/assets/metadata_field.h"

#include "metadata/assets/tag_names.h"

namespace {

// The EXIF tag a field shows its numbers as (the EXIF rows' own keys; the
// GPS directory is numbered apart, so its rows show plain values).
std::uint16_t shownExifTag(int tag, int sourceKey) {
    return tag >= 55 && tag <= 176 && sourceKey > 0 && sourceKey < 45056 ? static_cast<std::uint16_t>(sourceKey) : 0;
}

}  // namespace

MetadataField::MetadataField(int tag, std::uint32_t flags, int order, int valueClass, int readOnly, int alignment,
                             unsigned nameId, int listedWhenEmpty, std::uint64_t recordMask, int sourceKey)
    : MetadataFieldDesc(tag, MFT_TEXT, shownExifTag(tag, sourceKey)),
      m_flags(flags),
      m_order(order),
      m_readOnly(readOnly),
      m_valueClass(valueClass),
      m_alignment(alignment),
      m_nameId(nameId),
      m_displayName(nameId ? LoadTagString(nameId) : std::string()),
      m_listedWhenEmpty(listedWhenEmpty),
      m_recordMask(recordMask),
      m_sourceKey(sourceKey) {}

void MetadataField::SetKind(int kind) {
    SetFieldType(kind);
    if (kind == MFT_DATE) m_valueClass = MVC_DATE;
    if (kind == MFT_TEXT || kind == MFT_LONGTEXT) m_maxLength = 80;
}

bool MetadataField::listKind() const {
    const int k = GetKind();
    return k == MFT_LOOKUP || k == MFT_LOOKUP_MULTI || k == MFT_TEXT_LIST;
}

void MetadataField::Bind(std::int64_t lookupListId) {
    m_lookupListId = lookupListId;
    if (!listKind()) return;
    std::lock_guard<std::mutex> l(m_lock);
    m_list = std::make_unique<CachedList>();
    LookupList().clear();
}

bool MetadataField::addLocked(const cat::CDBLookupListItemRec& item) {
    if (m_list->byId.count(item.LLITEM_ID)) return false;
    m_list->items.push_back(std::make_unique<cat::CDBLookupListItemRec>(item));
    m_list->byId[item.LLITEM_ID] = m_list->items.back().get();
    ::CDBLookupListItemRec shown;
    shown.id = static_cast<std::uint64_t>(item.LLITEM_ID);
    shown.listId = static_cast<std::uint32_t>(item.LUL_ID);
    shown.key = item.KEY;
    shown.value = item.VALUE;
    LookupList().push_back(std::move(shown));
    return true;
}

bool MetadataField::AddLookupItem(const cat::CDBLookupListItemRec& item) {
    const int k = GetKind();
    if ((k != MFT_LOOKUP_MULTI && k != MFT_TEXT_LIST) || item.LLITEM_ID == 0) return false;
    std::lock_guard<std::mutex> l(m_lock);
    return m_list && addLocked(item);
}

void MetadataField::SetLookupItems(const std::vector<cat::CDBLookupListItemRec>& items) {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_list) return;
    m_list = std::make_unique<CachedList>();
    LookupList().clear();
    for (const cat::CDBLookupListItemRec& item : items) (void)addLocked(item);
}

std::vector<cat::CDBLookupListItemRec> MetadataField::GetLookupItems() const {
    std::lock_guard<std::mutex> l(m_lock);
    std::vector<cat::CDBLookupListItemRec> out;
    if (m_list)
        for (const auto& item : m_list->items) out.push_back(*item);
    return out;
}

bool MetadataField::FindLookupItemByID(std::int64_t id, const cat::CDBLookupListItemRec** out) const {
    *out = nullptr;
    if (!listKind()) return false;
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_list) return false;
    const auto it = m_list->byId.find(id);
    if (it == m_list->byId.end()) return false;
    *out = it->second;
    return true;
}

// Walks the list in insertion order from its start (the cursor follows the
// walk) to the first item whose member equals the text.
bool MetadataField::walkLookupItems(std::string cat::CDBLookupListItemRec::*member, std::string_view text,
                                    const cat::CDBLookupListItemRec** out) const {
    *out = nullptr;
    if (!listKind()) return false;
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_list) return false;
    for (m_list->cursor = 0; m_list->cursor < m_list->items.size(); ++m_list->cursor)
        if (m_list->items[m_list->cursor].get()->*member == text) {
            *out = m_list->items[m_list->cursor].get();
            return true;
        }
    return false;
}

bool MetadataField::FindLookupItemByKey(std::string_view key, const cat::CDBLookupListItemRec** out) const {
    return walkLookupItems(&cat::CDBLookupListItemRec::KEY, key, out);
}

bool MetadataField::FindLookupItemByValue(std::string_view value, const cat::CDBLookupListItemRec** out) const {
    return walkLookupItems(&cat::CDBLookupListItemRec::VALUE, value, out);
}

const CDBLookupListItemRec* MetadataField::FindLookupItemById(std::uint64_t id) const {
    std::lock_guard<std::mutex> l(m_lock);
    return MetadataFieldDesc::FindLookupItemById(id);
}

const CDBLookupListItemRec* MetadataField::FindLookupItemByValue(std::string_view value) const {
    std::lock_guard<std::mutex> l(m_lock);
    return MetadataFieldDesc::FindLookupItemByValue(value);
}
