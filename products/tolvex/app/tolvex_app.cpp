#include "products/tolvex/app/tolvex_app.h"

#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/data_manager.h"
#include "catalog/request/request_manager.h"
#include "core/observer/observer.h"
#include "core/registry/registry_key.h"
#include "core/threads/thread_lib.h"
#include "core/util/resource_language.h"
#include "core/util/build_features.h"
#include "platform/system/eventlog.h"
#include "platform/system/knownfolders.h"
#include "platform/system/registry.h"
#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/file_list_options.h"
#include "products/tolvex/options/integration_options.h"
#include "products/tolvex/options/options.h"
#include "products/tolvex/shell/shell_utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFeatureActions = 105;
constexpr int kFeaturePhotoshopFilters = 109;

const char* OutcomeText(StepOutcome o) {
    switch (o) {
        case StepOutcome::Done: return "done";
        case StepOutcome::Skipped: return "skipped";
        case StepOutcome::NotApplicable: return "not applicable on Linux";
        case StepOutcome::Stopped: return "stopped";
    }
    return "";
}

void Step(int n, const char* name, StepOutcome o, const std::string& detail = {}) { LogStep("Start-up", n, name, o, detail); }
void Down(int n, const char* name, StepOutcome o, const std::string& detail = {}) { LogStep("Shut-down", n, name, o, detail); }

}  // namespace

void LogStep(const char* phase, int number, const char* name, StepOutcome outcome, const std::string& detail) {
    if (detail.empty()) {
        sys::DebugOut("%s step %d, %s: %s\n", phase, number, name, OutcomeText(outcome));
    } else {
        sys::DebugOut("%s step %d, %s: %s (%s)\n", phase, number, name, OutcomeText(outcome), detail.c_str());
    }
}

// The per-process temporary folder: "<temp>/TolvexPhotoEditor11/<pid>",
// folders of processes gone more than 7 days ago removed.
fs::path CreateProcessTempFolder() {
    const fs::path temp = sys::GetTempPath();
    if (temp.empty()) return {};
    const fs::path base = temp / "TolvexPhotoEditor11";
    std::error_code ec;
    fs::create_directories(base, ec);
    const fs::path folder = base / std::to_string(::getpid());
    DeleteFolderSilently(folder);
    std::vector<fs::path> old;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24 * 7);
    for (const auto& e : fs::directory_iterator(base, ec)) {
        std::error_code te;
        if (e.is_directory(te) && e.last_write_time(te) < limit && !te) old.push_back(e.path());
    }
    for (const fs::path& p : old) DeleteFolderSilently(p);
    fs::create_directories(folder, ec);
    return ec ? fs::path() : folder;
}

int DeleteMatchingFiles(const fs::path& folder, const char* pattern) {
    if (!pattern || folder.native().size() > 260) return 0;
    std::error_code ec;
    std::vector<fs::path> matching;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::error_code te;
        if (e.is_directory(te)) continue;
        if (::fnmatch(pattern, e.path().filename().c_str(), FNM_PERIOD) == 0) matching.push_back(e.path());
    }
    int deleted = 0;
    for (const fs::path& p : matching)
        if (fs::remove(p, ec)) ++deleted;
    return deleted;
}

void DeleteFolderSilently(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

int DeleteOwnTemporaryTables(const fs::path& tempFolder) {
    int deleted = 0;
    for (const char* pattern : {"xb4tmp*.dbf", "xb4tmp*.fpt", "xb4tmp*.cdx"}) deleted += DeleteMatchingFiles(tempFolder, pattern);
    return deleted;
}

bool IsExifRotateEnabled() {
    sys::HKEY key = nullptr;
    sys::DWORD value = 1;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, "Software\\QEL Systems\\PlugIns\\IDE_QELStd", 0, nullptr, 0,
                            sys::KEY_READ, nullptr, &key, nullptr) == sys::ERROR_SUCCESS) {
        if (sys::RegGetDWORD(key, "ExifRotate", &value) != sys::ERROR_SUCCESS) value = 1;
        sys::RegCloseKey(key);
    }
    return value != 0;
}

bool CancelScheduledNotifications() {
    const std::string path = std::string(kAppRegistryRoot) + "\\Info\\Data";
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, sys::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != sys::ERROR_SUCCESS)
        return false;
    std::string cleared, appId;
    bool due = !(sys::RegGetString(key, "toast.cleared", &cleared) == sys::ERROR_SUCCESS && cleared == "1");
    if (due && sys::RegGetString(key, "toast.appid", &appId) == sys::ERROR_SUCCESS && appId.size() < 8) due = false;
    if (due) {
        // Desktop notifications here are never scheduled ahead, so there is
        // nothing to cancel; the mark is still set so this runs once.
        sys::DebugOut("Scheduled notifications: cancelling not applicable on Linux (app id \"%s\")\n", appId.c_str());
        sys::RegSetString(key, "toast.cleared", "1");
    }
    sys::RegCloseKey(key);
    return due;
}

