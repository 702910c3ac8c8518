#include "plugins/encode_params.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/metadata_item.h"
#include "metadata/model/qel_metadata.h"
#include "platform/system/text.h"
#include "plugins/ie_plug_in.h"
#include "plugins/image.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace {

constexpr std::int32_t kEncoderNotWritable = -5;
constexpr std::int32_t kEncoderDoesNotFit = -13;

std::uint32_t BlockLength(const EncodeParams& block) {
    std::uint32_t n = 0;
    if (block.size() >= 4) std::memcpy(&n, block.data(), 4);
    return n;
}

// The key below `root` (the root itself for an empty subkey).
struct Key {
    Key(sys::HKEY root, const std::string& subkey, bool create) {
        if (subkey.empty()) {
            key = root;
            owned = false;
            return;
        }
        const sys::LSTATUS s = create ? sys::RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, sys::REG_OPTION_NON_VOLATILE,
                                                            sys::KEY_WRITE, nullptr, &key, nullptr)
                                      : sys::RegOpenKeyEx(root, subkey.c_str(), 0, sys::KEY_READ, &key);
        if (s != sys::ERROR_SUCCESS) key = nullptr;
    }
    ~Key() {
        if (key && owned) sys::RegCloseKey(key);
    }
    sys::HKEY key = nullptr;
    bool owned = true;
};

}  // namespace

std::string EncodeParamsValueName(const std::string& prefix, std::uint32_t formatId) {
    return sys::Format("%s-%08x", prefix.c_str(), formatId);
}

EncodeParams GetDefaultEncodeParams(std::uint32_t formatId) {
    IE_PlugIn* encoder = PlugInManager().FindEncoder(formatId);
    if (!encoder || !encoder->HasDefaultEncodeParams()) return {};
    std::int32_t size = 0;
    if (encoder->GetDefaultEncodeParams(formatId, &size, nullptr) != 0 || size <= 0 || size > (1 << 20)) return {};
    EncodeParams block(static_cast<std::size_t>(size));
    if (encoder->GetDefaultEncodeParams(formatId, &size, block.data()) != 0) return {};
    return block;
}

EncodeParams LoadEncodeParams(const std::string& subkey, const std::string& prefix, std::uint32_t formatId,
                              sys::HKEY root) {
    if (!prefix.empty()) {
        Key key(root, subkey, false);
        const std::string name = EncodeParamsValueName(prefix, formatId);
        sys::DWORD size = 0, type = 0;
        if (key.key && sys::RegQueryValueEx(key.key, name.c_str(), nullptr, &type, nullptr, &size) == sys::ERROR_SUCCESS &&
            size >= 4) {
            EncodeParams block(size);
            if (sys::RegQueryValueEx(key.key, name.c_str(), nullptr, &type, block.data(), &size) == sys::ERROR_SUCCESS &&
                BlockLength(block) == size) {
                // A block of another length belongs to another version of the encoder.
                IE_PlugIn* encoder = PlugInManager().FindEncoder(formatId);
                if (!encoder) return block;
                std::int32_t defaultSize = 0;
                encoder->GetDefaultEncodeParams(formatId, &defaultSize, nullptr);
                if (defaultSize == 0 || static_cast<std::uint32_t>(defaultSize) == size) return block;
            }
        }
    }
    return GetDefaultEncodeParams(formatId);
}

int SaveEncodeParams(const std::string& subkey, const std::string& prefix, std::uint32_t formatId,
                     const EncodeParams& block, sys::HKEY root) {
    if (prefix.empty() || block.size() < 4) return 0;
    Key key(root, subkey, true);
    if (!key.key) return 0;
    const std::uint32_t length = std::min<std::uint32_t>(BlockLength(block), static_cast<std::uint32_t>(block.size()));
    return sys::RegSetValueEx(key.key, EncodeParamsValueName(prefix, formatId).c_str(), 0, sys::REG_BINARY,
                              block.data(), length) == sys::ERROR_SUCCESS
               ? 1
               : 0;
}

int QueryKindSupport(const std::string& path, const sys::GUID& kind) {
    std::int32_t result = 0;
    if (QueryNativeMetadataSupport(path, &kind, 1, &result, false, true, nullptr) == 0) return 0;
    return result;
}
int QueryAudioSupport(const std::string& path) { return QueryKindSupport(path, MDK_AUDIO); }
int QueryExifSupport(const std::string& path) { return QueryKindSupport(path, MDK_EXIF); }
int QueryIptcSupport(const std::string& path) { return QueryKindSupport(path, MDK_IPTC); }

