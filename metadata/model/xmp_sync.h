// Moving metadata between XMP packets and the program's tables: the own
// properties, face regions, and the EXIF / IPTC synchronisation driven by the
// XMP mapping tables. Packets are UTF-8 XMP texts; a text the toolkit rejects
// is reported (false) and changes nothing.
#pragma once

#include "platform/system/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ExifMetadata;
class IptcMetadata;
class QelMetadata;

// "YYYY-MM-DD" then "T" or "t" and an optional "HH:MM[:SS[.fff]]" and zone.
// Year, month and day must each begin with a digit. The date may stop after
// the year or the month (missing parts read as 1).
bool ParseXmpDate(std::string_view text, sys::SYSTEMTIME* out, bool* hasZone);

// Reads the own properties of a packet into the table, replacing an item of
// the same key or adding one. key 0 reads every key, else only that one.
// False when the packet cannot be parsed.
bool ReadQelXmpProperties(std::string_view packet, QelMetadata* table, std::uint32_t key);
// Writes the table's items into *packet (merged with what it holds; an item
// without values removes its property). The result is a complete packet.
bool WriteQelXmpProperties(const QelMetadata& table, std::string* packet);

// One face region.
struct RegionArea {
    double x = 0, y = 0, w = 0, h = 0;  // centre and size, relative to the applied-to size
};
struct FaceRegion {
    std::string name;
    std::string type = "Face";
    RegionArea dlyArea;        // the detected area
    RegionArea algArea;        // the area the recogniser used
    double dlyRotation = 0;    // degrees
    double algRotation = 0;
    int nameAssignType = 0;
    int pageNum = 0;
    double distance = 0;
};
// The face regions of one image.
struct CRegions {
    std::uint64_t id = 0;
    std::uint32_t version = 1;
    int appliedWidth = 0, appliedHeight = 0;
    std::string appliedUnit = "pixel";
    std::vector<FaceRegion> regions;
};
using CRegionsPtr = std::shared_ptr<CRegions>;

bool ReadFaceRegionsXmp(std::string_view packet, CRegions* regions);
// A packet holding only the regions structure.
std::string WriteFaceRegionsXmp(const CRegions& regions);

// Writes the mapped EXIF, IPTC and own values into *packet (merged). With
// allExifRows false only the rows whose synchronisation flag is 0
// (description, rights, artist, dates, GPS) are written; the others are left
// to the file's native EXIF.
bool SyncTablesToXmp(const ExifMetadata* exif, const IptcMetadata* iptc, const QelMetadata* own, bool allExifRows,
                     std::string* packet);
// Fills items the tables lack from a packet. IPTC rows of the program's own
// record 99 only when includeOwnRecord. False when the packet cannot be parsed.
bool FillTablesFromXmp(std::string_view packet, ExifMetadata* exif, IptcMetadata* iptc, bool includeOwnRecord);

// Merges packet `update` into `base`: every top-level property of update
// replaces the one of base.
bool MergeXmpPackets(std::string_view base, std::string_view update, std::string* out);
// True when a packet holds no property at all (or is empty).
bool IsXmpEmpty(std::string_view packet);
// The packet without the XMP mirrors of the given EXIF tags (so that an EXIF
// tag taken out of a file, the GPS position say, leaves no copy behind).
bool RemoveExifMirrorsFromXmp(std::string_view packet, const std::vector<std::uint16_t>& tags, std::string* out);