CTolvexApp::CTolvexApp() : m_categoryFactory(std::make_shared<CActionsCategoryManagerFactory>()) {}

CTolvexApp::~CTolvexApp() {
    m_globalHandle.Release();
    m_global.reset();
}

SharedLocked<CGlobalOptions> CTolvexApp::GetGlobalOptions() {
    if (!m_global) {
        m_global = std::make_unique<CGlobalOptions>(kAppRegistryRoot);
        m_global->Load();
        m_globalHandle.Reset(m_global.get());
    }
    return m_globalHandle;
}

std::string CTolvexApp::GetCatalogPath() {
    if (m_catalogPath.empty()) {
        auto global = GetGlobalOptions();
        m_catalogPath = SharedLocked<CGlobalOptions>::Lock(global)->DBFile;
    }
    return m_catalogPath;
}

CDataManager* CTolvexApp::GetDataManager(const std::string& catalogBasePath, int storeMaxThumbSize,
                                         const ModeServiceHandles* services, const DataManagerSettings* settings) {
    if (m_dataManager) return m_dataManager.get();
    CDataManagerCreation creation;
    creation.catalogPath = catalogBasePath;
    creation.catalogTag = cat::LoadLayerString(1);
    creation.modeValue = storeMaxThumbSize;
    if (settings) {
        creation.setting1 = settings->value1;
        creation.setting2 = settings->value2;
        creation.setting3 = settings->value3;
        creation.setting4 = settings->ratio1;
        creation.setting5 = settings->ratio2;
        creation.text1 = settings->text1;
        creation.text2 = settings->text2;
    }
    m_dataManager = std::make_unique<CDataManager>(creation);
    if (services) m_dataManager->Initialize(services->deviceManager, services->imageSourceCache);
    return m_dataManager.get();
}

IModeInterface* CTolvexApp::CreateFrameWithSet(ModeKind kind, ModeFrameParams& params) {
    const ModeFrameCreator* creator = FindModeFrameCreator(kind);
    if (!creator) {
        sys::DebugOut("Frame creation skipped: the %s frame is not built yet\n",
                      kind == ModeKind::Manage ? "Manage" : "View");
        return nullptr;
    }
    int storeMax = 0;
    if (params.options) {
        auto thumbs = params.options->GetThumbnailOptions();
        storeMax = SharedLocked<CThumbnailOptions>::Lock(thumbs)->StoreMaxThumbSize;
    }
    CDataManager* dm = GetDataManager(params.catalogBasePath, storeMax, &params.services, &params.dataManagerSettings);
    if (!dm) return nullptr;
    ModeWindowSetParams setParams;
    setParams.dataManager = dm;
    setParams.actionScriptManager = m_actionScriptManager;
    setParams.frameKind = kind == ModeKind::Manage ? kFrameKindBrowser : kFrameKindViewer;
    setParams.categoryFactory = m_categoryFactory;
    auto set = std::make_shared<CModeWindowSet>(setParams);
    IModeInterface* frame = (*creator)(params, set);
    if (!frame) return nullptr;
    set->AddMode(frame);
    m_modeWindowSets.push_back(std::move(set));
    return frame;
}

IModeInterface* CTolvexApp::CreateBrowserFrame(ModeFrameParams& params) {
    return CreateFrameWithSet(ModeKind::Manage, params);
}

IModeInterface* CTolvexApp::CreateViewerFrame(ModeFrameParams& params) {
    return CreateFrameWithSet(ModeKind::View, params);
}

namespace {

bool VisitAll(const std::vector<IModeInterface*>& frames, const CTolvexApp::FrameVisitor& fn) {
    for (IModeInterface* frame : frames) {
        if (!fn(frame)) return false;
    }
    return true;
}

bool VisitKind(const ModeWindowSetList& sets, ModeKind kind, const CTolvexApp::FrameVisitor& fn) {
    std::vector<IModeInterface*> frames;
    for (const auto& set : sets) {
        if (IModeInterface* frame = set->Find(kind)) frames.push_back(frame);
    }
    return VisitAll(frames, fn);
}

}  // namespace

bool CTolvexApp::ForEachPeopleFrame(const FrameVisitor& fn) const {
    return VisitKind(m_modeWindowSets, ModeKind::People, fn);
}
bool CTolvexApp::ForEachStatisticsFrame(const FrameVisitor& fn) const {
    return VisitKind(m_modeWindowSets, ModeKind::Statistics, fn);
}
bool CTolvexApp::ForEachViewer(const FrameVisitor& fn) const {
    std::vector<IModeInterface*> frames;
    GetAllViewers(m_modeWindowSets, frames);
    return VisitAll(frames, fn);
}
bool CTolvexApp::ForEachOnlineFrame(const FrameVisitor& fn) const {
    std::vector<IModeInterface*> frames;
    GetAllOnlineFrames(m_modeWindowSets, frames);
    return VisitAll(frames, fn);
}
bool CTolvexApp::ForEachPhotosFrame(const FrameVisitor& fn) const {
    std::vector<IModeInterface*> frames;
    GetAllPhotosFrames(m_modeWindowSets, frames);
    return VisitAll(frames, fn);
}
bool CTolvexApp::ForEachBrowser(const FrameVisitor& fn) const {
    std::vector<IModeInterface*> frames;
    GetAllModeBrowsersOnly(m_modeWindowSets, frames);
    return VisitAll(frames, fn);
}

