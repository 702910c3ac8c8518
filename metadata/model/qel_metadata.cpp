#include "metadata/model/qel_metadata.h"

#include "metadata/model/xmp_sync.h"
#include "platform/system/text.h"

#include <algorithm>

bool QelMetadataItem::GetInt(int* out) const {
    if (m_values.empty()) return false;
    const std::string& v = m_values.front();
    if (m_key == QMK_RATING) {
        if (v.size() == 1 && v[0] >= '0' && v[0] <= '5') {
            *out = v[0] - '0';
            return true;
        }
        return false;
    }
    if (m_key == QMK_TAGGED || (m_key >= QMK_IMAGE_EDITED && m_key <= QMK_GPS_LONGITUDE_EXIST)) {
        if (sys::EqualsNoCase(v, "True")) return *out = 1, true;
        if (sys::EqualsNoCase(v, "False")) return *out = 0, true;
    }
    return false;
}

std::string QelMetadataItem::GetJoinedText(std::size_t size) const {
    if (size == 0 || m_values.empty()) return {};
    std::size_t room = size - 1;
    if (m_values.size() == 1) return m_values[0].size() <= room ? m_values[0] : std::string();
    std::string out;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        std::string chunk = m_values[i];
        if (i + 1 < m_values.size()) chunk += ',';
        if (out.size() + chunk.size() > room) continue;
        out += chunk;
    }
    return out;
}

QelMetadataItem* QelMetadata::FindItem(std::uint32_t key) {
    for (auto& item : m_items)
        if (item.GetKey() == key) return &item;
    return nullptr;
}

const QelMetadataItem* QelMetadata::FindItem(std::uint32_t key) const {
    return const_cast<QelMetadata*>(this)->FindItem(key);
}

void QelMetadata::Set(const QelMetadataItem& item) {
    if (auto* existing = FindItem(item.GetKey())) *existing = item;
    else m_items.push_back(item);
}

bool QelMetadata::Remove(std::uint32_t key) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& x) { return x.GetKey() == key; });
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
}

CQelMetadataItem::CQelMetadataItem(std::shared_ptr<QelMetadata> table)
    : CBlobMetadataItem(MDK_QEL), m_table(std::move(table)) {
    if (!m_table) return;
    std::string packet;
    if (WriteQelXmpProperties(*m_table, &packet)) SetBlob(packet.data(), packet.size());
}

std::shared_ptr<QelMetadata> GetQelTable(const CMetadataList* list) {
    if (!list) return nullptr;
    MetadataItemPtr item(list->FindItem(MDK_QEL));
    if (!item) return nullptr;
    if (auto* own = dynamic_cast<CQelMetadataItem*>(item.get())) return own->GetTable();
    auto table = std::make_shared<QelMetadata>();
    if (!item->GetData()) return nullptr;
    std::string text(reinterpret_cast<const char*>(item->GetBytes()), item->GetDataLength());
    if (!ReadQelXmpProperties(text, table.get(), 0)) return nullptr;
    return table;
}
