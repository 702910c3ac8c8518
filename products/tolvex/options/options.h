// COptions: an option set over a registry root under HKEY_CURRENT_USER. It
// creates each settings group on its first request, loads it once and hands
// out SharedLocked handles to it; callers lock the group (SharedLocked::Lock)
// while they read or change it. Every set built over the same root reads and
// writes the same values; a set sees another set's saved change only in a
// group it creates afterwards. The groups live as long as the set: release
// every handle before the set is destroyed.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/pimage/color/color_options.h"
#include "core/containers/shared_locked.h"

class CColorMgtOptions;
class CDisplayOptions;
class CFileCacheOptions;
class CFileOperationOptions;
class CGenericOptions;
class CMoveCopyOptions;
class CViewerOptions;
class CFileListOptions;
class CThumbnailOptions;
class COnlineFileListOptions;
class COnlineThumbnailOptions;
class CTolvexSyncOptions;
class CGlimraOptions;
class CMsShellOptions;

class COptions {
public:
    // `root`: the product key, "Software\\QEL Systems\\Tolvex Photo Editor\\110".
    // Nothing is read yet.
    explicit COptions(std::string root);
    // Deletes every group (most write their values once more), then lets go
    // of the set's handles.
    virtual ~COptions();
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    const std::string& GetRoot() const { return m_root; }

    SharedLocked<CFileListOptions> GetFileListOptions();
    SharedLocked<CViewerOptions> GetViewerOptions();
    SharedLocked<CGenericOptions> GetGenericOptions();
    SharedLocked<CDisplayOptions> GetDisplayOptions();
    SharedLocked<CMoveCopyOptions> GetMoveCopyOptions();
    SharedLocked<CFileOperationOptions> GetFileOperationOptions();
    SharedLocked<CThumbnailOptions> GetThumbnailOptions();
    ColorOptionsHandle GetColorMgtOptions();
    // The viewer's film strip list, over "<root>\RawProcess".
    SharedLocked<CFileListOptions> GetRawProcessFileListOptions();
    // Each creates the group it borrows from first.
    SharedLocked<COnlineFileListOptions> GetOnlineFileListOptions();
    SharedLocked<COnlineThumbnailOptions> GetOnlineThumbnailOptions();
    SharedLocked<CGlimraOptions> GetGlimraOptions();
    SharedLocked<CTolvexSyncOptions> GetSyncOptions();
    SharedLocked<CMsShellOptions> GetMsShellOptions();

    // Writes every group that exists, one lock at a time; groups never
    // requested are neither created nor written.
    void SaveAll();
    // Creates (loading) every group the Options dialog resets and sets it to
    // its defaults, one lock at a time. Nothing is written here, except what
    // a group's own SetDefaults stores.
    void RestoreDefaults();

private:
    template <class Handle, class Object>
    struct Slot {
        std::unique_ptr<Object> object;
        Handle handle;
    };
    template <class Handle, class Object, class Make>
    Handle Request(Slot<Handle, Object>& slot, Make make);
    template <class Handle, class Object>
    static void SaveSlot(Slot<Handle, Object>& slot);
    template <class Handle>
    static void ResetToDefaults(const Handle& handle);

    std::string m_root;
    // Guards the creation of a group so one slot never gets two objects.
    std::recursive_mutex m_create;
    // In the order of the set's groups.
    Slot<SharedLocked<CFileListOptions>, CFileListOptions> m_fileList;
    Slot<SharedLocked<CViewerOptions>, CViewerOptions> m_viewer;
    Slot<SharedLocked<CGenericOptions>, CGenericOptions> m_generic;
    Slot<SharedLocked<CDisplayOptions>, CDisplayOptions> m_display;
    Slot<SharedLocked<CMoveCopyOptions>, CMoveCopyOptions> m_moveCopy;
    Slot<SharedLocked<CFileOperationOptions>, CFileOperationOptions> m_fileOperation;
    Slot<SharedLocked<CThumbnailOptions>, CThumbnailOptions> m_thumbnail;
    Slot<SharedLocked<CFileCacheOptions>, CFileCacheOptions> m_fileCache;
    Slot<ColorOptionsHandle, CColorMgtOptions> m_colorMgt;
    Slot<SharedLocked<CFileListOptions>, CFileListOptions> m_rawProcess;
    Slot<SharedLocked<COnlineFileListOptions>, COnlineFileListOptions> m_onlineFileList;
    Slot<SharedLocked<COnlineThumbnailOptions>, COnlineThumbnailOptions> m_onlineThumbnail;
    Slot<SharedLocked<CGlimraOptions>, CGlimraOptions> m_glimra;
    Slot<SharedLocked<CTolvexSyncOptions>, CTolvexSyncOptions> m_sync;
    Slot<SharedLocked<CMsShellOptions>, CMsShellOptions> m_msShell;
};
