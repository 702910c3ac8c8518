// CTolvexApp: the program's application object. InitInstance brings the
// program up in a fixed order and logs every step (sys::DebugOut) as done,
// skipped (naming the part of the program that is not there yet) or not
// applicable on Linux; ExitInstance takes it down in order. The toolkit side
// (event loop, tray icon, signals) is the program's main, which calls these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/containers/shared_locked.h"
#include "products/tolvex/app/db_notification_handlers.h"
#include "products/tolvex/app/mode_window_set.h"
#include "products/tolvex/commandline/command_line.h"

class CDataManager;
struct UpdateType;
class CGlobalOptions;
class COptions;
class CRegistryKey;
class CFileToTempFileManager;
namespace cat {
struct CCatalogCallbacks;
}

inline constexpr const char* kAppRegistryRoot = "Software\\QEL Systems\\Tolvex Photo Editor\\110";
inline constexpr const char* kAppHelpFile = "TolvexPhotoEditor11.chm";
inline constexpr const char* kAppTitle = "Tolvex Photo Editor";

// What start-up is given by the program's main.
struct StartupEnvironment {
    std::vector<std::string> args;     // after the program name
    std::filesystem::path startFolder;  // the folder the program was started from
    std::filesystem::path programFile;  // the running program
    std::filesystem::path resourceFolder;  // the resource library ("resources")
    bool toolkitRunning = false;  // the user-interface toolkit is up (windows can be made)
    ICommandLineHost* host = nullptr;  // the command line's frames and messages
    // Puts the catalog layer's windows into its call-back table (needs the
    // toolkit running).
    std::function<void(cat::CCatalogCallbacks&)> addCatalogWindows;
    // The user interface takes the language of the resource library.
    std::function<void(std::uint16_t)> onLanguageLoaded;
};

class CTolvexApp {
public:
    CTolvexApp();
    ~CTolvexApp();
    CTolvexApp(const CTolvexApp&) = delete;
    CTolvexApp& operator=(const CTolvexApp&) = delete;

    // 1: run the main loop; 0: end (after ExitInstance).
    int InitInstance(const StartupEnvironment& env);
    int ExitInstance();

    static const char* GetRegistryRoot() { return kAppRegistryRoot; }
    // The process-wide settings group, made and loaded on first use.
    SharedLocked<CGlobalOptions> GetGlobalOptions();
    // The catalog file named by "DBFile", and that path without its extension.
    std::string GetCatalogPath();
    std::string GetCatalogBasePath();
    CDataManager* GetDataManager() const { return m_dataManager.get(); }
    // The single catalog data manager, made on the first call; later calls get
    // the same one whatever path they pass. `services` and `settings` may be null.
    CDataManager* GetDataManager(const std::string& catalogBasePath, int storeMaxThumbSize,
                                 const ModeServiceHandles* services, const DataManagerSettings* settings);

    // A new mode window set with a Manage (or View) frame in it, made by the
    // kind's registered creator; null without a data manager or a creator.
    IModeInterface* CreateBrowserFrame(ModeFrameParams& params);
    IModeInterface* CreateViewerFrame(ModeFrameParams& params);
    const ModeWindowSetList& GetModeWindowSets() const { return m_modeWindowSets; }
    std::shared_ptr<CActionsCategoryManagerFactory> GetActionsCategoryManagerFactory() const { return m_categoryFactory; }
    std::shared_ptr<CActionScriptManager> GetActionScriptManager() const { return m_actionScriptManager; }

    // Visit the first frame of a kind in each set, in set order; false as soon
    // as the function answers false. An empty function throws
    // std::bad_function_call when it is called.
    using FrameVisitor = std::function<bool(IModeInterface*)>;
    bool ForEachPeopleFrame(const FrameVisitor& fn) const;
    bool ForEachStatisticsFrame(const FrameVisitor& fn) const;
    bool ForEachViewer(const FrameVisitor& fn) const;
    bool ForEachOnlineFrame(const FrameVisitor& fn) const;
    bool ForEachPhotosFrame(const FrameVisitor& fn) const;
    bool ForEachBrowser(const FrameVisitor& fn) const;
    // Every open frame, kinds in the order People, Statistics, Viewer, Online,
    // Photos, Browser; a false answer ends only the walk over its kind.
    void ForEachModeInterface(const FrameVisitor& fn) const;

    // The option set of the foreground Manage or View frame, else the first
    // option set; null when there is none.
    COptions* GetActiveOptions() const;
    // The foreground Manage frame, else the first visible and enabled one.
    IModeInterface* GetActiveBrowser() const;
    // "en" until the application information is there.
    void GetLanguageCode(std::string& out) const { out = "en"; }
    // Hides every visible mode window (remembering which), or brings them back;
    // when none of the remembered windows is left, every Manage frame is restored.
    void ShowAllModeWindows(int show);
    bool AreModeWindowsHidden() const { return m_windowsHidden != 0; }
    // After a theme or display option changed: every frame redraws in the new style.
    void RefreshAllWindowsStyle();
    // False (after `warn` with the caption and the text) when a viewer is busy.
    bool EnsureNoViewerBusy(const std::function<void(const std::string& caption, const std::string& text)>& warn) const;

