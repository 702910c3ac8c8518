#include "catalog/tables/db_default_lookup_items.h"

#include <initializer_list>
#include <string>

#include "catalog/engine/catalog_strings.h"
#include "catalog/engine/db_codes.h"
#include "catalog/tables/db_lookup_list_table.h"

namespace cat {
namespace {

// A run of consecutive value string ids.
struct IdRun {
    std::uint32_t first;
    std::uint32_t count;
};

struct SetDefinition {
    std::uint32_t listName;
    std::initializer_list<const char*> keys;
    std::initializer_list<IdRun> values;  // consumed in key order
};

const SetDefinition kSets[] = {
    {40017, {"1", "2", "3", "4", "5", "6", "7", "8"}, {{40289, 8}}},                      // orientation
    {40020, {"2", "3"}, {{40297, 2}}},                                                    // resolution unit
    {40027, {"1", "2"}, {{40299, 2}}},                                                    // YCbCr positioning
    {40032, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, {{40301, 9}}},                 // exposure program
    {40047, {"0", "1", "2", "3", "4", "5", "6", "255"}, {{40419, 8}}},                    // metering mode
    {40048, {"0", "1", "2", "3", "4", "9", "10", "11", "12", "13", "14", "15", "17", "18", "19", "20", "21",
             "22", "23", "24", "255"},
     {{40310, 21}}},  // light source
    {40049, {"0", "1", "5", "7", "8", "9", "13", "15", "16", "20", "24", "25", "29", "31", "32", "48", "65",
             "69", "71", "73", "77", "79", "80", "88", "89", "93", "95"},
     {{40331, 21}, {41635, 6}}},  // flash
    {40057, {"1", "2", "65535"}, {{40352, 1}, {41589, 1}, {40353, 1}}},  // colour space
    {40066, {"2"}, {{40354, 1}}},                                       // focal plane resolution unit
    {40069, {"1", "2", "3", "4", "5", "7", "8"}, {{40355, 7}}},         // sensing method
    {40070, {"3"}, {{40362, 1}}},                                       // file source
    {40071, {"1"}, {{40363, 1}}},                                       // scene type
    {40074, {"0", "1"}, {{40364, 2}}},                                  // custom rendered
    {40075, {"0", "1", "2"}, {{40366, 3}}},                             // exposure mode
    {40076, {"0", "1"}, {{40369, 2}}},                                  // white balance
    {40079, {"0", "1", "2", "3"}, {{40371, 4}}},                        // scene capture type
    {40080, {"0", "1", "2", "3", "4"}, {{40375, 5}}},                   // gain control
    {40081, {"0", "1", "2"}, {{40380, 3}}},                             // contrast
    {40082, {"0", "1", "2"}, {{40383, 3}}},                             // saturation
    {40083, {"0", "1", "2"}, {{40386, 3}}},                             // sharpness
    {40085, {"0", "1", "2", "3"}, {{40389, 4}}},                        // subject distance range
    {40088, {"N", "S"}, {{40393, 2}}},                                  // GPS latitude ref
    {40090, {"E", "W"}, {{40395, 2}}},                                  // GPS longitude ref
    {40092, {"0", "1"}, {{40397, 2}}},                                  // GPS altitude ref
    {40096, {"A", "V"}, {{40399, 2}}},                                  // GPS status
    {40097, {"2", "3"}, {{40401, 2}}},                                  // GPS measure mode
    {40099, {"K", "M", "N"}, {{40403, 3}}},                             // GPS speed ref
    {40101, {"T", "M"}, {{40406, 2}}},                                  // GPS track ref
    {40103, {"T", "M"}, {{40408, 2}}},                                  // GPS image direction ref
    {40106, {"N", "S"}, {{40410, 2}}},                                  // GPS destination latitude ref
    {40108, {"E", "W"}, {{40412, 2}}},                                  // GPS destination longitude ref
    {40110, {"T", "M"}, {{40414, 2}}},                                  // GPS destination bearing ref
    {40112, {"K", "M", "N"}, {{40416, 3}}},                             // GPS destination distance ref
    {40265, {"1", "2", "3", "4", "5", "6", "7", "8"}, {{40428, 8}}},    // IPTC urgency
    {40266, {"ACE", "CLJ", "DIS", "FIN", "EDU", "ENV", "HTH", "HUM", "LAB", "LIF", "POL", "REL", "SCI", "SOI",
             "SPO", "WAR", "WEA"},
     {{40436, 17}}},                                                    // IPTC category
    {40274, {"a", "p", "b"}, {{40453, 3}}},                             // IPTC object cycle
    {41617, {"0", "1", "2", "3", "4", "5", "6", "7"}, {{41623, 8}}},    // sensitivity type
};

}  // namespace

void BuildDefaultLookupItemSets(LookupListItemSetList& sets) {
    for (const SetDefinition& def : kSets) {
        auto set = std::make_shared<LookupListItemSetData>();
        set->listNameStringId = def.listName;
        auto run = def.values.begin();
        std::uint32_t step = 0;
        for (const char* key : def.keys) {
            if (run == def.values.end()) break;  // a malformed definition ends its set
            auto item = std::make_shared<LookupListItemData>();
            item->key = key;
            item->valueStringId = run->first + step;
            set->items.push_back(std::move(item));
            if (++step == run->count) {
                ++run;
                step = 0;
            }
        }
        sets.push_back(std::move(set));
    }
}

int CDBLookupListItemTable::AddDefaultRecords(CDBLookupListTable& lists) {
    LookupListItemSetList sets;
    BuildDefaultLookupItemSets(sets);
    int result = DB_OK;
    for (const auto& set : sets) {
        if (result != DB_OK) break;
        CDBLookupListRec list;
        const std::string name = LoadCatalogString(set->listNameStringId);
        result = name.empty() ? DB_NOT_FOUND : lists.GetLookupListByName(name, list);
        for (const auto& item : set->items) {
            if (result != DB_OK) break;
            CDBLookupListItemRec rec;
            rec.LUL_ID = list.LUL_ID;
            rec.KEY = item->key;
            rec.VALUE = LoadCatalogString(item->valueStringId);
            result = AddRecord(list.IS_KEY_AT == 1, rec, lists);
        }
    }
    return result;
}

}  // namespace cat
