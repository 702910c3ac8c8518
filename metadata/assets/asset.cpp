#include "metadata/assets/asset.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "catalog/access/catalog_access.h"
#include "catalog/api/db_embed_scan.h"
#include "catalog/datamanager/data_manager.h"
#include "catalog/datamanager/file_type_id_cache.h"
#include "catalog/request/db_protocols.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/model/metadata_file.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "platform/system/time.h"
#include "plugins/id_plug_in.h"
#include "plugins/plugin_manager.h"

using namespace AssetBit;

const sys::GUID kAssetMetadataKinds[7] = {
    {0x1FA6DDAE, 0x02FF, 0x4E86, {0x9D, 0xAA, 0x64, 0xB7, 0xE4, 0x25, 0x33, 0x39}},
    {0x51493775, 0xA5B1, 0x4CA7, {0xBB, 0x31, 0x7C, 0x46, 0x85, 0x6D, 0x35, 0xB9}},
    {0x304286F5, 0xB866, 0x43C8, {0xA3, 0x5C, 0x4C, 0x13, 0x09, 0xC8, 0xE0, 0xFD}},
    {0x0FE63733, 0x3850, 0x4A82, {0x82, 0x59, 0x3D, 0x71, 0x76, 0xD8, 0x5D, 0xEA}},
    {0xA9FA7EA2, 0xC613, 0x42F3, {0x88, 0x45, 0xD1, 0x5B, 0x96, 0x45, 0x40, 0x15}},
    {0x5374B17D, 0xFDBE, 0x4355, {0x82, 0xCB, 0xBA, 0x0D, 0x9A, 0x85, 0xEC, 0x4F}},
    {0x71E96A15, 0x9A0D, 0x400A, {0x90, 0xDA, 0x32, 0x35, 0x1F, 0xC2, 0x0C, 0x82}},
};

namespace {

std::atomic<int> g_assetSerial{0};

constexpr std::int64_t kFolderFileType = 1;
constexpr std::int64_t kNoExtensionFileType = 2;
constexpr int kDeviceFolderKind = 10;

std::string fileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot + 1);
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

