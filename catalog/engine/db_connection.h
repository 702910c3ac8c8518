// A catalog connection: the catalog folder, its open mode, the xBase kit
// context, the table manager and the interface objects, from Connect (or
// CreateCatalog with keep open) to Disconnect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/engine/db_codes.h"
#include "platform/xbase/code4.h"

namespace cat {

class CDBConnection;
class CDBTableManager;
class CDBAssetInterface;
class CDBFolderInterface;
class CDBQueryInterface;
class CDBThumbnailInterface;
class CDBFieldSetInterface;
class CDBLookupListInterface;
class CDBActivityInterface;

class CDBConnectionCore {
public:
    explicit CDBConnectionCore(CDBConnection* owner);
    virtual ~CDBConnectionCore();
    CDBConnectionCore(const CDBConnectionCore&) = delete;
    CDBConnectionCore& operator=(const CDBConnectionCore&) = delete;

    int Connect(const std::string& path, int mode, bool createInterfaces);
    int CreateCatalog(const std::string& path, bool keepOpen, bool overwrite);
    int DeleteCatalog(const std::string* path);
    int DeleteTable(const std::string& folder, const char* table);
    // Copies the three files of a table of another catalog folder into this
    // catalog's folder, replacing what is there. A missing data file answers
    // 1013 when the table is optional (nothing copied) and 1017 otherwise; a
    // missing index answers 1017; a missing memo file is no error.
    int CopyTable(const std::string& sourceFolder, const char* table, bool optional);
    int Disconnect(bool releaseInterfaces);
    int SetPath(const std::string* path, bool create);
    int SetCode4Parms(int mode);
    int SetOptimization();
    int StartOptimization(unsigned flags);
    int EndOptimization();
    int CreateInterfaces();

    // 0 gives 1013 and clears the kept kit error; anything else keeps the
    // kit's error code and text, clears the kit's error state and gives 1015.
    int CheckKitResult(int kit);
    // Keeps errno and its message, logs it, gives 1014.
    int ReportWindowsError(int err);
    // Appends a line to "DBErrors.log" in the temporary folder.
    void LogError(int code, const char* severity, const std::string& text);

    bool IsConnected() const { return code4_ != nullptr; }
    const std::string& Path() const { return path_; }  // always ends in '/'
    int OpenMode() const { return mode_; }
    bool IsOptimizing() const { return optimizing_; }
    unsigned OptimizationFlags() const { return optFlags_; }
    bool SuppressNotifications() const { return suppress_; }
    void SetSuppressNotifications(bool on) { suppress_ = on; }
    xbase::Code4* Code4() const { return code4_.get(); }
    CDBTableManager* TableManager() const { return tables_.get(); }
    int LastKitError() const { return lastKitError_; }
    const std::string& LastKitErrorText() const { return lastKitErrorText_; }
    int LastOSError() const { return lastOSError_; }
    const std::string& LastOSErrorText() const { return lastOSErrorText_; }

    CDBAssetInterface* AssetInterface() const { return asset_.get(); }
    CDBFolderInterface* FolderInterface() const { return folder_.get(); }
    CDBQueryInterface* QueryInterface() const { return query_.get(); }
    CDBThumbnailInterface* ThumbnailInterface() const { return thumbnail_.get(); }
    CDBFieldSetInterface* FieldSetInterface() const { return fieldSet_.get(); }
    CDBLookupListInterface* LookupListInterface() const { return lookupList_.get(); }
    CDBActivityInterface* ActivityInterface() const { return activity_.get(); }

private:
    int createKitAndManager();

    CDBConnection* owner_;
    std::unique_ptr<CDBTableManager> tables_;
    std::unique_ptr<xbase::Code4> code4_;
    std::string path_;
    int mode_ = DB_MODE_SHARED;
    int lastKitError_ = 0;
    std::string lastKitErrorText_;
    int lastOSError_ = 0;
    std::string lastOSErrorText_;
    bool optimizing_ = false;
    unsigned optFlags_ = 0;
    bool suppress_ = false;
    std::unique_ptr<CDBAssetInterface> asset_;
    std::unique_ptr<CDBFolderInterface> folder_;
    std::unique_ptr<CDBQueryInterface> query_;
    std::unique_ptr<CDBThumbnailInterface> thumbnail_;
    std::unique_ptr<CDBFieldSetInterface> fieldSet_;
    std::unique_ptr<CDBLookupListInterface> lookupList_;
    std::unique_ptr<CDBActivityInterface> activity_;
};

class CDBConnection {
public:
    CDBConnection();
    virtual ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    int Connect(const std::string& path, int mode) { return core_->Connect(path, mode, true); }
    int CreateCatalog(const std::string& path, bool keepOpen, bool overwrite) { return core_->CreateCatalog(path, keepOpen, overwrite); }
    int DeleteCatalog(const std::string* path = nullptr) { return core_->DeleteCatalog(path); }
    int Disconnect() { return core_->Disconnect(true); }
    int StartOptimization(unsigned flags) { return core_->StartOptimization(flags); }
    int EndOptimization() { return core_->EndOptimization(); }
    const std::string& GetDBPath() const { return core_->Path(); }
    bool IsConnected() const { return core_->IsConnected(); }
    int GetOpenMode() const { return core_->OpenMode(); }
    bool IsOptimizing() const { return core_->IsOptimizing(); }
    CDBAssetInterface* GetAssetInterface() const { return core_->AssetInterface(); }
    CDBFolderInterface* GetFolderInterface() const { return core_->FolderInterface(); }
    CDBQueryInterface* GetQueryInterface() const { return core_->QueryInterface(); }
    CDBThumbnailInterface* GetThumbnailInterface() const { return core_->ThumbnailInterface(); }
    CDBFieldSetInterface* GetFieldSetInterface() const { return core_->FieldSetInterface(); }
    CDBLookupListInterface* GetLookupListInterface() const { return core_->LookupListInterface(); }
    CDBActivityInterface* GetActivityInterface() const { return core_->ActivityInterface(); }
    CDBConnectionCore* Core() const { return core_.get(); }

private:
    std::unique_ptr<CDBConnectionCore> core_;
};

// The default catalog folder: "QEL Systems/Catalogs/110Rir" in the roaming
// application-data folder ($XDG_DATA_HOME).
std::filesystem::path DefaultCatalogPath();

}  // namespace cat
