#include "metadata/model/exif_metadata.h"

#include "metadata/model/exiv2_bridge.h"
#include "metadata/model/maker_note.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace mdmodel {

namespace {
void LogHandler(int level, const char* msg) {
    sys::DebugOut("metadata: exiv2 %s: %s", level >= Exiv2::LogMsg::error ? "error" : "warning", msg ? msg : "");
}
}  // namespace

void InitExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(LogHandler);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        // HEIF, AVIF and CR3 files carry their metadata in boxes.
        Exiv2::enableBMFF(true);
#endif
    });
}

void LogFailure(const char* where, const std::string& what) {
    sys::DebugOut("metadata: %s: %s\n", where, what.c_str());
}

}  // namespace mdmodel

std::uint32_t TiffTypeSize(std::uint16_t type) {
    switch (type) {
        case TIFF_BYTE: case TIFF_ASCII: case TIFF_SBYTE: case TIFF_UNDEFINED: return 1;
        case TIFF_SHORT: case TIFF_SSHORT: return 2;
        case TIFF_LONG: case TIFF_SLONG: case TIFF_FLOAT: return 4;
        case TIFF_RATIONAL: case TIFF_SRATIONAL: case TIFF_DOUBLE: return 8;
        default: return 0;
    }
}

// ---- key mapping ---------------------------------------------------------

namespace {

const std::set<std::uint16_t>& GroupTags(const char* group) {
    static std::mutex mutex;
    static std::set<std::uint16_t> image, photo;
    static bool filled = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!filled) {
        for (auto [name, set] : {std::pair{"Image", &image}, std::pair{"Photo", &photo}}) {
            const Exiv2::TagInfo* list = Exiv2::ExifTags::tagList(name);
            for (int i = 0; list && list[i].tag_ != 0xFFFF; ++i) set->insert(list[i].tag_);
        }
        filled = true;
    }
    return std::strcmp(group, "Photo") == 0 ? photo : image;
}

}  // namespace

ExifKeyParts ExifKeyForTag(std::uint16_t tag) {
    if (tag >= kExifGpsBase && tag <= kExifGpsBase + 0xFF) return {"GPSInfo", static_cast<std::uint16_t>(tag - kExifGpsBase)};
    if (tag == kExifInteropBase + 1 || tag == kExifInteropBase + 2)
        return {"Iop", static_cast<std::uint16_t>(tag - kExifInteropBase)};
    // Tags both directories know (the TIFF/EP duplicates) go to the EXIF one.
    if (GroupTags("Photo").count(tag)) return {"Photo", tag};
    return {"Image", tag};
}

bool ExifTagForKey(std::string_view group, std::uint16_t dirTag, std::uint16_t* tag) {
    if (group == "Image" || group == "Photo") {
        if (dirTag == 0x8769 || dirTag == 0x8825 || dirTag == 0xA005) return false;  // sub-IFD pointers
        *tag = dirTag;
        return true;
    }
    if (group == "GPSInfo" && dirTag <= 0xFF) {
        *tag = static_cast<std::uint16_t>(kExifGpsBase + dirTag);
        return true;
    }
    if (group == "Iop" && (dirTag == 1 || dirTag == 2)) {
        *tag = static_cast<std::uint16_t>(kExifInteropBase + dirTag);
        return true;
    }
    return false;
}

// ---- items -----------------------------------------------------------------

ExifMetadataItem::ExifMetadataItem(std::uint16_t tag, std::uint16_t type, const void* data, long length)
    : m_tag(tag), m_type(type) {
    if (!data) return;
    std::size_t n;
    if (length < 0) {
        if (type != TIFF_ASCII) return;
        n = std::strlen(static_cast<const char*>(data)) + 1;
    } else {
        n = static_cast<std::size_t>(length);
    }
    std::uint32_t size = TiffTypeSize(type);
    if (size == 0 || n > 0xFFFFFFFFu) return;
    n -= n % size;
    m_data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
    m_count = static_cast<std::uint32_t>(n / size);
}

void ExifMetadataItem::SetValues(std::uint16_t type, std::uint32_t count, const void* data) {
    std::uint32_t size = TiffTypeSize(type);
    m_type = type;
    m_count = size && data ? count : 0;
    m_data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + std::size_t(m_count) * size);
}