void CTolvexApp::ForEachModeInterface(const FrameVisitor& fn) const {
    ForEachPeopleFrame(fn);
    ForEachStatisticsFrame(fn);
    ForEachViewer(fn);
    ForEachOnlineFrame(fn);
    ForEachPhotosFrame(fn);
    ForEachBrowser(fn);
}

namespace {

// Reads one setting of a group of `options` under the group's lock.
template <class Group, class Getter, class Read>
auto ReadSetting(COptions* options, Getter getter, Read read) {
    auto handle = (options->*getter)();
    typename SharedLocked<Group>::Lock lock(handle);
    return read(*lock);
}

}  // namespace

void CTolvexApp::AddSettingCallbacks(cat::CCatalogCallbacks& cb) {
    cb.GetDriveExclusionOptions = [this](int& removable, int& cd) {
        if (COptions* o = GetFirstOptions()) {
            std::tie(removable, cd) = ReadSetting<CFileListOptions>(o, &COptions::GetFileListOptions, [](CFileListOptions& g) {
                return std::pair{g.AlwaysExcludeRemovableDrives, g.AlwaysExcludeCDDrives};
            });
        }
    };
    cb.GetExifRotateSetting = [] { return IsExifRotateEnabled() ? 1 : 0; };
    cb.GetOriginalsSetting = [this](CDataManager*) {
        COptions* o = GetFirstOptions();
        return o ? ReadSetting<CFileOperationOptions>(o, &COptions::GetFileOperationOptions,
                                                      [](CFileOperationOptions& g) { return g.SaveOriginals; })
                 : 0;
    };
    cb.GetDecodeSetting = [this](int& value) {
        COptions* o = GetFirstOptions();
        value = o ? ReadSetting<CFileListOptions>(o, &COptions::GetFileListOptions,
                                                  [](CFileListOptions& g) { return g.GenerateHighQualityThumb; })
                  : 1;
    };
    cb.GetSortSetting = [this](int& value) {
        if (COptions* o = GetFirstOptions())
            value = ReadSetting<CFileListOptions>(o, &COptions::GetFileListOptions,
                                                  [](CFileListOptions& g) { return g.UseSmartCompare; });
    };
    cb.GetCacheSetting = [this](CDataManager*) {
        COptions* o = GetFirstOptions();
        return o ? ReadSetting<CDisplayOptions>(o, &COptions::GetDisplayOptions,
                                                [](CDisplayOptions& g) { return g.UseRAWEmbeddedPreview; })
                 : 0;
    };
    cb.GetEntryDisplaySetting = [this](CDataManager*) {
        COptions* o = GetActiveOptions();
        return o ? ReadSetting<CFileListOptions>(o, &COptions::GetFileListOptions,
                                                 [](CFileListOptions& g) { return g.EmbedPendingForTagged; })
                 : 0;
    };
    cb.GetMobileSyncSetting = [this](CDataManager*) {
        COptions* o = GetActiveOptions();
        return o ? ReadSetting<CTolvexSyncOptions>(o, &COptions::GetSyncOptions,
                                                   [](CTolvexSyncOptions& g) { return g.ShowRootOnFolderTree; })
                 : 0;
    };
    // New catalogs go to the catalogs folder of the user's local data.
    cb.GetCatalogFolder = [](std::string& folder) {
        const fs::path local = sys::GetKnownFolderPath(sys::FOLDERID_LocalAppData);
        if (!local.empty()) folder = (local / "QEL Systems" / "Catalogs" / "110Rir").string();
    };
}

void CTolvexApp::AddBroadcastCallbacks(cat::CCatalogCallbacks& cb) {
    cb.NotifyEntriesRemoved = [this](CDirRefTable& removed) { BroadcastDirEntriesDeleted(removed); };
    cb.NotifyEntriesChanged = [this](CDirRefTable& changed, int flag) { BroadcastDirEntriesToFrames(changed, flag); };
    cb.NotifyEntryUpdated = [this](const DirEntryRefCountPtr& entry) { BroadcastDirEntryUpdated(entry); };
    cb.CollectFramesShowing = [this](const std::string& folder, std::vector<void*>& frames) {
        std::vector<IBrowser*> stopped;
        StopBrowserFolderWatching(folder, stopped);
        frames.insert(frames.end(), stopped.begin(), stopped.end());
    };
    cb.ReloadFrames = [this](const std::string& folder, std::vector<void*>& frames) {
        std::vector<IBrowser*> stopped;
        for (void* f : frames) stopped.push_back(static_cast<IBrowser*>(f));
        ResumeBrowserFolderWatching(folder, stopped);
    };
}