    // Changed directory entries, told to every browser (each set's Manage
    // browser, then the one inside its Online frame), then every viewer.
    void BroadcastDirEntriesAdded(DirEntryRefCountPtr folder, CDirRefTable& table, std::int32_t flags);
    void BroadcastDirEntriesDeleted(CDirRefTable& table);
    // Posted: each frame gets its own copy of the table.
    void BroadcastDirEntriesToFrames(const CDirRefTable& table, std::int32_t flag);
    void BroadcastDirEntrySwapped(DirEntryRefCountPtr oldEntry, DirEntryRefCountPtr newEntry);
    // The first Manage browser does the replacement; every frame is told.
    void BroadcastDirEntriesReplaced(const CDirEntryReplacement& replacement);
    void BroadcastDirEntryUpdated(const DirEntryRefCountPtr& entry);
    void NotifyAllModeFrames(UpdateType& update);
    void SaveAllFrameAccelerators();
    // Around work on a watched folder: the Manage browsers watching it stop,
    // and are collected into `stopped`; then they watch it again.
    void StopBrowserFolderWatching(const std::string& folder, std::vector<IBrowser*>& stopped);
    void ResumeBrowserFolderWatching(const std::string& folder, const std::vector<IBrowser*>& stopped);
    void RefreshAllBrowserViews();

    // The catalog's change receiver (made with the catalog) and the
    // connection of every open browser, viewer and Photos frame to it: 0
    // when the catalog took no receiver, else 1.
    CDBNotificationHandlers* GetNotificationHandlers() const { return m_notificationHandlers.get(); }
    int ConnectCatalogNotifications();

    // The catalog layer's call-backs that read settings (from the first or
    // the active option set, with the defaults the layer expects without one).
    void AddSettingCallbacks(cat::CCatalogCallbacks& callbacks);
    // The catalog layer's entry changes and folder-watch pauses, to the frames.
    void AddBroadcastCallbacks(cat::CCatalogCallbacks& callbacks);

    // A frame's window went away: it leaves its set, and an emptied set is
    // dropped. True when no set remains and the program is not kept in the
    // tray ("RunInTray"), i.e. the program should end.
    bool OnModeWindowClosed(IModeInterface* frame);
    // Called by a frame after it left its set: when no set uses the data
    // manager any more, the services bound to the catalog are let go (the data
    // manager itself stays for the next frame).
    void CloseCatalogWhenUnused(CDataManager* dataManager);
    // The first option set (handed to hosted components); null before start-up.
    COptions* GetFirstOptions() const;
    const std::filesystem::path& GetProcessTempFolder() const { return m_tempFolder; }
    CFileToTempFileManager* GetFileToTempFileManager() const { return m_fileToTempFiles.get(); }
    std::uint16_t GetLanguage() const { return m_language; }

    bool IsInstanceInitialised() const { return m_instanceInitialised != 0; }
    void SetRestartOnExit() { m_restartOnExit = 1; }

private:
    int m_instanceInitialised = 0;
    int m_restartOnExit = 0;
    int m_threadLibraryStarted = 0;
    int m_requestLayerStarted = 0;
    int m_catalogWindowsAdded = 0;
    std::uint16_t m_language = 1033;
    std::string m_helpFile;
    std::string m_appName = kAppTitle;
    std::string m_catalogPath;
    std::filesystem::path m_tempFolder;
    std::filesystem::path m_programFile;
    std::unique_ptr<CRegistryKey> m_regKey;
    std::vector<std::unique_ptr<COptions>> m_optionSets;
    std::unique_ptr<CGlobalOptions> m_global;
    SharedLocked<CGlobalOptions> m_globalHandle;
    std::unique_ptr<CDataManager> m_dataManager;
    std::unique_ptr<CFileToTempFileManager> m_fileToTempFiles;
    ModeWindowSetList m_modeWindowSets;
    std::shared_ptr<CActionsCategoryManagerFactory> m_categoryFactory;
    std::shared_ptr<CActionScriptManager> m_actionScriptManager;  // empty: action scripts are not built
    std::unique_ptr<CDBNotificationHandlers> m_notificationHandlers;
    int m_windowsHidden = 0;
    std::set<const IModeInterface*> m_hiddenWindows;
    IModeInterface* CreateFrameWithSet(ModeKind kind, ModeFrameParams& params);
};

// The steps of start-up and shut-down, as they are logged.
enum class StepOutcome { Done, Skipped, NotApplicable, Stopped };
void LogStep(const char* phase, int number, const char* name, StepOutcome outcome, const std::string& detail = {});

// The per-process temporary folder "<temp>/TolvexPhotoEditor11/<pid>",
// made afresh; folders there untouched for more than 7 days are removed.
// Empty when there is no temporary directory.
std::filesystem::path CreateProcessTempFolder();

// Whether the standard decoder turns images by their EXIF orientation
// ("ExifRotate", on unless it says otherwise).
bool IsExifRotateEnabled();
// Deletes the files of `folder` whose names match the wildcard `pattern`
// ('*', '?'); nothing for a null pattern or a path over 260 characters.
int DeleteMatchingFiles(const std::filesystem::path& folder, const char* pattern);  // the number deleted
// Deletes a folder and everything in it, silently; nothing for an empty path.
void DeleteFolderSilently(const std::filesystem::path& folder);
// Once per user: scheduled desktop notifications of an earlier install are
// cancelled ("toast.cleared" under the product's "Info\Data" key). True when
// the cancelling was due this time.
bool CancelScheduledNotifications();

// After a run that did not end cleanly, the temporary tables our table
// engine left in `tempFolder` ("xb4tmp*" with .dbf, .fpt or .cdx): deleted.
// Other programs' files there are left alone. The number deleted.
int DeleteOwnTemporaryTables(const std::filesystem::path& tempFolder);