cat::CDBTimestamp timestamp(const sys::FILETIME& t) {
    return static_cast<cat::CDBTimestamp>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

bool isZero(const sys::FILETIME& t) { return t.dwHighDateTime == 0 && t.dwLowDateTime == 0; }

cat::CDBTimestamp localTime(const sys::FILETIME& utc) {
    sys::FILETIME local{};
    if (!sys::FileTimeToLocalFileTime(&utc, &local)) local = utc;
    return timestamp(local);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

void CopyAssetMembers(cat::CDBAssetRec& to, const cat::CDBAssetRec& from, std::uint64_t mask) {
#define TOLVEX_COPY(bit, member) \
    if (mask & Bit(bit)) to.member = from.member
    TOLVEX_COPY(0, FILE_TP_ID);
    TOLVEX_COPY(1, FOLDER_ID);
    TOLVEX_COPY(2, NAME);
    TOLVEX_COPY(3, CRC);
    TOLVEX_COPY(4, SORT_ORDER);
    TOLVEX_COPY(5, ISREADONLY);
    TOLVEX_COPY(6, ISHIDDEN);
    TOLVEX_COPY(7, HASASAUDIO);
    TOLVEX_COPY(8, HASEMCPROF);
    TOLVEX_COPY(9, ATTRS);
    TOLVEX_COPY(10, FTMODIFIED);
    TOLVEX_COPY(11, FTCREATED);
    TOLVEX_COPY(12, FTACCESSED);
    TOLVEX_COPY(13, QELDATE);
    TOLVEX_COPY(14, EXIFDATE);
    TOLVEX_COPY(15, LMTSCNCMPL);
    TOLVEX_COPY(16, SIZE);
    TOLVEX_COPY(17, WIDTH);
    TOLVEX_COPY(18, HEIGHT);
    TOLVEX_COPY(19, BPP);
    TOLVEX_COPY(20, NUM_PAGES);
    TOLVEX_COPY(21, IMAGE_TYPE);
    TOLVEX_COPY(22, CAPTION);
    TOLVEX_COPY(23, AUTHOR);
    TOLVEX_COPY(24, NOTES);
    TOLVEX_COPY(25, RATING);
    TOLVEX_COPY(26, HASEXIFSCN);
    TOLVEX_COPY(27, IsCategorized);
    TOLVEX_COPY(28, IsAnnotated);
    TOLVEX_COPY(29, IsRemovable);
    TOLVEX_COPY(31, RECCREDATE);
    TOLVEX_COPY(32, TAGGED);
    TOLVEX_COPY(33, RAWDATE);
    TOLVEX_COPY(34, RPP);
    TOLVEX_COPY(35, RPPUSED);
    TOLVEX_COPY(36, ISTHMBROT);
    TOLVEX_COPY(37, QELDBUPOFF);
    TOLVEX_COPY(38, HASQELDBSC);
    TOLVEX_COPY(39, IMGEDITED);
    TOLVEX_COPY(40, DEVELOPED);
    TOLVEX_COPY(41, QELONLINE);
    TOLVEX_COPY(42, QELDBLMT);
    TOLVEX_COPY(43, MDDIRTY);
    TOLVEX_COPY(44, LABEL);
    TOLVEX_COPY(45, HasKeywords);
    TOLVEX_COPY(46, IsInCollection);
    TOLVEX_COPY(47, GEOLUNDONE);
    TOLVEX_COPY(48, SNAPSHOTS);
    TOLVEX_COPY(49, ISORPHAN);
    TOLVEX_COPY(50, ISREMOTE);
    TOLVEX_COPY(51, LMTFACESCN);
    TOLVEX_COPY(52, FACEEBDPD);
    TOLVEX_COPY(57, RSVDBOOL1);
    TOLVEX_COPY(58, RSVDBOOL2);
    TOLVEX_COPY(59, RSVDBOOL3);
    TOLVEX_COPY(60, RSVDMEMO1);
    TOLVEX_COPY(61, RSVDINT1);
    TOLVEX_COPY(62, RSVDINT2);
    TOLVEX_COPY(63, RSVDINT3);
#undef TOLVEX_COPY
}

// ---- construction -------------------------------------------------------------------

void CAsset::Init() {
    m_nSerial = ++g_assetSerial;
    m_fileObject.reset();
    m_formatColor = -1;
    m_isShortcut = m_isRootFolder = m_isFolder = m_isContainerFile = 0;
    m_fmtFlag04 = m_fmtFlag0C = m_fmtFlag08 = m_isImage = m_hasEncoder = m_isRaw = 0;
    m_exists = m_hasSidecar = m_isSidecarFile = m_isLibrary = m_isLinksFolder = 0;
    std::fill(std::begin(m_metadataKinds), std::end(m_metadataKinds), TriState{0});
    m_fmtFlag40 = m_fmtFlag80 = m_isLayeredFile = m_isDeviceItem = 0;
    m_imageTypeDerived = 0;
    m_sortOrder = m_collectionSortOrder = -1;
    m_hasAbsolutePath = 0;
    m_pOwnerEntry = nullptr;
}

CAsset::CAsset(const sys::FindData& found, DirEntryRefCountPtr parent, DirEntryRefCountPtr base, CDataManager* dm,
               bool online) {
    Init();
    m_isDeviceItem = kTriNo;
    m_pAssetRec = std::make_unique<CAssetRecord>();
    CAssetRecord& r = *m_pAssetRec;
    r.NAME = found.name;
    r.SetChanged(NAME);
    std::string relative = parent ? parent->GetRelativePath() : std::string();
    r.m_fullPath = cat::NormalizeFolderPath(joinPath(relative, found.name));
    r.SetValid(PATH);
    r.RSVDMEMO1.clear();
    r.SetValid(RSVDMEMO1);
    m_parentEntry = std::move(parent);
    m_baseEntry = std::move(base);
    m_pDataManager = dm;
    SetFindData(found);
    if (online) {
        r.QELONLINE = 1;
        r.SetChanged(QELONLINE);
    }
}

CAsset::CAsset(std::unique_ptr<CAssetRecord> record, DirEntryRefCountPtr parent, DirEntryRefCountPtr base,
               CDataManager* dm, bool online) {
    Init();
    m_pAssetRec = record ? std::move(record) : std::make_unique<CAssetRecord>();
    m_parentEntry = std::move(parent);
    m_baseEntry = std::move(base);
    m_pDataManager = dm;
    CAssetRecord& r = *m_pAssetRec;
    if (r.IsValid(IMAGE_TYPE) && m_pDataManager) {
        // A record from a listing carries the decoder format id there; the
        // asset keeps the image-type item's id.
        std::lock_guard<std::recursive_mutex> l(m_lock);
        auto* handler = dynamic_cast<CMetadataHandler*>(m_pDataManager->GetMetadataHandler());
        const cat::CDBLookupListItemRec* item = nullptr;
        const auto format = static_cast<std::uint32_t>(r.IMAGE_TYPE);
        if (handler && handler->FindImageTypeItemByFormat(format, &item) && item) {
            LoadMetadataKinds(format, true);
            r.IMAGE_TYPE = static_cast<std::int32_t>(item->LLITEM_ID);
            r.SetChanged(IMAGE_TYPE);
        }
    }
    if (r.FILE_TP_ID != 0) m_isFolder = r.FILE_TP_ID == kFolderFileType ? kTriYes : kTriNo;
    if (!r.RSVDMEMO1.empty()) {
        r.ISREMOTE = 1;
        r.SetChanged(ISREMOTE);
        m_isDeviceItem = kTriYes;
    }
    if (online) {
        r.QELONLINE = 1;
        r.SetChanged(QELONLINE);
        m_isDeviceItem = kTriNo;
    }
}

void CAsset::fromPath(const std::string& path, const std::string& memo) {
    m_pAssetRec = std::make_unique<CAssetRecord>();
    CAssetRecord& r = *m_pAssetRec;
    r.NAME = fileNamePart(path);
    r.SetChanged(NAME);
    r.m_fullPath = path;
    r.SetValid(PATH);
    r.RSVDMEMO1 = memo;
    if (memo.empty()) {
        r.SetValid(RSVDMEMO1);
        return;
    }
    // A device-like item: nothing of its metadata is read.
    r.SetChanged(RSVDMEMO1);
    r.DEVELOPED = r.IMGEDITED = kTriNo;
    r.SetChanged(DEVELOPED | IMGEDITED | RPP | SNAPSHOTS);
    r.ISREMOTE = 1;
    r.SetChanged(ISREMOTE);
    m_isDeviceItem = kTriYes;
}

CAsset::CAsset(const std::string& path, DirEntryRefCountPtr parent, DirEntryRefCountPtr base, CDataManager* dm,
               bool isFolder, bool online, const std::string& memo) {
    Init();
    fromPath(path, memo);
    m_parentEntry = std::move(parent);
    m_baseEntry = std::move(base);
    m_pDataManager = dm;
    if (isFolder) m_isFolder = kTriYes;
    if (online) {
        m_pAssetRec->QELONLINE = 1;
        m_pAssetRec->SetChanged(QELONLINE);
        m_isDeviceItem = kTriNo;
    }
}

CAsset::CAsset(const std::string& path, DirEntryRefCountPtr parent, CDataManager* dm, bool online,
               const std::string& memo) {
    Init();
    fromPath(path, memo);
    m_parentEntry = std::move(parent);
    m_pDataManager = dm;
    m_isFolder = kTriYes;
    m_hasAbsolutePath = 1;
    if (online) {
        m_pAssetRec->QELONLINE = 1;
        m_pAssetRec->SetChanged(QELONLINE);
        m_isDeviceItem = kTriNo;
    }
}

CAsset::~CAsset() {
    m_pAssetRec.reset();
    m_fileObject.reset();
    m_baseEntry.Release();
    m_parentEntry.Release();
}

void CAsset::SetOwnerEntry(IDirEntry* entry, bool force) {
    if (!m_pOwnerEntry || force) m_pOwnerEntry = entry;
}

// ---- paths ---------------------------------------------------------------------------------

void CAsset::GetFolderPath(std::string& out) {
    if (m_baseEntry)
        out = m_baseEntry->GetFolderPath();
    else if (m_hasAbsolutePath)
        out = m_pAssetRec->m_fullPath;
    else
        out.clear();
}

void CAsset::GetFullPath(std::string& out) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (m_hasAbsolutePath) {
        out = m_pAssetRec->m_fullPath;
        return;
    }
    std::string folder;
    GetFolderPath(folder);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    out = folder + m_pAssetRec->m_fullPath;
}

void CAsset::GetRelativePath(std::string& out) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (m_hasAbsolutePath)
        out.clear();
    else
        out = m_pAssetRec->m_fullPath;
}