COptions* CTolvexApp::GetActiveOptions() const {
    for (const auto& set : m_modeWindowSets) {
        for (IModeInterface* frame : set->GetFrames()) {
            const ModeKind kind = frame->GetModeKind();
            if (frame->IsForeground() && (kind == ModeKind::Manage || kind == ModeKind::View)) return frame->GetOptions();
        }
    }
    return GetFirstOptions();
}

IModeInterface* CTolvexApp::GetActiveBrowser() const {
    std::vector<IModeInterface*> browsers;
    GetAllModeBrowsersOnly(m_modeWindowSets, browsers);
    for (IModeInterface* b : browsers)
        if (b->IsForeground()) return b;
    for (IModeInterface* b : browsers)
        if (b->HasWindow() && b->IsVisible() && b->IsEnabled()) return b;
    return nullptr;
}

namespace {

std::vector<IModeInterface*> CollectModeWindows(const ModeWindowSetList& sets) {
    std::vector<IModeInterface*> out;
    for (const auto& set : sets)
        for (IModeInterface* frame : set->GetFrames())
            if (frame->HasWindow()) out.push_back(frame);
    return out;
}

}  // namespace

void CTolvexApp::ShowAllModeWindows(int show) {
    std::vector<IModeInterface*> windows = CollectModeWindows(m_modeWindowSets);
    if (!show) {
        m_windowsHidden = 1;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (!(*it)->IsVisible()) continue;
            m_hiddenWindows.insert(*it);
            (*it)->HideWindow();
        }
        return;
    }
    bool restored = false;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (m_hiddenWindows.count(*it)) {
            (*it)->RestoreWindow();
            restored = true;
        }
    }
    if (!restored) {
        std::vector<IModeInterface*> browsers;
        GetAllModeBrowsersOnly(m_modeWindowSets, browsers);
        for (auto it = browsers.rbegin(); it != browsers.rend(); ++it)
            if ((*it)->HasWindow()) (*it)->RestoreWindow();
    }
    m_windowsHidden = 0;
    m_hiddenWindows.clear();
}

void CTolvexApp::RefreshAllWindowsStyle() {
    sys::DebugOut("Window style refresh: visual manager colours skipped: the themed visual manager is not built yet\n");
    for (IModeInterface* frame : CollectModeWindows(m_modeWindowSets)) frame->OnSysColorChange();
}

bool CTolvexApp::EnsureNoViewerBusy(
    const std::function<void(const std::string& caption, const std::string& text)>& warn) const {
    std::vector<IModeInterface*> viewers;
    GetAllViewers(m_modeWindowSets, viewers);
    for (IModeInterface* v : viewers) {
        if (v->HasWindow() && v->IsOperationRunning()) {
            if (warn) warn(LoadOptionsString(297), LoadOptionsString(298));
            return false;
        }
    }
    return true;
}

namespace {

// Every browser, then every viewer, as browsing interfaces.
std::vector<IBrowser*> BroadcastReceivers(const ModeWindowSetList& sets) {
    std::vector<IModeInterface*> frames;
    GetAllModeBrowsers(sets, frames);
    GetAllViewers(sets, frames);
    std::vector<IBrowser*> out;
    for (IModeInterface* f : frames)
        if (IBrowser* b = f ? f->GetBrowser() : nullptr) out.push_back(b);
    return out;
}

std::unique_ptr<CDirRefTable> CopyTable(const CDirRefTable& table) {
    auto copy = std::make_unique<CDirRefTable>();
    for (std::int32_t i = 0; i < table.GetCount(); ++i) copy->Add(table.GetAt(i));
    return copy;
}

void LogEngineSkipped(const char* what) {
    sys::DebugOut("Broadcast: background engine %s skipped: the background engine is not built yet\n", what);
}

}  // namespace

void CTolvexApp::BroadcastDirEntriesAdded(DirEntryRefCountPtr folder, CDirRefTable& table, std::int32_t flags) {
    for (IBrowser* b : BroadcastReceivers(m_modeWindowSets)) b->OnDirEntriesAdded(folder, table, flags);
}

void CTolvexApp::BroadcastDirEntriesDeleted(CDirRefTable& table) {
    for (IBrowser* b : BroadcastReceivers(m_modeWindowSets)) b->OnDirEntriesDeleted(table);
    LogEngineSkipped("task removal");
}

void CTolvexApp::BroadcastDirEntriesToFrames(const CDirRefTable& table, std::int32_t flag) {
    for (IBrowser* b : BroadcastReceivers(m_modeWindowSets)) b->PostTableMessage(kMsgDirEntriesChanged, CopyTable(table));
    if (flag == 0) LogEngineSkipped("change notice");
}

