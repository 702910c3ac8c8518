// Mode window sets: the open top-level frames of the program grouped so that
// the frames of one set (at most one of each kind) share their services, and
// the registry through which each frame kind makes its frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/dir_entry.h"

class CDataManager;
class COptions;
class CDBNotificationHandlers;
class IDeviceNames;
class Observable;
class IBrowser;

// The kinds of top-level frame. View also stands for its Develop and Edit modes.
enum class ModeKind { Manage, View, Photos, People, Statistics, Online };

// What every mode frame offers the application. A frame is kept in its set
// through this interface; its kind decides which lookups find it.
class IModeInterface {
public:
    virtual ~IModeInterface() = default;
    virtual ModeKind GetModeKind() const = 0;
    // The Online frame's own Manage browser; null for every other frame.
    virtual IModeInterface* GetEmbeddedBrowser() { return nullptr; }
    // The frame's browsing side (every kind but People and Statistics).
    virtual IBrowser* GetBrowser() { return nullptr; }
    // The frame's own option set (Manage and View frames); null otherwise.
    virtual COptions* GetOptions() { return nullptr; }
    // The frame's top-level window.
    virtual bool HasWindow() const { return true; }
    virtual bool IsForeground() const { return false; }
    virtual bool IsVisible() const { return true; }
    virtual bool IsEnabled() const { return true; }
    virtual void HideWindow() {}
    virtual void RestoreWindow() {}
    // The system colours or the theme changed: redraw in the new style.
    virtual void OnSysColorChange() {}
    // A long operation (a save, a batch) is running in the frame.
    virtual bool IsOperationRunning() const { return false; }
};

// Private messages the application posts to a browsing frame; the frame owns
// the table that comes with it.
inline constexpr unsigned kMsgDirEntriesChanged = 20148;
inline constexpr unsigned kMsgDirEntriesUpdated = 20149;

// One entry replaced by another (a file saved under a new format, say).
struct CDirEntryReplacement {
    DirEntryRefCountPtr oldEntry;
    DirEntryRefCountPtr newEntry;
};

// What the application tells a browsing frame about changed entries. Each
// frame then posts the matching notification to its own hub.
class IBrowser {
public:
    virtual ~IBrowser() = default;
    virtual void OnDirEntriesChanged(CDirRefTable& table) = 0;
    virtual void OnDirEntrySwapped(DirEntryRefCountPtr oldEntry, DirEntryRefCountPtr newEntry) = 0;
    virtual void OnDirEntriesAdded(DirEntryRefCountPtr folder, CDirRefTable& table, std::int32_t flags) = 0;
    virtual void OnDirEntriesDeleted(CDirRefTable& table) = 0;
    // `pending` is 1 while the replacement is still to be done; the Manage
    // browser that does it sets it to 0.
    virtual void OnDirEntriesReplaced(const CDirEntryReplacement& replacement, std::int32_t* pending) = 0;
    virtual void OnDirEntriesUpdated(CDirRefTable& table) = 0;
    // True when a watcher of `folder` was stopped.
    virtual bool StopWatchingFolder(const std::string& folder) = 0;
    virtual void WatchFolder(const std::string& folder) = 0;
    virtual void SaveAccelerators() = 0;
    virtual void RefreshCurrentView() {}
    // Posts `message` (kMsgDirEntriesChanged, kMsgDirEntriesUpdated) with the
    // table to the frame's window; false (and the table freed) when the
    // window is gone.
    virtual bool PostTableMessage(unsigned message, std::unique_ptr<CDirRefTable> table) = 0;
    virtual Observable* GetHub() = 0;
    // Catalog changes: the frame keeps the handlers it is connected to, and
    // gets each change's value as a message (posted, or sent and handled
    // before this returns).
    virtual void SetNotificationHandlers(CDBNotificationHandlers* handlers) = 0;
    virtual bool HasFrameWindow() const = 0;
    virtual void DeliverCatalogNotification(unsigned value, bool post) = 0;
};

// Held by the application and shared by every set's action category manager.
struct CActionsCategoryManagerFactory {
    std::shared_ptr<std::recursive_mutex> mutex = std::make_shared<std::recursive_mutex>();
};
class CActionScriptManager;
class CActionScriptManagerController;
class CActionCategoryManager;

// The data manager's settings block a frame is made with.
struct DataManagerSettings {
    std::int32_t value1 = 0;
    std::int32_t value2 = 1;
    std::int32_t value3 = 1;
    float ratio1 = 0.39f;
    float ratio2 = 0.46999997f;  // one step below the float nearest 0.47
    std::string text1;
    std::string text2;
};

