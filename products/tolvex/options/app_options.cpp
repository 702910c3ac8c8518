#include "products/tolvex/options/app_options.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/util/build_features.h"
#include "platform/system/dynlib.h"
#include "platform/system/fs.h"
#include "platform/system/knownfolders.h"
#include "platform/system/text.h"

namespace {

// Build feature flags these groups follow.
constexpr int kFeatureOriginals = 2;
constexpr int kFeatureDevelopSettings = 3;
constexpr int kFeatureStartupWizard = 4;
constexpr int kFeatureOpenCL = 92;

std::string LocalAppDataPath(const char* tail) {
    const std::filesystem::path base = sys::GetKnownFolderPath(sys::FOLDERID_LocalAppData);
    return base.empty() ? std::string() : (base / tail).string();
}

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

// ---- autostart ----------------------------------------------------------------

std::filesystem::path GetAutostartEntryPath() {
    std::filesystem::path dir;
    if (const char* v = std::getenv("TOLVEX_AUTOSTART_DIR"); v && *v == '/') {
        dir = v;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        dir = std::filesystem::path(x) / "autostart";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        dir = std::filesystem::path(h) / ".config" / "autostart";
    } else {
        return {};
    }
    return dir / "tolvex.desktop";
}

std::string ReadAutostartCommand() {
    const std::filesystem::path path = GetAutostartEntryPath();
    if (path.empty()) return {};
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0) return Trim(line.substr(5));
    return {};
}

bool WriteAutostartCommand(const std::string& command) {
    const std::filesystem::path path = GetAutostartEntryPath();
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ostringstream entry;
    entry << "[Desktop Entry]\nType=Application\nName=Tolvex Photo Editor\nExec=" << command
          << "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return sys::AtomicWriteFile(path, entry.str());
}

bool RemoveAutostartEntry() {
    const std::filesystem::path path = GetAutostartEntryPath();
    std::error_code ec;
    return !path.empty() && (std::filesystem::remove(path, ec) || !ec);
}

// ---- CGlobalOptions -------------------------------------------------------------

namespace {
const opt::DwordValue<CGlobalOptions> kGlobalSwitches[] = {
    {"RunInTray", &CGlobalOptions::RunInTray, 0},
    {"ShowTrayIcon", &CGlobalOptions::ShowTrayIcon, 0},
    {"ShowNewDeviceDlg", &CGlobalOptions::ShowNewDeviceDlg, 1},
    {"AutoDetectInserts", &CGlobalOptions::AutoDetectInserts, 1},
    {"UseExceptionFilter", &CGlobalOptions::UseExceptionFilter, 1},
    {"ShowQuickStart", &CGlobalOptions::ShowQuickStart, 1},
    {"MobileSyncDlgShown", &CGlobalOptions::MobileSyncDlgShown, 0},
    {"FileAssocsDoNotAskMeAgain", &CGlobalOptions::FileAssocsDoNotAskMeAgain, 0},
    {"FileAssocsOption", &CGlobalOptions::FileAssocsOption, 0},
};
}  // namespace

CGlobalOptions::CGlobalOptions(std::string keyPath)
    : COptionsTemplate(std::move(keyPath)), m_actions(std::make_unique<CActionsOptions>()) {}

CGlobalOptions::~CGlobalOptions() {
    Save();
    m_actions.reset();
}

void CGlobalOptions::Load() {
    MetadataPresetsFolder.clear();
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kGlobalSwitches);
    ShowStartupWizard =
        IsFeatureEnabled(kFeatureStartupWizard) ? static_cast<int>(key.GetDWORD("ShowStartupWizard", 1)) : 0;
    EnableOpenCL = IsFeatureEnabled(kFeatureOpenCL) ? static_cast<int>(key.GetDWORD("EnableOpenCL", 1)) : 0;
    FileAssocState = 0;

    DBFile.clear();
    opt::ReadString(key, "DBFile", DBFile);
    if (DBFile.empty()) DBFile = LocalAppDataPath("QEL Systems/Catalogs/110Rir/Default.dbin");

    DBFileHistory.clear();
    StringTable history;
    key.GetStringList("DBFileHistory", history);
    for (const std::string* s : history) DBFileHistory.push_back(*s);

    MetadataPresetsFolder = LocalAppDataPath("QEL Systems/MetadataPresets");
    if (SavedSearchesFolder.empty()) SavedSearchesFolder = LocalAppDataPath("QEL Systems/SavedSearches/V30");

    RunOnStartup = ReadAutostartCommand().empty() ? 0 : 1;
}

void CGlobalOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetDWORD("RunInTray", static_cast<sys::DWORD>(RunInTray));
    key.SetDWORD("ShowTrayIcon", static_cast<sys::DWORD>(ShowTrayIcon));
    key.SetDWORD("ShowNewDeviceDlg", static_cast<sys::DWORD>(ShowNewDeviceDlg));
    key.SetDWORD("AutoDetectInserts", static_cast<sys::DWORD>(AutoDetectInserts));
    key.SetDWORD("RunOnStartup", static_cast<sys::DWORD>(RunOnStartup));
    key.SetDWORD("UseExceptionFilter", static_cast<sys::DWORD>(UseExceptionFilter));
    key.SetString("DBFile", DBFile);
    key.SetDWORD("ShowQuickStart", static_cast<sys::DWORD>(ShowQuickStart));
    key.SetDWORD("EnableOpenCL", static_cast<sys::DWORD>(EnableOpenCL));
    key.SetDWORD("MobileSyncDlgShown", static_cast<sys::DWORD>(MobileSyncDlgShown));

    if (DBFileHistory.empty()) DBFileHistory.push_back(DBFile);
    StringTable stored;
    const std::size_t first = DBFileHistory.size() > kStoredHistory ? DBFileHistory.size() - kStoredHistory : 0;
    for (std::size_t i = first; i < DBFileHistory.size(); ++i) stored.AddString(DBFileHistory[i]);
    key.SetStringList("DBFileHistory", stored);

    key.SetDWORD("FileAssocsDoNotAskMeAgain", static_cast<sys::DWORD>(FileAssocsDoNotAskMeAgain));
    key.SetDWORD("FileAssocsOption", static_cast<sys::DWORD>(FileAssocsOption));
    if (IsFeatureEnabled(kFeatureStartupWizard))
        key.SetDWORD("ShowStartupWizard", static_cast<sys::DWORD>(ShowStartupWizard));

    if (RunOnStartup) {
        WriteAutostartCommand("\"" + sys::GetModuleFileName(nullptr).string() + "\" /tray");
    } else {
        RemoveAutostartEntry();
    }
}

void CGlobalOptions::SetDBFile(const std::string& path, bool writeNow) {
    DBFile = Trim(path);
    for (auto it = DBFileHistory.begin(); it != DBFileHistory.end(); ++it) {
        if (sys::EqualsNoCase(*it, DBFile)) {
            DBFileHistory.erase(it);
            break;
        }
    }
    DBFileHistory.push_back(DBFile);
    if (writeNow) {
        CRegistryKey key(m_rootKey, m_keyPath.c_str());
        key.SetString("DBFile", DBFile);
    }
}

void CGlobalOptions::SetActionsPath(const std::string& path) { m_actions->SetActionsPath(path); }

void CGlobalOptions::SaveActionsPath() { m_actions->SaveActionsPath(); }

// ---- string texts ---------------------------------------------------------------

namespace {
std::atomic<OptionsStringLoader> g_stringLoader{nullptr};

struct BuiltInText {
    unsigned int id;
    const char* text;
};
// The same texts as the resource library's US English table.
constexpr BuiltInText kBuiltInTexts[] = {
    {789, "Information"},
    {1079, "There is no file to print."},
    {1080, "There is no file to open in the command line:\n%s"},
    {18052, "Image"},
    {18063, "File"},
    {18204, "Camera"},
    {18206, "Location"},
    {32638, "Word documents"},
    {32639, "Excel workbooks"},
    {32640, "PowerPoint presentations"},
    {32641, "XPS documents"},
    {32642, "Rich Text documents"},
    {32643, "PDF documents"},
};
}  // namespace

void SetOptionsStringLoader(OptionsStringLoader loader) { g_stringLoader.store(loader); }

std::string LoadOptionsString(unsigned int id) {
    std::string text;
    if (OptionsStringLoader loader = g_stringLoader.load(); loader && loader(id, &text)) return text;
    for (const BuiltInText& t : kBuiltInTexts)
        if (t.id == id) return t.text;
    return {};
}

// ---- CGenericOptions ------------------------------------------------------------