void CTolvexApp::BroadcastDirEntrySwapped(DirEntryRefCountPtr oldEntry, DirEntryRefCountPtr newEntry) {
    for (IBrowser* b : BroadcastReceivers(m_modeWindowSets)) b->OnDirEntrySwapped(oldEntry, newEntry);
}

void CTolvexApp::BroadcastDirEntriesReplaced(const CDirEntryReplacement& replacement) {
    std::int32_t pending = 1;
    for (IBrowser* b : BroadcastReceivers(m_modeWindowSets)) b->OnDirEntriesReplaced(replacement, &pending);
}

void CTolvexApp::BroadcastDirEntryUpdated(const DirEntryRefCountPtr& entry) {
    for (IBrowser* b : BroadcastReceivers(m_modeWindowSets)) {
        auto one = std::make_unique<CDirRefTable>();
        one->Add(entry);
        b->PostTableMessage(kMsgDirEntriesUpdated, std::move(one));
    }
}

void CTolvexApp::NotifyAllModeFrames(UpdateType& update) {
    ForEachModeInterface([&](IModeInterface* frame) {
        if (IBrowser* b = frame->GetBrowser())
            if (Observable* hub = b->GetHub()) hub->Notify(&update);
        return true;
    });
}

void CTolvexApp::SaveAllFrameAccelerators() {
    std::vector<IModeInterface*> frames;
    GetAllModeBrowsersOnly(m_modeWindowSets, frames);
    GetAllViewers(m_modeWindowSets, frames);
    for (IModeInterface* f : frames)
        if (IBrowser* b = f->GetBrowser()) b->SaveAccelerators();
}

void CTolvexApp::StopBrowserFolderWatching(const std::string& folder, std::vector<IBrowser*>& stopped) {
    std::vector<IModeInterface*> frames;
    GetAllModeBrowsersOnly(m_modeWindowSets, frames);
    for (IModeInterface* f : frames) {
        IBrowser* b = f->GetBrowser();
        if (!b) continue;
        try {
            if (b->StopWatchingFolder(folder)) stopped.push_back(b);
        } catch (...) {
            // One frame's watcher failing does not keep the others watching.
        }
    }
}

void CTolvexApp::ResumeBrowserFolderWatching(const std::string& folder, const std::vector<IBrowser*>& stopped) {
    for (IBrowser* b : stopped) {
        try {
            b->WatchFolder(folder);
        } catch (...) {
        }
    }
}

void CTolvexApp::RefreshAllBrowserViews() {
    std::vector<IModeInterface*> frames;
    GetAllModeBrowsers(m_modeWindowSets, frames);
    for (IModeInterface* f : frames)
        if (IBrowser* b = f->GetBrowser()) b->RefreshCurrentView();
}

int CTolvexApp::ConnectCatalogNotifications() {
    // The receiver is made with the catalog and given to it as it starts;
    // without it the catalog has none.
    if (!m_notificationHandlers) return 0;
    std::vector<IModeInterface*> frames;
    GetAllModeBrowsers(m_modeWindowSets, frames);
    GetAllViewers(m_modeWindowSets, frames);
    GetAllPhotosFrames(m_modeWindowSets, frames);
    for (IModeInterface* f : frames) {
        IBrowser* b = f->GetBrowser();
        if (b && m_notificationHandlers->AddFrame(b)) b->SetNotificationHandlers(m_notificationHandlers.get());
    }
    return 1;
}

bool CTolvexApp::OnModeWindowClosed(IModeInterface* frame) {
    for (auto it = m_modeWindowSets.begin(); it != m_modeWindowSets.end(); ++it) {
        if (!(*it)->RemoveModeWindow(frame)) continue;
        m_hiddenWindows.erase(frame);
        if ((*it)->IsEmpty()) m_modeWindowSets.erase(it);
        break;
    }
    if (!m_modeWindowSets.empty()) return false;
    auto global = GetGlobalOptions();
    return SharedLocked<CGlobalOptions>::Lock(global)->RunInTray == 0;
}

void CTolvexApp::CloseCatalogWhenUnused(CDataManager* dataManager) {
    for (const auto& set : m_modeWindowSets) {
        if (set->GetDataManager() == dataManager) return;
    }
    sys::DebugOut("Catalog unused: background engine, keyword-tree cache and metadata group definitions skipped: "
                  "not built yet\n");
}

std::string CTolvexApp::GetCatalogBasePath() {
    fs::path p = GetCatalogPath();
    return p.replace_extension().string();
}

COptions* CTolvexApp::GetFirstOptions() const { return m_optionSets.empty() ? nullptr : m_optionSets.front().get(); }

