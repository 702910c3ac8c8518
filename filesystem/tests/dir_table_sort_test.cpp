#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystem/entries/dir_entry.h"
#include "filesystem/entries/dir_table_sort.h"
#include "metadata/assets/asset.h"

namespace {

// An entry of a generated listing: a folder, a sort order (-1 none) and image
// dimensions (0: unknown) in its asset's record.
struct Item {
    std::string name;
    bool folder = false;
    int order = -1;
    int width = 0, height = 0;
};

CDirRefTable Listing(const std::vector<Item>& items) {
    CDirRefTable table;
    for (const Item& item : items) {
        auto* asset = new CAsset("/p/" + item.name, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr,
                                 item.folder, false, "");
        CAssetRecord* r = asset->Record();
        if (item.order >= 0) {
            r->SORT_ORDER = item.order;
            r->SetValid(cat::AssetMask::SORT_ORDER);
        }
        if (item.width) {
            r->WIDTH = item.width;
            r->HEIGHT = item.height;
            r->SetValid(AssetBit::WIDTH | AssetBit::HEIGHT);
        }
        table.Add(DirEntryRefCountPtr(new CDirEntry(RefCountPtr<CAsset>(asset), {}, nullptr)));
    }
    return table;
}

std::vector<std::string> Names(const CDirRefTable& table) {
    std::vector<std::string> out;
    for (const auto& h : table) out.push_back(h->GetFileName());
    return out;
}

TEST(DirTableSortTest, OrdersByTheirRules) {
    using V = std::vector<std::string>;
    const std::vector<Item> mixed = {{"b.jpg"}, {"Zeta", true}, {"A.jpg"}, {"alpha", true}, {"c.jpg"}};
    const std::vector<Item> numbered = {{"img10.jpg"}, {"img2.jpg"}, {"img1.jpg"}, {"img002a.jpg"}};
    const std::vector<Item> ordered = {{"d.jpg"}, {"c.jpg", false, 5}, {"a.jpg"}, {"b.jpg", false, 1}};
    const std::vector<Item> sized = {{"none.jpg"}, {"big.jpg", false, -1, 400, 300}, {"small.jpg", false, -1, 40, 30},
                                     {"wide.jpg", false, -1, 1000, 10}};
    struct Case {
        const char* what;
        std::vector<Item> items;
        int field, descending, foldersFirst, byCustomOrder;
        V expected;
    };
    const Case cases[] = {
        {"names, folders first", mixed, 4, 0, 1, 0, V{"alpha", "Zeta", "A.jpg", "b.jpg", "c.jpg"}},
        {"names descending, folders still first", mixed, 4, 1, 1, 0, V{"Zeta", "alpha", "c.jpg", "b.jpg", "A.jpg"}},
        {"names mixed with folders", mixed, 4, 0, 0, 0, V{"A.jpg", "alpha", "b.jpg", "c.jpg", "Zeta"}},
        {"digit runs by value", numbered, 4, 0, 0, 0, V{"img1.jpg", "img2.jpg", "img002a.jpg", "img10.jpg"}},
        {"custom order first, the rest by name", ordered, 4, 0, 0, 1, V{"b.jpg", "c.jpg", "a.jpg", "d.jpg"}},
        {"catalog sort order ignores direction", ordered, 2, 1, 0, 0, V{"b.jpg", "c.jpg", "a.jpg", "d.jpg"}},
        {"dimensions by area, unknown last", sized, 54, 0, 0, 0, V{"small.jpg", "wide.jpg", "big.jpg", "none.jpg"}},
        {"dimensions descending, unknown still last", sized, 54, 1, 0, 0,
         V{"big.jpg", "wide.jpg", "small.jpg", "none.jpg"}},
    };
    for (const Case& c : cases) {
        CDirRefTable table = Listing(c.items);
        // Cached values only (fetch mode 3): no catalog, no file.
        SortDirTable(table, nullptr, c.field, c.descending, 3, c.foldersFirst, c.byCustomOrder, 0, 0, 3);
        EXPECT_EQ(Names(table), c.expected) << c.what;
    }
}

TEST(DirTableSortTest, LogicalNamesOnlyWhenAsked) {
    struct Case {
        const char* a;
        const char* b;
        bool logical;
        int sign;
    };
    const Case cases[] = {
        {"2.jpg", "10.jpg", true, -1}, {"2.jpg", "10.jpg", false, 1}, {"A.jpg", "a.jpg", true, 0},
        {"x01", "x1", true, 0},        {"x", "x1", true, -1},         {"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", false, 0},
    };
    for (const Case& c : cases) {
        const int r = CompareEntryNames(c.a, c.b, c.logical);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

}  // namespace