void ExifMetadataItem::SetShort(std::uint16_t v) { SetValues(TIFF_SHORT, 1, &v); }
void ExifMetadataItem::SetLong(std::uint32_t v) { SetValues(TIFF_LONG, 1, &v); }
void ExifMetadataItem::SetRational(std::uint32_t n, std::uint32_t d) {
    std::uint32_t v[2] = {n, d};
    SetValues(TIFF_RATIONAL, 1, v);
}
void ExifMetadataItem::SetSRational(std::int32_t n, std::int32_t d) {
    std::int32_t v[2] = {n, d};
    SetValues(TIFF_SRATIONAL, 1, v);
}
void ExifMetadataItem::SetAscii(std::string_view text) {
    std::string s(text);
    SetValues(TIFF_ASCII, static_cast<std::uint32_t>(s.size() + 1), s.c_str());
}

namespace {

template <typename T>
T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Splits on blanks and commas.
std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r') {
            if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool ParseWhole(const std::string& s, double* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(*v);
}

bool ParseRationalText(const std::string& s, bool isSigned, std::int64_t* n, std::int64_t* d) {
    auto slash = s.find('/');
    if (slash != std::string::npos) {
        double a, b;
        if (!ParseWhole(s.substr(0, slash), &a) || !ParseWhole(s.substr(slash + 1), &b)) return false;
        if (a != std::floor(a) || b != std::floor(b)) return false;
        *n = static_cast<std::int64_t>(a);
        *d = static_cast<std::int64_t>(b);
    } else {
        double v;
        if (!ParseWhole(s, &v)) return false;
        std::int64_t den = 1;
        while (v * den != std::floor(v * den) && den < 1000000) den *= 10;
        *n = static_cast<std::int64_t>(std::llround(v * den));
        *d = den;
    }
    if (isSigned) return *n >= INT32_MIN && *n <= INT32_MAX && *d >= INT32_MIN && *d <= INT32_MAX;
    return *n >= 0 && *n <= UINT32_MAX && *d >= 0 && *d <= UINT32_MAX;
}

}  // namespace

bool ExifMetadataItem::SetFromText(std::string_view text) {
    if (m_type == TIFF_ASCII) {
        SetAscii(text);
        return true;
    }
    if (m_type == TIFF_UNDEFINED) {
        SetValues(TIFF_UNDEFINED, static_cast<std::uint32_t>(text.size()), text.data());
        return true;
    }
    std::uint32_t size = TiffTypeSize(m_type);
    if (size == 0) return false;
    auto tokens = Tokens(text);
    if (tokens.empty()) return false;
    std::vector<std::uint8_t> bytes(tokens.size() * size);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::uint8_t* p = bytes.data() + i * size;
        if (m_type == TIFF_RATIONAL || m_type == TIFF_SRATIONAL) {
            std::int64_t n, d;
            if (!ParseRationalText(tokens[i], m_type == TIFF_SRATIONAL, &n, &d)) return false;
            std::uint32_t v[2] = {static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(d)};
            std::memcpy(p, v, 8);
            continue;
        }
        double v;
        if (!ParseWhole(tokens[i], &v)) return false;
        if (m_type == TIFF_FLOAT) {
            float f = static_cast<float>(v);
            std::memcpy(p, &f, 4);
            continue;
        }
        if (m_type == TIFF_DOUBLE) {
            std::memcpy(p, &v, 8);
            continue;
        }
        if (v != std::floor(v)) return false;
        long long iv = static_cast<long long>(v);
        long long lo = 0, hi = 0;
        switch (m_type) {
            case TIFF_BYTE: hi = 255; break;
            case TIFF_SBYTE: lo = -128, hi = 127; break;
            case TIFF_SHORT: hi = 65535; break;
            case TIFF_SSHORT: lo = -32768, hi = 32767; break;
            case TIFF_LONG: hi = UINT32_MAX; break;
            case TIFF_SLONG: lo = INT32_MIN, hi = INT32_MAX; break;
        }
        if (iv < lo || iv > hi) return false;
        if (size == 1) *p = static_cast<std::uint8_t>(iv);
        else if (size == 2) { std::uint16_t s = static_cast<std::uint16_t>(iv); std::memcpy(p, &s, 2); }
        else { std::uint32_t l = static_cast<std::uint32_t>(iv); std::memcpy(p, &l, 4); }
    }
    SetValues(m_type, static_cast<std::uint32_t>(tokens.size()), bytes.data());
    return true;
}

