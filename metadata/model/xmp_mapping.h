// Which XMP property holds each of the program's metadata items: the own
// fields, IPTC datasets, the creator-contact fields and EXIF tags. Properties
// are named "prefix:LocalName"; the namespace URI follows from the prefix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's own XMP namespaces and their prefixes.
inline constexpr const char* kQelXmpNamespace = "http://ns.tolvex.org/iptc/1.0/";
inline constexpr const char* kQelXmpPrefix = "tolvex";
inline constexpr const char* kQelRegionsNamespace = "http://ns.tolvex.org/regions/";
inline constexpr const char* kQelRegionsPrefix = "tolvex-rs";
inline constexpr const char* kQelPresetNamespace = "http://ns.tolvex.org/MetadataPreset/1.0/";
inline constexpr const char* kQelPresetPrefix = "tolvexmp";

// Standard schema URIs used by the tables.
inline constexpr const char* kNsDC = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kNsXMP = "http://ns.adobe.com/xap/1.0/";
inline constexpr const char* kNsXMPRights = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr const char* kNsTIFF = "http://ns.adobe.com/tiff/1.0/";
inline constexpr const char* kNsEXIF = "http://ns.adobe.com/exif/1.0/";
inline constexpr const char* kNsAUX = "http://ns.adobe.com/exif/1.0/aux/";
inline constexpr const char* kNsPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr const char* kNsIptcCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";

// The URI of a table prefix ("dc", "tolvex" ...), or null.
const char* XmpNamespaceForPrefix(std::string_view prefix);

// Registers the own namespaces with the XMP toolkit (and exiv2's XMP layer)
// under their prefixes. Safe to call more than once, from any thread.
bool RegisterXmpNamespaces();
inline bool RegisterProgramXmpNamespaces() { return RegisterXmpNamespaces(); }
// Shuts the toolkit down (the program's last call into it).
void TerminateXmp();

struct XmpProperty {
    const char* ns = nullptr;    // namespace URI, null when the row has none
    const char* name = nullptr;  // "prefix:Local", may be null (namespace only)
    std::string_view Local() const;
    bool Empty() const { return !ns; }
};

struct OwnFieldXmpRow {
    std::uint32_t id;
    XmpProperty primary, alternate;
    std::uint32_t isArray, isLocalized, isStruct;
};

enum : std::uint32_t { kIptcKindText = 0, kIptcKindNumber = 1, kIptcKindDate = 4 };

struct IptcXmpRow {
    std::uint32_t key;  // (dataset << 16) | record
    std::uint32_t kind;
    std::uint32_t iim;
    std::uint32_t contact;
    XmpProperty prop;
    std::uint32_t isArray, isLocalized;
};

struct ContactInfoXmpRow {
    std::uint32_t key;
    const char* ns;
    const char* structName;
};

struct ExifXmpRow {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t flag;
    XmpProperty primary, alternate;
    std::uint32_t primaryArray, alternateArray;
    std::uint32_t isLocalized;
};

inline constexpr int kOwnFieldXmpRows = 17;
inline constexpr int kIptcXmpRows = 42;
inline constexpr int kContactInfoXmpRows = 8;
inline constexpr int kExifXmpRows = 102;

// The tables as stored (sorted once by SortXmpMappingTables).
const OwnFieldXmpRow* OwnFieldXmpTable();
const IptcXmpRow* IptcXmpTable();
const ContactInfoXmpRow* ContactInfoXmpTable();
const ExifXmpRow* ExifXmpTable();

// Sorts the EXIF table by tag and the IPTC and own tables by key (unsigned).
// Runs once; later calls do nothing. The finders call it themselves.
void SortXmpMappingTables();
inline void SortMetadataSyncTables() { SortXmpMappingTables(); }

const OwnFieldXmpRow* FindOwnFieldXmpRow(std::uint32_t id);
const ExifXmpRow* FindExifXmpRow(std::uint16_t tag);
const IptcXmpRow* FindIptcXmpRow(std::uint32_t key);
const ContactInfoXmpRow* FindContactInfoXmpRow(std::uint32_t key);
