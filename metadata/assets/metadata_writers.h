// Catalog values turned back into the metadata of files: EXIF items and
// IPTC datasets built from lists of catalog tags and their values.
#pragma once

#include <cstdint>

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_value.h"
#include "platform/system/guid.h"

#include <string>

class CMetadataHandler;

// Answers of WriteQelMetadataToFile.
enum : int {
    QELWRITE_OK = 0,
    QELWRITE_FAILED = 1,
    QELWRITE_NO_FILE = 2,
    QELWRITE_REWRITE_REFUSED = 4,
    QELWRITE_REFUSED = 5,
    QELWRITE_NO_SIDECAR = 6,  // the format cannot take them and no sidecar is allowed
    QELWRITE_FILE_READ_ONLY = 7,
    QELWRITE_SIDECAR_READ_ONLY = 8,
};

// Whether the file's format takes a metadata kind: as its decoder declares,
// or, for a format whose decoder declares none, as the metadata model can
// write into it.
bool FormatTakesMetadataKind(const std::string& path, CMetadataHandler* handler, const sys::GUID& kind);

// EXIF items, IPTC datasets or both of the fields written into the file;
// 1 when written or when there was nothing to write.
int WriteExifFieldsToFile(const std::string& path, const int* tags, const MetadataValue* values, int count,
                          CMetadataHandler* handler);
int WriteIptcFieldsToFile(const std::string& path, const int* tags, const MetadataValue* values, int count,
                          CMetadataHandler* handler);
int WriteIptcAndExifFieldsToFile(const std::string& path, const int* iptcTags, const MetadataValue* iptcValues,
                                 int iptcCount, const int* exifTags, const MetadataValue* exifValues, int exifCount,
                                 CMetadataHandler* handler);
// Rewrites the file without the chosen kinds (EXIF and IPTC; XMP; colour
// profile); 0 when none is chosen or the file cannot be rewritten.
int RemoveMetadataKindsFromFile(const std::string& path, bool first, bool second, bool third);
// Rewrites the file without the EXIF tags of the catalog tags; 1 when written.
int RemoveExifTagsFromFile(const std::string& path, const int* tags, int count, CMetadataHandler* handler);

// Writes catalog values as the program's own XMP properties into the file,
// or into its sidecar where the format cannot take them (or sidecarOnly);
// 1 when written, with the reason in *code otherwise.
int WriteQelMetadataToFile(const std::string& path, const int* tags, const MetadataValue* values, int count,
                           CMetadataHandler* handler, bool sidecarAllowed, bool refuse, int* code, bool sidecarOnly);

// The date and time datasets of one of the two catalog dates kept as two
// datasets (release 497, creation 499), once added.
struct IptcDateTimePair {
    IptcMetadataItem* date = nullptr;
    IptcMetadataItem* time = nullptr;
};

// EXIF items of the writable EXIF tags among the fields (catalog tags 59 to
// 486, media tags 177 to 200 excepted; others are passed over); 0 on the
// first value that cannot be converted.
int BuildExifItemsFromFields(const int* tags, const MetadataValue* values, int count, CMetadataHandler* handler,
                             ExifMetadata* table);
// IPTC datasets of the fields; 0 on a field without a dataset key or a
// value that cannot be converted.
int BuildIptcItemsFromFields(const int* tags, const MetadataValue* values, int count, CMetadataHandler* handler,
                             IptcMetadata* table);
// The date and time datasets of catalog tag 497 or 499 from a file time; a
// zero time leaves them without values.
int BuildIptcDateTime(const MetadataValue& value, IptcDateTimePair& pair, IptcMetadata* table);
