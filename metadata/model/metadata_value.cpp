#include "metadata/model/metadata_value.h"

#include "metadata/model/display_strings.h"
#include "metadata/model/exif_metadata.h"
#include "metadata/model/xmp_sync.h"
#include "platform/system/text.h"
#include "platform/system/time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool IsIntType(int t) { return t == MFT_INT || t == MFT_INT2; }
bool IsTextType(int t) { return t == MFT_TEXT || t == MFT_LONGTEXT; }
bool IsListType(int t) { return t == MFT_LOOKUP || t == MFT_LOOKUP_MULTI || t == MFT_TEXT_LIST; }

std::string Trimmed(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

bool ParseInt(std::string_view s, long long* out) {
    std::string t = Trimmed(s);
    if (t.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (*end) return false;
    *out = v;
    return true;
}

std::string ExifShown(std::uint16_t tag, std::uint16_t type, const void* data, std::uint32_t count) {
    ExifMetadataItem item(tag, type);
    item.SetValues(type, count, data);
    return item.GetDisplayText(255);
}

}  // namespace

const CDBLookupListItemRec* MetadataFieldDesc::FindLookupItemById(std::uint64_t id) const {
    for (const auto& r : m_lookup)
        if (r.id == id) return &r;
    return nullptr;
}

const CDBLookupListItemRec* MetadataFieldDesc::FindLookupItemByValue(std::string_view value) const {
    for (const auto& r : m_lookup)
        if (r.value == value) return &r;
    return nullptr;
}

MetadataRational MakeRational(double value, std::int64_t denominator) {
    return MetadataRational{static_cast<std::int64_t>(value), denominator};
}

MetadataValue::MetadataValue(const MetadataFieldDesc* desc, std::string_view text) { SetFromString(desc, text); }
MetadataValue::MetadataValue(const MetadataFieldDesc* desc, int value) { SetInt(desc, value); }
MetadataValue::MetadataValue(const MetadataFieldDesc* desc, double value) { SetDouble(desc, value); }
MetadataValue::MetadataValue(const MetadataFieldDesc* desc, sys::FILETIME value) {
    SetInt64(desc, static_cast<std::int64_t>(sys::FileTimeToU64(value)));
}
MetadataValue::MetadataValue(const MetadataFieldDesc* desc, const void* data, std::size_t length) {
    SetBinary(desc, std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length));
}
MetadataValue::MetadataValue(const MetadataFieldDesc* desc, MetadataRational value) {
    SetRational(desc, value.numerator, value.denominator);
}
MetadataValue::MetadataValue(const MetadataFieldDesc* desc, const LookupItemList& items) { SetStringList(desc, items); }

void MetadataValue::Reset() {
    m_int = m_den = 0;
    m_real = 0;
    m_text.clear();
    m_binary.clear();
    m_items.clear();
    m_texts.clear();
    m_ids.clear();
}

bool MetadataValue::GetTag(int* tag) const {
    if (!m_desc) return false;
    *tag = m_desc->GetTag();
    return true;
}

bool MetadataValue::Equals(const MetadataValue& o) const {
    if (!m_set || !o.m_set || GetFieldType() != o.GetFieldType()) return false;
    auto sameSet = [](auto a, auto b) {
        if (a.size() != b.size()) return false;
        for (const auto& x : a)
            if (std::count(a.begin(), a.end(), x) != std::count(b.begin(), b.end(), x)) return false;
        return true;
    };
    int t = GetFieldType();
    int tag = m_desc->GetTag();
    if (tag == MDSF_DB_KEYWORDS || tag == MDSF_DB_CATEGORIES || tag == MDSF_DB_COLLECTIONS) return sameSet(m_ids, o.m_ids);
    if (tag == MDSF_DB_SNAPSHOTS) return sameSet(m_texts, o.m_texts);
    switch (t) {
        case MFT_INT: case MFT_INT2: case MFT_DATE: return m_int == o.m_int;
        case MFT_REAL: return m_real == o.m_real;
        case MFT_RATIONAL: return m_int == o.m_int && m_den == o.m_den;
        case MFT_TEXT: case MFT_LONGTEXT: return m_text == o.m_text;
        case MFT_BINARY: return m_binary == o.m_binary;
        case MFT_LOOKUP: case MFT_LOOKUP_MULTI: case MFT_TEXT_LIST: return sameSet(m_items, o.m_items);
        default: return m_text == o.m_text && m_int == o.m_int;
    }
}

bool MetadataValue::GetInt(int* out) const {
    if (!m_set || !IsIntType(GetFieldType())) return false;
    *out = static_cast<int>(m_int);
    return true;
}

