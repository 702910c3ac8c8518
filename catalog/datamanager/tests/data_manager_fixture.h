// A fresh home for every data-manager test: the data folder points into a
// private folder, the catalogs folder is the program's default one there,
// and the call-backs record what the data manager asked of the application
// (the dialog, message boxes, the new current catalog, the process exit).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/connection/db_connection.h"
#include "catalog/datamanager/data_manager.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("TOLVEX_ROAMINGAPPDATA_DIR");
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        catalogs = DefaultCatalogPath().string();
        catalog = catalogs + "/Default";
        CCatalogCallbacks cb;
        cb.PrepareCatalogNotifications = [this] { return prepareAnswer; };
        cb.GetCatalogFolder = [this](std::string& folder) { folder = catalogs; };
        cb.GetConnectionHelpLink = [] { return LoadLayerString(29726); };
        cb.RunUnableToConnectDialog = [this](int code, const std::string& link) {
            dialogCodes.push_back(code);
            dialogLink = link;
            return dialogAnswer;
        };
        cb.ShowMessageBox = [this](WindowHandle, const std::string& text, unsigned) {
            messages.push_back(text);
            return kDialogOk;
        };
        cb.SetCurrentCatalog = [this](const std::string& file) { currentCatalog = file; };
        cb.CloseMainWindow = [this] { ++closeRequests; };
        SetCatalogCallbacks(cb);
        CDataManager::SetProcessExit([this](int code) { exitCodes.push_back(code); });
    }
    void TearDown() override {
        dm.reset();
        // The pool keeps no connection of a removed folder.
        CLocalDatabase handle(catalog);
        (void)GetDatabaseRequestManager().ReleaseIdleConnections(&handle);
        SetCatalogCallbacks(CCatalogCallbacks());
        CDataManager::SetProcessExit(nullptr);
    }
    // A new data manager of the catalog (the previous one goes first, and
    // with it every connection it held).
    CDataManager& Make(const std::string& path = {}) {
        dm.reset();
        CLocalDatabase handle(catalog);
        (void)GetDatabaseRequestManager().ReleaseIdleConnections(&handle);
        CDataManagerCreation creation;
        creation.catalogPath = path.empty() ? catalog : path;
        creation.catalogTag = LoadLayerString(1);
        dm = std::make_unique<CDataManager>(creation);
        return *dm;
    }

    TempDir dir;
    std::string catalogs, catalog;
    std::unique_ptr<CDataManager> dm;
    int prepareAnswer = 1;
    int dialogAnswer = kDialogCancel;
    std::vector<int> dialogCodes, exitCodes;
    std::string dialogLink, currentCatalog;
    std::vector<std::string> messages;
    int closeRequests = 0;
};

}  // namespace cat::test