std::string CAsset::extension() const { return extensionOf(m_pAssetRec->NAME); }

void CAsset::SetPath(const std::string& path) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    CAssetRecord& r = *m_pAssetRec;
    if (m_hasAbsolutePath) {
        r.m_fullPath = path;
        r.SetValid(PATH);
        return;
    }
    const std::string oldExtension = extensionOf(r.m_fullPath);
    r.m_fullPath = path;
    r.SetValid(PATH);
    r.NAME = fileNamePart(path);
    r.SetChanged(NAME);
    if (extensionOf(path) != oldExtension) {
        m_fileObject.reset();
        m_imageTypeDerived = 0;
        m_isContainerFile = m_fmtFlag04 = m_fmtFlag0C = m_fmtFlag08 = m_fmtFlag40 = m_fmtFlag80 = 0;
        m_isImage = m_hasEncoder = m_isRaw = m_isLibrary = m_isLinksFolder = 0;
        (void)ReadImageInfo();
        r.FILE_TP_ID = 0;
        (void)EnsureFileTypeId();
    }
    if (!IsInPrivateFolder()) WriteThrough();
}

// ---- classification --------------------------------------------------------------------------

bool CAsset::IsFolder(bool container) {
    if (m_isFolder == kTriUnknown) {
        if (!m_parentEntry) {
            std::string path;
            GetFullPath(path);
            m_isFolder = path == "qel root" ? kTriYes : kTriNo;
            return m_isFolder == kTriYes;
        }
        if (m_pOwnerEntry) {
            const DirEntryRefCountPtr folder = m_pOwnerEntry->GetContainingFolderEntry();
            if (folder) {
                std::string path;
                GetFullPath(path);
                DirEntryRefCountPtr asked = folder;
                if (folder->IsLibrary() && m_pDataManager) {
                    const DirEntryRefCountPtr resolved = m_pDataManager->GetDirEntryFromPath(path);
                    if (resolved)
                        if (DirEntryRefCountPtr g = resolved->GetContainingFolderEntry()) asked = g;
                }
                m_isFolder = asked->IsFolderItem(path) ? kTriYes : kTriNo;
            }
        }
    }
    if (!container) return m_isFolder == kTriYes;
    if (m_isFolder == kTriYes) return true;
    if (m_isContainerFile == kTriUnknown) {
        std::string path;
        GetFullPath(path);
        m_isContainerFile = !IsFolder(false) && PlugInManager().IsArchiveFile(path) ? kTriYes : kTriNo;
    }
    return m_isContainerFile == kTriYes;
}

