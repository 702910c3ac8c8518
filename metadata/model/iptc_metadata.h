// IPTC tables: datasets keyed by (dataset number << 16) | record number, each
// holding one UTF-8 text or several (repeatable datasets).
#pragma once

#include "metadata/model/metadata_item.h"
#include "platform/system/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr std::uint32_t IptcKey(std::uint16_t record, std::uint16_t dataset) {
    return (std::uint32_t(dataset) << 16) | record;
}

class IptcMetadataItem {
public:
    // A dataset with a key and no value.
    explicit IptcMetadataItem(std::uint32_t key) : m_key(key) {}

    std::uint32_t GetKey() const { return m_key; }
    std::uint16_t GetRecord() const { return static_cast<std::uint16_t>(m_key & 0xFFFF); }
    std::uint16_t GetDataset() const { return static_cast<std::uint16_t>(m_key >> 16); }
    std::uint32_t GetValueCount() const { return static_cast<std::uint32_t>(m_values.size()); }
    const std::vector<std::string>& GetValues() const { return m_values; }

    // The first value, at most maxChars characters (UTF-16 units).
    std::string GetText(std::size_t maxChars = 10240) const;
    // The first value as a decimal number text (at most 40 characters);
    // empty when it is not a number.
    std::string GetNumberText() const;
    std::vector<std::string> GetTextList() const { return m_values; }
    // "YYYYMMDD" or "YYYY-MM-DD".
    bool GetDate(int* year, int* month, int* day) const;
    // "HHMMSS[+-HHMM]" or "HH:MM:SS[+-HH:MM]"; the zone in minutes.
    bool GetTime(int* hour, int* minute, int* second, int* millisecond, int* zoneMinutes) const;

    void SetText(std::string_view text) { m_values.assign(1, std::string(text)); }
    void SetTextList(std::vector<std::string> values) { m_values = std::move(values); }
    void AddText(std::string_view text) { m_values.emplace_back(text); }
    bool SetDate(int year, int month, int day);
    bool SetTime(int hour, int minute, int second, int zoneMinutes);

private:
    std::uint32_t m_key;
    std::vector<std::string> m_values;
};

class IptcMetadata {
public:
    IptcMetadata() = default;
    IptcMetadata(const IptcMetadata& other) { *this = other; }
    IptcMetadata& operator=(const IptcMetadata& other);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    IptcMetadataItem* GetItem(int index) const;
    IptcMetadataItem* FindItem(std::uint32_t key) const;
    // The dataset of a key, made empty when absent.
    IptcMetadataItem* GetOrAdd(std::uint32_t key);
    // Takes ownership; replaces a dataset of the same key; kept in key order
    // of record first, then dataset.
    void Add(IptcMetadataItem* item);
    // Takes ownership and keeps every dataset: after those of the same key,
    // in key order otherwise (repeated datasets keep the order they came in).
    void Append(IptcMetadataItem* item);
    bool Remove(std::uint32_t key);

    // The datasets as an IPTC-IIM stream (UTF-8 declared), through exiv2.
    std::vector<std::uint8_t> Serialize() const;
    bool Parse(const std::uint8_t* data, std::size_t size);

private:
    std::vector<std::unique_ptr<IptcMetadataItem>> m_items;
};

class CIptcMetadataItem : public CBlobMetadataItem {
public:
    explicit CIptcMetadataItem(std::shared_ptr<IptcMetadata> table);
    const std::shared_ptr<IptcMetadata>& GetTable() const { return m_table; }

private:
    std::shared_ptr<IptcMetadata> m_table;
};

std::shared_ptr<IptcMetadata> GetIptcTable(const CMetadataList* list);
