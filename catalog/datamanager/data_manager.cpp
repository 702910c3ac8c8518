// The data manager: its services made on first use under its lock, the
// registered service factories, icons, file operations, colour management
// of thumbnails, the application call-back wrappers, the process's one
// instance.
#include "catalog/datamanager/data_manager.h"

#include "catalog/datamanager/collection_manager.h"
#include "catalog/datamanager/file_type_id_cache.h"
#include "catalog/datamanager/keyword_manager.h"
#include "common/pimage/color/color_manager.h"
#include "common/pimage/color/color_profile_cache.h"
#include "platform/system/eventlog.h"

namespace {

CDataManagerServiceFactories& factories() {
    static CDataManagerServiceFactories f;
    return f;
}

std::mutex gInstanceLock;
CDataManager* gInstance = nullptr;

// The colour profile cache finds directory entries through the data manager.
DirEntryRefCountPtr lookupEntry(CDataManager* dataManager, const std::string& path) {
    return dataManager ? dataManager->GetDirEntryFromPath(path) : DirEntryRefCountPtr();
}

// The source-profile flag value of managed thumbnails.
constexpr std::uint32_t kThumbnailSourceFlag = 263193;
// Message shown for file operations that ran into a name or path in the way.
constexpr unsigned kFileOperationBlocked = 18094;

}  // namespace

void RegisterDataManagerServices(const CDataManagerServiceFactories& f) {
    CDataManagerServiceFactories& mine = factories();
    if (f.MetadataHandler) mine.MetadataHandler = f.MetadataHandler;
    if (f.FolderRootTree) mine.FolderRootTree = f.FolderRootTree;
    if (f.CategoryManager) mine.CategoryManager = f.CategoryManager;
    if (f.ImageSaveManager) mine.ImageSaveManager = f.ImageSaveManager;
    if (f.OriginalsController) mine.OriginalsController = f.OriginalsController;
    if (f.MetadataClipboard) mine.MetadataClipboard = f.MetadataClipboard;
    if (f.OnlineServices) mine.OnlineServices = f.OnlineServices;
}

const CDataManagerServiceFactories& DataManagerServices() { return factories(); }

CDataManager::CDataManager(const CDataManagerCreation& c)
    : deviceManager_(c.deviceManager),
      secondService_(c.secondService),
      catalogPath_(c.catalogPath),
      catalogTag_(c.catalogTag),
      setting1_(c.setting1),
      setting2_(c.setting2),
      setting3_(c.setting3),
      setting4_(c.setting4),
      setting5_(c.setting5),
      text1_(c.text1),
      text2_(c.text2),
      modeValue_(c.modeValue) {
    const cat::CCatalogCallbacks& cb = cat::CatalogCallbacks();
    if (cb.GetDecodeSetting) cb.GetDecodeSetting(appSetting1_);
    if (cb.GetSortSetting) cb.GetSortSetting(appSetting2_);
    SetDirEntryLookup(&lookupEntry);
}

CDataManager::~CDataManager() {
    iconIndexes_.clear();
    imageSaveManager_.reset();
    originalsController_.reset();
    categoryManager_.reset();
    collectionManager_.reset();
    keywordManager_.reset();
    fileTypeCache_.reset();
    gateway_.reset();
    if (rootTree_) rootTree_->ShutDown();
    rootTree_.reset();
    metadataHandler_.reset();
    metadataClipboard_.reset();
    profileCache_.reset();
    onlineServices_.reset();
    displayOptions_.Release();
    colorManager_ = nullptr;
}

int CDataManager::Initialize(std::shared_ptr<IDeviceNames> deviceManager, std::shared_ptr<void> secondService) {
    if (deviceManager) deviceManager_ = std::move(deviceManager);
    if (secondService) secondService_ = std::move(secondService);
    const CDataManagerServiceFactories& f = factories();
    if (f.FolderRootTree) {
        rootTree_ = f.FolderRootTree(*this);
        if (rootTree_) {
            rootTree_->BuildRoots();
            (void)rootTree_->GetRoot(5);
        }
    } else {
        sys::DebugOut("data manager: folder root tree skipped, the virtual folders are not part of this program\n");
    }
    if (!f.OnlineServices) {
        sys::DebugOut("data manager: online services skipped, the cloud client is not part of this program\n");
        return 1;
    }
    bool started = false;
    onlineServices_ = f.OnlineServices(*this, started);
    return started ? 1 : 0;
}

// ---- services ---------------------------------------------------------------------