bool CAsset::IsInPrivateFolder() {
    if (m_isFolder == kTriYes && m_pOwnerEntry) return m_pOwnerEntry->IsInPrivateFolder(1, 1);
    if (m_parentEntry) return m_parentEntry->IsInPrivateFolder(1, 1);
    return false;
}

bool CAsset::IsDeviceItem() {
    if (m_isDeviceItem == kTriUnknown)
        m_isDeviceItem =
            m_parentEntry && m_parentEntry->GetVirtualFolderKind() == kDeviceFolderKind ? kTriYes : kTriNo;
    return m_isDeviceItem == kTriYes;
}

void CAsset::LoadFormatFlags() {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const std::string ext = extension();
    ID_PlugIn* decoder = ext.empty() ? nullptr : PlugInManager().FindDecoderForExtension(ext);
    const std::uint32_t formatId = ext.empty() ? 0 : PlugInManager().GetFormatIdFromExtension(ext);
    const apl::IDP_FormatInfoS* format = nullptr;
    if (decoder)
        for (int i = 0; i < decoder->GetFormatCount() && !format; ++i)
            if (decoder->GetFormat(i) && decoder->GetFormat(i)->m_format.m_formatId == formatId)
                format = decoder->GetFormat(i);
    if (!format) {
        m_fmtFlag04 = m_fmtFlag0C = m_fmtFlag08 = m_fmtFlag40 = m_fmtFlag80 = m_isRaw = kTriNo;
        return;
    }
    const std::uint32_t flags = format->m_format.m_formatFlags;
    auto tri = [](bool b) { return b ? kTriYes : kTriNo; };
    m_fmtFlag04 = tri(flags & 0x04);
    m_fmtFlag08 = tri(flags & 0x08);
    m_fmtFlag0C = tri(flags & 0x0C);
    m_fmtFlag40 = tri(flags & 0x40);
    m_fmtFlag80 = tri(flags & 0x80);
    if (strcasecmp(ext.c_str(), "TIF") != 0 && strcasecmp(ext.c_str(), "TIFF") != 0) {
        m_isRaw = tri(flags & 0x20);
        return;
    }
    // A TIFF is raw when a raw decoder is the one that takes it.
    const std::string name = sys::Utf16ToUtf8(decoder->GetPlugInName());
    m_isRaw = tri(strcasestr(name.c_str(), "RAW Plug-in") != nullptr);
}

