#include "metadata/model/iptc_metadata.h"

#include "metadata/model/exiv2_bridge.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        if (n == 4 || i + n >= s.size() + (n == 0)) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    for (unsigned char c : s) sys::AppendUtf8(out, c);
    return out;
}

bool KeyLess(std::uint32_t a, std::uint32_t b) {
    // record first, then dataset
    std::uint32_t ra = a & 0xFFFF, rb = b & 0xFFFF;
    if (ra != rb) return ra < rb;
    return (a >> 16) < (b >> 16);
}

}  // namespace

std::string IptcMetadataItem::GetText(std::size_t maxChars) const {
    if (m_values.empty()) return {};
    return sys::TruncateUtf16(m_values.front(), maxChars);
}

std::string IptcMetadataItem::GetNumberText() const {
    if (m_values.empty()) return {};
    std::string s = m_values.front();
    s.erase(0, s.find_first_not_of(' '));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty() || s.size() > 40) return {};
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return {};
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return {};
    return s;
}

bool IptcMetadataItem::GetDate(int* year, int* month, int* day) const {
    if (m_values.empty()) return false;
    const std::string& s = m_values.front();
    int y, m, d;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 && std::sscanf(s.c_str(), "%4d%2d%2d", &y, &m, &d) != 3)
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    *year = y, *month = m, *day = d;
    return true;
}

bool IptcMetadataItem::GetTime(int* hour, int* minute, int* second, int* millisecond, int* zoneMinutes) const {
    if (m_values.empty()) return false;
    const std::string& s = m_values.front();
    int h, mi, se, zh = 0, zm = 0, used = 0;
    char sign = '+';
    if (std::sscanf(s.c_str(), "%2d:%2d:%2d%n", &h, &mi, &se, &used) == 3) {
        std::sscanf(s.c_str() + used, "%c%2d:%2d", &sign, &zh, &zm);
    } else if (std::sscanf(s.c_str(), "%2d%2d%2d%n", &h, &mi, &se, &used) == 3) {
        std::sscanf(s.c_str() + used, "%c%2d%2d", &sign, &zh, &zm);
    } else {
        return false;
    }
    if (h > 23 || mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0) return false;
    *hour = h, *minute = mi, *second = se;
    if (millisecond) *millisecond = 0;
    if (zoneMinutes) *zoneMinutes = (sign == '-' ? -1 : 1) * (zh * 60 + zm);
    return true;
}

bool IptcMetadataItem::SetDate(int year, int month, int day) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    SetText(sys::Format("%04d-%02d-%02d", year, month, day));
    return true;
}

bool IptcMetadataItem::SetTime(int hour, int minute, int second, int zoneMinutes) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    int z = zoneMinutes < 0 ? -zoneMinutes : zoneMinutes;
    SetText(sys::Format("%02d:%02d:%02d%c%02d:%02d", hour, minute, second, zoneMinutes < 0 ? '-' : '+', z / 60, z % 60));
    return true;
}

IptcMetadata& IptcMetadata::operator=(const IptcMetadata& other) {
    if (this == &other) return *this;
    m_items.clear();
    for (const auto& item : other.m_items) m_items.push_back(std::make_unique<IptcMetadataItem>(*item));
    return *this;
}

IptcMetadataItem* IptcMetadata::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[index].get() : nullptr;
}

IptcMetadataItem* IptcMetadata::FindItem(std::uint32_t key) const {
    for (const auto& item : m_items)
        if (item->GetKey() == key) return item.get();
    return nullptr;
}

IptcMetadataItem* IptcMetadata::GetOrAdd(std::uint32_t key) {
    if (auto* item = FindItem(key)) return item;
    auto* item = new IptcMetadataItem(key);
    Add(item);
    return item;
}

void IptcMetadata::Add(IptcMetadataItem* item) {
    if (!item) return;
    std::unique_ptr<IptcMetadataItem> owned(item);
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item->GetKey(),
                               [](const auto& x, std::uint32_t k) { return KeyLess(x->GetKey(), k); });
    if (it != m_items.end() && (*it)->GetKey() == item->GetKey()) *it = std::move(owned);
    else m_items.insert(it, std::move(owned));
}