int CTolvexApp::InitInstance(const StartupEnvironment& env) {
    m_programFile = env.programFile;
    using O = StepOutcome;
    SetApplicationMainThread();
    Step(1, "user-interface thread", O::Done);
    Step(2, "exception policy", O::NotApplicable, "no user-mode exception policy");
    Step(3, "crash dump writer", O::Skipped, "crash filters and dumps are not built yet");
    Step(4, "visual style hooking heap", O::NotApplicable, "no API hooking");
    sys::DebugOut("\nTolvex starting...\n");
    Step(5, "starting text", O::Done);
    Step(6, "dynamic thread adjustment", O::NotApplicable, "parallel loops size themselves");
    Step(7, "first crash filter", O::Skipped, "crash filters are not built yet");
    Step(8, "mouse-wheel forwarding", O::NotApplicable, "the toolkit sends the wheel to the window under the pointer");
    Step(9, "file-list group table lock", O::Skipped, "the file list is not built yet");
    Step(10, "archive folders", O::Skipped, "archive folders are not built yet");
    Step(11, "GDI+", O::NotApplicable, "drawing is Cairo");

    // The resource library: the language's string table under resources/.
    bool languageRead = false;
    std::string failedLibrary;
    const bool loaded = LoadResourceLanguageLibrary(
        env.programFile.string(), env.resourceFolder,
        [&](std::uint16_t language) {
            languageRead = true;
            if (env.onLanguageLoaded) env.onLanguageLoaded(language);
        },
        [&](const std::string& library) {
            languageRead = true;
            failedLibrary = library;
        },
        &m_language);
    if (!languageRead) {
        Step(12, "resource language", O::Stopped, "the stored language is no language number");
        return 0;
    }
    Step(12, "resource language", O::Done, std::to_string(m_language));
    if (!loaded) {
        const std::string message = "Failed to load " + failedLibrary;
        if (env.host) env.host->ShowWarning(message);
        Step(13, "resource library", O::Stopped, message);
        return 0;
    }
    Step(13, "resource library", O::Done);
    Step(14, "identifier pools", O::Skipped, "the category and keyword trees are not built yet");
    Step(15, "splash window", O::Skipped, "the splash window is not built yet");
    if (!__builtin_cpu_supports("sse")) {
        if (env.host) env.host->ShowWarning(LoadOptionsString(387));
        Step(16, "processor check", O::Stopped, "no SSE");
        return 0;
    }
    Step(16, "processor check", O::Done);
    std::setlocale(LC_CTYPE, "");
    Step(17, "character-type locale", O::Done);
    // Paths of the command line were resolved against the starting folder,
    // which the program keeps (env.startFolder); the program's folder becomes
    // the current one only for what start-up loads from beside the program.
    if (!env.programFile.empty() && ::chdir(env.programFile.parent_path().c_str()) == 0) {
        Step(18, "program folder current", O::Done);
    } else {
        Step(18, "program folder current", O::Skipped, "no program folder");
    }
    Step(19, "help launcher", O::Skipped, "help is not built yet");
    Step(20, "window ghosting", O::NotApplicable);
    Step(21, "application information", O::Skipped, "the application information object is not built yet");
    Step(22, "OLE", O::NotApplicable);

    m_regKey = std::make_unique<CRegistryKey>();
    m_regKey->CreateWriteKey(sys::HKEY_LOCAL_MACHINE, kAppRegistryRoot);
    m_regKey->CreateFallbackWriteKey(sys::HKEY_CURRENT_USER, kAppRegistryRoot);
    m_regKey->OpenReadKey(sys::HKEY_CURRENT_USER, kAppRegistryRoot);
    m_regKey->OpenFallbackReadKey(sys::HKEY_LOCAL_MACHINE, kAppRegistryRoot);
    Step(23, "application registry key", O::Done);
    {
        auto global = GetGlobalOptions();
        const int filter = SharedLocked<CGlobalOptions>::Lock(global)->UseExceptionFilter;
        Step(24, "crash filter choice", O::Skipped,
             std::string("\"UseExceptionFilter\" is ") + (filter ? "1" : "0") + "; crash filters are not built yet");
    }
    m_instanceInitialised = 1;
    Step(25, "instance initialised", O::Done);
    Step(26, "common controls", O::NotApplicable, "the toolkit's controls need no set-up");
    Step(27, "operating-system flags", O::NotApplicable);
    m_helpFile = kAppHelpFile;
    Step(28, "help file name", O::Done);
    Step(29, "file-association description", O::NotApplicable, "associations are desktop entries");
    m_appName = LoadOptionsString(57344);
    if (m_appName.empty()) m_appName = kAppTitle;
    Step(30, "application name", O::Done, m_appName);
    Step(31, "registry company key", O::Done, "QEL Systems");
    Step(32, "toolkit registry base", O::Skipped, "the docking toolkit's workspace is not built yet");
    Step(33, "background engine", O::Skipped, "the background engine is not built yet");
    if (IsFeatureEnabled(kFeatureActions)) {
        auto global = GetGlobalOptions();
        SharedLocked<CGlobalOptions>::Lock(global)->SetActionsPath(GetDefaultActionsFolder());
        Step(34, "actions", O::Skipped, "actions folder set; action scripts are not built yet");
    } else {
        Step(34, "actions", O::Skipped, "feature off");
    }
    m_optionSets.push_back(std::make_unique<COptions>(kAppRegistryRoot));
    Step(35, "first option set", O::Done);
    Step(36, "Photoshop-compatible filters", O::Skipped,
         IsFeatureEnabled(kFeaturePhotoshopFilters) ? "the filter host is not built yet" : "feature off");

    // Call-back tables of the catalog layer.
    {
        cat::CCatalogCallbacks callbacks;
        callbacks.PrepareCatalogNotifications = [this] { return ConnectCatalogNotifications(); };
        AddSettingCallbacks(callbacks);
        AddBroadcastCallbacks(callbacks);
        callbacks.SetCurrentCatalog = [this](const std::string& file) {
            auto global = GetGlobalOptions();
            SharedLocked<CGlobalOptions>::Lock(global)->SetDBFile(file, true);
            m_catalogPath = file;
        };
        callbacks.CloseMainWindow = [host = env.host] {
            if (host) host->CloseAllModeFramesAndQuit();
        };
        if (env.toolkitRunning && env.addCatalogWindows) {
            env.addCatalogWindows(callbacks);
            m_catalogWindowsAdded = 1;
        }
        cat::SetCatalogCallbacks(callbacks);
        Step(37, "call-back tables", O::Done,
             m_catalogWindowsAdded ? "catalog" : "catalog, without windows: no toolkit");
    }
    Step(38, "application image list", O::NotApplicable, "no shell image lists");
    Step(39, "XML parser and transformer", O::Skipped, "nothing here uses them yet");
    Step(40, "XMP namespaces", O::Skipped, "registered by the metadata model on first use");
    m_threadLibraryStarted = StartThreadLibrary(m_language) ? 1 : 0;
    Step(41, "thread library", m_threadLibraryStarted ? O::Done : O::Skipped, m_threadLibraryStarted ? "" : "did not start");
    Step(42, "rich edit", O::NotApplicable);
    Step(43, "special folders", O::Skipped, "the directory-entry model's folder cache is not built yet");
    m_tempFolder = CreateProcessTempFolder();
    if (!m_tempFolder.empty()) m_fileToTempFiles = std::make_unique<CFileToTempFileManager>(m_tempFolder);
    Step(44, "temporary folder", m_tempFolder.empty() ? O::Skipped : O::Done, m_tempFolder.string());
    Step(45, "toolkit DPI and managers", O::NotApplicable, "the toolkit follows the screen");

    // Leftovers of a run that did not end cleanly.
    const std::string tableFolder = GetCatalogBasePath();
    Step(46, "catalog table folder", O::Done, tableFolder);
    {
        CRegistryKey key(sys::HKEY_CURRENT_USER, kAppRegistryRoot);
        if (key.GetDWORD("CrashDetected", 0) != 0) {
            const int n = DeleteOwnTemporaryTables(sys::GetTempPath());
            Step(47, "crash leftovers", O::Done,
                 "the last run did not end cleanly: " + std::to_string(n) + " temporary table file(s) deleted");
        } else {
            key.SetDWORD("CrashDetected", 1);
            Step(47, "crash leftovers", O::Done, "none; marked as running");
        }
    }
    Step(48, "metadata group tables", O::Skipped, "made by the metadata model on first use");
    Step(49, "bitmap factory", O::Skipped, "bitmaps need no factory here");
    Step(50, "OpenCL and GPU drawing", O::Skipped, "GPU rendering is not built yet");
    Step(51, "metadata synchronisation tables", O::Skipped, "the metadata model sorts its tables itself");
    Step(52, "visual style", O::Skipped, "the themed visual manager is not built yet");
    Step(53, "tool-bar images", O::Skipped, "mode tool bars are not built yet");
    Step(54, "progress factory", O::Skipped, "the program's progress windows are not built yet");
    Step(55, "portable-device manager", O::Skipped, "devices are not built yet");
    Step(56, "image-source cache", O::Skipped, "not built yet");
    Step(57, "earlier edition's sets", O::Skipped, "settings migration is not built yet");
    Step(58, "develop call-backs", O::Skipped, "the develop page is not built yet");

    int result = 1;
    if (env.args.empty() && !HasModeFrameCreator(ModeKind::View)) {
        Step(59, "command line", O::Skipped, "the View frame is not built yet: running in the tray");
    } else if (env.host) {
        ViewerStartOptions start;
        result = ParseCommandLine(*env.host, &start, env.args, env.startFolder);
        Step(59, "command line", O::Done, result ? "run" : "end after start-up");
    } else {
        Step(59, "command line", O::Skipped, "no frames to open");
    }
    Step(60, "component manager", O::Skipped, "hosted components are not built yet");

    // The catalog, through the request layer's data manager.
    if (result) {
        m_notificationHandlers = std::make_unique<CDBNotificationHandlers>();
        m_requestLayerStarted = cat::StartCatalogRequestLayer(m_notificationHandlers.get());
        if (!m_requestLayerStarted) {
            Step(61, "catalog", O::Stopped, "the catalog request layer did not start");
            return 0;
        }
        // The same data manager every mode window set will share.
        CDataManager* dm = GetDataManager(tableFolder, 0, nullptr, nullptr);
        if (!dm->ConnectCatalog()) {
            Step(61, "catalog", O::Stopped, "the catalog cannot be opened");
            return 0;
        }
        Step(61, "catalog", O::Done, tableFolder);
    } else {
        Step(61, "catalog", O::Skipped, "the program ends after start-up");
    }
    Step(62, "background engine start", O::Skipped, "the background engine is not built yet");
    Step(63, "mobile sync", O::Skipped, "mobile sync is not built yet");
    Step(64, "keyword-tree cache", O::Skipped, "the keyword tree is not built yet");
    Step(65, "component host adapter", O::Skipped, "hosted components are not built yet");
    if (env.host && env.toolkitRunning) {
        Step(66, "tray window", O::Done, "made by the program's main");
    } else {
        Step(66, "tray window", O::Skipped, "no toolkit");
    }
    Step(67, "usage reports", O::Skipped, "the usage tracker is not built yet");
    Step(68, "scheduled notifications", O::Done, CancelScheduledNotifications() ? "earlier ones cancelled" : "none to cancel");
    sys::DebugOut("Startup complete.\n");
    return result;
}

