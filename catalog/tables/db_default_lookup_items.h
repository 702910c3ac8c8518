// The compiled-in allowed values of single-choice metadata fields (EXIF,
// EXIF GPS and IPTC codes), added to a new catalog's lookup lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace cat {

// One default item: the code as written in the metadata and the string id
// of its display text.
struct LookupListItemData {
    const char* key = nullptr;
    std::uint32_t valueStringId = 0;
};

// One default set: the string id that names the list (and its field) and
// its items in order.
struct LookupListItemSetData {
    std::uint32_t listNameStringId = 0;
    std::vector<std::shared_ptr<LookupListItemData>> items;
};

using LookupListItemSetList = std::vector<std::shared_ptr<LookupListItemSetData>>;

// Appends the 37 default sets (181 items), built afresh on every call.
void BuildDefaultLookupItemSets(LookupListItemSetList& sets);

}  // namespace cat