void IptcMetadata::Append(IptcMetadataItem* item) {
    if (!item) return;
    std::unique_ptr<IptcMetadataItem> owned(item);
    auto it = std::upper_bound(m_items.begin(), m_items.end(), item->GetKey(),
                               [](std::uint32_t k, const auto& x) { return KeyLess(k, x->GetKey()); });
    m_items.insert(it, std::move(owned));
}

bool IptcMetadata::Remove(std::uint32_t key) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& x) { return x->GetKey() == key; });
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
}

void FillIptcTable(IptcMetadata& table, const Exiv2::IptcData& data) {
    const char* charset = data.detectCharset();
    bool utf8 = charset && std::string(charset) == "UTF-8";
    for (const auto& d : data) {
        if (d.record() == 1) continue;  // envelope: character set and transport details
        std::string text = d.toString();
        if (!utf8 && !IsValidUtf8(text)) text = Latin1ToUtf8(text);
        table.GetOrAdd(IptcKey(d.record(), d.tag()))->AddText(text);
    }
}

void IptcTableToExiv2(const IptcMetadata& table, Exiv2::IptcData& data) {
    bool any = false;
    for (int i = 0; i < table.GetCount(); ++i) {
        const IptcMetadataItem* item = table.GetItem(i);
        if (item->GetRecord() != 2) continue;  // only the application record is stored in IIM
        Exiv2::IptcKey key(item->GetDataset(), item->GetRecord());
        for (const auto& v : item->GetValues()) {
            Exiv2::TypeId type = Exiv2::IptcDataSets::dataSetType(item->GetDataset(), item->GetRecord());
            auto value = Exiv2::Value::create(type);
            std::string text = v;
            if (type == Exiv2::date || type == Exiv2::time) {
                if (value->read(text) != 0) continue;
            } else {
                value = Exiv2::Value::create(Exiv2::string);
                value->read(text);
            }
            data.add(key, value.get());
            any = true;
        }
    }
    if (any) data["Iptc.Envelope.CharacterSet"] = "\x1b%G";
}

std::vector<std::uint8_t> IptcMetadata::Serialize() const {
    try {
        mdmodel::InitExiv2();
        Exiv2::IptcData data;
        IptcTableToExiv2(*this, data);
        if (data.empty()) return {};
        Exiv2::DataBuf buf = Exiv2::IptcParser::encode(data);
        return std::vector<std::uint8_t>(buf.pData_, buf.pData_ + buf.size_);
    } catch (const std::exception& e) {
        mdmodel::LogFailure("IPTC encode", e.what());
        return {};
    }
}

bool IptcMetadata::Parse(const std::uint8_t* data, std::size_t size) {
    m_items.clear();
    if (!data || size == 0 || size > 0x7FFFFFFF) return false;
    try {
        mdmodel::InitExiv2();
        Exiv2::IptcData iptc;
        if (Exiv2::IptcParser::decode(iptc, data, static_cast<std::uint32_t>(size)) != 0)
            mdmodel::LogFailure("IPTC block", "malformed dataset stream");
        FillIptcTable(*this, iptc);
    } catch (const std::exception& e) {
        mdmodel::LogFailure("IPTC block", e.what());
    }
    return !m_items.empty();
}

CIptcMetadataItem::CIptcMetadataItem(std::shared_ptr<IptcMetadata> table)
    : CBlobMetadataItem(MDK_IPTC), m_table(std::move(table)) {
    if (!m_table) return;
    auto bytes = m_table->Serialize();
    SetBlob(bytes.data(), bytes.size());
}

std::shared_ptr<IptcMetadata> GetIptcTable(const CMetadataList* list) {
    if (!list) return nullptr;
    MetadataItemPtr item(list->FindItem(MDK_IPTC));
    if (!item) return nullptr;
    if (auto* iptc = dynamic_cast<CIptcMetadataItem*>(item.get())) return iptc->GetTable();
    auto table = std::make_shared<IptcMetadata>();
    if (!item->GetData() || !table->Parse(item->GetBytes(), item->GetDataLength())) return nullptr;
    return table;
}
