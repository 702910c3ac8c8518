// Reading a file's metadata into a list and writing a list back, through
// exiv2 (EXIF, IPTC, makers' notes, the XMP packet) and exempi (the XMP data
// model). Files are never written in place: the new file is made beside the
// old one and replaces it; formats exiv2 cannot write, and camera raw files,
// get a sidecar (GetSidecarPath) instead.
//
// Bad input never throws out of here: a broken file gives an empty or partial
// list and the reason goes to the debug channel.
#pragma once

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_item.h"
#include "metadata/model/qel_metadata.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::size_t kMaxSidecarPath = 270;

// The list of a file's metadata (never null; empty when nothing could be
// read). With readSidecar, own properties of "name.ext.xmp" replace the
// embedded ones of the same key.
CMetadataList* ReadMetadataFromFile(const std::filesystem::path& path, bool readSidecar = true);
CMetadataList* ReadMetadataFromMemory(const void* data, std::size_t size);

// The one rule for every sidecar: a camera raw file's extension is replaced
// ("IMG_1.CR2" -> "IMG_1.xmp"), other files get ".xmp" appended ("a.jpg" ->
// "a.jpg.xmp", "a." -> "a.xmp"), and an ".xmp" file is its own sidecar.
// Empty when the result would exceed kMaxSidecarPath.
std::filesystem::path GetSidecarPath(const std::filesystem::path& file);
// The sidecar's text, or empty when there is none (or it cannot be read).
std::string ReadSidecarXmp(const std::filesystem::path& file);
// Merges the list into the file's sidecar and writes it back whole; deletes
// the sidecar (read-only or not) when the merged packet holds nothing.
bool WriteSidecarMetadata(const std::filesystem::path& file, const CMetadataList* list);

// Camera raw formats by extension (never rewritten, always a sidecar).
bool IsRawExtension(const std::filesystem::path& file);
// Whether exiv2 can write EXIF, IPTC and XMP into the file's format.
bool CanWriteMetadataInto(const std::filesystem::path& file);

enum class WriteTarget { File, Sidecar };
// Writes the list's EXIF, IPTC, XMP, own items (and colour profile) into the
// file, or into its sidecar when the file cannot take them. Returns false
// and leaves the file as it was on any failure.
bool WriteMetadataListToFile(const std::filesystem::path& file, const CMetadataList* list,
                             WriteTarget* wrote = nullptr);

// The same into an image file held in memory (a format exiv2 writes);
// `bytes` is replaced by the rewritten file. False leaves them as they were.
bool WriteMetadataListToMemory(std::vector<std::uint8_t>* bytes, const CMetadataList* list);

// The three tables from a list: its EXIF, IPTC and own items, completed from
// its XMP packet (values the native items lack). A table is null when the
// list holds nothing for it. includeOwnIptcRecord reads the record-99 rows.
void BuildStandardTables(const CMetadataList* list, bool sourceLacksNative, std::shared_ptr<ExifMetadata>* exif,
                         std::shared_ptr<IptcMetadata>* iptc, std::shared_ptr<QelMetadata>* own,
                         bool includeOwnIptcRecord = true);

// The items a target should receive: native EXIF and IPTC items when the
// target writes them, an XMP packet (with the own properties and, for kinds
// the target does not write natively, the mapped EXIF/IPTC values) when it
// writes XMP, and every other item unchanged. A new list (null when empty).
CMetadataList* MergeMetadataForTarget(const CMetadataList* list, const ExifMetadata* exif, const IptcMetadata* iptc,
                                      const QelMetadata* own, bool exifNative, bool iptcNative, bool xmpNative);

// A copy of a file's list with the override tables merged in. An EXIF item
// without values takes its tag out (and removing GPS latitude 45058 or
// longitude 45060 sets the own GPS-exists flags to "0"); an IPTC dataset
// without values takes the dataset out; own items replace those of their key.
CMetadataList* MergeMetadataForRewrite(const CMetadataList* list, const ExifMetadata* exif, const IptcMetadata* iptc,
                                       const QelMetadata* own);

// Strip mask bits: set = remove.
enum : unsigned {
    kStripExif = 1,         // EXIF (with the makers' note position)
    kStripIptc = 2,         // IPTC
    kStripXmp = 4,          // XMP and the own properties
    kStripColorProfile = 8, // embedded colour profile
};
CMetadataList* StripMetadataKinds(const CMetadataList* list, unsigned mask);

// The EXIF block to save with an image whose pixels are already turned
// upright: with a list, either switch set and an Orientation (274) on the
// page, an Orientation of the same type set to 1 goes into `block` (or into a
// new block, which the caller then owns). Otherwise `block` comes back as it is.
ExifMetadata* PrepareSaveExif(const CMetadataList* list, const ExifMetadata* pageExif, ExifMetadata* block,
                              bool rotateSwitch, bool rawSwitch);
