// The services the data manager owns but other modules build: the metadata
// handler (tag tables of the catalog's fields), the folder root tree (the
// directory entries of paths and catalog records), the category manager,
// the image save manager, the originals controller, the metadata clipboard
// and the online services. Each module registers a factory at start-up; a
// service whose module is not part of the program is left out, and what
// needs it is skipped (and said so on the debugger output).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "catalog/engine/db_records.h"
#include "core/containers/dir_entry.h"

class CDataManager;
namespace cat {
class CCatalogAccess;
}

// The catalog's metadata tag table.
class IMetadataHandler {
public:
    virtual ~IMetadataHandler() = default;
    virtual bool IsLoaded() const = 0;
    // Binds the handler to the catalog through the gateway and reads its tag
    // tables (the handler has the gateway derive the asset and file types).
    virtual bool Load(cat::CCatalogAccess& gateway) = 0;
    virtual bool GetTagFieldSetFieldID(int tag, std::int64_t& fieldId) = 0;
    virtual bool GetTagLookupListID(int tag, std::int64_t& listId) = 0;
    // The catalog fields and columns of a field selection of the file lists.
    virtual void GetFieldSelectionIDs(int selection, cat::CDBIDVector& fieldIds, std::uint64_t& mask) = 0;
};

// The tree of folder roots: directory entries for paths and catalog records,
// the well-known roots, and the per-folder item caches.
class IFolderRootTree {
public:
    virtual ~IFolderRootTree() = default;
    virtual void BuildRoots() = 0;
    // The root stored in a slot of the root table (empty when none).
    virtual DirEntryRefCountPtr GetRoot(int slot) = 0;
    virtual DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path, const DirEntryRefCountPtr& parent,
                                                    int flags, const std::string* extraName) = 0;
    virtual DirEntryRefCountPtr GetDirEntryFromOnlinePath(const std::string& path, const DirEntryRefCountPtr& parent,
                                                          int folder) = 0;
    virtual DirEntryRefCountPtr GetDirEntryFromAssetRec(cat::CDBAssetRec& record, const DirEntryRefCountPtr& parent) = 0;
    virtual std::recursive_mutex& Lock() = 0;
    virtual void ResetFolderCaches() = 0;
    virtual void NotifyFolderItem(const std::string& folder, const std::string& fileName) = 0;
    virtual int IsFileKnown(const std::string& path) = 0;
    virtual void SetFolderItemState(int state, const std::string& path) = 0;
    virtual void SetFolderItemText(const std::string& folder, const std::string& text, int flag) = 0;
    // A path that is gone: the entries that change are added to affected.
    virtual void ForgetPath(const std::string& path, bool folder, CDirRefTable& affected) = 0;
    // An item that got a new name or place.
    virtual void RenameItem(const DirEntryRefCountPtr& entry, const std::string& oldPath, const std::string& text,
                            const std::string& newPath, std::int64_t value, CDirRefTable& affected) = 0;
    virtual DirEntryRefCountPtr GetUnmountedEntry(int kind, const std::string& name) = 0;
    virtual void ShutDown() = 0;
};

// The portable devices the program knows: the device key of a path, the
// name of a key, and pairs of path and key learnt from the catalog.
class IDeviceNames {
public:
    virtual ~IDeviceNames() = default;
    // The key of a lower-cased path; empty when no device holds it.
    virtual std::string GetDeviceKey(const std::string& lowerPath) = 0;
    // The name of a device key; empty when unknown.
    virtual std::string GetDeviceName(const std::string& key) = 0;
    virtual void RegisterDevice(const std::string& path, const std::string& key) = 0;
};

// Where the cloud storage clients keep their synchronised folders; each
// answers false (out untouched) when the client's folder is not found.
class ICloudFolders {
public:
    virtual ~ICloudFolders() = default;
    virtual bool GetOneDriveFolder(std::string& path) = 0;
    // Several folders, joined by kCloudFolderSeparator.
    virtual bool GetOneDriveWorkFolders(std::string& paths) = 0;
    virtual bool GetDropboxFolder(std::string& path) = 0;
    virtual bool GetDropboxWorkFolder(std::string& path) = 0;
};
inline constexpr char kCloudFolderSeparator = '\n';

// The cloud folders of this desktop: the OneDrive client's configured
// folder (sync_dir of $XDG_CONFIG_HOME/onedrive/config, ~/OneDrive when the
// client is set up without one) and the Dropbox client's personal and
// business folders (~/.dropbox/info.json). No Linux client keeps OneDrive
// work-account folders apart: there are none.
std::unique_ptr<ICloudFolders> MakeDesktopCloudFolders();

// Services the data manager only keeps and hands out.
class IDataManagerService {
public:
    virtual ~IDataManagerService() = default;
};

// The factories the modules register. Each takes the data manager (and the
// gateway and metadata handler where the service works over them).
struct CDataManagerServiceFactories {
    std::function<std::unique_ptr<IMetadataHandler>(CDataManager&)> MetadataHandler;
    std::function<std::unique_ptr<IFolderRootTree>(CDataManager&)> FolderRootTree;
    std::function<std::unique_ptr<IDataManagerService>(CDataManager&, cat::CCatalogAccess&, IMetadataHandler*)>
        CategoryManager;
    std::function<std::unique_ptr<IDataManagerService>(CDataManager&)> ImageSaveManager;
    std::function<std::unique_ptr<IDataManagerService>(CDataManager&)> OriginalsController;
    std::function<std::unique_ptr<IDataManagerService>(CDataManager&)> MetadataClipboard;
    // Made at initialisation; answers whether it started.
    std::function<std::unique_ptr<IDataManagerService>(CDataManager&, bool& started)> OnlineServices;
};

// Sets the factories a module provides (slots left empty keep theirs).
void RegisterDataManagerServices(const CDataManagerServiceFactories& factories);
const CDataManagerServiceFactories& DataManagerServices();
