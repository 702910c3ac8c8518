// Notification classes whose payload the core can carry: the directory-entry
// notifications (each holds its own copies of the poster's handles and
// releases them with the notification) and the cross-mode notifications.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/dir_entry.h"
#include "core/observer/observer.h"
#include "core/observer/update_kinds.h"
#include "platform/system/wintypes.h"

class IBrowser;
class COptions;

struct FolderChangedUT : UpdateType {
    DirEntryRefCountPtr folder;
    FolderChangedUT(std::int32_t k, const DirEntryRefCountPtr& f) : UpdateType(k), folder(f) {}
};

struct DirEntriesAddedUT : UpdateType {
    DirEntryRefCountPtr folder;
    CDirRefTable entries;
    DirEntriesAddedUT(const DirEntryRefCountPtr& f, const CDirRefTable& e)
        : UpdateType(UpdateKind::DirEntriesAdded), folder(f), entries(e) {}
};

struct DirEntriesDeletedUT : UpdateType {
    CDirRefTable entries;
    explicit DirEntriesDeletedUT(const CDirRefTable& e) : UpdateType(UpdateKind::DirEntriesDeleted), entries(e) {}
};

struct DirEntriesChangedUT : UpdateType {
    CDirRefTable entries;
    DirEntriesChangedUT(std::int32_t k, const CDirRefTable& e) : UpdateType(k), entries(e) {}
};

struct DirEntrySwappedUT : UpdateType {
    DirEntryRefCountPtr oldEntry;
    DirEntryRefCountPtr newEntry;
    DirEntrySwappedUT(const DirEntryRefCountPtr& o, const DirEntryRefCountPtr& n)
        : UpdateType(UpdateKind::DirEntrySwapped), oldEntry(o), newEntry(n) {}
};

struct FoldersUpdatedUT : UpdateType {
    std::int32_t value1;
    std::int32_t value2;
    CDirRefTable folders;
    FoldersUpdatedUT(std::int32_t v1, std::int32_t v2, const CDirRefTable& f)
        : UpdateType(UpdateKind::FoldersUpdated), value1(v1), value2(v2), folders(f) {}
};

struct OptionsUpdatedUT : CrossModeUpdate {
    IBrowser* frame;
    std::uint64_t changedFlags;
    COptions* options;
    void* sourceWindow;
    OptionsUpdatedUT(IBrowser* f, std::uint64_t flags, COptions* o, void* w)
        : CrossModeUpdate(UpdateKind::OptionsUpdated), frame(f), changedFlags(flags), options(o), sourceWindow(w) {}
    CrossModeUpdate* Clone() const override { return new OptionsUpdatedUT(*this); }
};

struct FileListSyncUT : CrossModeUpdate {
    IBrowser* frame;
    std::int32_t value;
    FileListSyncUT(IBrowser* f, std::int32_t v) : CrossModeUpdate(UpdateKind::FileListSync), frame(f), value(v) {}
    CrossModeUpdate* Clone() const override { return new FileListSyncUT(*this); }
};

struct CalendarDescriptionSyncUT : CrossModeUpdate {
    IBrowser* frame;
    sys::SYSTEMTIME date;
    std::string description;
    CalendarDescriptionSyncUT(IBrowser* f, const sys::SYSTEMTIME& d, std::string text)
        : CrossModeUpdate(UpdateKind::CalendarDescriptionSync), frame(f), date(d), description(std::move(text)) {}
    CrossModeUpdate* Clone() const override { return new CalendarDescriptionSyncUT(*this); }
};

struct FolderTreeExpansionSyncUT : CrossModeUpdate {
    IBrowser* frame;
    DirEntryRefCountPtr folder;
    std::int32_t expanded;
    FolderTreeExpansionSyncUT(IBrowser* f, const DirEntryRefCountPtr& entry, std::int32_t e)
        : CrossModeUpdate(UpdateKind::FolderTreeExpansionSync), frame(f), folder(entry), expanded(e) {}
    CrossModeUpdate* Clone() const override { return new FolderTreeExpansionSyncUT(*this); }
};
