// What the catalog layer, the data manager and the directory-entry model ask
// of the application: one process-wide table of call-backs (settings,
// dialogs, broadcasts to the open frames, the catalogs folder), installed
// once at start-up before the data manager exists, and a small second table
// for private-folder passwords. Every slot may be empty; its caller decides
// what an empty slot gives. The layer itself never includes user-interface
// code: the dialogs it shows are slots the application fills.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/containers/dir_entry.h"

class CDataManager;
class CBackgroundEngine;
struct CFileOp;

namespace cat {

// A window of the application, opaque to the catalog layer.
using WindowHandle = void*;

// Answers of the dialogs and message boxes the layer asks for.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
// Kinds of message boxes.
inline constexpr unsigned kMessageOk = 0x0;
inline constexpr unsigned kMessageInformation = 0x40;
inline constexpr unsigned kMessageWarning = 0x30;
inline constexpr unsigned kMessageError = 0x10;

struct CCatalogCallbacks {
    std::function<void(CDirRefTable& removed)> NotifyEntriesRemoved;
    std::function<void(CDirRefTable& changed, int mode)> NotifyEntriesChanged;
    std::function<int()> PrepareCatalogNotifications;
    std::function<void()> CloseMainWindow;
    std::function<void(int& first, int& second)> GetDriveExclusionOptions;
    std::function<int()> GetExifRotateSetting;
    std::function<int(CDataManager*)> GetOriginalsSetting;
    std::function<void(int& value)> GetDecodeSetting;
    std::function<void(int& value)> GetSortSetting;
    std::function<CBackgroundEngine*(CDataManager*)> GetBackgroundEngine;
    std::function<void(CDataManager*, CFileOp*, WindowHandle, int* result)> BeginFileOperation;
    std::function<void()> EndFileOperation;
    std::function<void(const DirEntryRefCountPtr&, const std::string&)> ApplyCategoryMetadata;
    std::function<void(const DirEntryRefCountPtr&, const std::string&)> ApplyCollectionMetadata;
    std::function<void(const DirEntryRefCountPtr&, const void* keywords)> ApplyKeywordMetadata;
    std::function<void(WindowHandle)> ShowUnicodeErrorDialog;
    std::function<int(WindowHandle owner, int kind)> AskOriginalsQuestion;
    std::function<void(const std::string&)> ShowOriginalsWarning;
    std::function<int(WindowHandle owner)> ConfirmRestoreOriginals;
    std::function<int(std::function<int(void*)> worker, void* data)> RunRestoreOriginalsWithProgress;
    std::function<void(const DirEntryRefCountPtr&)> NotifyEntryUpdated;
    std::function<int(CDataManager*)> GetCacheSetting;
    std::function<void(const std::string& item, std::vector<void*>& frames)> CollectFramesShowing;
    std::function<void(const std::string& item, std::vector<void*>& frames)> ReloadFrames;
    std::function<void(std::string& folder)> GetCatalogFolder;
    std::function<void(const std::string& catalogFile)> SetCurrentCatalog;
    std::function<int(CDataManager*)> GetEntryDisplaySetting;
    std::function<std::string(CDataManager*, std::string&)> GetDeviceFolderText;
    std::function<std::string()> GetConnectionHelpLink;
    std::function<std::string(std::string&)> GetMobileSyncFolder;
    std::function<int(CDataManager*)> GetMobileSyncSetting;
    std::function<int(CDataManager*)> GetPreviewSetting;
    // The layer's own windows, shown by the application's user interface on
    // its thread: the dialog of a catalog that cannot be opened (answers
    // kDialogOk when the user asks for a new default catalog), and message
    // boxes (answer of the box).
    std::function<int(int code, const std::string& link)> RunUnableToConnectDialog;
    std::function<int(WindowHandle owner, const std::string& text, unsigned kind)> ShowMessageBox;
};

struct CPrivateFolderCallbacks {
    std::function<int(std::string& password, WindowHandle owner)> AskPrivateFolderPassword;
    std::function<int(std::string& password, WindowHandle owner)> AskNewPrivateFolderPassword;
    std::function<int(std::string& text, int& choice, WindowHandle owner)> ShowIncorrectPrivateFolderPassword;
};

// Copies every slot into the process-wide tables (start-up, once).
void SetCatalogCallbacks(const CCatalogCallbacks& callbacks);
void SetPrivateFolderCallbacks(const CPrivateFolderCallbacks& callbacks);
// The process-wide tables (read only after start-up).
const CCatalogCallbacks& CatalogCallbacks();
const CPrivateFolderCallbacks& PrivateFolderCallbacks();

// A text of the resource library by id: the application's string loader
// when it installed one, else the program's own US English text.
std::string LoadLayerString(unsigned id);

}  // namespace cat
