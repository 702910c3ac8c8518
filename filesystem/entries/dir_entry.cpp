#include "filesystem/entries/dir_entry.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "catalog/datamanager/data_manager.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/model/metadata_value.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace {

std::atomic<int> g_entrySerial{0};

// The metadata field of the file name.
constexpr int kFileNameField = 4;

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = NamePart(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// A name as it is shown: bytes that are not UTF-8 become U+FFFD (the path
// itself keeps them).
std::string ShownName(const std::string& name) { return sys::Utf16ToUtf8(sys::Utf8ToUtf16(name)); }

// A web address: a scheme of two or more letters, digits, '+', '-' or '.'
// before a colon (one letter is a drive, not a scheme).
bool IsURL(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// The value of `key` in `section` of a small key file (a ".url" or a
// ".desktop" link); empty when it has none.
std::string ReadKeyFileValue(const std::string& path, std::string_view section, std::string_view key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string line;
    bool inSection = false;
    std::size_t read = 0;
    while (std::getline(in, line) && (read += line.size() + 1) <= 64 * 1024) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[" + std::string(section) + "]";
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name == key) {
            std::string value = line.substr(eq + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            return value;
        }
    }
    return {};
}

// The target text of a shortcut file: the address of a ".url" file or of a
// ".desktop" link. A ".lnk" file has none here.
std::string ReadShortcutText(const std::string& path) {
    if (EndsWithNoCase(path, ".url")) return ReadKeyFileValue(path, "InternetShortcut", "URL");
    if (EndsWithNoCase(path, ".desktop")) {
        if (ReadKeyFileValue(path, "Desktop Entry", "Type") != "Link") return {};
        return ReadKeyFileValue(path, "Desktop Entry", "URL");
    }
    return {};
}

// "file://" addresses name local paths (percent escapes decoded).
bool FileUrlToPath(const std::string& url, std::string& path) {
    static constexpr std::string_view kFile = "file://";
    if (url.compare(0, kFile.size(), kFile) != 0) return false;
    std::string rest = url.substr(kFile.size());
    if (!rest.empty() && rest.front() != '/') {
        const std::size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        if (host != "localhost" || slash == std::string::npos) return false;
        rest = rest.substr(slash);
    }
    path.clear();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return true;
}

}  // namespace

CUniqueIDSet::CUniqueIDSet() {
    ids_.max_load_factor(1.0f);
    ids_.rehash(8);
}

CDirEntry::CDirEntry(RefCountPtr<CAsset> asset, DirEntryRefCountPtr parent, CDataManager* dataManager,
                     int rootTreeFlag, int kind)
    : dataManager_(dataManager),
      uniqueID_(g_entrySerial.fetch_add(1) + 1),
      rootTreeFlag_(rootTreeFlag),
      kind_(kind),
      asset_(std::move(asset)),
      parent_(std::move(parent)) {
    if (asset_) asset_->SetOwnerEntry(this, false);
}

CDirEntry::CDirEntry(RefCountPtr<CAsset> asset, DirEntryRefCountPtr parent, CDataManager* dataManager)
    : dataManager_(dataManager), uniqueID_(g_entrySerial.fetch_add(1) + 1), asset_(std::move(asset)) {
    if (parent) {
        if (auto* p = dynamic_cast<CDirEntry*>(parent.get())) rootTreeFlag_ = p->GetRootTreeFlag();
    }
    parent_ = std::move(parent);
    if (asset_) asset_->SetOwnerEntry(this, false);
}

CDirEntry::~CDirEntry() {
    // The asset keeps a plain pointer to its first entry: it must not point
    // here once this entry is gone.
    if (asset_ && asset_->GetOwnerEntry() == this) asset_->SetOwnerEntry(nullptr, true);
    parent_.Release();
    folder_.reset();
    asset_.Release();
    linkTarget_.Release();
    shortcutTarget_.Release();
}

// ---- identity -------------------------------------------------------------------------------

bool CDirEntry::IsSameEntry(const DirEntryRefCountPtr& other) const {
    return other && other->GetUniqueID() == GetUniqueID();
}

bool CDirEntry::IsSameAsset(const DirEntryRefCountPtr& other) const {
    const auto* entry = dynamic_cast<const CDirEntry*>(other.get());
    return entry && entry->asset_.get() && entry->asset_.get() == asset_.get();
}

DirEntryRefCountPtr CDirEntry::GetParent() const {
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    return parent_;
}

void CDirEntry::SetParent(const DirEntryRefCountPtr& parent) {
    {
        std::lock_guard<std::recursive_mutex> l(nameLock_);
        parent_ = parent;
    }
    if (asset_) asset_->SetParentEntry(parent);
}

// ---- paths and names ------------------------------------------------------------------------

