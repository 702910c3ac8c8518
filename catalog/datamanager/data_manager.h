// CDataManager: the one owner of the program's catalog services and the
// door through which the browser, the viewer, the directory entries, the
// virtual folders, the import, batch and online code reach the catalog and
// the folder root tree. It holds the current catalog's path, connects to
// the catalog once, makes its services on first use under its own lock,
// hands out directory entries through the root tree, runs file operations
// with the application's call-backs around them and colour-manages decoded
// thumbnails. There is one per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "catalog/access/catalog_access.h"
#include "catalog/access/catalog_callbacks.h"
#include "catalog/access/i_data_manager.h"
#include "catalog/datamanager/data_manager_services.h"
#include "catalog/datamanager/file_op.h"
#include "common/pimage/bitmap/dib_ptr.h"
#include "common/pimage/color/color_options.h"

class CCollectionManager;
class CKeywordManager;
class CFileTypeIDCache;
class CColorManager;
class CColorProfileCache;

// What the data manager is made from.
struct CDataManagerCreation {
    std::string catalogPath;  // the catalog folder, no extension
    std::string catalogTag;   // what the catalog file must carry
    int modeValue = 0;
    std::shared_ptr<IDeviceNames> deviceManager;
    std::shared_ptr<void> secondService;
    // The settings block.
    int setting1 = 0, setting2 = 1, setting3 = 1;
    float setting4 = 0.39f, setting5 = 0.47f;
    std::string text1, text2;
};

class CDataManager : public IDataManager {
public:
    explicit CDataManager(const CDataManagerCreation& creation);
    ~CDataManager() override;
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    // Right after construction: the shared services, the folder root tree,
    // the online services. The online services' start is the answer.
    int Initialize(std::shared_ptr<IDeviceNames> deviceManager, std::shared_ptr<void> secondService);