bool MetadataValue::GetDouble(double* out) const {
    if (!m_set) return false;
    switch (GetFieldType()) {
        case MFT_REAL: *out = m_real; return true;
        case MFT_INT: case MFT_INT2: *out = static_cast<double>(m_int); return true;
        case MFT_RATIONAL:
            if (m_den == 0) return false;
            *out = static_cast<double>(m_int) / static_cast<double>(m_den);
            return true;
        default: return false;
    }
}

bool MetadataValue::GetInt64(std::int64_t* out) const {
    if (!m_set || (GetFieldType() != MFT_DATE && !IsIntType(GetFieldType()))) return false;
    *out = m_int;
    return true;
}

bool MetadataValue::GetFileTime(sys::FILETIME* out) const {
    if (!m_set || GetFieldType() != MFT_DATE) return false;
    *out = sys::U64ToFileTime(static_cast<std::uint64_t>(m_int));
    return true;
}

bool MetadataValue::GetRationalValue(std::int64_t* n, std::int64_t* d) const {
    if (!m_set || GetFieldType() != MFT_RATIONAL) return false;
    *n = m_int;
    *d = m_den;
    return true;
}

bool MetadataValue::GetBinary(const std::uint8_t** data, std::size_t* length) const {
    if (!m_set || GetFieldType() != MFT_BINARY) return false;
    *data = m_binary.data();
    *length = m_binary.size();
    return true;
}

bool MetadataValue::GetStringList(LookupItemList* out) const {
    out->clear();
    if (!m_set || !IsListType(GetFieldType())) return false;
    *out = m_items;
    return true;
}

const std::vector<std::string>* MetadataValue::GetTextList() const {
    return m_set && m_desc && m_desc->GetTag() == MDSF_DB_SNAPSHOTS ? &m_texts : nullptr;
}

bool MetadataValue::IdsOf(int tag, const AssignedItemId** ids, std::size_t* count) const {
    if (!m_desc || m_desc->GetTag() != tag) {
        *ids = nullptr;
        *count = 0;
        return false;
    }
    if (!m_set) return false;  // outputs left as they were
    *ids = m_ids.empty() ? nullptr : m_ids.data();
    *count = m_ids.size();
    return true;
}

bool MetadataValue::GetKeywordIDs(const AssignedItemId** ids, std::size_t* count) const {
    return IdsOf(MDSF_DB_KEYWORDS, ids, count);
}
bool MetadataValue::GetKeywordList(const AssignedItemId** ids, std::size_t* count, const CDataManager*) const {
    if (!m_desc || !m_set) return false;  // an empty value: outputs as they were
    return IdsOf(MDSF_DB_KEYWORDS, ids, count);
}
bool MetadataValue::GetCategoryIDs(const AssignedItemId** ids, std::size_t* count) const {
    return IdsOf(MDSF_DB_CATEGORIES, ids, count);
}
bool MetadataValue::GetCollectionIDs(const AssignedItemId** ids, std::size_t* count) const {
    return IdsOf(MDSF_DB_COLLECTIONS, ids, count);
}