bool CAsset::IsRAW() {
    if (m_isRaw == kTriUnknown) LoadFormatFlags();
    return m_isRaw == kTriYes;
}

void CAsset::LoadMetadataKinds(std::uint32_t formatId, bool found) {
    std::fill(std::begin(m_metadataKinds), std::end(m_metadataKinds), kTriNo);
    if (!found || !m_pDataManager) return;
    auto* handler = dynamic_cast<CMetadataHandler*>(m_pDataManager->GetMetadataHandler());
    const sys::GUID* kinds = nullptr;
    int count = 0;
    if (!handler || !handler->GetSupportedMetadataTypes(formatId, &kinds, &count)) return;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 7; ++k)
            if (kinds[i] == kAssetMetadataKinds[k]) m_metadataKinds[k] = kTriYes;
}

bool CAsset::HasMetadataKind(int i) { return i >= 0 && i < 7 && m_metadataKinds[i] == kTriYes; }

bool CAsset::IsImage(bool refresh) {
    if (m_isImage != kTriUnknown && !refresh) return m_isImage == kTriYes;
    bool image = false;
    const std::string ext = extension();
    if (m_pAssetRec->IsValid(IMAGE_TYPE) && m_pDataManager) {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        auto* handler = dynamic_cast<CMetadataHandler*>(m_pDataManager->GetMetadataHandler());
        const cat::CDBLookupListItemRec* item = nullptr;
        if (handler && handler->FindImageTypeItemByID(m_pAssetRec->IMAGE_TYPE, &item) && item)
            image = std::strtoull(item->KEY.c_str(), nullptr, 10) > 1;
    } else if (!ext.empty()) {
        image = PlugInManager().GetFormatIdFromExtension(ext) > 1;
    }
    if (!image && PlugInManager().IgnoresFileExtension()) {
        std::string path;
        GetFullPath(path);
        image = PlugInManager().IsDecodableFile(path);
    }
    m_isImage = image ? kTriYes : kTriNo;
    return image;
}

bool CAsset::IsWritableFormat() {
    if (m_hasEncoder == kTriUnknown) {
        const std::string ext = extension();
        m_hasEncoder = !IsRAW() && !ext.empty() && PlugInManager().FindEncoderForExtension(ext) ? kTriYes : kTriNo;
    }
    return m_hasEncoder == kTriYes;
}

void CAsset::GetSidecarPath(std::string& out) {
    std::string path;
    GetFullPath(path);
    out = ::GetSidecarPath(path).string();
}

bool CAsset::IsSidecarFile() {
    if (m_isSidecarFile == kTriUnknown)
        m_isSidecarFile = strcasecmp(extension().c_str(), "xmp") == 0 ? kTriYes : kTriNo;
    return m_isSidecarFile == kTriYes;
}

// ---- the record and the catalog ----------------------------------------------------------------

void CAsset::EnsureFolderId() {
    if (m_pAssetRec->FOLDER_ID != 0 || !m_parentEntry) return;
    std::int64_t folderId = 0;
    if (m_parentEntry->GetFolderID(folderId, 1) && folderId) {
        m_pAssetRec->FOLDER_ID = folderId;
        m_pAssetRec->SetChanged(FOLDER_ID);
    }
}

std::int64_t CAsset::EnsureFileTypeId() {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    CAssetRecord& r = *m_pAssetRec;
    if (r.FILE_TP_ID != 0) return r.FILE_TP_ID;
    std::int64_t id = 0;
    if (IsFolder(false)) {
        id = kFolderFileType;
    } else {
        const std::size_t dot = r.NAME.find_last_of('.');
        if (dot == std::string::npos)
            id = kNoExtensionFileType;
        else if (m_pDataManager)
            if (CFileTypeIDCache* types = m_pDataManager->GetFileTypeIDCache())
                id = types->GetFileTypeID(upper(r.NAME.substr(dot + 1)));
    }
    if (id) {
        r.FILE_TP_ID = id;
        r.SetChanged(FILE_TP_ID);
    }
    return r.FILE_TP_ID;
}