namespace {
const opt::DwordValue<CGenericOptions> kGenericSwitches[] = {
    {"LockContext", &CGenericOptions::LockContext, 1},
    {"StretchWallpaper", &CGenericOptions::StretchWallpaper, 1},
    {"ShowShellContextAsDefault", &CGenericOptions::ShowShellContextAsDefault, 0},
    {"AutoRotateBrowserWarning", &CGenericOptions::AutoRotateBrowserWarning, 1},
    {"AutoRotateViewerWarning", &CGenericOptions::AutoRotateViewerWarning, 1},
    {"PropertyPaneHeaderRow1", &CGenericOptions::PropertyPaneHeaderRow1, 1},
    {"PropertyPaneHeaderRow2", &CGenericOptions::PropertyPaneHeaderRow2, 1},
};

// The default information page: a title string id, then its fields as
// tag/group pairs.
struct DefaultSection {
    unsigned int title;
    std::vector<std::pair<int, int>> fields;
};
const DefaultSection kDefaultSections[] = {
    {18063, {{19, 2}, {21, 2}, {22, 2}}},
    {18052, {{4, 1}, {7, 1}, {11, 1}, {10, 1}, {9, 1}, {54, 1}, {45, 1}}},
    {18204, {{61, 7}, {67, 7}, {92, 8}, {93, 8}, {79, 8}, {95, 8}, {98, 8}, {100, 8}, {101, 8}, {128, 8}}},
    {18206, {{514, 24}, {515, 24}, {510, 24}, {496, 24}, {513, 24}, {502, 24}}},
};

std::string RowName(int row, const char* what) {
    char name[48];
    std::snprintf(name, sizeof name, "Property%02d%s", row, what);
    return name;
}
}  // namespace

CGenericOptions::CGenericOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)), PropertyRows(32) {
    PropertyRows.SetOwnsElements(true);
    PropertyRows.SetGrowStep(64);
}

CGenericOptions::~CGenericOptions() { Save(); }

void CGenericOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kGenericSwitches);
    Theme.clear();
    opt::ReadString(key, "Theme", Theme);
    PropertyPaneInfoCount = static_cast<int>(key.GetDWORD("PropertyPaneInfoCount", static_cast<sys::DWORD>(-1)));
    PropertyRows.RemoveAll();
    if (PropertyPaneInfoCount < 1) {
        BuildDefaultLayout();
        return;
    }
    opt::ReadString(key, "PropertyPaneTitle", PropertyPaneTitle);
    for (int n = 0; n < PropertyPaneInfoCount; ++n) {
        auto* row = new CCustomPropertyData;
        row->IsTitle = static_cast<int>(key.GetDWORD(RowName(n, "IsTitle").c_str(), 0));
        opt::ReadString(key, RowName(n, "Title").c_str(), row->Title);
        row->IsCollapsed = static_cast<int>(key.GetDWORD(RowName(n, "IsCollapsed").c_str(), 0));
        row->Tag = static_cast<int>(key.GetDWORD(RowName(n, "Tag").c_str(), 0));
        row->Group = static_cast<int>(key.GetDWORD(RowName(n, "Group").c_str(), 0));
        PropertyRows.Add(row);
    }
}

void CGenericOptions::BuildDefaultLayout() {
    PropertyPaneTitle = LoadOptionsString(789);
    for (const DefaultSection& section : kDefaultSections) {
        auto* title = new CCustomPropertyData;
        title->IsTitle = 1;
        title->Title = LoadOptionsString(section.title);
        PropertyRows.Add(title);
        for (auto [tag, group] : section.fields) {
            auto* field = new CCustomPropertyData;
            field->Tag = tag;
            field->Group = group;
            PropertyRows.Add(field);
        }
    }
    PropertyPaneInfoCount = PropertyRows.GetCount();
}

void CGenericOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::SaveDwords(key, *this, kGenericSwitches);
    key.SetString("Theme", Theme);
    key.SetDWORD("PropertyPaneInfoCount", static_cast<sys::DWORD>(PropertyPaneInfoCount));
    key.SetString("PropertyPaneTitle", PropertyPaneTitle);
    if (PropertyPaneInfoCount <= 0) return;
    for (int n = 0; n < PropertyRows.GetCount(); ++n) {
        const CCustomPropertyData* row = PropertyRows.GetAt(n);
        key.SetDWORD(RowName(n, "IsTitle").c_str(), static_cast<sys::DWORD>(row->IsTitle));
        key.SetString(RowName(n, "Title").c_str(), row->Title);
        key.SetDWORD(RowName(n, "IsCollapsed").c_str(), static_cast<sys::DWORD>(row->IsCollapsed));
        key.SetDWORD(RowName(n, "Tag").c_str(), static_cast<sys::DWORD>(row->Tag));
        key.SetDWORD(RowName(n, "Group").c_str(), static_cast<sys::DWORD>(row->Group));
    }
}

void CGenericOptions::SetDefaults() {
    StretchWallpaper = 1;
    ShowShellContextAsDefault = 0;
    AutoRotateBrowserWarning = 1;
    AutoRotateViewerWarning = 1;
    PropertyPaneHeaderRow1 = 1;
    PropertyPaneHeaderRow2 = 1;
}

// ---- CDisplayOptions ------------------------------------------------------------

namespace {
// In the order Save writes them.
const opt::DwordValue<CDisplayOptions> kDisplayValues[] = {
    {"Dither8", &CDisplayOptions::Dither8, 1},
    {"Dither16", &CDisplayOptions::Dither16, 1},
    {"Dither8PV", &CDisplayOptions::Dither8PV, 1},
    {"Dither16PV", &CDisplayOptions::Dither16PV, 1},
    {"Dither8TN", &CDisplayOptions::Dither8TN, 1},
    {"Dither16TN", &CDisplayOptions::Dither16TN, 1},
    {"UseGamma", &CDisplayOptions::UseGamma, 0},
    {"ViewingResampleLevel", &CDisplayOptions::ViewingResampleLevel, 0},
    {"UseImageAnimation", &CDisplayOptions::UseImageAnimation, 1},
    {"ShowBackupReminder", &CDisplayOptions::ShowBackupReminder, 1},
    {"BackupTimeInterval", &CDisplayOptions::BackupTimeInterval, 2},
    {"SelectionOverlayColor", &CDisplayOptions::SelectionOverlayColor, 255},
    {"MaskOverlayColor", &CDisplayOptions::MaskOverlayColor, 255},
    {"SelectionOverlayType", &CDisplayOptions::SelectionOverlayType, 0},
    {"MaskOverlayType", &CDisplayOptions::MaskOverlayType, 2},
    {"SelectionOverlayAlpha", &CDisplayOptions::SelectionOverlayAlpha, 75},
    {"MaskOverlayAlpha", &CDisplayOptions::MaskOverlayAlpha, 75},
};
}  // namespace

CDisplayOptions::CDisplayOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

CDisplayOptions::~CDisplayOptions() { Save(); }

void CDisplayOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kDisplayValues);
    GammaVal = 1.0;
    std::string gamma;
    if (opt::ReadString(key, "GammaVal", gamma)) GammaVal = std::atof(gamma.c_str());
    if (!(GammaVal > 0.0)) GammaVal = 1.0;
    UseRAWEmbeddedPreview = IsFeatureEnabled(kFeatureDevelopSettings)
                                ? static_cast<int>(key.GetDWORD("UseRAWEmbeddedPreview", 1))
                                : 1;
}

void CDisplayOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::SaveDwords(key, *this, kDisplayValues);
    char gamma[64];
    std::snprintf(gamma, sizeof gamma, "%f", GammaVal);
    key.SetString("GammaVal", gamma);
    if (IsFeatureEnabled(kFeatureDevelopSettings))
        key.SetDWORD("UseRAWEmbeddedPreview", static_cast<sys::DWORD>(UseRAWEmbeddedPreview));
}

void CDisplayOptions::SetDefaults() {
    opt::ResetDwords(*this, kDisplayValues);
    GammaVal = 1.0;
    UseRAWEmbeddedPreview = 1;
}

// ---- CFileOperationOptions --------------------------------------------------------