// The portable-device manager and the image-source cache, handed to the data
// manager when it is made.
struct ModeServiceHandles {
    std::shared_ptr<IDeviceNames> deviceManager;
    std::shared_ptr<void> imageSourceCache;
};

// What a new frame is built from; lives for one frame creation.
struct ModeFrameParams {
    ModeFrameParams(std::string catalogBasePath, CDBNotificationHandlers* handlers, std::unique_ptr<COptions> options,
                    ModeServiceHandles services = {});
    ~ModeFrameParams();
    ModeFrameParams(const ModeFrameParams&) = delete;
    ModeFrameParams& operator=(const ModeFrameParams&) = delete;

    std::string catalogBasePath;
    CDBNotificationHandlers* notificationHandlers = nullptr;  // not owned
    std::unique_ptr<COptions> options;                        // passes to the frame
    ModeServiceHandles services;
    DataManagerSettings dataManagerSettings;
};

// 0 for a set made for a Manage frame, 1 for a View frame, 2 otherwise.
enum FrameKind : std::int32_t { kFrameKindBrowser = 0, kFrameKindViewer = 1, kFrameKindOther = 2 };

struct ModeWindowSetParams {
    CDataManager* dataManager = nullptr;
    std::shared_ptr<CActionScriptManager> actionScriptManager;
    std::int32_t frameKind = kFrameKindOther;
    std::shared_ptr<CActionsCategoryManagerFactory> categoryFactory;
};

class CModeWindowSet {
public:
    explicit CModeWindowSet(const ModeWindowSetParams& params);
    ~CModeWindowSet();
    CModeWindowSet(const CModeWindowSet&) = delete;
    CModeWindowSet& operator=(const CModeWindowSet&) = delete;

    // Adds a frame (not owned: frames delete themselves with their windows).
    void AddMode(IModeInterface* frame);
    bool ContainsMode(const IModeInterface* frame) const;
    // Takes a frame out; true when it was there.
    bool RemoveModeWindow(const IModeInterface* frame);
    // The first frame of a kind in this set, or null.
    IModeInterface* Find(ModeKind kind) const;
    IModeInterface* FindBrowser() const { return Find(ModeKind::Manage); }
    IModeInterface* FindViewer() const { return Find(ModeKind::View); }
    IModeInterface* FindOnlineFrame() const { return Find(ModeKind::Online); }
    bool IsEmpty() const { return m_frames.empty(); }
    const std::vector<IModeInterface*>& GetFrames() const { return m_frames; }

    CDataManager* GetDataManager() const { return m_dataManager; }
    std::int32_t GetFrameKind() const { return m_frameKind; }
    bool HasBrowser() const { return m_hasBrowser != 0; }
    const std::shared_ptr<CActionScriptManagerController>& GetActionsController() const { return m_actionsController; }
    const std::shared_ptr<CActionCategoryManager>& GetActionCategoryManager() const { return m_categoryManager; }
    const std::shared_ptr<CActionScriptManager>& GetActionScriptManager() const { return m_actionScriptManager; }

    // Made by the first Manage frame of the set; not owned by the set.
    void* onlineStorageModel = nullptr;
    void* onlineFolderCache = nullptr;
    void* geoTagMap = nullptr;
    void* secondMonitorBar = nullptr;

private:
    std::vector<IModeInterface*> m_frames;
    CDataManager* m_dataManager = nullptr;
    std::int32_t m_frameKind = kFrameKindOther;
    std::shared_ptr<CActionScriptManagerController> m_actionsController;
    std::shared_ptr<CActionCategoryManager> m_categoryManager;
    std::shared_ptr<CActionScriptManager> m_actionScriptManager;
    std::int32_t m_hasBrowser = 0;
};

using ModeWindowSetList = std::vector<std::shared_ptr<CModeWindowSet>>;

// Each frame kind registers how its frames are made. A creator builds the
// frame from the parameters (taking their options) inside the given set and
// returns it, or null when it cannot; the window is created by the caller.
using ModeFrameCreator = std::function<IModeInterface*(ModeFrameParams& params, std::shared_ptr<CModeWindowSet> set)>;
void RegisterModeFrameCreator(ModeKind kind, ModeFrameCreator creator);
void UnregisterModeFrameCreator(ModeKind kind);
bool HasModeFrameCreator(ModeKind kind);
const ModeFrameCreator* FindModeFrameCreator(ModeKind kind);

// Collectors: for every set in list order, the first frame of the kind.
void GetAllViewers(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out);
void GetAllPhotosFrames(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out);
void GetAllOnlineFrames(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out);
void GetAllModeBrowsersOnly(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out);
// As GetAllModeBrowsersOnly, with after each set's browser the browser inside
// that set's Online frame.
void GetAllModeBrowsers(const ModeWindowSetList& sets, std::vector<IModeInterface*>& out);