    // ---- IDataManager ----
    void NotifyItemState(const CFolderItemState& item) override;
    DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path) override;
    std::recursive_mutex& GetRootTreeLock() override;
    DirEntryRefCountPtr GetDirEntryFromAssetRec(cat::CDBAssetRec& record, const DirEntryRefCountPtr& parent) override;
    int GetColorProfileState() override;
    bool GetTagFieldSetFieldID(int tag, std::int64_t& fieldId) override;
    bool GetTagLookupListID(int tag, std::int64_t& listId) override;
    void GetFieldSelectionIDs(int selection, cat::CDBIDVector& fieldIds, std::uint64_t& mask) override;

    // Whether name sorts compare runs of digits by their value (2 before 10),
    // as the file lists show names by default.
    int GetLogicalNameSort() const { return m_logicalNameSort.load(); }
    void SetLogicalNameSort(int on) { m_logicalNameSort.store(on ? 1 : 0); }

    // ---- services, made on first use ----
    IMetadataHandler* GetMetadataHandler(int reload = 0);
    cat::CCatalogAccess* GetCatalogAccess();
    IDataManagerService* GetCategoryManager();
    CCollectionManager* GetCollectionManager();
    CKeywordManager* GetKeywordManager();
    IDataManagerService* GetImageSaveManager();
    IDataManagerService* GetOriginalsController();
    CFileTypeIDCache* GetFileTypeIDCache();
    IDataManagerService* GetMetadataClipboard();
    IFolderRootTree* GetFolderRootTree() const { return rootTree_.get(); }

    void GetCatalogPath(std::string& out) const { out = catalogPath_; }
    const std::string& CatalogPath() const { return catalogPath_; }
    void GetCatalogTag(std::string& out) const { out = catalogTag_; }
    int GetModeValue() const { return modeValue_; }
    int GetApplicationSetting1() const { return appSetting1_; }
    int GetApplicationSetting2() const { return appSetting2_; }
    std::shared_ptr<IDeviceNames> GetDeviceManager() const { return deviceManager_; }
    bool IsConnected() const { return connected_ != 0; }

    // ---- the catalog ----
    // 1 when connected; a catalog that cannot be opened ends the process
    // (after the unable-to-connect dialog).
    int ConnectCatalog();
    // A new catalog with the next free default name, made current; 1, or
    // the process ends.
    int CreateDefaultCatalog();

    // ---- file operations and icons ----
    int RunFileOperation(CFileOp* operation, cat::WindowHandle window, int* result);
    void SetIconIndex(const std::string& extension, int index);
    bool LookupIconIndex(const std::string& extension, int& index) const;
    int GetIcon(const std::string& extension, std::shared_ptr<void>& icon, int large) const;
    void SetIcon(const std::string& extension, std::shared_ptr<void> icon, int large);

    // ---- colour management of thumbnails ----
    void SetDisplayOptions(ColorOptionsHandle options);
    void SetColorManager(CColorManager* manager) { colorManager_ = manager; }
    void ColorManageThumbnail(const DirEntryRefCountPtr& entry, CDIBPtr& image);

    // ---- directory entries ----
    DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path, const DirEntryRefCountPtr& parent, int flags);
    DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path, const DirEntryRefCountPtr& parent, int flags,
                                            const std::string& extraName);
    DirEntryRefCountPtr GetDirEntryFromAssetID(std::int64_t assetId);
    DirEntryRefCountPtr GetDirEntryForFile(std::int64_t folderId, const std::string& path,
                                           const DirEntryRefCountPtr& parent);
    DirEntryRefCountPtr GetDirEntryFromOnlinePath(const std::string& path, const DirEntryRefCountPtr& parent, int folder);
    DirEntryRefCountPtr FindDirEntryFromPath(const std::string& path);
    DirEntryRefCountPtr GetRootEntry(int slot);
    DirEntryRefCountPtr GetTopRoot() { return GetRootEntry(0); }
    DirEntryRefCountPtr GetOnlineRoot() { return GetRootEntry(1); }
    DirEntryRefCountPtr GetPhotoDiscRoot() { return GetRootEntry(3); }
    DirEntryRefCountPtr GetPrivateFoldersRoot() { return GetRootEntry(4); }
    void ResetFolderCaches();
    void NotifyFolderItem(const std::string& folder, const std::string& fileName);
    int IsFileKnown(const std::string& path);
    void SetFolderItemState(const CFolderItemState& item);
    void SetFolderItemText(const std::string& folder, const std::string& text, int flag);
    DirEntryRefCountPtr GetUnmountedEntry(int kind, const std::string& name);
    int OnEntryRemoved(const DirEntryRefCountPtr& entry, int deleteRecords, int notify, int deleteMode,
                       CDirRefTable* affected);
    int OnEntryRenamed(const DirEntryRefCountPtr& entry, const std::string& oldPath, const std::string& text,
                       const std::string& newPath, std::int64_t value, int notify);
    // The display name of a root of a portable device (kind 10).
    int GetRootDisplayName(const std::string& path, int kind, std::string& name);
    // Cloud storage folders: the OneDrive personal folder (or with work set,
    // the work-account folders joined by kCloudFolderSeparator), 0 when none;
    // its entry; and the folders of one provider kind (0 all, 2 OneDrive,
    // 3 OneDrive work accounts, 4 Dropbox, 5 Dropbox business; others none)
    // added to the table, 1 when any was added.
    int GetOneDriveFolder(std::string& path, int work);
    DirEntryRefCountPtr GetOneDriveRoot();
    int AddCloudSyncFolders(CDirRefTable& table, int kind);
    // Where the cloud folders are found (the desktop's unless replaced).
    void SetCloudFolders(std::unique_ptr<ICloudFolders> folders);

    static bool IsBarName(const std::string& text);
    static std::string WrapBarName(const std::string& text);
    static std::string UnwrapBarName(const std::string& text);
    static bool IsUnmountedName(const std::string& text);

    // ---- the application's call-backs, one wrapper per slot ----
    void NotifyEntriesChanged(CDirRefTable& entries, int mode);
    void GetDriveExclusionOptions(int& first, int& second);
    int GetExifRotateSetting();
    int GetOriginalsSetting();
    CBackgroundEngine* GetBackgroundEngine();
    void ApplyCategoryMetadata(const DirEntryRefCountPtr& entry, const std::string& text);
    void ApplyCollectionMetadata(const DirEntryRefCountPtr& entry, const std::string& text);
    void ApplyKeywordMetadata(const DirEntryRefCountPtr& entry, const void* keywords);
    int AskOriginalsQuestion(cat::WindowHandle owner, int kind);
    void ShowOriginalsWarning(const std::string& text);
    int ConfirmRestoreOriginals(cat::WindowHandle owner);
    int RunRestoreOriginalsWithProgress(std::function<int(void*)> worker, void* data);
    void NotifyEntryUpdated(const DirEntryRefCountPtr& entry);
    int GetCacheSetting();
    void CollectFramesShowing(const std::string& item, std::vector<void*>& frames);
    void ReloadFrames(const std::string& item, std::vector<void*>& frames);
    int GetEntryDisplaySetting();
    std::string GetDeviceFolderText(std::string& out);
    std::string GetMobileSyncFolder(std::string& out);
    int GetMobileSyncSetting();
    int GetPreviewSetting();

    // Whether the process is ending after a failed connection.
    static bool ExitingAfterFailedConnection();
    // How the process ends after a failed connection (tests replace it).
    static void SetProcessExit(std::function<void(int)> exit);

