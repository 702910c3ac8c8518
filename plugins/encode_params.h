// Encoder parameter blocks and metadata written into files.
//
// A parameter block (EncodeParams) is the encoder's own bytes, the first four
// its total length. The system asks the encoder for its defaults, lets the
// user change them in the encoder's dialog and remembers the last block per
// use and per format as a REG_BINARY value named "<prefix>-<format id as eight
// hexadecimal digits>" below the caller's key.
//
// Metadata is written into existing files through their format's encoder
// (the raw plug-in writes a ".xmp" sidecar instead), and the metadata that
// goes with a newly saved file is prepared for the formats its encoder writes
// natively.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "platform/system/guid.h"
#include "platform/system/registry.h"

class CMetadataList;
class ExifMetadata;
class IptcMetadata;
class QelMetadata;
class MD_MetadataItem;

using EncodeParams = std::vector<std::uint8_t>;  // empty: none

EncodeParams GetDefaultEncodeParams(std::uint32_t formatId);
// The remembered block when it is still valid for the encoder, else the defaults.
EncodeParams LoadEncodeParams(const std::string& subkey, const std::string& prefix, std::uint32_t formatId,
                              sys::HKEY root = sys::HKEY_CURRENT_USER);
// 1 when written.
int SaveEncodeParams(const std::string& subkey, const std::string& prefix, std::uint32_t formatId,
                     const EncodeParams& block, sys::HKEY root = sys::HKEY_CURRENT_USER);
// "SaveOptions-0047504a" for the prefix "SaveOptions" and the format "JPG".
std::string EncodeParamsValueName(const std::string& prefix, std::uint32_t formatId);

// 1 when the file's encoder supports the kind and the file can be written.
int QueryAudioSupport(const std::string& path);
int QueryExifSupport(const std::string& path);
int QueryIptcSupport(const std::string& path);
int QueryKindSupport(const std::string& path, const sys::GUID& kind);

// Codes of the metadata writers.
inline constexpr std::int32_t kMetaNoFile = -1;
inline constexpr std::int32_t kMetaNotWritable = -2;
inline constexpr std::int32_t kMetaNoEncoder = -3;
inline constexpr std::int32_t kMetaKindNotSupported = -5;
inline constexpr std::int32_t kMetaMissingArgument = -7;
inline constexpr std::int32_t kMetaFailed = -8;
inline constexpr std::int32_t kMetaDoesNotFit = -9;

// Adds `items` to the file's `current` list and has the encoder rewrite the
// file's metadata in place.
std::int32_t WriteMetadataListToFile(const std::string& path, std::int32_t mode, const CMetadataList* items,
                                     ProgressProc progress, void* data, CMetadataList* current);
// The same with the file's current items read first.
std::int32_t WriteMetadataToFile(const std::string& path, std::int32_t mode, const CMetadataList* items,
                                 ProgressProc progress, void* data);
std::int32_t WriteMetadataItemToFile(const std::string& path, std::int32_t mode, MD_MetadataItem* item,
                                     ProgressProc progress, void* data);
// An audio annotation (the whole audio file; none when `audioFile` is empty).
std::int32_t WriteAudioToFile(const std::string& path, std::int32_t mode, const std::string& audioFile,
                              ProgressProc progress, void* data);
std::int32_t WriteTextNoteToFile(const std::string& path, std::int32_t mode, const std::string& text,
                                 ProgressProc progress, void* data);

// The items a newly saved file receives, by the kinds its encoder writes
// natively: appended to `list`, or handed back as a new list.
void SyncMetadataForSave(bool sourceLacksNative, CMetadataList* list, const ExifMetadata* exif,
                         const IptcMetadata* iptc, const QelMetadata* own, const std::string& targetPath,
                         bool sourceIsRaw, bool option);
CMetadataList* SyncMetadataForSaveToList(bool sourceLacksNative, const CMetadataList* list, const ExifMetadata* exif,
                                         const IptcMetadata* iptc, const QelMetadata* own,
                                         const std::string& targetPath, bool sourceIsRaw, bool option);
void AppendMetadataList(CMetadataList* destination, const CMetadataList* source);
