// Arbitrary bytes through every reader of the model: as an image file (exiv2),
// as a bare EXIF or IPTC block, as a stored makers' note, and as an XMP
// packet (exempi).
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/maker_note.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/xmp_sync.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMetadataList* list = ReadMetadataFromMemory(data, size);
    if (auto exif = GetExifItemList(list)) {
        for (int i = 0; i < exif->GetCount(); ++i) exif->GetItem(i)->GetDisplayText();
        std::vector<std::string> labels, values;
        std::vector<std::uint8_t> block;
        int kind;
        DecodeMakerNote(exif.get(), 0, &labels, &values, nullptr, &kind, 1, true, 0, &block, nullptr);
        ExifMetadata memory(*exif);
        memory.SetRawBlock({});
        labels.clear(), values.clear();
        DecodeMakerNote(&memory, exif->GetMakerNoteOffset(), &labels, &values, nullptr, &kind, 1, true, 0, nullptr,
                        nullptr);
    }
    if (list) list->Release();
    ExifMetadata exif;
    exif.Parse(data, size);
    IptcMetadata iptc;
    iptc.Parse(data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    QelMetadata own;
    ReadQelXmpProperties(text, &own, 0);
    // The bytes as a stored makers' note: the self-contained form (position 0)
    // and a camera's note at a position taken from the first bytes.
    if (size >= 4) {
        std::vector<std::string> labels, values;
        std::vector<std::uint8_t> out;
        int kind;
        static const char* const kMakes[] = {"Canon", "NIKON", "SONY", "PENTAX", "OLYMPUS", "FUJIFILM", "Panasonic", "SAMSUNG"};
        const char* make = kMakes[data[0] % 8];
        long position = (data[1] | (data[2] << 8)) & 0x3FFF;
        EncodeMakerNote(nullptr, data + 3, static_cast<std::uint32_t>(size - 3), make, "", position, data[0] & 1,
                        nullptr, &labels, &values, &kind, 1, &out, nullptr);
        ExifMetadata target;
        EncodeMakerNote(&target, data, static_cast<std::uint32_t>(size), "", "", 0, 1, nullptr, &labels, &values, &kind,
                        1, &out, nullptr);
    }
    ExifMetadata fromXmp;
    FillTablesFromXmp(text, &fromXmp, &iptc, true);
    return 0;
}
