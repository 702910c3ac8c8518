// Catalog values turned back into the metadata of files: EXIF items and
// IPTC datasets built from lists of catalog tags and their values.
#pragma once

#include <cstdint>

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_value.h"

class CMetadataHandler;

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