private:
    std::atomic<int> m_logicalNameSort{1};
    template <class T, class Make>
    T* service(std::unique_ptr<T>& member, Make&& make, bool connect);
    bool loadMetadataHandler();
    ICloudFolders* cloudFolders();
    // The catalog's client numbers of its fields, read once.
    bool loadClientFields();

    std::unique_ptr<CFileTypeIDCache> fileTypeCache_;
    std::unique_ptr<IMetadataHandler> metadataHandler_;
    std::unique_ptr<cat::CCatalogAccess> gateway_;
    std::unique_ptr<IDataManagerService> categoryManager_;
    std::unique_ptr<CCollectionManager> collectionManager_;
    std::unique_ptr<CKeywordManager> keywordManager_;
    std::unique_ptr<IDataManagerService> imageSaveManager_;
    std::unique_ptr<IDataManagerService> originalsController_;
    std::unique_ptr<CColorProfileCache> profileCache_;
    std::unique_ptr<IDataManagerService> metadataClipboard_;
    std::unique_ptr<IDataManagerService> onlineServices_;
    std::shared_ptr<IDeviceNames> deviceManager_;
    std::unique_ptr<ICloudFolders> cloudFolders_;
    std::shared_ptr<void> secondService_;
    std::map<std::string, int> iconIndexes_;
    std::unordered_map<std::string, std::shared_ptr<void>> largeIcons_, smallIcons_;
    std::unique_ptr<IFolderRootTree> rootTree_;
    std::recursive_mutex lock_;
    std::recursive_mutex noTreeLock_;  // handed out while there is no root tree
    std::string catalogPath_;
    std::string catalogTag_;
    int setting1_, setting2_, setting3_;
    float setting4_, setting5_;
    std::string text1_, text2_;
    std::atomic<int> connected_{0};
    int modeValue_;
    int appSetting1_ = 1, appSetting2_ = 1;
    CColorManager* colorManager_ = nullptr;  // not owned
    ColorOptionsHandle displayOptions_;
    cat::CDBClientFieldMap clientFields_;
    std::vector<std::pair<int, std::int64_t>> clientLists_;
    bool clientFieldsLoaded_ = false;
};

// The process's data manager: the first call makes it (and initialises it)
// from the record; later calls return it.
CDataManager* GetDataManager(const CDataManagerCreation& creation);
CDataManager* GetDataManager();
// Destroys it at shut-down.
void ReleaseDataManager();