bool MetadataValue::ToDisplayString(std::string* out) const {
    out->clear();
    if (!m_set || !m_desc) return false;
    int tag = m_desc->GetTag();
    if (tag == MDSF_DB_KEYWORDS || tag == MDSF_DB_CATEGORIES || tag == MDSF_DB_COLLECTIONS) {
        for (std::size_t i = 0; i < m_ids.size(); ++i) *out += (i ? "," : "") + m_desc->GetAssignedItemText(m_ids[i].id);
        return !out->empty();
    }
    if (tag == MDSF_DB_SNAPSHOTS) {
        for (std::size_t i = 0; i < m_texts.size(); ++i) *out += (i ? "; " : "") + m_texts[i];
        return !out->empty();
    }
    std::uint16_t exifTag = m_desc->GetExifTag();
    switch (GetFieldType()) {
        case MFT_INT: case MFT_INT2:
            if (unsigned int id = ExifValueStringId(exifTag, m_int)) *out = LoadMetadataString(id);
            if (out->empty() && exifTag && m_int >= 0 && m_int <= 0xFFFF) {
                std::uint16_t v = static_cast<std::uint16_t>(m_int);
                *out = ExifShown(exifTag, TIFF_SHORT, &v, 1);
            }
            if (out->empty()) *out = std::to_string(m_int);
            return true;
        case MFT_REAL: *out = sys::Format("%g", m_real); return true;
        case MFT_RATIONAL: {
            if (exifTag && m_den != 0 && m_int >= 0 && m_int <= UINT32_MAX && m_den > 0 && m_den <= UINT32_MAX) {
                std::uint32_t r[2] = {static_cast<std::uint32_t>(m_int), static_cast<std::uint32_t>(m_den)};
                *out = ExifShown(exifTag, TIFF_RATIONAL, r, 1);
            } else if (exifTag && m_den != 0 && m_int >= INT32_MIN && m_int <= INT32_MAX && m_den >= INT32_MIN && m_den <= INT32_MAX) {
                std::int32_t r[2] = {static_cast<std::int32_t>(m_int), static_cast<std::int32_t>(m_den)};
                *out = ExifShown(exifTag, TIFF_SRATIONAL, r, 1);
            }
            if (out->empty()) *out = m_den == 1 ? std::to_string(m_int) : std::to_string(m_int) + "/" + std::to_string(m_den);
            return true;
        }
        case MFT_DATE: {
            sys::SYSTEMTIME st;
            sys::FILETIME ft = sys::U64ToFileTime(static_cast<std::uint64_t>(m_int));
            if (m_int == 0 || !sys::FileTimeToSystemTime(&ft, &st)) return false;
            *out = sys::Format("%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
            return true;
        }
        case MFT_TEXT: case MFT_LONGTEXT: *out = m_text; return !out->empty();
        case MFT_LOOKUP: case MFT_LOOKUP_MULTI: case MFT_TEXT_LIST:
            for (std::size_t i = 0; i < m_items.size(); ++i) *out += (i ? "; " : "") + m_items[i].value;
            return !out->empty();
        default: return false;  // binary and other kinds have no text
    }
}

void MetadataValue::SetEmpty(const MetadataFieldDesc* desc) {
    Reset();
    Bind(desc);
}

bool MetadataValue::SetInt(const MetadataFieldDesc* desc, int value) {
    if (!desc || !IsIntType(desc->GetFieldType())) return false;
    Reset();
    m_int = value;
    Bind(desc);
    return true;
}

bool MetadataValue::SetDouble(const MetadataFieldDesc* desc, double value) {
    if (!desc || desc->GetFieldType() != MFT_REAL) return false;
    Reset();
    m_real = value;
    Bind(desc);
    return true;
}

bool MetadataValue::SetInt64(const MetadataFieldDesc* desc, std::int64_t value) {
    if (!desc || desc->GetFieldType() != MFT_DATE) return false;
    Reset();
    m_int = value;
    Bind(desc);
    return true;
}

bool MetadataValue::SetString(const MetadataFieldDesc* desc, std::string_view text) {
    if (!desc || !IsTextType(desc->GetFieldType()) || desc->GetTag() == MDSF_DB_KEYWORDS ||
        desc->GetTag() == MDSF_DB_CATEGORIES)
        return false;
    Reset();
    m_text = std::string(text);
    Bind(desc);
    return true;
}

bool MetadataValue::SetFromString(const MetadataFieldDesc* desc, std::string_view text) {
    if (!desc) return false;
    std::string t = Trimmed(text);
    switch (desc->GetFieldType()) {
        case MFT_INT: case MFT_INT2: {
            long long v;
            if (!ParseInt(t, &v) || v < INT32_MIN || v > INT32_MAX) return false;
            return SetInt(desc, static_cast<int>(v));
        }
        case MFT_REAL: {
            char* end = nullptr;
            double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end || !std::isfinite(v)) return false;
            return SetDouble(desc, v);
        }
        case MFT_RATIONAL: {
            auto slash = t.find('/');
            long long n, d = 1;
            if (slash == std::string::npos) {
                if (!ParseInt(t, &n)) return false;
            } else if (!ParseInt(t.substr(0, slash), &n) || !ParseInt(t.substr(slash + 1), &d)) {
                return false;
            }
            return SetRational(desc, n, d);
        }
        case MFT_DATE: {
            sys::SYSTEMTIME st{};
            int y, mo, d, h = 0, mi = 0, s = 0;
            bool zone;
            if (std::sscanf(t.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) >= 3) {
                st.wYear = static_cast<sys::WORD>(y), st.wMonth = static_cast<sys::WORD>(mo), st.wDay = static_cast<sys::WORD>(d);
                st.wHour = static_cast<sys::WORD>(h), st.wMinute = static_cast<sys::WORD>(mi), st.wSecond = static_cast<sys::WORD>(s);
            } else if (!ParseXmpDate(t, &st, &zone)) {
                return false;
            }
            sys::FILETIME ft;
            if (!sys::SystemTimeToFileTime(&st, &ft)) return false;
            return SetInt64(desc, static_cast<std::int64_t>(sys::FileTimeToU64(ft)));
        }
        case MFT_TEXT: case MFT_LONGTEXT: return SetString(desc, text);
        case MFT_LOOKUP: case MFT_LOOKUP_MULTI: case MFT_TEXT_LIST: {
            const CDBLookupListItemRec* item = desc->FindLookupItemByValue(t);
            if (!item) return false;
            return SetStringList(desc, LookupItemList{*item});
        }
        default: return false;
    }
}

