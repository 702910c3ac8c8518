#include "filesystem/entries/dir_table_sort.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "catalog/datamanager/data_manager.h"
#include "filesystem/entries/dir_entry.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/model/metadata_value.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace {

constexpr int kFieldSortOrder = 2;
constexpr int kFieldFileName = 4;
constexpr int kFieldSize = 8;
constexpr int kFieldSizeText = 9;
constexpr int kFieldImageType = 51;
constexpr int kFieldBitsPerPixel = 52;
constexpr int kFieldDimensions = 54;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The name part of an entry's path (without following shortcuts).
std::string EntryName(const DirEntryRefCountPtr& entry) {
    std::string path;
    if (auto* e = dynamic_cast<CDirEntry*>(entry.get()))
        e->GetPath(path, 0);
    else if (entry)
        entry->GetPathText(path, 0);
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const CDirEntry* AsEntry(const DirEntryRefCountPtr& h) { return dynamic_cast<const CDirEntry*>(h.get()); }

// -1, 0 or 1 for "a has it, b not", "both or neither", "b has it, a not":
// presence decides the order in either direction.
int Presence(bool a, bool b) { return a == b ? 0 : (a ? -1 : 1); }

template <class T>
int Order(T a, T b, bool descending) {
    if (a == b) return 0;
    const int r = a < b ? -1 : 1;
    return descending ? -r : r;
}

int CompareValues(const MetadataValue& a, const MetadataValue& b, const DirSortSettings& s) {
    const bool desc = s.descending != 0;
    switch (s.valueType) {
    case DSVT_INT: {
        int x = 0, y = 0;
        a.GetInt(&x);
        b.GetInt(&y);
        return Order(x, y, desc);
    }
    case DSVT_NONE:
        return 0;
    case DSVT_DOUBLE:
    case DSVT_DOUBLE2: {
        double x = 0, y = 0;
        a.GetDouble(&x);
        b.GetDouble(&y);
        return Order(x, y, desc);
    }
    case DSVT_BOOL: {
        int x = 0, y = 0;
        a.GetInt(&x);
        b.GetInt(&y);
        // True before false ascending.
        return Order(x == 0, y == 0, desc);
    }
    case DSVT_DATE: {
        // A value that is no valid date counts as the largest file time.
        auto key = [](const MetadataValue& v) {
            sys::FILETIME t{};
            if (!v.GetFileTime(&t) || (t.dwLowDateTime == 0 && t.dwHighDateTime == 0))
                return std::numeric_limits<std::uint64_t>::max();
            return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
        };
        return Order(key(a), key(b), desc);
    }
    default: {
        std::string x, y;
        a.ToDisplayString(&x);
        b.ToDisplayString(&y);
        const int r = CompareEntryNames(x, y, s.logicalNames != 0);
        return desc ? -r : r;
    }
    }
}

int CompareNames(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b, const DirSortSettings& s) {
    const int r = CompareEntryNames(EntryName(a), EntryName(b), s.logicalNames != 0);
    return s.descending ? -r : r;
}

}  // namespace