bool CAsset::FetchFields(std::uint64_t mask) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    EnsureFolderId();
    cat::CCatalogAccess* gateway = m_pDataManager ? m_pDataManager->GetCatalogAccess() : nullptr;
    if (!gateway) return false;
    CAssetRecord& r = *m_pAssetRec;
    cat::CDBAssetList list;
    auto* copy = new cat::CDBAssetRec(static_cast<const cat::CDBAssetRec&>(r));
    copy->FieldMask = mask;
    copy->Status = 0;
    if (!list.Add(0, copy)) {
        delete copy;
        return false;
    }
    std::uint64_t asked = mask;
    const cat::CDBIDVector none;
    if (!gateway->GetAssetInfo(&list, &asked, &none)) return false;
    cat::CDBAssetRec* back = list.At(0);
    if (!back) return false;
    if (back->Status & cat::ASSET_STATUS_NOT_IN_CATALOG) {
        r.m_lookupStatus = 2;
        return false;
    }
    // The fetched members join the copy.
    CopyAssetMembers(r, *back, mask & ~PATH);
    if (back->ASSET_ID) r.ASSET_ID = back->ASSET_ID;
    r.SetValid(mask);
    if ((mask & PATH) && !back->FolderPath.empty()) r.m_fullPath = joinPath(back->FolderPath, back->NAME);
    r.m_lookupStatus = 0;
    return true;
}

bool CAsset::FetchScannedFields(std::uint64_t mask) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (!m_pAssetRec->IsValid(LMTSCNCMPL)) mask |= LMTSCNCMPL;
    return FetchFields(mask) && m_pAssetRec->LMTSCNCMPL != 0;
}

bool CAsset::HasCompletedScan() {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (!m_pAssetRec->IsValid(LMTSCNCMPL) && !FetchFields(LMTSCNCMPL)) return false;
    return m_pAssetRec->LMTSCNCMPL != 0;
}

bool CAsset::GetCatalogField(std::uint64_t mask, int tag, int mode) {
    switch (mode) {
        case FETCH_CACHED_CATALOG_FILE:
        case FETCH_CACHED_CATALOG:
            if (m_pAssetRec->IsValid(mask)) return true;
            return !IsInPrivateFolder() && FetchFields(mask);
        case FETCH_CATALOG: return !IsInPrivateFolder() && FetchFields(mask);
        case FETCH_CACHED: return true;
        case FETCH_FILE_AND_STORE:
        case FETCH_FILE:
            if (!ScanFileMetadata(tag, 0)) return false;
            if (mode == FETCH_FILE_AND_STORE && !IsInPrivateFolder()) (void)WriteBack(true, true);
            return true;
        default: return false;
    }
}

// The file members of the two file dispatchers: the copy or the catalog
// count only with a completed scan; else mode 0 reads the file, and mode 4
// writes what it read through.
bool CAsset::fetchFileMembers(std::uint64_t mask, int mode, bool (CAsset::*readFile)()) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode == FETCH_CATALOG) return !IsInPrivateFolder() && FetchScannedFields(mask);
    if (mode == FETCH_CACHED_CATALOG_FILE || mode == FETCH_CACHED_CATALOG) {
        if (m_pAssetRec->IsValid(mask)) {
            if (HasCompletedScan()) return true;
        } else if (!IsInPrivateFolder() && FetchScannedFields(mask)) {
            return true;
        }
        if (mode == FETCH_CACHED_CATALOG) return false;
    }
    if (!(this->*readFile)()) return false;
    if (mode == FETCH_FILE_AND_STORE && !IsInPrivateFolder()) WriteThrough();
    return true;
}

bool CAsset::GetFileSystemField(std::uint64_t mask, int mode) {
    if (mode == FETCH_CACHED) return true;
    if (mode < FETCH_CACHED_CATALOG_FILE || mode > FETCH_FILE) return false;
    return fetchFileMembers(mask, mode, &CAsset::ReadFileSystemInfo);
}

