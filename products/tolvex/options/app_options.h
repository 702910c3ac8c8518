// The application-wide settings groups, all kept directly in the product key:
//   CGlobalOptions        tray, start-up, catalog file and its history, file
//                         associations, OpenCL, the actions folder (one per
//                         process, held by the application object);
//   CGenericOptions       general switches, the theme and the layout of the
//                         Properties pane's information page;
//   CDisplayOptions       dither, gamma, animation, overlays, backup reminder;
//   CFileOperationOptions delete confirmations, the open dialog, save-as and
//                         copy switches;
//   CFileCacheOptions     the thumbnail cache folder;
//   CMoveCopyOptions      the move/copy collision dialog.
// Each writes its values again from its destructor.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/containers/table.h"
#include "products/tolvex/options/actions_options.h"
#include "products/tolvex/options/options_template.h"

// Where the program starts with the desktop session: an XDG autostart entry
// running "<program> /tray". $TOLVEX_AUTOSTART_DIR, else
// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::filesystem::path GetAutostartEntryPath();
// The command of the autostart entry; empty when there is none.
std::string ReadAutostartCommand();
// Writes (atomically) or removes the entry; false when that failed.
bool WriteAutostartCommand(const std::string& command);
bool RemoveAutostartEntry();

class CGlobalOptions : public COptionsTemplate {
public:
    explicit CGlobalOptions(std::string keyPath);
    ~CGlobalOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override {}

    // Trims `path`, makes it the catalog file and moves it to the end of
    // the history (an entry equal to it ignoring case is removed first);
    // `writeNow` stores "DBFile" at once.
    void SetDBFile(const std::string& path, bool writeNow);
    void SetActionsPath(const std::string& path);
    // Stores the actions folder with the actions key's watcher paused, so it
    // never reports our own write.
    void SaveActionsPath();
    CActionsOptions* GetActionsOptions() const { return m_actions.get(); }

    int RunInTray = 0;
    int ShowTrayIcon = 0;
    int ShowNewDeviceDlg = 1;
    int AutoDetectInserts = 1;
    int FileAssocState = 0;  // run-time state of the file-association step
    int RunOnStartup = 0;
    int UseExceptionFilter = 1;
    int ShowQuickStart = 1;
    int ShowStartupWizard = 1;
    int EnableOpenCL = 1;
    int MobileSyncDlgShown = 0;
    std::string DBFile;
    std::string SavedSearchesFolder;
    std::string MetadataPresetsFolder;
    std::vector<std::string> DBFileHistory;
    int FileAssocsDoNotAskMeAgain = 0;
    int FileAssocsOption = 0;

    // At most this many history entries are stored (the newest).
    static constexpr std::size_t kStoredHistory = 10;

private:
    std::unique_ptr<CActionsOptions> m_actions;
};

// One row of the Properties pane's information page: a title row (its text,
// tag and group -1) or a metadata field row (no title, its tag and group).
struct CCustomPropertyData {
    int IsTitle = 0;
    int IsCollapsed = 0;
    std::string Title;
    int Tag = -1;
    int Group = -1;
};

// Supplies the texts of string ids (ui::TryLoadString fits); without one,
// the built-in English texts (the resource library's) are used.
using OptionsStringLoader = bool (*)(unsigned int id, std::string* out);
void SetOptionsStringLoader(OptionsStringLoader loader);
std::string LoadOptionsString(unsigned int id);

class CGenericOptions : public COptionsTemplate {
public:
    explicit CGenericOptions(std::string keyPath);
    ~CGenericOptions() override;

    void Load() override;
    void Save() override;
    // Keeps "LockContext", the theme and the information-page layout.
    void SetDefaults() override;

    int LockContext = 1;
    int StretchWallpaper = 1;
    int ShowShellContextAsDefault = 0;
    int AutoRotateBrowserWarning = 1;
    int AutoRotateViewerWarning = 1;
    std::string Theme;
    Table<CCustomPropertyData> PropertyRows;
    int PropertyPaneInfoCount = -1;
    std::string PropertyPaneTitle;
    int PropertyPaneHeaderRow1 = 1;
    int PropertyPaneHeaderRow2 = 1;

private:
    void BuildDefaultLayout();
};

class CDisplayOptions : public COptionsTemplate {
public:
    explicit CDisplayOptions(std::string keyPath);
    ~CDisplayOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    int Dither8 = 1;
    int Dither16 = 1;
    int Dither8PV = 1;
    int Dither16PV = 1;
    int Dither8TN = 1;
    int Dither16TN = 1;
    int UseGamma = 0;
    // Never 0 or below after Load: such a stored value (or a text that is no
    // number) would black out or invert every image, so it reads as 1.0.
    double GammaVal = 1.0;
    int ViewingResampleLevel = 0;
    int UseImageAnimation = 1;
    int SelectionOverlayColor = 255;
    int MaskOverlayColor = 255;
    int SelectionOverlayType = 0;
    int MaskOverlayType = 2;
    int SelectionOverlayAlpha = 75;
    int MaskOverlayAlpha = 75;
    int ShowBackupReminder = 1;
    int BackupTimeInterval = 2;
    int UseRAWEmbeddedPreview = 1;
};

class CFileOperationOptions : public COptionsTemplate {
public:
    explicit CFileOperationOptions(std::string keyPath);
    ~CFileOperationOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    int ShowOpenPreview = 1;
    int OpenDefFilter = 0;
    std::string OpenFolder;
    int ConfirmDelete = 1;
    int UseRecycleBin = 1;
    int ConfirmDirectoryDelete = 1;
    int ConfirmReadOnly = 1;
    int RenameSeparator = '_';
    int SaveClipFormatID = 0;
    int SASEmbedColorProfile = 1;
    int ShowMoveToPrivateFolderWarning = 1;
    int SaveAsPreserveDBInfo = 1;
    int CopyPreserveDBInfo = 1;
    int SaveAsPreserveMetadata = 1;
    int SaveOriginals = 1;
    int SaveAsPreserveDevelopSettings = 0;
};

class CFileCacheOptions : public COptionsTemplate {
public:
    // Loads at once.
    explicit CFileCacheOptions(std::string keyPath);
    ~CFileCacheOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override {}

    std::string ThumbCachePath;
    std::string ThumbCacheOldFiles;
};

class CMoveCopyOptions : public COptionsTemplate {
public:
    explicit CMoveCopyOptions(std::string keyPath);
    ~CMoveCopyOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override {}

    int MoveCopyCollideAction = 0;
    int MoveCopyTab = 0;
    int MoveCopyShowImages = 1;
    int MoveCopyScrollUnison = 1;
};
