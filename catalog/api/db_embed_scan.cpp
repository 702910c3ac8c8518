#include "catalog/api/db_embed_scan.h"

#include <map>
#include <memory>

namespace cat {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string NormalizeFolderPath(const std::string& path) {
    const bool root = path == "/" || path == "\\" || (path.size() == 3 && path[1] == ':' && IsSeparator(path[2]));
    if (root || path.empty() || !IsSeparator(path.back())) return path;
    return path.substr(0, path.size() - 1);
}

bool ScanForEmbedding(CDBEmbedScanContext* context) {
    if (!context || !context->Host) {
        if (context && context->Window) sys::PostMessage(context->Window, kEmbedScanEnded, 0, 0);
        return false;
    }
    IDBEmbedScanHost& host = *context->Host;
    CDBIDVector fieldIds;
    if (const std::int64_t field = host.EmbedFieldID(); field > 0) fieldIds.push_back(field);
    CDBAssetList assets;
    std::map<std::int64_t, std::unique_ptr<CDBFolderRootRec>> roots;
    if (host.GetOfflineEditList(assets, 1, kEmbedScanMask, fieldIds)) {
        const CDBIDVector ids = assets.Ids();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (context->Stop && *context->Stop) {
                // This asset and every one after it go.
                for (std::size_t j = i; j < ids.size(); ++j) assets.Remove(ids[j]);
                sys::PostMessage(context->Window, kEmbedScanStopped, 0, 0);
                return false;
            }
            CDBAssetRec* asset = assets.Find(ids[i]);
            if (!asset) continue;
            if (asset->RootID == 0) {
                assets.Remove(ids[i]);
                continue;
            }
            std::string path = NormalizeFolderPath(asset->FolderPath);
            if (path.empty() || !IsSeparator(path.back())) path += '/';
            path += asset->NAME;
            asset->FolderPath = path;
            asset->FieldMask |= AssetMask::FOLDER_PATH;

            const DirEntryRefCountPtr entry = host.GetDirEntryFromAsset(*asset);
            if (!entry || entry->IsFileUnavailable(0, 0, 1)) continue;
            std::string entryPath;
            entry->GetPathText(entryPath, 0);
            if (const DirEntryRefCountPtr same = host.GetDirEntryFromPath(entryPath)) {
                std::string samePath;
                same->GetPathText(samePath, 0);
                if (!samePath.empty() && samePath[0] == '<') continue;
            }
            const DirEntryRefCountPtr parent = entry->GetParent();
            if (entry->IsMetadataSidecar() || !parent || parent->GetFolderKind() == 1 || parent->GetFolderKind() == 4 ||
                parent->GetFolderKind() == 8 || parent->GetFolderKind() == 10 || parent->GetEntryState() == 5) {
                entry->ClearEmbedPending(0);
                continue;
            }
            if (!entry->AcceptsEmbeddedInfo(1, 0)) continue;
            const int format = entry->GetFormatId();
            const bool throughSidecar = format == 0 || !host.FormatHasCapability(format, kEmbedCapability) ||
                                        (entry->IsRAW() && format != host.GetFormatIdFromExtension("DNG"));
            if (throughSidecar) {
                const DirEntryRefCountPtr sidecar = entry->GetSidecarEntry();
                if (sidecar && sidecar->HoldsCatalogInfo()) continue;
            } else if (entry->HoldsCatalogInfo()) {
                continue;
            }
            auto& root = roots[asset->RootID];
            if (!root) {
                auto rec = std::make_unique<CDBFolderRootRec>();
                rec->FOLD_RT_ID = asset->RootID;
                if (!host.GetFolderRootRec(*rec)) {
                    roots.erase(asset->RootID);
                    continue;
                }
                root = std::move(rec);
            }
            CDirRefTable* into = root->ROOT_TYPE == "Remote" ? context->Remote : context->Local;
            if (into) into->Add(entry);
        }
    }
    sys::PostMessage(context->Window, kEmbedScanEnded, 0, 0);
    return true;
}

}  // namespace cat