bool CAsset::GetImageInfoField(std::uint64_t mask, int mode) {
    if (mode == FETCH_CACHED) return true;
    if (mode < FETCH_CACHED_CATALOG_FILE || mode > FETCH_FILE) return false;
    if (!IsImage()) return false;
    return fetchFileMembers(mask, mode, &CAsset::ReadImageInfo);
}

unsigned CAsset::WriteBack(bool addIfMissing, bool resetMetadata) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    cat::CCatalogAccess* gateway = m_pDataManager ? m_pDataManager->GetCatalogAccess() : nullptr;
    if (!gateway) return 0;
    EnsureFolderId();
    (void)EnsureFileTypeId();
    CAssetRecord& r = *m_pAssetRec;
    r.FieldMask = r.m_changedFields & ~PATH;
    const unsigned result = gateway->UpdateAssets(&r, addIfMissing ? 1 : 0, resetMetadata ? 1 : 0);
    if (result == cat::REQUEST_SUCCESS) {
        r.m_changedFields = 0;
        r.m_lookupStatus = 0;
    } else if (r.Status & cat::ASSET_STATUS_NOT_IN_CATALOG) {
        r.m_lookupStatus = 2;
    }
    return result;
}

void CAsset::WriteThrough() {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    CAssetRecord& r = *m_pAssetRec;
    if (!r.ASSET_ID) return;
    cat::CCatalogAccess* gateway = m_pDataManager ? m_pDataManager->GetCatalogAccess() : nullptr;
    if (!gateway) return;
    std::shared_ptr<cat::CDBFieldValueRecMap> values = std::move(r.FieldValues);
    EnsureFolderId();
    (void)EnsureFileTypeId();
    r.FieldMask = r.m_changedFields & ~PATH;
    if (gateway->UpdateAssets(&r, 0, 0) == cat::REQUEST_SUCCESS) r.m_changedFields = 0;
    r.FieldValues = std::move(values);
}

CAssetRecord* CAsset::GetAssetRecLocked() {
    if (!m_pAssetRec) return nullptr;
    m_lock.lock();
    EnsureFolderId();
    return m_pAssetRec.get();
}

void CAsset::SetFindData(const sys::FindData& found) {
    CAssetRecord& r = *m_pAssetRec;
    if (!isZero(found.lastWriteTime)) {
        r.FTMODIFIED = localTime(found.lastWriteTime);
        r.m_lastWriteUtc = found.lastWriteTime;
    }
    if (!isZero(found.creationTime)) r.FTCREATED = localTime(found.creationTime);
    if (!isZero(found.lastAccessTime)) r.FTACCESSED = localTime(found.lastAccessTime);
    r.SetChanged(FTMODIFIED | FTCREATED | FTACCESSED);
    r.ISREADONLY = (found.attributes & sys::FILE_ATTRIBUTE_READONLY) ? kTriYes : kTriNo;
    r.ISHIDDEN = (found.attributes & sys::FILE_ATTRIBUTE_HIDDEN) ? kTriYes : kTriNo;
    r.SetChanged(ISREADONLY | ISHIDDEN);
    r.SIZE = static_cast<std::int64_t>(found.size);
    r.SetChanged(SIZE);
    m_strSizeText.clear();
    if (m_isFolder == kTriUnknown) m_isFolder = (found.attributes & sys::FILE_ATTRIBUTE_DIRECTORY) ? kTriYes : kTriNo;
}

bool CAsset::ReadFileSystemInfo() {
    std::string path;
    GetFullPath(path);
    if (path.empty() || path == "/") return false;
    if (IsDeviceItem()) {
        sys::DebugOut("asset: device file information of %s skipped, portable devices are not part of this program\n",
                      path.c_str());
        return false;
    }
    sys::FindData found;
    if (!sys::GetFileInformation(path, &found)) return false;
    std::lock_guard<std::recursive_mutex> l(m_lock);
    SetFindData(found);
    return true;
}

bool CAsset::ScanFileMetadata(int tag, int option) {
    (void)option;
    sys::DebugOut("asset: reading tag %d from the file skipped, the user-field reads are not built yet\n", tag);
    return false;
}

bool CAsset::ReadImageInfo() {
    sys::DebugOut("asset: image information skipped, opening an asset's image is not built yet\n");
    return false;
}
