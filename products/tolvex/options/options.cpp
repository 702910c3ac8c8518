#include "products/tolvex/options/options.h"

#include "products/tolvex/options/app_options.h"
#include "products/tolvex/options/color_mgt_options.h"
#include "products/tolvex/options/integration_options.h"
#include "products/tolvex/options/viewer_options.h"

COptions::COptions(std::string root) : m_root(std::move(root)) {}

COptions::~COptions() {
    m_viewer.object.reset();
    m_generic.object.reset();
    m_display.object.reset();
    m_moveCopy.object.reset();
    m_fileOperation.object.reset();
    m_fileCache.object.reset();
    m_colorMgt.object.reset();
    m_glimra.object.reset();
    m_sync.object.reset();
    m_msShell.object.reset();
    m_viewer.handle.Release();
    m_generic.handle.Release();
    m_display.handle.Release();
    m_moveCopy.handle.Release();
    m_fileOperation.handle.Release();
    m_fileCache.handle.Release();
    m_colorMgt.handle.Release();
    m_glimra.handle.Release();
    m_sync.handle.Release();
    m_msShell.handle.Release();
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
    SaveSlot(m_fileOperation);
    SaveSlot(m_display);
    SaveSlot(m_fileCache);
    SaveSlot(m_colorMgt);
    SaveSlot(m_sync);
    SaveSlot(m_glimra);
    SaveSlot(m_msShell);
}

void COptions::RestoreDefaults() {
    ResetToDefaults(GetViewerOptions());
    ResetToDefaults(GetGenericOptions());
    ResetToDefaults(GetMoveCopyOptions());
    ResetToDefaults(GetFileOperationOptions());
    ResetToDefaults(GetDisplayOptions());
    // The file-cache group has no accessor: it comes into being here (it
    // loads in its constructor, and keeps its values on a reset).
    ResetToDefaults(Request(m_fileCache, [this] { return std::make_unique<CFileCacheOptions>(m_root); }));
    ResetToDefaults(GetColorMgtOptions());
    ResetToDefaults(GetGlimraOptions());
    ResetToDefaults(GetSyncOptions());
}
