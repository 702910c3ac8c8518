// The program's own metadata: items keyed 1 to 17, each one UTF-8 text or
// several, stored in XMP under the program's own namespaces.
#pragma once

#include "metadata/model/metadata_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Own metadata keys.
enum QelMetadataKey : std::uint32_t {
    QMK_DEVELOP_SETTINGS = 1,  // "tolvex:dpp", else "tolvex:rpp"
    QMK_CAPTION = 2,
    QMK_DATETIME = 3,
    QMK_AUTHOR = 4,
    QMK_RATING = 5,
    QMK_TAGGED = 6,
    QMK_NOTES = 7,
    QMK_KEYWORDS = 8,
    QMK_CATEGORIES = 9,
    QMK_IMAGE_EDITED = 10,
    QMK_RAW_RPP_USED = 11,
    QMK_GPS_LATITUDE_EXIST = 12,
    QMK_GPS_LONGITUDE_EXIST = 13,
    QMK_LABEL = 14,
    QMK_COLLECTIONS = 15,
    QMK_SNAPSHOTS = 16,
    QMK_REGIONS = 17,  // the face regions as an XMP packet
};

class QelMetadataItem {
public:
    explicit QelMetadataItem(std::uint32_t key) : m_key(key) {}
    QelMetadataItem(std::uint32_t key, std::string_view value) : m_key(key), m_values{std::string(value)} {}

    std::uint32_t GetKey() const { return m_key; }
    const std::vector<std::string>& GetValues() const { return m_values; }
    void SetValues(std::vector<std::string> values) { m_values = std::move(values); }
    void SetText(std::string_view v) { m_values.assign(1, std::string(v)); }

    // Key 5: "0" to "5" give 0 to 5; keys 6 and 10 to 13: "True"/"False"
    // (any case) give 1/0. Anything else fails.
    bool GetInt(int* out) const;
    std::vector<std::string> GetList() const { return m_values; }
    // The value(s) as one text of at most size - 1 bytes: one value copied
    // when it fits; several joined with "," after every value but the last,
    // a value that does not fit into the room left being skipped.
    std::string GetJoinedText(std::size_t size) const;

private:
    std::uint32_t m_key;
    std::vector<std::string> m_values;
};

class QelMetadata {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const QelMetadataItem* GetItem(int i) const { return i >= 0 && i < GetCount() ? &m_items[i] : nullptr; }
    QelMetadataItem* FindItem(std::uint32_t key);
    const QelMetadataItem* FindItem(std::uint32_t key) const;
    // Replaces the value of an item of the same key or adds one.
    void Set(const QelMetadataItem& item);
    bool Remove(std::uint32_t key);
    bool Empty() const { return m_items.empty(); }

private:
    std::vector<QelMetadataItem> m_items;
};

// The own kind item of a list: carries a shared own table; its data is the
// table as an XMP packet (length first).
class CQelMetadataItem : public CBlobMetadataItem {
public:
    explicit CQelMetadataItem(std::shared_ptr<QelMetadata> table);
    const std::shared_ptr<QelMetadata>& GetTable() const { return m_table; }

private:
    std::shared_ptr<QelMetadata> m_table;
};

std::shared_ptr<QelMetadata> GetQelTable(const CMetadataList* list);