bool MetadataValue::SetStringList(const MetadataFieldDesc* desc, const LookupItemList& items) {
    if (!desc || !IsListType(desc->GetFieldType())) return false;
    Reset();
    m_items = items;
    Bind(desc);
    return true;
}

bool MetadataValue::SetTextList(const MetadataFieldDesc* desc, std::vector<std::string> texts) {
    if (!desc || desc->GetTag() != MDSF_DB_SNAPSHOTS) return false;
    Reset();
    m_texts = std::move(texts);
    Bind(desc);
    return true;
}

bool MetadataValue::SetBinary(const MetadataFieldDesc* desc, std::vector<std::uint8_t> data) {
    if (!desc || desc->GetFieldType() != MFT_BINARY) return false;
    Reset();
    m_binary = std::move(data);
    Bind(desc);
    return true;
}

bool MetadataValue::SetRational(const MetadataFieldDesc* desc, std::int64_t numerator, std::int64_t denominator) {
    if (!desc || desc->GetFieldType() != MFT_RATIONAL) return false;
    Reset();
    m_int = numerator;
    m_den = denominator;
    Bind(desc);
    return true;
}

bool MetadataValue::SetLookupItemId(const MetadataFieldDesc* desc, std::uint64_t id) {
    if (!desc || !IsListType(desc->GetFieldType())) return false;
    const CDBLookupListItemRec* item = id ? desc->FindLookupItemById(id) : nullptr;
    CDBLookupListItemRec rec;
    if (item) rec = *item;
    else rec.id = id;
    return SetStringList(desc, LookupItemList{rec});
}

bool MetadataValue::SetKeywordIds(const MetadataFieldDesc* desc, std::vector<AssignedItemId> ids) {
    if (!desc || desc->GetTag() != MDSF_DB_KEYWORDS) return false;
    Reset();
    m_ids = std::move(ids);
    Bind(desc);
    return true;
}

bool MetadataValue::SetKeywordIds(const MetadataFieldDesc* desc, const AssignedItemId* ids, std::size_t count,
                                  const CDataManager* dataManager) {
    (void)dataManager;
    if (!ids && count) return false;
    return SetKeywordIds(desc, ids ? std::vector<AssignedItemId>(ids, ids + count) : std::vector<AssignedItemId>());
}

bool MetadataValue::SetCategoryIds(const MetadataFieldDesc* desc, std::vector<AssignedItemId> ids) {
    if (!desc || desc->GetTag() != MDSF_DB_CATEGORIES) return false;
    Reset();
    m_ids = std::move(ids);
    Bind(desc);
    return true;
}

bool MetadataValue::SetCollectionIds(const MetadataFieldDesc* desc, std::vector<AssignedItemId> ids) {
    if (!desc || desc->GetTag() != MDSF_DB_COLLECTIONS) return false;
    Reset();
    m_ids = std::move(ids);
    Bind(desc);
    return true;
}

// ---- coordinates -------------------------------------------------------------

void GeoCoordinate::ParseDegrees(std::string_view text, int sign) {
    double runs[3] = {0, 0, 0};
    int found = 0;
    std::size_t i = 0;
    while (found < 3 && i < text.size()) {
        if (!(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
            ++i;
            continue;
        }
        std::string run;
        while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
            if (run.size() < 63) run += text[i];
            ++i;
        }
        runs[found++] = std::atof(run.c_str());
    }
    m_form = 1;
    m_degrees = static_cast<int>(runs[0]);
    m_minutes = static_cast<int>(runs[1]);
    m_seconds = runs[2];
    m_value = m_degrees + m_minutes / 60.0 + m_seconds / 3600.0;
    if (sign != 0) m_value *= sign;
    m_sign = sign < 0 ? -1 : 1;
}

std::string GeoCoordinate::FormatDegrees(int* sign) const {
    int d = m_degrees, m = m_minutes, s1 = m_sign;
    double s = m_seconds;
    if (m_form == 0) {
        s1 = m_value < 0 ? -1 : 1;
        double a = std::fabs(m_value);
        d = static_cast<int>(std::floor(a));
        double rest = (a - d) * 60;
        m = static_cast<int>(std::floor(rest));
        s = (rest - m) * 60;
    }
    if (sign) *sign = s1;
    return sys::Format("%d, %d' %0.6f\"", d, m, s);
}

double GpsCoordinate(std::string_view text, int sign) {
    GeoCoordinate c;
    c.ParseDegrees(text, sign);
    return c.GetDecimal();
}

bool GeoBounds::Contains(double latitude, double longitude) const {
    if (!(south < latitude && latitude < north)) return false;
    if (west > east) return longitude > west || longitude < east;
    return west < longitude && longitude < east;
}
