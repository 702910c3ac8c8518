#include "catalog/engine/db_backup_records.h"

#include <string_view>
#include <vector>

#include "platform/system/text.h"

namespace cat {

namespace {

// The non-empty pieces of the text before pos, split at backslashes.
std::vector<std::string_view> FolderPieces(const std::string& path, std::size_t pos) {
    std::vector<std::string_view> pieces;
    std::string_view folders(path.data(), pos);
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find('\\', start);
        if (end == std::string_view::npos) end = folders.size();
        if (end > start) pieces.push_back(folders.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

bool BackupAssetByPath(const CBackupAsset& a, const CBackupAsset& b) {
    if (a.Path.empty()) return false;
    if (b.Path.empty()) return true;
    const std::size_t ia = a.Path.rfind('\\');
    if (ia == std::string::npos || ia < 2) return false;
    const std::size_t ib = b.Path.rfind('\\');
    if (ib == std::string::npos || ib < 2) return true;
    const auto pa = FolderPieces(a.Path, ia);
    const auto pb = FolderPieces(b.Path, ib);
    for (std::size_t i = 0;; ++i) {
        const bool aDone = i >= pa.size(), bDone = i >= pb.size();
        if (aDone && bDone) return sys::CompareNoCase(a.Path, b.Path) < 0;
        if (aDone) return true;
        if (bDone) return false;
        const int c = sys::CompareNoCase(pa[i], pb[i]);
        if (c != 0) return c < 0;
    }
}

bool BackupAssetByIdDescending(const CBackupAsset& a, const CBackupAsset& b) { return b.ID < a.ID; }

bool BackupInfoNewestFirst(const CBackupInfo& a, const CBackupInfo& b) { return b.Date < a.Date; }

bool BackupInfoBySetAndUnit(const CBackupInfo& a, const CBackupInfo& b) {
    return a.RootID < b.RootID || (a.RootID == b.RootID && a.UnitID < b.UnitID);
}

bool InsertIDIfUnset(std::map<std::int64_t, std::int64_t>& map, std::int64_t key, std::int64_t value) {
    auto [it, added] = map.emplace(key, value);
    if (added) return true;
    if (it->second > 0) return false;
    it->second = value;
    return true;
}

}  // namespace cat
