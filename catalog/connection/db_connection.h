// A catalog connection, which assembles a catalog: it sets up the kit
// context the tables work in, makes the table manager and the interface
// objects and hands down to the tables what they need of the layers above,
// from Connect (or CreateCatalog with keep open) to Disconnect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/api/db_interface_base.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/engine/db_codes.h"

namespace cat {

class CDBConnection;

class CDBConnectionCore : public CDBInterfaceContext {
public:
    explicit CDBConnectionCore(CDBConnection* owner);
    ~CDBConnectionCore() override;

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
    // Makes the interface objects and hands the tables what they ask of
    // the interfaces (the DateInfo table's day query).
    int CreateInterfaces();

    CDBTableManager* TableManager() const override { return tables_.get(); }
    CDBAssetInterface* AssetInterface() const override { return asset_.get(); }
    CDBFolderInterface* FolderInterface() const override { return folder_.get(); }
    CDBQueryInterface* QueryInterface() const override { return query_.get(); }
    CDBThumbnailInterface* ThumbnailInterface() const override { return thumbnail_.get(); }
    CDBFieldSetInterface* FieldSetInterface() const override { return fieldSet_.get(); }
    CDBLookupListInterface* LookupListInterface() const override { return lookupList_.get(); }
    CDBActivityInterface* ActivityInterface() const override { return activity_.get(); }
    CDBCategoryInterface* CategoryInterface() const override { return category_.get(); }
    CDBCollectionInterface* CollectionInterface() const override { return collection_.get(); }
    CDBKeywordInterface* KeywordInterface() const override { return keyword_.get(); }
    CDBFileTypeInterface* FileTypeInterface() const override { return fileType_.get(); }
    CDBSyncDeviceInterface* SyncDeviceInterface() const override { return syncDevice_.get(); }
    CDBImportInterface* ImportInterface() const override { return import_.get(); }
    CDBFaceRecognitionInterface* FaceRecognitionInterface() const override { return faceRecognition_.get(); }
    CDBMaintenanceInterface* MaintenanceInterface() const override { return maintenance_.get(); }
    IDBCatalogWork* CatalogWork() const override { return tables_.get(); }

private:
    int createKitAndManager();
    void releaseAllInterfaces();

    CDBConnection* owner_;
    std::unique_ptr<CDBTableManager> tables_;
    std::unique_ptr<CDBAssetInterface> asset_;
    std::unique_ptr<CDBFolderInterface> folder_;
    std::unique_ptr<CDBQueryInterface> query_;
    std::unique_ptr<CDBThumbnailInterface> thumbnail_;
    std::unique_ptr<CDBFieldSetInterface> fieldSet_;
    std::unique_ptr<CDBLookupListInterface> lookupList_;
    std::unique_ptr<CDBActivityInterface> activity_;
    std::unique_ptr<CDBCategoryInterface> category_;
    std::unique_ptr<CDBCollectionInterface> collection_;
    std::unique_ptr<CDBKeywordInterface> keyword_;
    std::unique_ptr<CDBFileTypeInterface> fileType_;
    std::unique_ptr<CDBSyncDeviceInterface> syncDevice_;
    std::unique_ptr<CDBImportInterface> import_;
    std::unique_ptr<CDBFaceRecognitionInterface> faceRecognition_;
    std::unique_ptr<CDBMaintenanceInterface> maintenance_;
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
    CDBCategoryInterface* GetCategoryInterface() const { return core_->CategoryInterface(); }
    CDBCollectionInterface* GetCollectionInterface() const { return core_->CollectionInterface(); }
    CDBKeywordInterface* GetKeywordInterface() const { return core_->KeywordInterface(); }
    CDBFileTypeInterface* GetFileTypeInterface() const { return core_->FileTypeInterface(); }
    CDBSyncDeviceInterface* GetSyncDeviceInterface() const { return core_->SyncDeviceInterface(); }
    CDBImportInterface* GetImportInterface() const { return core_->ImportInterface(); }
    CDBFaceRecognitionInterface* GetFaceRecognitionInterface() const { return core_->FaceRecognitionInterface(); }
    CDBMaintenanceInterface* GetMaintenanceInterface() const { return core_->MaintenanceInterface(); }
    CDBConnectionCore* Core() const { return core_.get(); }

private:
    std::unique_ptr<CDBConnectionCore> core_;
};

// The default catalog folder: "QEL Systems/Catalogs/110Rir" in the roaming
// application-data folder ($XDG_DATA_HOME).
std::filesystem::path DefaultCatalogPath();

}  // namespace cat
