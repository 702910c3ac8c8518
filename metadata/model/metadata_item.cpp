#include "metadata/model/metadata_item.h"

#include <cstring>
#include <fstream>
#include <iterator>

std::uint32_t MD_MetadataItem::GetDataLength() const {
    const std::uint8_t* d = GetData();
    if (!d) return 0;
    std::uint32_t n;
    std::memcpy(&n, d, 4);
    return n;
}

long MD_MetadataItem::Release() {
    long n = --m_refs;
    if (n == 0) delete this;
    return n;
}

CBlobMetadataItem::CBlobMetadataItem(const sys::GUID& kind, const void* data, std::size_t length)
    : MD_MetadataItem(kind) {
    SetBlob(data, length);
}

CBlobMetadataItem::CBlobMetadataItem(const sys::GUID& kind, const char* filePath) : MD_MetadataItem(kind) {
    if (!filePath) return;
    std::ifstream in(std::filesystem::path(filePath), std::ios::binary);
    if (!in) return;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > 0xFFFFFFFFu) return;
    SetBlob(bytes.data(), bytes.size());
}

void CBlobMetadataItem::SetBlob(const void* data, std::size_t length) {
    m_blob.assign(4 + length, 0);
    std::uint32_t n = static_cast<std::uint32_t>(length);
    std::memcpy(m_blob.data(), &n, 4);
    if (length) std::memcpy(m_blob.data() + 4, data, length);
}

CNestedListMetadataItem::CNestedListMetadataItem(CMetadataList* list) : MD_MetadataItem(MDK_NESTED), m_list(list) {
    if (m_list) m_list->AddRef();
    std::uint32_t n = 12;
    std::memcpy(m_header, &n, 4);
    std::memcpy(m_header + 4, &m_list, sizeof(m_list));
}

CNestedListMetadataItem::~CNestedListMetadataItem() {
    if (m_list) m_list->Release();
}

CMetadataList::~CMetadataList() {
    for (auto* item : m_items) item->Release();
}

long CMetadataList::Release() {
    long n = --m_refs;
    if (n == 0) delete this;
    return n;
}

MD_MetadataItem* CMetadataList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    m_items[index]->AddRef();
    return m_items[index];
}

void CMetadataList::AddItem(MD_MetadataItem* item) {
    if (!item) return;
    item->AddRef();
    m_items.push_back(item);
}

int CMetadataList::RemoveItems(const sys::GUID& kind) {
    int removed = 0;
    std::vector<MD_MetadataItem*> kept;
    kept.reserve(m_items.size());
    for (auto* item : m_items) {
        if (*item->GetKind() == kind) {
            item->Release();
            ++removed;
        } else {
            kept.push_back(item);
        }
    }
    m_items.swap(kept);
    return removed;
}

MD_MetadataItem* CMetadataList::FindItem(const sys::GUID& kind) const {
    for (auto* item : m_items)
        if (*item->GetKind() == kind) {
            item->AddRef();
            return item;
        }
    return nullptr;
}

bool CMetadataList::HasKind(const sys::GUID& kind) const {
    for (auto* item : m_items)
        if (*item->GetKind() == kind) return true;
    return false;
}

void CMetadataList::AppendList(const CMetadataList& other) {
    if (&other == this) {
        auto copy = m_items;
        for (auto* item : copy) AddItem(item);
        return;
    }
    for (auto* item : other.m_items) AddItem(item);
}

CMetadataList* CMetadataList::Clone() const {
    auto* list = new CMetadataList;
    list->AppendList(*this);
    return list;
}

namespace {

std::string BlobText(const MD_MetadataItem* item) {
    if (!item || !item->GetData()) return {};
    std::string s(reinterpret_cast<const char*>(item->GetBytes()), item->GetDataLength());
    auto z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

std::string FirstText(const CMetadataList* list, const sys::GUID& kind) {
    if (!list) return {};
    MetadataItemPtr item(list->FindItem(kind));
    return BlobText(item.get());
}

}  // namespace

std::string FindPagePropertiesText(const CMetadataList* list) { return FirstText(list, MDK_PAGEPROPS); }
std::string FindTextNoteText(const CMetadataList* list) { return FirstText(list, MDK_TEXTNOTE); }

const std::uint8_t* FindAudioData(const CMetadataList* list, std::uint32_t* length) {
    if (length) *length = 0;
    if (!list) return nullptr;
    MetadataItemPtr item(list->FindItem(MDK_AUDIO));
    if (!item || !item->GetData()) return nullptr;
    if (length) *length = item->GetDataLength();
    return item->GetBytes();  // the list keeps the item alive
}

CMetadataList* FindNestedList(const CMetadataList* list) {
    if (!list) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        MetadataItemPtr item(list->GetItem(i));
        if (*item->GetKind() != MDK_NESTED || item->GetDataLength() <= 11) continue;
        if (auto* nested = dynamic_cast<CNestedListMetadataItem*>(item.get())) return nested->GetList();
    }
    return nullptr;
}

const std::uint8_t* FindMediaData(const CMetadataList* list) {
    if (!list) return nullptr;
    const std::uint8_t* last = nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        MetadataItemPtr item(list->GetItem(i));
        if (*item->GetKind() == MDK_MEDIA) last = item->GetData();
    }
    return last;
}

const std::uint8_t* FindExifItemInList(const CMetadataList* list) {
    if (!list) return nullptr;
    MetadataItemPtr item(list->FindItem(MDK_EXIF));
    return item ? item->GetData() : nullptr;
}