bool ExifMetadataItem::GetRational(std::int64_t* numerator, std::int64_t* denominator, std::uint32_t index) const {
    if (index >= m_count) return false;
    const std::uint8_t* p = m_data.data() + index * 8;
    if (m_type == TIFF_RATIONAL) {
        *numerator = Load<std::uint32_t>(p);
        *denominator = Load<std::uint32_t>(p + 4);
        return true;
    }
    if (m_type == TIFF_SRATIONAL) {
        *numerator = Load<std::int32_t>(p);
        *denominator = Load<std::int32_t>(p + 4);
        return true;
    }
    return false;
}

bool ExifMetadataItem::GetDouble(double* out, std::uint32_t index) const {
    if (index >= m_count) return false;
    const std::uint8_t* p = m_data.data() + index * TiffTypeSize(m_type);
    switch (m_type) {
        case TIFF_RATIONAL: case TIFF_SRATIONAL: {
            std::int64_t n, d;
            GetRational(&n, &d, index);
            if (d == 0) return false;
            *out = static_cast<double>(n) / static_cast<double>(d);
            return true;
        }
        case TIFF_FLOAT: *out = Load<float>(p); return true;
        case TIFF_DOUBLE: *out = Load<double>(p); return true;
        default: {
            long long v;
            if (!GetInt(&v, index)) return false;
            *out = static_cast<double>(v);
            return true;
        }
    }
}

bool ExifMetadataItem::GetInt(long long* out, std::uint32_t index) const {
    if (index >= m_count) return false;
    const std::uint8_t* p = m_data.data() + index * TiffTypeSize(m_type);
    switch (m_type) {
        case TIFF_BYTE: case TIFF_UNDEFINED: *out = *p; return true;
        case TIFF_SBYTE: *out = static_cast<std::int8_t>(*p); return true;
        case TIFF_SHORT: *out = Load<std::uint16_t>(p); return true;
        case TIFF_SSHORT: *out = Load<std::int16_t>(p); return true;
        case TIFF_LONG: *out = Load<std::uint32_t>(p); return true;
        case TIFF_SLONG: *out = Load<std::int32_t>(p); return true;
        case TIFF_RATIONAL: case TIFF_SRATIONAL: {
            std::int64_t n, d;
            GetRational(&n, &d, index);
            if (d == 0) return false;
            *out = n / d;
            return true;
        }
        default: return false;
    }
}

std::string ExifMetadataItem::GetString() const {
    std::string s(reinterpret_cast<const char*>(m_data.data()), m_data.size());
    if (m_type == TIFF_ASCII) {
        auto z = s.find('\0');
        if (z != std::string::npos) s.resize(z);
    }
    return s;
}

bool ExifMetadataItem::GetSystemTime(sys::SYSTEMTIME* out) const {
    if (m_type != TIFF_ASCII) return false;
    std::string s = GetString();
    int y, mo, d, h = 0, mi = 0, se = 0;
    char c1, c2;
    int n = std::sscanf(s.c_str(), "%4d%c%2d%c%2d %2d:%2d:%2d", &y, &c1, &mo, &c2, &d, &h, &mi, &se);
    if (n < 5 || (c1 != ':' && c1 != '-') || c2 != c1) return false;
    if (y < 1601 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60 || h < 0 || mi < 0 || se < 0)
        return false;
    *out = sys::SYSTEMTIME{};
    out->wYear = static_cast<sys::WORD>(y);
    out->wMonth = static_cast<sys::WORD>(mo);
    out->wDay = static_cast<sys::WORD>(d);
    out->wHour = static_cast<sys::WORD>(h);
    out->wMinute = static_cast<sys::WORD>(mi);
    out->wSecond = static_cast<sys::WORD>(std::min(se, 59));
    return true;
}