int CTolvexApp::ExitInstance() {
    using O = StepOutcome;
    Down(1, "mouse-wheel forwarding", O::NotApplicable);
    Down(2, "visual style hooking heap", O::NotApplicable);
    m_regKey.reset();
    Down(3, "application registry key", O::Done);
    if (m_instanceInitialised) {
        Down(4, "frames", O::Done, "closed by the main loop");
        Down(5, "toolkit state", O::NotApplicable);
        Down(6, "mobile sync", O::Skipped, "not built yet");
        Down(7, "portable-device manager", O::Skipped, "not built yet");
        Down(8, "component manager", O::Skipped, "not built yet");
        Down(9, "file-list group table lock", O::Skipped, "not built yet");
        Down(10, "category tree", O::Skipped, "not built yet");
        Down(11, "keyword tree", O::Skipped, "not built yet");
        Down(12, "metadata group tables", O::Skipped, "kept by the metadata model");
        m_dataManager.reset();
        Down(13, "catalog", O::Done);
        if (m_requestLayerStarted) {
            cat::StopCatalogRequestLayer();
            cat::CloseCatalogRequestLayer();
            m_requestLayerStarted = 0;
            Down(14, "catalog request layer", O::Done);
        } else {
            Down(14, "catalog request layer", O::Skipped, "not started");
        }
        if (m_catalogWindowsAdded) cat::SetCatalogCallbacks(cat::CCatalogCallbacks());
        m_notificationHandlers.reset();
        Down(15, "catalog notification handlers", O::Done);
        Down(16, "XMP and XML", O::Skipped, "nothing to end");
        // Option sets first, then the global group: each writes itself back.
        m_optionSets.clear();
        {
            // A clean end: the next start has no leftovers to clear.
            CRegistryKey key(sys::HKEY_CURRENT_USER, kAppRegistryRoot);
            key.SetDWORD("CrashDetected", 0);
        }
        m_globalHandle.Release();
        m_global.reset();
        Down(17, "global settings", O::Done);
        Down(18, "plug-in manager", O::Skipped, "started by the image code when used");
        Down(19, "usage tracker and application information", O::Skipped, "not built yet");
    }
    Down(20, "archive folders", O::Skipped, "not built yet");
    Down(21, "help launcher", O::Skipped, "not built yet");
    Down(22, "lens and slide-show libraries", O::Skipped, "not loaded");
    if (m_restartOnExit && !m_programFile.empty()) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(m_programFile.c_str(), m_programFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Down(23, "restart", O::Done);
    }
    Down(24, "resource library", O::Done);
    Down(25, "action scripts", O::Skipped, "not built yet");
    Down(26, "colour-profile cache folder", O::Skipped, "the profile cache empties its own folder");
    if (m_threadLibraryStarted) {
        StopThreadLibrary();
        m_threadLibraryStarted = 0;
    }
    Down(27, "thread library", O::Done);
    m_fileToTempFiles.reset();
    if (!m_tempFolder.empty()) {
        std::error_code ec;
        fs::remove_all(m_tempFolder, ec);
        m_tempFolder.clear();
        Down(28, "temporary folder", O::Done);
    }
    return 0;
}
