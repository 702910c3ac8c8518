#include "catalog/access/catalog_callbacks.h"

#include "catalog/engine/catalog_strings.h"

namespace cat {

namespace {

CCatalogCallbacks& callbacks() {
    static CCatalogCallbacks table;
    return table;
}

CPrivateFolderCallbacks& privateCallbacks() {
    static CPrivateFolderCallbacks table;
    return table;
}

struct LayerString {
    unsigned id;
    const char* text;
};

// US English, the same texts as the resource library's 1033 table.
constexpr LayerString kEnglish[] = {
    {1, "Tolvex"},
    {18094, "The operation could not be completed because a file or folder of that name is in the way or the path is "
            "too long."},
    {18246, "Not Available"},
    {18294, "Other"},
    {18324, "The catalog %s could not be set up. The program will close."},
    {18331, "Smart Collections"},
    {18332, "Modified in the Last 5 Days"},
    {18333, "Videos"},
    {18372, "Added in the Last 7 Days"},
    {29726, "https://help.tolvex.example/catalog"},
};

}  // namespace

void SetCatalogCallbacks(const CCatalogCallbacks& table) { callbacks() = table; }
void SetPrivateFolderCallbacks(const CPrivateFolderCallbacks& table) { privateCallbacks() = table; }
const CCatalogCallbacks& CatalogCallbacks() { return callbacks(); }
const CPrivateFolderCallbacks& PrivateFolderCallbacks() { return privateCallbacks(); }

std::string LoadLayerString(unsigned id) {
    std::string text = LoadCatalogString(id);
    if (!text.empty()) return text;
    for (const LayerString& s : kEnglish)
        if (s.id == id) return s.text;
    return {};
}

}  // namespace cat