int CompareEntryNames(std::string_view a, std::string_view b, bool logical) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (logical && IsDigit(a[i]) && IsDigit(b[j])) {
            // Digit runs by value: skip leading zeros, then the longer run is
            // larger, then digit by digit.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            const int r = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
            if (r != 0) return r < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char32_t ca = sys::LowerCaseChar(sys::DecodeUtf8(a, i));
        const char32_t cb = sys::LowerCaseChar(sys::DecodeUtf8(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int CompareDirEntries(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b, const DirSortSettings& s) {
    const CDirEntry* ea = AsEntry(a);
    const CDirEntry* eb = AsEntry(b);
    if (!ea || !eb) return CompareNames(a, b, s);
    const int mode = s.fetchMode;

    if (s.grouped) {
        auto index = [&](const CDirEntry& e) {
            if (s.byFolderOrder) return e.GetFolderSortOrder(mode);
            if (s.byCollectionOrder) return e.GetCollectionSortOrder(mode);
            return e.GetSortOrder(mode);
        };
        const int ia = index(*ea), ib = index(*eb);
        if (ia >= 0 && ib < 0) return -1;
        if (ia < 0 && ib >= 0) return 1;
        if (ia >= 0 && ib >= 0 && ia != ib) return ia < ib ? -1 : 1;
        // Direction does not apply to grouped sorts; names decide ascending.
        return CompareEntryNames(EntryName(a), EntryName(b), s.logicalNames != 0);
    }
    if (s.foldersFirst) {
        const bool fa = ea->IsFolder(s.folderTestMode, 0, 0), fb = eb->IsFolder(s.folderTestMode, 0, 0);
        if (fa != fb) return fa ? -1 : 1;
    }
    const bool desc = s.descending != 0;
    switch (s.field) {
    case kFieldFileName:
        break;
    case kFieldDimensions: {
        int wa = 0, wb = 0, ha = 0, hb = 0;
        const bool pa = ea->GetImageWidth(&wa, mode), pb = eb->GetImageWidth(&wb, mode);
        if (const int p = Presence(pa, pb)) return p;
        if (pa) {
            ea->GetImageHeight(&ha, mode);
            eb->GetImageHeight(&hb, mode);
            if (const int r = Order(std::int64_t{wa} * ha, std::int64_t{wb} * hb, desc)) return r;
        }
        break;
    }
    case kFieldBitsPerPixel: {
        int ba = 0, bb = 0;
        const bool pa = ea->GetBitsPerPixel(&ba, mode), pb = eb->GetBitsPerPixel(&bb, mode);
        if (const int p = Presence(pa, pb)) return p;
        if (pa) {
            if (const int r = Order(ba, bb, desc)) return r;
            int wa = 0, wb = 0, ha = 0, hb = 0;
            ea->GetImageWidth(&wa, mode);
            eb->GetImageWidth(&wb, mode);
            ea->GetImageHeight(&ha, mode);
            eb->GetImageHeight(&hb, mode);
            if (const int r = Order(std::int64_t{wa} * ha, std::int64_t{wb} * hb, desc)) return r;
            if (const int r = Order(wa, wb, desc)) return r;
        }
        break;
    }
    case kFieldImageType: {
        std::int64_t ta = 0, tb = 0;
        const bool pa = ea->GetImageType(&ta, mode), pb = eb->GetImageType(&tb, mode);
        if (const int p = Presence(pa, pb)) return p;
        if (pa) {
            auto volume = [mode](const CDirEntry& e) {
                int w = 0, h = 0, bpp = 0, pages = 0;
                e.GetImageWidth(&w, mode);
                e.GetImageHeight(&h, mode);
                e.GetBitsPerPixel(&bpp, mode);
                e.GetPageCount(&pages, mode);
                return std::int64_t{w} * h * bpp * pages;
            };
            if (const int r = Order(volume(*ea), volume(*eb), desc)) return r;
        }
        break;
    }
    default: {
        MetadataValue va, vb;
        const bool pa = ea->GetMetadataValue(s.field, va, mode, 1);
        const bool pb = eb->GetMetadataValue(s.field, vb, mode, 1);
        if (const int p = Presence(pa, pb)) return p;
        if (pa) {
            if (const int r = CompareValues(va, vb, s)) return r;
        }
        break;
    }
    }
    return CompareNames(a, b, s);
}

void LoadSortOrders(CDirRefTable& table, CDataManager* dataManager) {
    cat::CCatalogAccess* gateway = dataManager ? dataManager->GetCatalogAccess() : nullptr;
    std::vector<cat::CDBAssetRec*> records;
    records.reserve(static_cast<std::size_t>(table.GetCount()));
    for (DirEntryRefCountPtr& entry : table) records.push_back(entry->LockAssetRec());

    std::vector<std::int64_t> ids;
    for (const cat::CDBAssetRec* r : records)
        if (r && r->ASSET_ID) ids.push_back(r->ASSET_ID);
    if (gateway && !ids.empty()) {
        // One request for the whole table.
        std::uint64_t mask = cat::AssetMask::SORT_ORDER;
        cat::CDBAssetList found;
        if (gateway->GetAssetInfo(ids.data(), static_cast<int>(ids.size()), nullptr, 0, &mask, &found)) {
            for (cat::CDBAssetRec* r : records) {
                if (!r || !r->ASSET_ID) continue;
                if (const cat::CDBAssetRec* row = found.Lookup(r->ASSET_ID)) {
                    r->SORT_ORDER = row->SORT_ORDER;
                    static_cast<CAssetRecord*>(r)->SetValid(cat::AssetMask::SORT_ORDER);
                }
            }
        }
    }
    std::int32_t i = 0;
    for (DirEntryRefCountPtr& entry : table) entry->UnlockAssetRec(records[static_cast<std::size_t>(i++)]);
}

void SortDirTable(CDirRefTable& table, CDataManager* dataManager, int field, int descending, int folderTestMode,
                  int foldersFirst, int byCustomOrder, int byFolderOrder, int byCollectionOrder, int fetchMode) {
    DirSortSettings s;
    s.field = field;
    s.descending = descending;
    s.byFolderOrder = byFolderOrder;
    s.byCollectionOrder = byCollectionOrder;
    s.folderTestMode = folderTestMode;
    s.foldersFirst = foldersFirst;
    s.fetchMode = fetchMode;
    if ((byCustomOrder && !byFolderOrder && !byCollectionOrder) || field == kFieldSortOrder) {
        LoadSortOrders(table, dataManager);
        s.grouped = 1;
    } else {
        s.grouped = (byFolderOrder || byCollectionOrder) ? 1 : 0;
    }
    if (field == kFieldFileName) {
        s.valueType = DSVT_TEXT;
    } else if (byFolderOrder) {
        s.valueType = DSVT_INT;
    } else {
        s.valueType = DSVT_TEXT;
        if (dataManager) {
            if (auto* handler = dynamic_cast<CMetadataHandler*>(dataManager->GetMetadataHandler()))
                if (const MetadataField* desc = handler->GetTagInfo(field)) s.valueType = desc->GetFieldType();
        }
    }
    s.logicalNames = dataManager ? dataManager->GetLogicalNameSort() : 1;
    if (field == kFieldSizeText) {
        s.field = kFieldSize;
        s.valueType = DSVT_DOUBLE;
    }
    std::vector<DirEntryRefCountPtr> items;
    items.reserve(static_cast<std::size_t>(table.GetCount()));
    for (DirEntryRefCountPtr& h : table) items.push_back(std::move(h));
    // A merge sort: values fetched while sorting may change under it, and a
    // merge never leaves the range then.
    std::stable_sort(items.begin(), items.end(), [&s](const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b) {
        return CompareDirEntries(a, b, s) < 0;
    });
    std::int32_t i = 0;
    for (DirEntryRefCountPtr& h : items) *table.GetSlot(i++) = std::move(h);
}