std::string CDirEntry::AssetPath() const {
    std::string path;
    if (asset_) asset_->GetFullPath(path);
    return path;
}

void CDirEntry::GetPath(std::string& out, int follow) const {
    if (follow && IsShortcut()) {
        if (DirEntryRefCountPtr target = GetShortcutTarget(0, 0)) {
            if (auto* t = dynamic_cast<CDirEntry*>(target.get())) {
                t->GetPath(out, 0);
                return;
            }
        }
    }
    out = AssetPath();
}

void CDirEntry::GetPathText(std::string& out, int variant) const {
    if (variant == 1)
        GetDisplayName(out, 0);
    else
        GetPath(out, 0);
}

std::string CDirEntry::GetFileName() const { return NamePart(AssetPath()); }

std::string CDirEntry::GetRelativePath() const {
    std::string out;
    if (asset_) asset_->GetRelativePath(out);
    return out;
}

std::string CDirEntry::GetFolderPath() const {
    std::string out;
    if (asset_) asset_->GetFolderPath(out);
    return out;
}

void CDirEntry::GetDisplayName(std::string& out, int variant) const {
    (void)variant;
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    if (!displayName_.empty()) {
        out = displayName_;
        return;
    }
    // Extensions are always shown, so a shortcut, a file and a folder all
    // show the name part of their path; a mount root without one its path.
    const std::string path = AssetPath();
    std::string name = NamePart(path);
    if (name.empty()) name = path;
    displayName_ = ShownName(name);
    out = displayName_;
}

void CDirEntry::SetDisplayName(const std::string& name) {
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    displayName_ = name;
}

void CDirEntry::GetDisplayPath(std::string& out) const {
    // Without virtual folders of archives or removable roots, the display
    // path is the path.
    GetPath(out, 0);
}

void CDirEntry::SetPath(const std::string& newPath) {
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    const std::string oldPath = AssetPath();
    if (asset_) asset_->SetPath(newPath);
    if (ExtensionOf(newPath) != ExtensionOf(oldPath)) iconIndex_.store(-1);
    displayName_.clear();
    // The link state belongs to the old name.
    isLinkFolder_ = 0;
    linkTargetState_ = 1;
}

void CDirEntry::Rename(const std::string& catalogPath, const std::string& newPath) {
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    if (folder_)
        sys::DebugOut("CDirEntry::Rename: folder record of %s not renamed (virtual folders are not available)\n",
                      catalogPath.c_str());
    SetPath(newPath);
}

// ---- shortcuts and links --------------------------------------------------------------------

bool CDirEntry::IsShortcut() const {
    const std::string path = AssetPath();
    return EndsWithNoCase(path, ".lnk") || EndsWithNoCase(path, ".url") || EndsWithNoCase(path, ".desktop");
}

DirEntryRefCountPtr CDirEntry::GetShortcutTarget(int refresh, int cachedOnly) const {
    if (cachedOnly) {
        std::lock_guard<std::recursive_mutex> l(nameLock_);
        return shortcutTarget_;
    }
    {
        std::lock_guard<std::recursive_mutex> l(nameLock_);
        if (!(shortcutState_ == 1 || refresh) || !IsShortcut()) return shortcutTarget_;
        if (refresh) shortcutTarget_.Release();
        if (shortcutTarget_) return shortcutTarget_;
    }
    // Resolved outside the lock: the data manager may make entries.
    const std::string text = ReadShortcutText(AssetPath());
    DirEntryRefCountPtr target;
    std::string localPath;
    if (text.empty()) {
        // No target (a ".lnk" file, an unreadable or empty link).
    } else if (FileUrlToPath(text, localPath) || !IsURL(text)) {
        if (localPath.empty()) localPath = text;
        struct stat st {};
        if (::stat(localPath.c_str(), &st) == 0 && dataManager_) target = dataManager_->GetDirEntryFromPath(localPath);
    } else {
        target = DirEntryRefCountPtr(new CDirEntryURL(text));
    }
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    if (target && !shortcutTarget_) shortcutTarget_ = target;
    shortcutState_ = 255;
    return shortcutTarget_;
}

bool CDirEntry::IsShellLinkFolder() const {
    {
        std::lock_guard<std::recursive_mutex> l(nameLock_);
        if (isLinkFolder_ != 0) return isLinkFolder_ == 1;
    }
    // A symbolic link to a folder.
    const std::string path = AssetPath();
    struct stat link {}, target {};
    const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
                        ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    isLinkFolder_ = isLink ? 1 : 255;
    return isLink;
}

