// The fixed tables that turn a key of a file's metadata (an EXIF or GPS tag,
// a media stream property, an IPTC dataset, an own XMP item) into the
// catalog metadata tag that receives its value, and makers'-note labels into
// the catalog tags of their maker.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "metadata/model/iptc_metadata.h"  // IptcKey

// Source kinds of FindTagCorrespondence.
enum : int { TCK_EXIF = 0, TCK_MEDIA = 1, TCK_IPTC = 2, TCK_OWN = 3 };

// One row: seven 32-bit numbers.
struct TagCorrespondence {
    std::int32_t catalogTag;
    std::uint32_t sourceKey;  // 0: no key reaches the row
    std::int32_t listedWhenEmpty;
    std::int32_t readOnly;
    std::int32_t nameId;
    std::int32_t groupCode;
    std::int32_t exifWriteFormat;  // 0, 2 text, 4 32-bit count
};

// The rows of each table, in row order.
std::span<const TagCorrespondence> ExifCorrespondenceRows();
std::span<const TagCorrespondence> MediaCorrespondenceRows();
std::span<const TagCorrespondence> IptcCorrespondenceRows();
std::span<const TagCorrespondence> OwnCorrespondenceRows();
// The label rows of one maker kind (13 to 23; empty for any other).
std::span<const TagCorrespondence> MakerNoteRows(int makerKind);

// Sorts the key indexes; the handler's build calls it once. Lookups before
// it sort on their first use.
void SortTagCorrespondenceIndexes();

// The row for a source key, or null. EXIF looks in its own table only;
// media falls through to IPTC and own keys, IPTC to own keys.
const TagCorrespondence* FindTagCorrespondence(int kind, std::uint32_t key);
// Writes -1, then the catalog tag of the row found; 1 when found.
int GetCatalogTagForSourceKey(int kind, std::uint32_t key, int* tag);
// The catalog tag of a makers'-note field by its label under a maker kind;
// 1 when found, else 0 with tag untouched.
int FindMakerNoteTag(int makerKind, std::string_view label, int* tag);