std::string ExifMetadataItem::GetDisplayText(std::size_t maxChars) const {
    if (m_count == 0) return {};
    std::string text;
    try {
        mdmodel::InitExiv2();
        ExifKeyParts parts = ExifKeyForTag(m_tag);
        Exiv2::ExifKey key(parts.tag, parts.group);
        auto value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(m_type));
        value->read(m_data.data(), static_cast<long>(m_data.size()), Exiv2::littleEndian);
        Exiv2::Exifdatum datum(key, value.get());
        text = datum.print();
    } catch (const std::exception& e) {
        text = m_type == TIFF_ASCII ? GetString() : std::string();
    }
    if (m_type == TIFF_ASCII || m_type == TIFF_UNDEFINED) {
        auto z = text.find('\0');
        if (z != std::string::npos) text.resize(z);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return sys::TruncateUtf16(text, maxChars);
}

std::string ExifMetadataItem::GetSmallNumberText() const {
    static constexpr std::uint16_t kShortTags[] = {274, 296, 531, 34850, 34864, 37383, 37384, 37385, 41488, 41495,
                                                   41985, 41986, 41987, 41990, 41991, 41992, 41993, 41994, 41996};
    static constexpr std::uint16_t kGpsRefs[] = {45057, 45059, 45075, 45077, 45081};
    long long v;
    if (std::find(std::begin(kGpsRefs), std::end(kGpsRefs), m_tag) != std::end(kGpsRefs)) {
        return m_type == TIFF_ASCII ? sys::TruncateUtf16(GetString(), 40) : std::string();
    }
    bool shortTag = std::find(std::begin(kShortTags), std::end(kShortTags), m_tag) != std::end(kShortTags);
    if (shortTag) {
        if (m_type != TIFF_SHORT || m_count != 1 || !GetInt(&v)) return {};
        return std::to_string(v);
    }
    if (m_tag == 40961 && (m_type == TIFF_SHORT || m_type == TIFF_LONG) && GetInt(&v)) return std::to_string(v);
    if ((m_tag == 41728 || m_tag == 41729) && m_type == TIFF_UNDEFINED && GetInt(&v)) return std::to_string(v);
    return {};
}

// ---- table ----------------------------------------------------------------

ExifMetadata::ExifMetadata(const ExifMetadata& other) { *this = other; }

ExifMetadata& ExifMetadata::operator=(const ExifMetadata& other) {
    if (this == &other) return *this;
    m_items.clear();
    for (const auto& item : other.m_items) m_items.push_back(std::make_unique<ExifMetadataItem>(*item));
    m_raw = other.m_raw;
    m_makerNoteOffset = other.m_makerNoteOffset;
    return *this;
}

ExifMetadataItem* ExifMetadata::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[index].get();
}

ExifMetadataItem* ExifMetadata::FindItem(std::uint16_t tag) const {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), tag,
                               [](const auto& item, std::uint16_t t) { return item->GetTag() < t; });
    return it != m_items.end() && (*it)->GetTag() == tag ? it->get() : nullptr;
}

void ExifMetadata::Add(ExifMetadataItem* item) {
    if (!item) return;
    std::unique_ptr<ExifMetadataItem> owned(item);
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item->GetTag(),
                               [](const auto& x, std::uint16_t t) { return x->GetTag() < t; });
    if (it != m_items.end() && (*it)->GetTag() == item->GetTag()) *it = std::move(owned);
    else m_items.insert(it, std::move(owned));
}

bool ExifMetadata::Remove(std::uint16_t tag) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& x) { return x->GetTag() == tag; });
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
}

std::string ExifMetadata::GetMake() const {
    auto* item = FindItem(271);
    return item ? item->GetString() : std::string();
}
std::string ExifMetadata::GetModel() const {
    auto* item = FindItem(272);
    return item ? item->GetString() : std::string();
}