DirEntryRefCountPtr CDirEntry::GetLinkTarget(int refresh) const {
    {
        std::lock_guard<std::recursive_mutex> l(nameLock_);
        if (!(linkTargetState_ == 1 || refresh) || (isLinkFolder_ == 255 && !refresh)) return linkTarget_;
    }
    DirEntryRefCountPtr target;
    if (IsShellLinkFolder() && dataManager_) {
        char resolved[PATH_MAX];
        if (::realpath(AssetPath().c_str(), resolved)) target = dataManager_->GetDirEntryFromPath(resolved);
    }
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    if (target && !linkTarget_) {
        linkTarget_ = target;
        isLinkFolder_ = 1;
    }
    linkTargetState_ = 255;
    return linkTarget_;
}

void CDirEntry::GetFileSystemCounterpart(DirEntryRefCountPtr& counterpart, DirEntryRefCountPtr& parent) const {
    counterpart.Release();
    parent = GetParent();
}

// ---- folders and files ----------------------------------------------------------------------

bool CDirEntry::EnsureVirtualFolder() {
    if (folder_) return true;
    if (IsProxy()) {
        DirEntryRefCountPtr wrapped = GetWrappedEntry();
        auto* entry = dynamic_cast<CDirEntry*>(wrapped.get());
        return entry && entry->EnsureVirtualFolder();
    }
    if (!asset_ || !asset_->IsFolder()) return false;
    static std::once_flag logged;
    std::call_once(logged, [] {
        sys::DebugOut("CDirEntry::EnsureVirtualFolder: skipped, the virtual folders are not available yet\n");
    });
    return false;
}

bool CDirEntry::IsFolder() const { return asset_ && asset_->IsFolder(); }

bool CDirEntry::IsFile(int refresh) const {
    std::lock_guard<std::recursive_mutex> l(nameLock_);
    if (isFileState_ == 0 || refresh) isFileState_ = IsFolder() ? 255 : 1;
    return isFileState_ == 1;
}

bool CDirEntry::GetMetadataValue(int fieldId, MetadataValue& out, int fetchMode, int follow) const {
    (void)fetchMode;
    if (fieldId == kFileNameField) {
        std::string name;
        GetDisplayName(name, 0);
        const MetadataFieldDesc* desc = nullptr;
        if (dataManager_) {
            if (auto* handler = dynamic_cast<CMetadataHandler*>(dataManager_->GetMetadataHandler()))
                desc = handler->GetTagInfo(static_cast<METADATA_TAG>(kFileNameField));
        }
        out = MetadataValue(desc, name);
        return true;
    }
    if ((fieldId < 7 || fieldId > 14) && IsShortcut()) {
        DirEntryRefCountPtr target = GetShortcutTarget(0, follow ? 0 : 1);
        if (target) return target->GetMetadataValue(fieldId, out, fetchMode, 0);
        if (!follow) return false;
    }
    static std::once_flag logged;
    std::call_once(logged, [] {
        sys::DebugOut("CDirEntry::GetMetadataValue: skipped, the asset's field values are not available yet\n");
    });
    return false;
}

bool CDirEntry::IsFolder(int fetchMode, int follow, int resolve) const {
    (void)fetchMode;
    if (follow && IsShortcut()) {
        DirEntryRefCountPtr target = GetShortcutTarget(0, resolve ? 0 : 1);
        if (auto* t = dynamic_cast<CDirEntry*>(target.get())) return t->IsFolder(fetchMode, 0, resolve);
        if (!resolve) return false;
    }
    return IsFolder();
}

namespace {

// One image value of the asset's record: whether the asset knows it (as the
// fetch mode allows) and holds it.
template <class T, class M>
bool ImageValue(CAsset* asset, std::uint64_t bit, M cat::CDBAssetRec::*member, T* out, int fetchMode) {
    if (!asset) return false;
    asset->Lock();
    bool known = asset->GetImageInfoField(bit, fetchMode) && asset->Record() && asset->Record()->IsValid(bit);
    if (known && out) *out = static_cast<T>(asset->Record()->*member);
    asset->Unlock();
    return known;
}

}  // namespace

int CDirEntry::GetSortOrder(int fetchMode) const {
    (void)fetchMode;
    if (!asset_) return -1;
    asset_->Lock();
    const CAssetRecord* r = asset_->Record();
    const int order = r && r->IsValid(cat::AssetMask::SORT_ORDER) ? r->SORT_ORDER : -1;
    asset_->Unlock();
    return order;
}

int CDirEntry::GetFolderSortOrder(int fetchMode) const {
    (void)fetchMode;
    static std::once_flag logged;
    std::call_once(logged, [] {
        sys::DebugOut("CDirEntry::GetFolderSortOrder: skipped, the asset keeps no container order yet\n");
    });
    return -1;
}

int CDirEntry::GetCollectionSortOrder(int fetchMode) const {
    (void)fetchMode;
    static std::once_flag logged;
    std::call_once(logged, [] {
        sys::DebugOut("CDirEntry::GetCollectionSortOrder: skipped, the asset keeps no collection order yet\n");
    });
    return -1;
}

