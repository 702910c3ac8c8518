// Arbitrary bytes through every reader of the model: as an image file (exiv2),
// as a bare EXIF or IPTC block, and as an XMP packet (exempi).
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/xmp_sync.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMetadataList* list = ReadMetadataFromMemory(data, size);
    if (auto exif = GetExifItemList(list)) {
        for (int i = 0; i < exif->GetCount(); ++i) exif->GetItem(i)->GetDisplayText();
    }
    if (list) list->Release();
    ExifMetadata exif;
    exif.Parse(data, size);
    IptcMetadata iptc;
    iptc.Parse(data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    QelMetadata own;
    ReadQelXmpProperties(text, &own, 0);
    ExifMetadata fromXmp;
    FillTablesFromXmp(text, &fromXmp, &iptc, true);
    return 0;
}