namespace {
const opt::DwordValue<CFileOperationOptions> kFileOpValues[] = {
    {"ShowOpenPreview", &CFileOperationOptions::ShowOpenPreview, 1},
    {"OpenDefFilter", &CFileOperationOptions::OpenDefFilter, 0},
    {"ConfirmDelete", &CFileOperationOptions::ConfirmDelete, 1},
    {"UseRecycleBin", &CFileOperationOptions::UseRecycleBin, 1},
    {"ConfirmDirectoryDelete", &CFileOperationOptions::ConfirmDirectoryDelete, 1},
    {"ConfirmReadOnly", &CFileOperationOptions::ConfirmReadOnly, 1},
    {"RenameSeparator", &CFileOperationOptions::RenameSeparator, '_'},
    {"SaveClipFormatID", &CFileOperationOptions::SaveClipFormatID, 0},
    {"SASEmbedColorProfile", &CFileOperationOptions::SASEmbedColorProfile, 1},
    {"ShowMoveToPrivateFolderWarning", &CFileOperationOptions::ShowMoveToPrivateFolderWarning, 1},
    {"SaveAsPreserveDBInfo", &CFileOperationOptions::SaveAsPreserveDBInfo, 1},
    {"CopyPreserveDBInfo", &CFileOperationOptions::CopyPreserveDBInfo, 1},
    {"SaveAsPreserveMetadata", &CFileOperationOptions::SaveAsPreserveMetadata, 1},
};
// Kept only in builds that keep originals or develop settings.
const opt::DwordValue<CFileOperationOptions> kFileOpOriginalValues[] = {
    {"SaveOriginals", &CFileOperationOptions::SaveOriginals, 1},
    {"SaveAsPreserveDevelopSettings", &CFileOperationOptions::SaveAsPreserveDevelopSettings, 0},
};

bool KeepsOriginals() { return IsFeatureEnabled(kFeatureOriginals) || IsFeatureEnabled(kFeatureDevelopSettings); }
}  // namespace

CFileOperationOptions::CFileOperationOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

CFileOperationOptions::~CFileOperationOptions() { Save(); }

void CFileOperationOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kFileOpValues);
    opt::ReadString(key, "OpenFolder", OpenFolder);
    if (KeepsOriginals()) {
        opt::LoadDwords(key, *this, kFileOpOriginalValues);
    } else {
        SaveOriginals = 0;
        SaveAsPreserveDevelopSettings = 0;
    }
}

void CFileOperationOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::SaveDwords(key, *this, kFileOpValues);
    key.SetString("OpenFolder", OpenFolder);
    if (KeepsOriginals()) opt::SaveDwords(key, *this, kFileOpOriginalValues);
}

void CFileOperationOptions::SetDefaults() {
    opt::ResetDwords(*this, kFileOpValues);
    OpenFolder.clear();
    if (KeepsOriginals()) {
        opt::ResetDwords(*this, kFileOpOriginalValues);
    } else {
        SaveOriginals = 0;
        SaveAsPreserveDevelopSettings = 0;
    }
}

// ---- CFileCacheOptions ------------------------------------------------------------

CFileCacheOptions::CFileCacheOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) { Load(); }

CFileCacheOptions::~CFileCacheOptions() { Save(); }

void CFileCacheOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::ReadString(key, "ThumbCachePath", ThumbCachePath);
    opt::ReadString(key, "ThumbCacheOldFiles", ThumbCacheOldFiles);
    if (ThumbCachePath.empty()) {
        const std::filesystem::path roaming = sys::GetKnownFolderPath(sys::FOLDERID_RoamingAppData);
        if (!roaming.empty()) ThumbCachePath = (roaming / "QEL Systems" / "Tolvex" / "Cache").string();
    }
}

void CFileCacheOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetString("ThumbCachePath", ThumbCachePath);
    key.SetString("ThumbCacheOldFiles", ThumbCacheOldFiles);
}

// ---- CMoveCopyOptions -------------------------------------------------------------

namespace {
const opt::DwordValue<CMoveCopyOptions> kMoveCopyValues[] = {
    {"MoveCopyCollideAction", &CMoveCopyOptions::MoveCopyCollideAction, 0},
    {"MoveCopyTab", &CMoveCopyOptions::MoveCopyTab, 0},
    {"MoveCopyShowImages", &CMoveCopyOptions::MoveCopyShowImages, 1},
    {"MoveCopyScrollUnison", &CMoveCopyOptions::MoveCopyScrollUnison, 1},
};
}  // namespace

CMoveCopyOptions::CMoveCopyOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

CMoveCopyOptions::~CMoveCopyOptions() { Save(); }

void CMoveCopyOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kMoveCopyValues);
}

void CMoveCopyOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::SaveDwords(key, *this, kMoveCopyValues);
}
