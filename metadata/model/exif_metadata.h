// EXIF tables: one ExifMetadataItem per tag (tag, TIFF type, count, data in
// host byte order), kept sorted by tag in an ExifMetadata.
//
// Tag numbering: IFD0 and the EXIF sub-IFD use their own tag numbers; the GPS
// directory is numbered 0xB000 + GPS tag (45056 GPSVersionID, 45057
// GPSLatitudeRef ...); the interoperability directory 0xC000 + tag (so the
// interoperability index is 0xC001). The EXIF colour space stays 0xA001.
#pragma once

#include "metadata/model/metadata_item.h"
#include "platform/system/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// TIFF field types.
enum : std::uint16_t {
    TIFF_BYTE = 1, TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5,
    TIFF_SBYTE = 6, TIFF_UNDEFINED = 7, TIFF_SSHORT = 8, TIFF_SLONG = 9, TIFF_SRATIONAL = 10,
    TIFF_FLOAT = 11, TIFF_DOUBLE = 12,
};

inline constexpr std::uint16_t kExifGpsBase = 0xB000;
inline constexpr std::uint16_t kExifInteropBase = 0xC000;
inline constexpr std::uint16_t kExifMakerNoteTag = 0x927C;  // 37500

// Size of one value of a TIFF type; 0 for an unknown type.
std::uint32_t TiffTypeSize(std::uint16_t type);

class ExifMetadataItem {
public:
    // An item with a tag and a type and no values.
    ExifMetadataItem(std::uint16_t tag, std::uint16_t type) : m_tag(tag), m_type(type) {}
    // Values from bytes in host byte order; for ASCII a length of -1 takes the
    // text's length plus its terminator.
    ExifMetadataItem(std::uint16_t tag, std::uint16_t type, const void* data, long length);
    ExifMetadataItem(const ExifMetadataItem&) = default;
    ExifMetadataItem& operator=(const ExifMetadataItem&) = default;

    std::uint16_t GetTag() const { return m_tag; }
    std::uint16_t GetType() const { return m_type; }
    std::uint32_t GetCount() const { return m_count; }
    const std::uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_data.size()); }
    bool HasValues() const { return m_count > 0; }

    void SetShort(std::uint16_t v);
    void SetLong(std::uint32_t v);
    void SetRational(std::uint32_t numerator, std::uint32_t denominator);
    void SetSRational(std::int32_t numerator, std::int32_t denominator);
    void SetAscii(std::string_view text);
    void SetValues(std::uint16_t type, std::uint32_t count, const void* data);
    // Parses the whole text for the item's type (numbers separated by blanks,
    // rationals as "n/d" or decimals, ASCII and UNDEFINED as they stand).
    // False, and the item unchanged, when the text does not fit.
    bool SetFromText(std::string_view text);

    // Value i as an integer (integer types; rationals rounded toward zero).
    bool GetInt(long long* out, std::uint32_t index = 0) const;
    bool GetDouble(double* out, std::uint32_t index = 0) const;
    bool GetRational(std::int64_t* numerator, std::int64_t* denominator, std::uint32_t index = 0) const;
    // ASCII "YYYY:MM:DD HH:MM:SS" (also "-" separators) as calendar fields.
    bool GetSystemTime(sys::SYSTEMTIME* out) const;
    // The ASCII text up to its first zero, or the UNDEFINED bytes as text.
    std::string GetString() const;
    // Display text, at most maxChars characters (UTF-16 units), interpreted
    // the way a viewer shows it ("1/250 s", "F2.8", "Top-left" ...).
    std::string GetDisplayText(std::size_t maxChars = 255) const;
    // Decimal text of the number for the small-number tags only (see .cpp);
    // empty for every other tag. At most 40 characters.
    std::string GetSmallNumberText() const;

private:
    std::uint16_t m_tag;
    std::uint16_t m_type;
    std::uint32_t m_count = 0;
    std::vector<std::uint8_t> m_data;
};

class ExifMetadata {
public:
    ExifMetadata() = default;
    ExifMetadata(const ExifMetadata& other);
    ExifMetadata& operator=(const ExifMetadata& other);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    ExifMetadataItem* GetItem(int index) const;
    ExifMetadataItem* FindItem(std::uint16_t tag) const;
    // Takes ownership; keeps the table sorted by tag. An item of a tag that
    // is already there replaces it.
    void Add(ExifMetadataItem* item);
    void Add(std::unique_ptr<ExifMetadataItem> item) { Add(item.release()); }
    bool Remove(std::uint16_t tag);

    // Narrow texts of make (271) and model (272).
    std::string GetMake() const;
    std::string GetModel() const;

    // The EXIF block the table was read from (a TIFF stream), kept so that
    // the makers' note can be decoded; empty for a table built in memory.
    const std::vector<std::uint8_t>& GetRawBlock() const { return m_raw; }
    void SetRawBlock(std::vector<std::uint8_t> raw) { m_raw = std::move(raw); }
    // Offset of the makers' note within the raw block, -1 when unknown.
    long GetMakerNoteOffset() const { return m_makerNoteOffset; }
    void SetMakerNoteOffset(long offset) { m_makerNoteOffset = offset; }

    // The whole table as a TIFF stream (little-endian) made through exiv2.
    std::vector<std::uint8_t> Serialize() const;
    // Parses a TIFF stream (or "Exif\0\0" + stream). False and an empty
    // table when nothing could be read; a partial table when part was read.
    bool Parse(const std::uint8_t* data, std::size_t size);

private:
    std::vector<std::unique_ptr<ExifMetadataItem>> m_items;
    std::vector<std::uint8_t> m_raw;
    long m_makerNoteOffset = -1;
};

// The EXIF kind item of a list: carries a shared table; its data is the
// table's TIFF stream (length first).
class CExifMetadataItem : public CBlobMetadataItem {
public:
    explicit CExifMetadataItem(std::shared_ptr<ExifMetadata> table);
    const std::shared_ptr<ExifMetadata>& GetTable() const { return m_table; }

private:
    std::shared_ptr<ExifMetadata> m_table;
};

// The EXIF table of a list's first EXIF item, or null.
std::shared_ptr<ExifMetadata> GetExifItemList(const CMetadataList* list);

// Where an EXIF item of the program's numbering lives in exiv2's key space:
// the group ("Image", "Photo", "GPSInfo", "Iop") and the directory's own tag.
struct ExifKeyParts {
    const char* group;
    std::uint16_t tag;
};
ExifKeyParts ExifKeyForTag(std::uint16_t tag);
// The reverse; false for groups that are not kept (thumbnail, makers' notes).
bool ExifTagForKey(std::string_view group, std::uint16_t dirTag, std::uint16_t* tag);
