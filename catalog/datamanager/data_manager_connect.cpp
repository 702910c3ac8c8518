// The catalog connection of the data manager: the catalog file is checked
// (or written for a new catalog) before the engine touches anything, then
// the catalog is created or found through the local protocol. A catalog
// that cannot be opened is reported in the unable-to-connect dialog, and
// the process ends; OK there sets up a new default catalog for the next start.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "catalog/access/catalog_file.h"
#include "catalog/datamanager/data_manager.h"
#include "platform/system/eventlog.h"

namespace {

std::atomic<bool> gExitingAfterFailure{false};
std::function<void(int)> gProcessExit = [](int code) { std::exit(code); };

constexpr unsigned kDefaultCatalogFailed = 18324;

// Ends the process (or what the tests put in its place).
void endProcess(int code) { gProcessExit(code); }

}  // namespace

bool CDataManager::ExitingAfterFailedConnection() { return gExitingAfterFailure.load(); }

void CDataManager::SetProcessExit(std::function<void(int)> exit) {
    gProcessExit = exit ? std::move(exit) : [](int code) { std::exit(code); };
}

int CDataManager::ConnectCatalog() {
    if (connected_.load()) return 1;
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (connected_.load()) return 1;
    const cat::CCatalogCallbacks& cb = cat::CatalogCallbacks();
    if (!cb.PrepareCatalogNotifications || cb.PrepareCatalogNotifications() != 0) {
        // The catalog file first: a foreign or newer catalog is refused
        // before the engine opens a table of it.
        unsigned answer = static_cast<unsigned>(cat::CheckCatalogFile(catalogPath_, catalogTag_, false));
        if (answer == cat::REQUEST_SUCCESS) {
            cat::CLocalDatabase catalog(catalogPath_);
            answer = cat::GetDatabaseRequestManager().CreateCatalog(&catalog);
        }
        connected_ = 1;
        if (answer == cat::REQUEST_SUCCESS) {
            // A new catalog: its services are made now.
            if (!gateway_) gateway_ = std::make_unique<cat::CCatalogAccess>(this, catalogPath_);
            if (!metadataHandler_ && DataManagerServices().MetadataHandler)
                metadataHandler_ = DataManagerServices().MetadataHandler(*this);
            (void)loadMetadataHandler();
        } else if (answer != cat::REQUEST_CATALOG_EXISTS) {
            connected_ = 0;
            sys::DebugOut("catalog %s cannot be opened: %u\n", catalogPath_.c_str(), answer);
            const std::string link = cb.GetConnectionHelpLink ? cb.GetConnectionHelpLink() : std::string();
            const int choice = cb.RunUnableToConnectDialog ? cb.RunUnableToConnectDialog(static_cast<int>(answer), link)
                                                           : cat::kDialogCancel;
            if (choice == cat::kDialogOk) (void)CreateDefaultCatalog();
            gExitingAfterFailure = true;
            endProcess(1);
            return 0;
        }
    }
    if (!connected_.load() && cb.CloseMainWindow) cb.CloseMainWindow();
    return connected_.load();
}

int CDataManager::CreateDefaultCatalog() {
    namespace fs = std::filesystem;
    std::lock_guard<std::recursive_mutex> l(lock_);
    const cat::CCatalogCallbacks& cb = cat::CatalogCallbacks();
    if (!cb.GetCatalogFolder) {
        endProcess(1);
        return 0;
    }
    std::string folder;
    cb.GetCatalogFolder(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string file = folder + "Default.dbin", table = folder + "Default";
    std::error_code ec;
    for (int n = 1; fs::exists(file, ec) || fs::exists(table, ec); ++n) {
        file = folder + "Default" + std::to_string(n) + ".dbin";
        table = folder + "Default" + std::to_string(n);
    }
    const std::string path = file.substr(0, file.size() - 5);
    const int code = cat::CheckCatalogFile(path, catalogTag_, false);
    if (code == cat::kCatalogFileOk) {
        catalogPath_ = path;
        if (cb.SetCurrentCatalog) cb.SetCurrentCatalog(file);
        connected_ = 1;
        return 1;
    }
    char text[1024];
    std::snprintf(text, sizeof text, cat::LoadLayerString(kDefaultCatalogFailed).c_str(), file.c_str());
    sys::DebugOut("%s\n", text);
    if (cb.ShowMessageBox) cb.ShowMessageBox(nullptr, text, cat::kMessageOk);
    endProcess(1);
    return 0;
}
