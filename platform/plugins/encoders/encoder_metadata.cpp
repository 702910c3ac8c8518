// Metadata into encoded files through the metadata model (exiv2 for EXIF,
// IPTC and the colour profile, exempi for XMP).
#include <unistd.h>

#include "metadata/model/metadata_file.h"
#include "platform/plugins/encoders/encoders.h"

namespace aple {

int WriteMetadataIntoBytes(Bytes& bytes, void* metadata) {
    if (!metadata) return 0;
    return WriteMetadataListToMemory(&bytes, static_cast<const CMetadataList*>(metadata)) ? 0 : apl::kIeErrMetadata;
}

int WriteMetadataIntoFile(const std::string& path, void* metadata) {
    WriteTarget wrote = WriteTarget::File;
    if (WriteMetadataListToFile(path, static_cast<const CMetadataList*>(metadata), &wrote)) return 0;
    return ::access(path.c_str(), W_OK) != 0 ? apl::kIeMetaNotWritable : apl::kIeErrMetadata;
}

}  // namespace aple