std::vector<std::uint8_t> ExifMetadata::Serialize() const {
    std::vector<std::uint8_t> out;
    try {
        mdmodel::InitExiv2();
        Exiv2::ExifData data;
        for (const auto& item : m_items) {
            if (item->GetTag() == kExifMakerNoteTag || !item->HasValues()) continue;
            ExifKeyParts parts = ExifKeyForTag(item->GetTag());
            auto value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(item->GetType()));
            value->read(item->GetData(), static_cast<long>(item->GetLength()), Exiv2::littleEndian);
            data.add(Exiv2::ExifKey(parts.tag, parts.group), value.get());
        }
        if (data.empty()) return out;
        // The makers' note goes along as exiv2 decoded it from the block the
        // table was read from, so that exiv2 lays it out again with offsets
        // that fit its new place (its bare bytes would point astray).
        auto addNoteFrom = [&data](const std::vector<std::uint8_t>& block) {
            Exiv2::ExifData decoded;
            Exiv2::ExifParser::decode(decoded, block.data(), static_cast<std::uint32_t>(block.size()));
            bool added = false;
            for (const auto& d : decoded)
                if (d.key() == "Exif.Photo.MakerNote" || Exiv2::ExifTags::isMakerGroup(d.groupName())) {
                    data.add(d);
                    added = true;
                }
            return added;
        };
        if (const ExifMetadataItem* note = FindItem(kExifMakerNoteTag); note && note->GetLength() > 0) {
            if (!m_raw.empty()) {
                addNoteFrom(m_raw);
            } else {
                // A table built in memory has only the note's bytes: decoded
                // at the position they came from, exiv2 lays them out anew;
                // a note it cannot decode goes along byte for byte.
                std::vector<std::string> labels, values;
                std::vector<std::uint8_t> stream;
                int kind = MAKER_NONE;
                bool placed = EncodeMakerNote(nullptr, note->GetData(), static_cast<std::uint32_t>(note->GetLength()),
                                              GetMake(), GetModel(), std::max(0L, m_makerNoteOffset), 1, nullptr,
                                              &labels, &values, &kind, 1, &stream, nullptr) != 0 &&
                              !stream.empty() && addNoteFrom(stream);
                if (!placed) {
                    Exiv2::DataValue bytes(note->GetData(), static_cast<long>(note->GetLength()), Exiv2::invalidByteOrder,
                                           Exiv2::undefined);
                    data.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &bytes);
                }
            }
        }
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        out.assign(blob.begin(), blob.end());
    } catch (const std::exception& e) {
        mdmodel::LogFailure("EXIF encode", e.what());
        out.clear();
    }
    return out;
}

// Fills a table from exiv2's decoded data (shared with the file reader).
void FillExifTable(ExifMetadata& table, const Exiv2::ExifData& data) {
    for (const auto& d : data) {
        std::uint16_t tag;
        if (d.groupName() == "MakerNote" && d.tagName() == "Offset") {
            table.SetMakerNoteOffset(static_cast<long>(d.toLong()));
            continue;
        }
        if (!ExifTagForKey(d.groupName(), d.tag(), &tag)) continue;
        int type = d.typeId();
        if (type == Exiv2::tiffIfd) type = TIFF_LONG;
        if (TiffTypeSize(static_cast<std::uint16_t>(type)) == 0) continue;
        long size = d.size();
        if (size <= 0) continue;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        d.copy(bytes.data(), Exiv2::littleEndian);
        table.Add(new ExifMetadataItem(tag, static_cast<std::uint16_t>(type), bytes.data(), size));
    }
}

bool ExifMetadata::Parse(const std::uint8_t* data, std::size_t size) {
    m_items.clear();
    m_raw.clear();
    m_makerNoteOffset = -1;
    if (!data || size < 8) return false;
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) data += 6, size -= 6;
    try {
        mdmodel::InitExiv2();
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data, static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFFFFFFu)));
        FillExifTable(*this, exif);
    } catch (const std::exception& e) {
        mdmodel::LogFailure("EXIF block", e.what());
    }
    if (!m_items.empty()) m_raw.assign(data, data + size);
    return !m_items.empty();
}

CExifMetadataItem::CExifMetadataItem(std::shared_ptr<ExifMetadata> table)
    : CBlobMetadataItem(MDK_EXIF), m_table(std::move(table)) {
    if (!m_table) return;
    if (!m_table->GetRawBlock().empty()) SetBlob(m_table->GetRawBlock().data(), m_table->GetRawBlock().size());
    else {
        auto bytes = m_table->Serialize();
        SetBlob(bytes.data(), bytes.size());
    }
}

std::shared_ptr<ExifMetadata> GetExifItemList(const CMetadataList* list) {
    if (!list) return nullptr;
    MetadataItemPtr item(list->FindItem(MDK_EXIF));
    if (!item) return nullptr;
    if (auto* exif = dynamic_cast<CExifMetadataItem*>(item.get())) return exif->GetTable();
    if (!item->GetData()) return nullptr;
    auto table = std::make_shared<ExifMetadata>();
    if (!table->Parse(item->GetBytes(), item->GetDataLength())) return nullptr;
    return table;
}
