// Reading a file's metadata into its catalog fields. Five sources, always in
// this order, so a later one wins over an earlier one for the same tag: the
// program's own XMP properties (embedded, overlaid by the ".xmp" sidecar),
// EXIF with the makers' note, IPTC, audio and video stream properties, and
// the file comment. Every value is converted by the kind of its tag's field
// and stored through CAsset::SetMetadataValue.
#pragma once

#include <memory>

class CAsset;
class CMetadataHandler;
class Image;
class ExifMetadataItem;
class IptcMetadataItem;
class MetadataField;
class QelMetadataItem;

struct MetadataImportRequest {
    std::shared_ptr<Image> image;  // may be empty
    CAsset* asset = nullptr;
    int tag = -1;                  // the requested catalog tag; -1 for every field
    CMetadataHandler* handler = nullptr;
    int importMode = 5;            // 0, 4 and 5 clear a requested field the file no longer carries
    int storeMode = 2;             // the write mode of every store
    bool includeLists = false;     // keywords, categories, tagged state and collections
    bool includeFaces = false;
    bool onlyRequestedTag = false;
    bool imported = false;         // out: something was stored
};

// Nonzero when any source was present.
int ImportFileMetadata(MetadataImportRequest& request);
int ImportMetadataSources(MetadataImportRequest& request);
// The own XMP properties; sidecarOnly reads the sidecar alone.
int ImportQelMetadata(MetadataImportRequest& request, bool sidecarOnly, bool notify);
int ImportExifMetadata(MetadataImportRequest& request);
int ImportIptcMetadata(MetadataImportRequest& request);
int ImportMediaMetadata(MetadataImportRequest& request);

void ApplyQelMetadataItem(const QelMetadataItem& item, int tag, MetadataImportRequest& request,
                          MetadataField* field);
void ApplyExifMetadataItem(const ExifMetadataItem& item, int tag, CAsset* asset, MetadataField* field, int storeMode);
void ApplyIptcMetadataItem(const IptcMetadataItem& item, int tag, CAsset* asset, MetadataField* field,
                           CMetadataHandler* handler, int storeMode);
void ApplyIptcDateTime(const IptcMetadataItem* date, const IptcMetadataItem* time, int tag, CAsset* asset,
                       MetadataField* field, int storeMode);
