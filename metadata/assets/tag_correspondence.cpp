#include "metadata/assets/tag_correspondence.h"

#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "metadata/assets/tag_names.h"

namespace {

#include "metadata/assets/tag_correspondence_rows.inc"

static_assert(std::size(kExifRows) == 122);
static_assert(std::size(kMediaRows) == 24);
static_assert(std::size(kIptcRows) == 38);
static_assert(std::size(kOwnRows) == 15);

// {row number, source key} of each row a key reaches.
struct IndexEntry {
    int row;
    std::uint32_t key;
};

struct KeyIndex {
    std::span<const TagCorrespondence> rows;
    std::vector<IndexEntry> entries;
};

// Ascending by key; equal keys keep the order this partition leaves them
// in (for the two makers'-note rows, the block row ends first).
void sortIndex(std::vector<IndexEntry>& e, int lo, int hi) {
    while (lo < hi) {
        const std::uint32_t pivot = e[static_cast<std::size_t>((lo + hi) / 2)].key;
        int i = lo, j = hi;
        while (i <= j) {
            while (i < hi && e[static_cast<std::size_t>(i)].key < pivot) ++i;
            while (j > lo && e[static_cast<std::size_t>(j)].key > pivot) --j;
            if (i <= j) {
                std::swap(e[static_cast<std::size_t>(i)], e[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (lo < j) sortIndex(e, lo, j);
        lo = i;
    }
}

const IndexEntry* searchIndex(const std::vector<IndexEntry>& e, std::uint32_t key) {
    const int n = static_cast<int>(e.size());
    if (n == 0) return nullptr;
    if (n == 1) return e[0].key == key ? &e[0] : nullptr;
    int lo = 0, hi = n - 1;
    for (;;) {
        const int mid = hi - ((hi - lo) >> 1);
        const IndexEntry& m = e[static_cast<std::size_t>(mid)];
        if (m.key == key) return &m;
        if (m.key > key)
            hi = mid - 1;
        else
            lo = mid + 1;
        if (hi < lo) return nullptr;
        if (lo == hi) return e[static_cast<std::size_t>(lo)].key == key ? &e[static_cast<std::size_t>(lo)] : nullptr;
    }
}

struct Indexes {
    KeyIndex tables[4];
    std::once_flag sorted;
};

Indexes& indexes() {
    static Indexes* all = [] {
        auto* x = new Indexes;
        const std::span<const TagCorrespondence> rows[4] = {kExifRows, kMediaRows, kIptcRows, kOwnRows};
        for (int t = 0; t < 4; ++t) {
            x->tables[t].rows = rows[t];
            for (std::size_t r = 0; r < rows[t].size(); ++r)
                if (rows[t][r].sourceKey) x->tables[t].entries.push_back({static_cast<int>(r), rows[t][r].sourceKey});
        }
        return x;
    }();
    return *all;
}

Indexes& sortedIndexes() {
    Indexes& x = indexes();
    std::call_once(x.sorted, [&x] {
        for (KeyIndex& k : x.tables)
            if (!k.entries.empty()) sortIndex(k.entries, 0, static_cast<int>(k.entries.size()) - 1);
    });
    return x;
}

const TagCorrespondence* findIn(int table, std::uint32_t key) {
    const KeyIndex& k = sortedIndexes().tables[table];
    const IndexEntry* e = searchIndex(k.entries, key);
    return e ? &k.rows[static_cast<std::size_t>(e->row)] : nullptr;
}

}  // namespace

std::span<const TagCorrespondence> ExifCorrespondenceRows() { return kExifRows; }
std::span<const TagCorrespondence> MediaCorrespondenceRows() { return kMediaRows; }
std::span<const TagCorrespondence> IptcCorrespondenceRows() { return kIptcRows; }
std::span<const TagCorrespondence> OwnCorrespondenceRows() { return kOwnRows; }

std::span<const TagCorrespondence> MakerNoteRows(int makerKind) {
    switch (makerKind) {
        case 13: return kMaker13;
        case 14: return kMaker14;
        case 15: return kMaker15;
        case 16: return kMaker16;
        case 17: return kMaker17;
        case 18: return kMaker18;
        case 19: return kMaker19;
        case 20: return kMaker20;
        case 21: return kMaker21;
        case 22: return kMaker22;
        case 23: return kMaker23;
        default: return {};
    }
}

void SortTagCorrespondenceIndexes() { (void)sortedIndexes(); }

const TagCorrespondence* FindTagCorrespondence(int kind, std::uint32_t key) {
    const TagCorrespondence* row = nullptr;
    switch (kind) {
        case TCK_EXIF: return findIn(0, key);
        case TCK_MEDIA:
            if ((row = findIn(1, key))) return row;
            [[fallthrough]];
        case TCK_IPTC:
            if ((row = findIn(2, key))) return row;
            [[fallthrough]];
        case TCK_OWN: return findIn(3, key);
        default: return nullptr;
    }
}

int GetCatalogTagForSourceKey(int kind, std::uint32_t key, int* tag) {
    *tag = -1;
    const TagCorrespondence* row = FindTagCorrespondence(kind, key);
    if (!row) return 0;
    *tag = row->catalogTag;
    return 1;
}

int FindMakerNoteTag(int makerKind, std::string_view label, int* tag) {
    for (const TagCorrespondence& row : MakerNoteRows(makerKind)) {
        // The second number of a label row is its label's string id.
        const std::string text = LoadTagString(row.sourceKey);
        if (text.empty() || text != label) continue;
        *tag = row.catalogTag;
        return 1;
    }
    return 0;
}