std::int32_t WriteMetadataListToFile(const std::string& path, std::int32_t mode, const CMetadataList* items,
                                     ProgressProc progress, void* data, CMetadataList* current) {
    if (path.empty() || !items || !current) return kMetaMissingArgument;
    const std::string ext = plugtext::ExtensionOf(path);
    if (ext.empty()) return kMetaNoEncoder;
    CPlugInManager& manager = PlugInManager();
    int index = -1;
    IE_PlugIn* encoder = manager.FindEncoderForExtension(ext, &index);
    // TIFF-based raw files go to the raw encoder.
    if (sys::LowerCase(ext).find("tif") != std::string::npos) {
        int rawIndex = -1;
        IE_PlugIn* raw = nullptr;
        if (FindRawEncoderForFile(path, &rawIndex, &raw) && raw) {
            encoder = raw;
            index = rawIndex;
        }
    }
    const apl::IEP_FormatInfoS* format = encoder ? encoder->GetFormat(index) : nullptr;
    if (!format) return kMetaNoEncoder;
    const std::uint32_t formatId = format->m_formatId;
    for (int i = 0; i < items->GetCount(); ++i) {
        MetadataItemPtr item(items->GetItem(i));
        if (!encoder->IsMetadataKindSupported(formatId, *item->GetKind())) return kMetaKindNotSupported;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return kMetaNoFile;
    if (IsRawDecoderFile(encoder)) {
        // Raw files keep their metadata in a sidecar the plug-in writes.
        std::string sidecar = path;
        sidecar.replace(sidecar.size() - ext.size(), ext.size(), "xmp");
        if (::stat(sidecar.c_str(), &st) == 0 && ::access(sidecar.c_str(), W_OK) != 0) return kMetaNotWritable;
    } else {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return kMetaNotWritable;
        ::close(fd);
    }
    for (int i = 0; i < items->GetCount(); ++i) {
        MetadataItemPtr item(items->GetItem(i));
        current->RemoveItems(*item->GetKind());
        current->AddItem(item.get());
    }
    struct ProgressPair {
        ProgressProc callback;
        void* data;
    } pair{progress, data};
    const std::u16string wide = plugtext::ToWide(std::string_view(path));
    const std::int32_t r = encoder->SetMetadataList(wide.c_str(), mode, current, &pair);
    if (r == kEncoderDoesNotFit) return kMetaDoesNotFit;
    if (r == kEncoderNotWritable) return kMetaNotWritable;
    return r == 0 ? 0 : kMetaFailed;
}

std::int32_t WriteMetadataToFile(const std::string& path, std::int32_t mode, const CMetadataList* items,
                                 ProgressProc progress, void* data) {
    if (path.empty() || !items) return kMetaMissingArgument;
    MetadataListPtr current;
    {
        Image image(path, 0);
        CMetadataList* found = image.GetPageMetadata(-1, 0, nullptr);
        if (!found) return kMetaMissingArgument;
        current.reset(found->Clone());
        found->Release();
    }
    return WriteMetadataListToFile(path, mode, items, progress, data, current.get());
}

std::int32_t WriteMetadataItemToFile(const std::string& path, std::int32_t mode, MD_MetadataItem* item,
                                     ProgressProc progress, void* data) {
    if (!item) return kMetaMissingArgument;
    MetadataListPtr list(new CMetadataList);
    list->AddItem(item);
    return WriteMetadataToFile(path, mode, list.get(), progress, data);
}

std::int32_t WriteAudioToFile(const std::string& path, std::int32_t mode, const std::string& audioFile,
                              ProgressProc progress, void* data) {
    MetadataItemPtr item(audioFile.empty() ? new CBlobMetadataItem(MDK_AUDIO, nullptr, 0)
                                           : new CFileMetadataItem(MDK_AUDIO, audioFile.c_str()));
    return WriteMetadataItemToFile(path, mode, item.get(), progress, data);
}

std::int32_t WriteTextNoteToFile(const std::string& path, std::int32_t mode, const std::string& text,
                                 ProgressProc progress, void* data) {
    MetadataItemPtr item(new CStringMetadataItem(MDK_TEXTNOTE, text));
    return WriteMetadataItemToFile(path, mode, item.get(), progress, data);
}

CMetadataList* SyncMetadataForSaveToList(bool, const CMetadataList* list, const ExifMetadata* exif,
                                         const IptcMetadata* iptc, const QelMetadata* own,
                                         const std::string& targetPath, bool, bool) {
    if (!list && !exif && !iptc && !own) return nullptr;
    std::int32_t exifNative = 0, iptcNative = 0, xmpNative = 0, targetIsRaw = 0;
    QueryStandardMetadataSupport(targetPath, true, &exifNative, &iptcNative, &xmpNative, &targetIsRaw, false);
    // The tables given override what the list carries.
    std::shared_ptr<ExifMetadata> exifTable;
    std::shared_ptr<IptcMetadata> iptcTable;
    std::shared_ptr<QelMetadata> ownTable;
    BuildStandardTables(list, false, &exifTable, &iptcTable, &ownTable);
    return MergeMetadataForTarget(list, exif ? exif : exifTable.get(), iptc ? iptc : iptcTable.get(),
                                  own ? own : ownTable.get(), exifNative != 0, iptcNative != 0, xmpNative != 0);
}

void SyncMetadataForSave(bool sourceLacksNative, CMetadataList* list, const ExifMetadata* exif,
                         const IptcMetadata* iptc, const QelMetadata* own, const std::string& targetPath,
                         bool sourceIsRaw, bool option) {
    MetadataListPtr merged(
        SyncMetadataForSaveToList(sourceLacksNative, list, exif, iptc, own, targetPath, sourceIsRaw, option));
    if (!merged || !list) return;
    // The list becomes what the target receives.
    MetadataListPtr keep(list->Clone());
    for (int i = keep->GetCount() - 1; i >= 0; --i) {
        MetadataItemPtr item(keep->GetItem(i));
        list->RemoveItems(*item->GetKind());
    }
    list->AppendList(*merged);
}

void AppendMetadataList(CMetadataList* destination, const CMetadataList* source) {
    if (destination && source) destination->AppendList(*source);
}