bool CDirEntry::GetImageWidth(int* out, int fetchMode) const {
    return ImageValue(asset_.get(), AssetBit::WIDTH, &cat::CDBAssetRec::WIDTH, out, fetchMode);
}

bool CDirEntry::GetImageHeight(int* out, int fetchMode) const {
    return ImageValue(asset_.get(), AssetBit::HEIGHT, &cat::CDBAssetRec::HEIGHT, out, fetchMode);
}

bool CDirEntry::GetBitsPerPixel(int* out, int fetchMode) const {
    return ImageValue(asset_.get(), AssetBit::BPP, &cat::CDBAssetRec::BPP, out, fetchMode);
}

bool CDirEntry::GetImageType(std::int64_t* out, int fetchMode) const {
    return ImageValue(asset_.get(), AssetBit::IMAGE_TYPE, &cat::CDBAssetRec::IMAGE_TYPE, out, fetchMode);
}

bool CDirEntry::GetPageCount(int* out, int fetchMode) const {
    return ImageValue(asset_.get(), AssetBit::NUM_PAGES, &cat::CDBAssetRec::NUM_PAGES, out, fetchMode);
}

std::int64_t CDirEntry::GetAssetID(int lookup) const {
    (void)lookup;
    if (!asset_) return 0;
    asset_->Lock();
    const std::int64_t id = asset_->Record() ? asset_->Record()->ASSET_ID : 0;
    asset_->Unlock();
    return id;
}

cat::CDBAssetRec* CDirEntry::LockAssetRec() { return asset_ ? asset_->GetAssetRecLocked() : nullptr; }

void CDirEntry::UnlockAssetRec(cat::CDBAssetRec* record) {
    if (record && asset_) asset_->Unlock();
}

// ---- kinds ----------------------------------------------------------------------------------

bool CDirEntry::IsRegularItem() const {
    // Item-id lists stay empty: the path branch. Without virtual folders no
    // parent is an archive or an offline folder.
    return false;
}

namespace {

template <class Test>
bool AskParent(const DirEntryRefCountPtr& parent, Test test) {
    auto* p = dynamic_cast<CDirEntry*>(parent.get());
    return p && test(*p);
}

}  // namespace

bool CDirEntry::IsUnderDesktop() const {
    if (kind_ == DEK_DESKTOP) return true;
    if (kind_ == DEK_COMPUTER || kind_ == DEK_NETWORK || kind_ == DEK_LIBRARIES || kind_ == DEK_OWN_ROOT_ICON)
        return false;
    return AskParent(GetParent(), [](const CDirEntry& p) { return p.IsUnderDesktop(); });
}

bool CDirEntry::IsUnderKind7() const {
    return kind_ == DEK_DOCUMENTS || AskParent(GetParent(), [](const CDirEntry& p) { return p.IsUnderKind7(); });
}

bool CDirEntry::IsUnderComputer() const {
    return kind_ == DEK_COMPUTER || AskParent(GetParent(), [](const CDirEntry& p) { return p.IsUnderComputer(); });
}

bool CDirEntry::IsUnderNetwork() const {
    return kind_ == DEK_NETWORK || AskParent(GetParent(), [](const CDirEntry& p) { return p.IsUnderNetwork(); });
}

bool CDirEntry::IsRootTreeItem() const {
    switch (kind_) {
    case DEK_DESKTOP: case DEK_COMPUTER: case DEK_NETWORK: case DEK_DOCUMENTS: case DEK_PROFILE:
    case DEK_KIND13: case DEK_LIBRARIES: case DEK_RECENT_PLACES: case DEK_OWN_ROOT_ICON:
        return true;
    default:
        return false;
    }
}

void CDirEntry::DebugDump() const {
    std::string path;
    GetPath(path, 0);
    const int assetSerial = asset_ ? asset_->GetSerial() : 0;
    const auto assetId = static_cast<int>(GetAssetID(1));
    sys::DebugOut("%s  UniqueID = %d  AssetUniqueID = %d  AssetID = %d\r\n", path.c_str(), uniqueID_, assetSerial,
                  assetId);
}

// ---- web addresses --------------------------------------------------------------------------

CDirEntryURL::CDirEntryURL(std::string url)
    : CDirEntry(RefCountPtr<CAsset>(), DirEntryRefCountPtr(), nullptr, 0, DEK_ITEM), url_(std::move(url)) {}

void CDirEntryURL::GetPath(std::string& out, int) const { out = url_; }

void CDirEntryURL::GetPathText(std::string& out, int) const { out = url_; }

void CDirEntryURL::GetDisplayName(std::string& out, int) const { out = url_; }