template <class T, class Make>
T* CDataManager::service(std::unique_ptr<T>& member, Make&& make, bool connect) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!member) {
        member = make();
        if (member && connect) (void)ConnectCatalog();
    }
    return member.get();
}

bool CDataManager::loadMetadataHandler() {
    if (!metadataHandler_ || metadataHandler_->IsLoaded()) return true;
    cat::CCatalogAccess* gateway = GetCatalogAccess();
    return gateway && metadataHandler_->Load(*gateway);
}

IMetadataHandler* CDataManager::GetMetadataHandler(int reload) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    const CDataManagerServiceFactories& f = factories();
    if (!f.MetadataHandler) {
        sys::DebugOut("data manager: metadata handler skipped, the metadata handlers are not part of this program\n");
        return nullptr;
    }
    if (!metadataHandler_) {
        metadataHandler_ = f.MetadataHandler(*this);
        if (ConnectCatalog()) (void)loadMetadataHandler();
    } else if (reload) {
        metadataHandler_ = f.MetadataHandler(*this);
        (void)loadMetadataHandler();
    }
    return metadataHandler_.get();
}

cat::CCatalogAccess* CDataManager::GetCatalogAccess() {
    return service(gateway_, [this] { return std::make_unique<cat::CCatalogAccess>(this, catalogPath_); }, true);
}

IDataManagerService* CDataManager::GetCategoryManager() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!categoryManager_) {
        const CDataManagerServiceFactories& f = factories();
        if (!f.CategoryManager) {
            sys::DebugOut("data manager: category manager skipped, the category trees are not part of this program\n");
            return nullptr;
        }
        cat::CCatalogAccess* gateway = GetCatalogAccess();
        if (!gateway) return nullptr;
        categoryManager_ = f.CategoryManager(*this, *gateway, GetMetadataHandler());
        (void)ConnectCatalog();
    }
    return categoryManager_.get();
}

CCollectionManager* CDataManager::GetCollectionManager() {
    return service(collectionManager_, [this] { return std::make_unique<CCollectionManager>(this); }, true);
}

CKeywordManager* CDataManager::GetKeywordManager() {
    return service(keywordManager_, [this] { return std::make_unique<CKeywordManager>(this); }, true);
}

namespace {

// A service of a registered factory, or none (said so once per call).
template <class Factory>
std::unique_ptr<IDataManagerService> made(const Factory& factory, CDataManager& dm, const char* what) {
    if (factory) return factory(dm);
    sys::DebugOut("data manager: %s skipped, its module is not part of this program\n", what);
    return nullptr;
}

}  // namespace

IDataManagerService* CDataManager::GetImageSaveManager() {
    return service(imageSaveManager_, [this] { return made(factories().ImageSaveManager, *this, "image save manager"); },
                   false);
}

IDataManagerService* CDataManager::GetOriginalsController() {
    return service(originalsController_,
                   [this] { return made(factories().OriginalsController, *this, "originals controller"); }, false);
}

CFileTypeIDCache* CDataManager::GetFileTypeIDCache() {
    return service(fileTypeCache_, [this] { return std::make_unique<CFileTypeIDCache>(this); }, false);
}

IDataManagerService* CDataManager::GetMetadataClipboard() {
    return service(metadataClipboard_, [this] { return made(factories().MetadataClipboard, *this, "metadata clipboard"); },
                   false);
}

// ---- what lower code asks -------------------------------------------------------

// Without a metadata handler the catalog's own numbering answers: every
// field of a new catalog carries its metadata tag as its client number.
bool CDataManager::loadClientFields() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (clientFieldsLoaded_) return true;
    cat::CCatalogAccess* gateway = GetCatalogAccess();
    if (!gateway) return false;
    clientFields_.clear();
    clientLists_.clear();
    if (gateway->GetFieldSetFieldIDsOrderByClientID(&clientFields_, &clientLists_) != cat::REQUEST_SUCCESS)
        return false;
    clientFieldsLoaded_ = true;
    return true;
}

bool CDataManager::GetTagFieldSetFieldID(int tag, std::int64_t& fieldId) {
    if (IMetadataHandler* h = GetMetadataHandler()) return h->GetTagFieldSetFieldID(tag, fieldId);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!loadClientFields()) return false;
    const auto it = clientFields_.find(tag);
    if (it == clientFields_.end()) return false;
    fieldId = it->second.first;
    return true;
}

