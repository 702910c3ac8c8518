#include "products/tolvex/options/options.h"

#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/color_mgt_options.h"
#include "products/tolvex/options/file_list_options.h"
#include "products/tolvex/options/integration_options.h"
#include "products/tolvex/options/viewer_options.h"

COptions::COptions(std::string root) : m_root(std::move(root)) {}

COptions::~COptions() {
    // Every group first (most write themselves back), then the set's handles.
    auto drop = [](auto&... slots) {
        (slots.object.reset(), ...);
        (slots.handle.Release(), ...);
    };
    drop(m_fileList, m_viewer, m_generic, m_display, m_moveCopy, m_fileOperation, m_thumbnail, m_fileCache,
         m_colorMgt, m_rawProcess, m_onlineFileList, m_onlineThumbnail, m_glimra, m_sync, m_msShell);
}

template <class Handle, class Object, class Make>
Handle COptions::Request(Slot<Handle, Object>& slot, Make make) {
    std::lock_guard<std::recursive_mutex> guard(m_create);
    if (!slot.object) {
        std::unique_ptr<Object> object = make();
        slot.handle.Reset(object.get());
        slot.object = std::move(object);
    }
    return slot.handle;
}

namespace {
// A group that loads itself after construction.
template <class G>
auto Loaded(const std::string& keyPath) {
    return [keyPath] {
        auto group = std::make_unique<G>(keyPath);
        group->Load();
        return group;
    };
}
}  // namespace

// The file-list groups load in their constructors.
SharedLocked<CFileListOptions> COptions::GetFileListOptions() {
    return Request(m_fileList, [this] { return std::make_unique<CFileListOptions>(m_root); });
}
SharedLocked<CFileListOptions> COptions::GetRawProcessFileListOptions() {
    return Request(m_rawProcess, [this] { return std::make_unique<CFileListOptions>(m_root + "\\RawProcess"); });
}
SharedLocked<CThumbnailOptions> COptions::GetThumbnailOptions() {
    return Request(m_thumbnail, [this] {
        auto group = std::make_unique<CThumbnailOptions>(m_root);
        group->Load();
        group->TransientOverlay = 0;
        return group;
    });
}
SharedLocked<COnlineFileListOptions> COptions::GetOnlineFileListOptions() {
    return Request(m_onlineFileList, [this] {
        auto group = std::make_unique<COnlineFileListOptions>(m_root, GetFileListOptions());
        group->Load();
        return group;
    });
}
SharedLocked<COnlineThumbnailOptions> COptions::GetOnlineThumbnailOptions() {
    return Request(m_onlineThumbnail,
                   [this] { return std::make_unique<COnlineThumbnailOptions>(m_root, GetThumbnailOptions()); });
}
SharedLocked<CViewerOptions> COptions::GetViewerOptions() {
    return Request(m_viewer, Loaded<CViewerOptions>(m_root));
}
SharedLocked<CGenericOptions> COptions::GetGenericOptions() {
    return Request(m_generic, Loaded<CGenericOptions>(m_root));
}
SharedLocked<CDisplayOptions> COptions::GetDisplayOptions() {
    return Request(m_display, Loaded<CDisplayOptions>(m_root));
}
SharedLocked<CMoveCopyOptions> COptions::GetMoveCopyOptions() {
    return Request(m_moveCopy, Loaded<CMoveCopyOptions>(m_root));
}
SharedLocked<CFileOperationOptions> COptions::GetFileOperationOptions() {
    return Request(m_fileOperation, Loaded<CFileOperationOptions>(m_root));
}
ColorOptionsHandle COptions::GetColorMgtOptions() { return Request(m_colorMgt, Loaded<CColorMgtOptions>(m_root)); }
SharedLocked<CGlimraOptions> COptions::GetGlimraOptions() {
    return Request(m_glimra, Loaded<CGlimraOptions>(kGlimraKeyPath));
}
SharedLocked<CTolvexSyncOptions> COptions::GetSyncOptions() {
    return Request(m_sync, Loaded<CTolvexSyncOptions>(m_root));
}
// The shell group loads its flags in its constructor.
SharedLocked<CMsShellOptions> COptions::GetMsShellOptions() {
    return Request(m_msShell, [this] { return std::make_unique<CMsShellOptions>(m_root); });
}

template <class Handle, class Object>
void COptions::SaveSlot(Slot<Handle, Object>& slot) {
    if (!slot.object) return;
    typename Handle::Lock lock(slot.handle);
    lock->Save();
}

template <class Handle>
void COptions::ResetToDefaults(const Handle& handle) {
    typename Handle::Lock lock(handle);
    lock->SetDefaults();
}

void COptions::SaveAll() {
    SaveSlot(m_viewer);
    SaveSlot(m_generic);
    SaveSlot(m_moveCopy);
    SaveSlot(m_fileList);
    SaveSlot(m_fileOperation);
    SaveSlot(m_thumbnail);
    SaveSlot(m_display);
    SaveSlot(m_fileCache);
    SaveSlot(m_colorMgt);
    SaveSlot(m_rawProcess);
    SaveSlot(m_onlineFileList);
    SaveSlot(m_onlineThumbnail);
    SaveSlot(m_sync);
    SaveSlot(m_glimra);
    SaveSlot(m_msShell);
}

void COptions::RestoreDefaults() {
    ResetToDefaults(GetViewerOptions());
    ResetToDefaults(GetGenericOptions());
    ResetToDefaults(GetMoveCopyOptions());
    ResetToDefaults(GetFileListOptions());
    ResetToDefaults(GetFileOperationOptions());
    ResetToDefaults(GetThumbnailOptions());
    ResetToDefaults(GetDisplayOptions());
    // The file-cache group has no accessor: it comes into being here (it
    // loads in its constructor, and keeps its values on a reset).
    ResetToDefaults(Request(m_fileCache, [this] { return std::make_unique<CFileCacheOptions>(m_root); }));
    ResetToDefaults(GetColorMgtOptions());
    ResetToDefaults(GetOnlineFileListOptions());
    ResetToDefaults(GetOnlineThumbnailOptions());
    ResetToDefaults(GetGlimraOptions());
    ResetToDefaults(GetSyncOptions());
}
