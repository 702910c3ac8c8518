// The scan behind writing catalog information into files when no file is
// selected: it loads the assets whose catalog edits wait for their files,
// keeps those whose files can and still need to take the information, and
// sorts their directory entries into files on "Remote" folder roots and all
// others. It runs as the work of a progress dialog, which can stop it.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/engine/db_records.h"
#include "core/containers/dir_entry.h"
#include "platform/system/messages.h"
#include "platform/system/wintypes.h"

namespace cat {

// What the scan uses of the frame's data manager: its catalog access, its
// directory entries, its metadata handler and the plug-in manager.
class IDBEmbedScanHost {
public:
    virtual ~IDBEmbedScanHost() = default;
    // The assets whose pending-edit key is keyFlag, read with the mask (and
    // their folder paths) and the field values of the ids.
    virtual bool GetOfflineEditList(CDBAssetList& assets, int keyFlag, std::uint64_t mask,
                                    const CDBIDVector& fieldIds) = 0;
    // Fills the folder root of the record's id.
    virtual bool GetFolderRootRec(CDBFolderRootRec& rec) = 0;
    virtual DirEntryRefCountPtr GetDirEntryFromAsset(const CDBAssetRec& asset) = 0;
    virtual DirEntryRefCountPtr GetDirEntryFromPath(const std::string& path) = 0;
    // The field loaded with the assets (the metadata handler's tag 22); 0 for none.
    virtual std::int64_t EmbedFieldID() = 0;
    // Whether the metadata handler lists the capability for the format.
    virtual bool FormatHasCapability(int formatId, const sys::GUID& capability) = 0;
    virtual int GetFormatIdFromExtension(const std::string& extension) = 0;
};

struct CDBEmbedScanContext {
    const volatile std::int32_t* Stop = nullptr;  // set by the dialog's cancel button; may be absent
    CDirRefTable* Remote = nullptr;  // entries of files on "Remote" roots
    CDirRefTable* Local = nullptr;   // every other entry
    IDBEmbedScanHost* Host = nullptr;
    sys::HWND Window = nullptr;      // receives the end message
};

inline constexpr sys::UINT kEmbedScanEnded = 10143;
inline constexpr sys::UINT kEmbedScanStopped = 10146;
// The asset columns the scan reads.
inline constexpr std::uint64_t kEmbedScanMask = 0x100143e02006ull;
// The capability of formats that take embedded catalog information.
inline constexpr sys::GUID kEmbedCapability = {0xA9FA7EA2, 0xC613, 0x42F3, {0x88, 0x45, 0xD1, 0x5B, 0x96, 0x45, 0x40, 0x15}};

// True when the scan ran to its end, false when it was stopped (or had no
// context).
bool ScanForEmbedding(CDBEmbedScanContext* context);

// A folder path as catalog paths are joined to file names: a root ("/",
// "C:\") keeps its separator, any other path loses one trailing separator.
std::string NormalizeFolderPath(const std::string& path);

}  // namespace cat