bool CDataManager::GetTagLookupListID(int tag, std::int64_t& listId) {
    if (IMetadataHandler* h = GetMetadataHandler()) return h->GetTagLookupListID(tag, listId);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!loadClientFields()) return false;
    for (const auto& [client, list] : clientLists_) {
        if (client != tag) continue;
        listId = list;
        return true;
    }
    return false;
}

void CDataManager::GetFieldSelectionIDs(int selection, cat::CDBIDVector& fieldIds, std::uint64_t& mask) {
    if (IMetadataHandler* h = GetMetadataHandler()) h->GetFieldSelectionIDs(selection, fieldIds, mask);
}

int CDataManager::GetColorProfileState() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return profileCache_ ? static_cast<int>(profileCache_->GetSignature()) : 0;
}

// ---- file operations and icons ---------------------------------------------------

int CDataManager::RunFileOperation(CFileOp* op, cat::WindowHandle window, int* result) {
    int local = -1;
    int* r = result ? result : &local;
    *r = -1;
    if (!op) return 0;
    const cat::CCatalogCallbacks& cb = cat::CatalogCallbacks();
    if (op->bracket == 1 && cb.BeginFileOperation) cb.BeginFileOperation(this, op, window, r);
    if (op->procedure) op->procedure(window, op, this, r);
    if (op->target && op->perform) *r = op->perform(op->target, op);
    if (op->completion) op->completion(op->completionContext);
    if (op->bracket == 1 && cb.EndFileOperation) cb.EndFileOperation();
    switch (*r) {
        case -15:
        case -16:
        case -19:
            if (cb.ShowMessageBox) cb.ShowMessageBox(op->owner, cat::LoadLayerString(kFileOperationBlocked),
                                                     cat::kMessageInformation);
            return 0;
        case -18:
            if (cb.ShowUnicodeErrorDialog) cb.ShowUnicodeErrorDialog(window);
            return 0;
        case -9:
            return 0;
        default:
            return *r == 0 ? 1 : 0;
    }
}

void CDataManager::SetIconIndex(const std::string& extension, int index) { iconIndexes_[extension] = index; }

bool CDataManager::LookupIconIndex(const std::string& extension, int& index) const {
    auto it = iconIndexes_.find(extension);
    if (it == iconIndexes_.end()) return false;
    index = it->second;
    return true;
}

int CDataManager::GetIcon(const std::string& extension, std::shared_ptr<void>& icon, int large) const {
    const auto& cache = large ? largeIcons_ : smallIcons_;
    auto it = cache.find(extension);
    if (it == cache.end()) return 0;
    icon = it->second;
    return 1;
}

void CDataManager::SetIcon(const std::string& extension, std::shared_ptr<void> icon, int large) {
    (large ? largeIcons_ : smallIcons_)[extension] = std::move(icon);
}

// ---- colour management -------------------------------------------------------------

void CDataManager::SetDisplayOptions(ColorOptionsHandle options) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    displayOptions_ = options;
    // Without a data manager the cache resolves profiles from the files alone.
    if (!profileCache_) profileCache_ = std::make_unique<CColorProfileCache>(options, nullptr);
    profileCache_->SetSettings(options);
    profileCache_->ComputeSignature();
}

void CDataManager::ColorManageThumbnail(const DirEntryRefCountPtr& entry, CDIBPtr& image) {
    if (!entry || entry->IsFolder() || !image || !displayOptions_ || !colorManager_) return;
    if (!colorManager_->IsEnabled()) return;
    if (entry->IsSkippedForPreview() || entry->IsWithheld(0, 1) || entry->IsSpecialItem(0, 1, 1)) return;
    if (image->GetPixelFormat() != kDIB_BGR24) return;  // the thumbnails that are managed
    std::string profile;
    {
        ColorOptionsHandle::Lock options(displayOptions_);
        profile = options->GetInputProfile();
    }
    (void)colorManager_->SetSourceProfile(profile, kThumbnailSourceFlag);
    CDIBPtr managed = colorManager_->TransformDIB(image, 0);
    if (managed) image = managed;
}

// ---- the application's call-backs --------------------------------------------------

void CDataManager::NotifyEntriesChanged(CDirRefTable& entries, int mode) {
    if (const auto& f = cat::CatalogCallbacks().NotifyEntriesChanged) f(entries, mode);
}

void CDataManager::GetDriveExclusionOptions(int& first, int& second) {
    if (const auto& f = cat::CatalogCallbacks().GetDriveExclusionOptions) f(first, second);
}

int CDataManager::GetExifRotateSetting() {
    const auto& f = cat::CatalogCallbacks().GetExifRotateSetting;
    return f ? f() : 0;
}

int CDataManager::GetOriginalsSetting() {
    const auto& f = cat::CatalogCallbacks().GetOriginalsSetting;
    return f ? f(this) : 0;
}

CBackgroundEngine* CDataManager::GetBackgroundEngine() {
    const auto& f = cat::CatalogCallbacks().GetBackgroundEngine;
    return f ? f(this) : nullptr;
}

void CDataManager::ApplyCategoryMetadata(const DirEntryRefCountPtr& entry, const std::string& text) {
    if (const auto& f = cat::CatalogCallbacks().ApplyCategoryMetadata) f(entry, text);
}

void CDataManager::ApplyCollectionMetadata(const DirEntryRefCountPtr& entry, const std::string& text) {
    if (const auto& f = cat::CatalogCallbacks().ApplyCollectionMetadata) f(entry, text);
}

void CDataManager::ApplyKeywordMetadata(const DirEntryRefCountPtr& entry, const void* keywords) {
    if (const auto& f = cat::CatalogCallbacks().ApplyKeywordMetadata) f(entry, keywords);
}

int CDataManager::AskOriginalsQuestion(cat::WindowHandle owner, int kind) {
    const auto& f = cat::CatalogCallbacks().AskOriginalsQuestion;
    return f ? f(owner, kind) : 0;
}

void CDataManager::ShowOriginalsWarning(const std::string& text) {
    if (const auto& f = cat::CatalogCallbacks().ShowOriginalsWarning) f(text);
}

int CDataManager::ConfirmRestoreOriginals(cat::WindowHandle owner) {
    const auto& f = cat::CatalogCallbacks().ConfirmRestoreOriginals;
    return f ? f(owner) : 0;
}

int CDataManager::RunRestoreOriginalsWithProgress(std::function<int(void*)> worker, void* data) {
    const auto& f = cat::CatalogCallbacks().RunRestoreOriginalsWithProgress;
    return f ? f(std::move(worker), data) : 0;
}

void CDataManager::NotifyEntryUpdated(const DirEntryRefCountPtr& entry) {
    if (const auto& f = cat::CatalogCallbacks().NotifyEntryUpdated) f(entry);
}

int CDataManager::GetCacheSetting() {
    const auto& f = cat::CatalogCallbacks().GetCacheSetting;
    return f ? f(this) : 0;
}

void CDataManager::CollectFramesShowing(const std::string& item, std::vector<void*>& frames) {
    if (const auto& f = cat::CatalogCallbacks().CollectFramesShowing) f(item, frames);
}

void CDataManager::ReloadFrames(const std::string& item, std::vector<void*>& frames) {
    if (const auto& f = cat::CatalogCallbacks().ReloadFrames) f(item, frames);
}

int CDataManager::GetEntryDisplaySetting() {
    const auto& f = cat::CatalogCallbacks().GetEntryDisplaySetting;
    return f ? f(this) : 0;
}

std::string CDataManager::GetDeviceFolderText(std::string& out) {
    const auto& f = cat::CatalogCallbacks().GetDeviceFolderText;
    return f ? f(this, out) : std::string();
}

std::string CDataManager::GetMobileSyncFolder(std::string& out) {
    const auto& f = cat::CatalogCallbacks().GetMobileSyncFolder;
    return f ? f(out) : std::string();
}

int CDataManager::GetMobileSyncSetting() {
    const auto& f = cat::CatalogCallbacks().GetMobileSyncSetting;
    return f ? f(this) : 1;
}

int CDataManager::GetPreviewSetting() {
    const auto& f = cat::CatalogCallbacks().GetPreviewSetting;
    return f ? f(this) : 0;
}

// ---- the process's data manager ----------------------------------------------------

CDataManager* GetDataManager(const CDataManagerCreation& creation) {
    std::lock_guard<std::mutex> l(gInstanceLock);
    if (!gInstance) {
        gInstance = new CDataManager(creation);
        (void)gInstance->Initialize(creation.deviceManager, creation.secondService);
    }
    return gInstance;
}

CDataManager* GetDataManager() {
    std::lock_guard<std::mutex> l(gInstanceLock);
    return gInstance;
}

void ReleaseDataManager() {
    CDataManager* dm = nullptr;
    {
        std::lock_guard<std::mutex> l(gInstanceLock);
        dm = gInstance;
        gInstance = nullptr;
    }
    delete dm;
}
