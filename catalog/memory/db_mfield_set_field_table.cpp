#include "catalog/memory/db_mfield_set_field_table.h"

#include <cstdio>
#include <initializer_list>
#include <vector>

#include "catalog/engine/db_record_debug.h"
#include "catalog/memory/db_mlookup_lists.h"
#include "catalog/memory/db_mtable_manager.h"
#include "catalog/tables/db_new_catalog_fields.h"

namespace cat {

namespace {

// The lookup list a built-in field takes: none, one of its own (named after
// the field), or one of the standard lists.
enum class List : unsigned char { None, Own, ImageType, Rating, Keyword, MediaType };

// A field of the Asset table's own columns.
struct AssetField {
    const char* column;
    int client;
    int type;
    unsigned str;
    int size;
    bool indexed;
    bool fullText;
    List list;
};

// Fields kept in a generated column: the client numbers first..last with
// the display strings counting up from str.
struct Run {
    int first, last;
    unsigned str;
};

// What a field of a generated-column step has other than the default memo.
struct Special {
    int type;
    int size;
    bool indexed;
    bool fullText;
    List list;
    std::vector<int> clients;
};

// One adding step: either Asset columns, or generated columns in the
// "AssetExif" table (exif) or in no table.
struct Step {
    std::vector<AssetField> asset;
    bool exif = false;
    std::vector<Run> runs;
    std::vector<Special> specials;
};

const std::vector<Step>& BuiltinSteps() {
    static const std::vector<Step> steps = [] {
        const List N = List::None, O = List::Own;
        std::vector<Step> s;
        // 1: the Asset table's base columns.
        s.push_back({{{"FOLDER_ID", 0, 1, 40128, 8, false, false, N},
                      {"FILE_TP_ID", 1, 1, 40129, 8, false, false, N},
                      {"SIZE", 8, 2, 40136, 0, false, false, N},
                      {"WIDTH", 50, 0, 40138, 0, false, false, N},
                      {"HEIGHT", 47, 0, 40137, 0, false, false, N},
                      {"BPP", 45, 0, 40139, 0, false, false, N},
                      {"IMAGE_TYPE", 49, 8, 40155, 0, true, false, List::ImageType},
                      {"NUM_PAGES", 48, 0, 40140, 0, false, false, N},
                      {"ISREADONLY", 13, 3, 40141, 0, false, false, N},
                      {"ISHIDDEN", 14, 3, 40142, 0, false, false, N},
                      {"HASASAUDIO", 15, 3, 40153, 0, false, false, N},
                      {"HASEMCPROF", 16, 3, 40160, 0, false, false, N},
                      {"HASEXIFSCN", 0, 3, 40250, 0, false, false, N},
                      {"SORT_ORDER", 2, 0, 40131, 0, true, false, N},
                      {"CAPTION", 19, 6, 40143, 0, false, true, N},
                      {"RATING", 21, 0, 40146, 0, true, false, List::Rating},
                      {"NOTES", 20, 6, 40144, 0, false, true, N},
                      {"AUTHOR", 17, 6, 40145, 0, false, true, N},
                      {"FTMODIFIED", 10, 4, 40147, 0, true, false, N},
                      {"FTCREATED", 11, 4, 40150, 0, true, false, N},
                      {"FTACCESSED", 12, 4, 40151, 0, true, false, N},
                      {"QELDATE", 18, 4, 40148, 0, true, false, N},
                      {"EXIFDATE", 88, 4, 40149, 0, true, false, N},
                      {"LMTSCNCMPL", 0, 4, 40247, 0, false, false, N},
                      {"RECCREDATE", 35, 4, 40253, 0, true, false, N},
                      {"CRC", 3, 0, 40130, 0, false, false, N},
                      {"ATTRS", 46, 0, 40152, 0, false, false, N},
                      {"KEYWORDS", 22, 11, 40154, 0, false, true, List::Keyword},
                      {"RPP", 25, 6, 40458, 0, false, false, N},
                      {"RAWDATE", 29, 4, 40459, 0, false, false, N},
                      {"RPPUSED", 30, 3, 40460, 0, false, false, N},
                      {"ISTHMBROT", 36, 3, 41539, 0, false, false, N},
                      {"TAGGED", 24, 3, 41515, 0, false, false, N},
                      {"RSVDBOOL1", 37, 3, 41540, 0, false, false, N},
                      {"RSVDBOOL2", 38, 3, 41541, 0, false, false, N},
                      {"RSVDBOOL3", 39, 3, 41542, 0, false, false, N},
                      {"RSVDMEMO1", 40, 6, 41543, 0, false, false, N},
                      {"RSVDINT1", 41, 0, 41544, 0, false, false, N},
                      {"RSVDINT2", 42, 0, 41545, 0, false, false, N},
                      {"RSVDINT3", 43, 0, 41546, 0, false, false, N}},
                     false, {}, {}});
        // 2 to 5: EXIF fields.
        s.push_back({{}, true,
                     {{55, 57, 40157}, {58, 58, 40161}, {60, 66, 40015}, {70, 73, 40025}, {87, 87, 40036},
                      {102, 102, 40051}, {108, 108, 40056}, {122, 122, 40070}},
                     {{8, 0, false, false, O, {62, 65, 72, 122}}, {10, 0, false, false, N, {63, 64}}}});
        s.push_back({{}, true,
                     {{59, 59, 40014}, {68, 69, 40023}, {74, 80, 40029}, {67, 67, 40022}, {89, 101, 40038},
                      {104, 107, 40052}, {109, 121, 40057}, {123, 138, 40071}},
                     {{0, 0, false, false, N, {79, 110, 111, 113, 130}},
                      {4, 0, true, false, N, {67, 89}},
                      {5, 5, false, false, N, {90}},
                      {8, 0, false, false, O, {77, 98, 99, 100, 109, 118, 121, 123, 126, 127, 128, 131, 132, 133, 134, 135, 137}},
                      {10, 0, false, false, N, {75, 76, 91, 92, 94, 97, 101, 114, 120, 129}},
                      {10, 8, false, false, N, {93, 95, 96, 116, 117}}}});
        s.push_back({{}, true,
                     {{145, 175, 40087}},
                     {{8, 0, false, false, O, {146, 148, 150, 154, 155, 157, 159, 161, 164, 166, 168, 170}},
                      {10, 0, false, false, N, {151, 156, 158, 160, 162, 169, 171}}}});
        s.push_back({{}, true,
                     {{177, 177, 40156}, {178, 200, 40162}},
                     {{8, 0, false, false, List::MediaType, {177}},
                      {0, 0, false, false, N, {188, 189, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200}}}});
        // 6 to 13: fields without a column.
        s.push_back({{}, false, {{201, 221, 40185}}, {}});
        s.push_back({{}, false, {{225, 236, 40206}}, {}});
        s.push_back({{}, false, {{237, 242, 40218}}, {}});
        s.push_back({{}, false,
                     {{243, 250, 40224}, {251, 258, 40254}, {259, 265, 41508}, {266, 266, 41607}, {268, 268, 41576}},
                     {}});
        s.push_back({{}, false, {{270, 284, 40232}}, {}});
        s.push_back({{}, false, {{285, 323, 40461}, {324, 331, 41500}}, {}});
        s.push_back({{}, false, {{332, 348, 41522}}, {}});
        s.push_back({{}, false, {{461, 486, 41549}}, {}});
        // 14: IPTC fields.
        s.push_back({{}, true,
                     {{490, 513, 40263}, {514, 514, 40288}, {515, 515, 40287}},
                     {{6, 0, false, true, N, {490, 498, 504, 505, 506, 508, 510, 514}},
                      {4, 0, false, false, N, {497, 499}},
                      {5, 2, false, false, N, {507}},
                      {5, 16, false, false, N, {495, 500}},
                      {5, 32, false, false, N, {491}},
                      {8, 0, false, false, O, {492, 493, 501}},
                      {11, 0, false, false, O, {494, 503, 515}},
                      {11, 0, false, true, O, {496, 502}}}});
        // 15: more Asset columns.
        s.push_back({{{"QELDBUPOFF", 26, 3, 41590, 0, false, false, N},
                      {"HASQELDBSC", 0, 3, 41591, 0, false, false, N},
                      {"IMGEDITED", 27, 3, 41547, 0, false, false, N},
                      {"DEVELOPED", 28, 3, 41548, 0, false, false, N},
                      {"QELONLINE", 0, 3, 41592, 0, false, false, N},
                      {"QELDBLMT", 0, 4, 41608, 0, false, false, N},
                      {"MDDIRTY", 0, 1, 41609, 0, false, false, N}},
                     false, {}, {}});
        s.push_back({{}, true,
                     {{516, 516, 41594}, {517, 517, 41604}, {518, 518, 41603}, {519, 519, 41593}, {520, 527, 41595}},
                     {{11, 0, false, false, O, {517, 518}}}});
        s.push_back({{}, false, {{222, 222, 41605}, {349, 349, 41606}, {269, 269, 41575}}, {}});
        s.push_back({{{"LABEL", 31, 6, 41610, 0, false, true, N}}, false, {}, {}});
        s.push_back({{}, true, {{139, 144, 41611}, {81, 86, 41617}}, {{8, 0, false, false, O, {81}}}});
        s.push_back({{}, true, {{176, 176, 41631}}, {{10, 0, false, false, N, {176}}}});
        s.push_back({{}, true, {{103, 103, 41632}, {488, 489, 41633}}, {{7, 0, false, false, N, {103}}}});
        s.push_back({{{"GEOLUNDONE", 0, 3, 41641, 0, false, false, N},
                      {"SNAPSHOTS", 33, 6, 41642, 0, false, false, N},
                      {"ISORPHAN", 0, 3, 41643, 0, false, false, N}},
                     false, {}, {}});
        s.push_back({{}, true, {{487, 487, 41644}}, {}});
        s.push_back({{{"ISREMOTE", 0, 3, 41645, 0, false, false, N}}, false, {}, {}});
        return s;
    }();
    return steps;
}

}  // namespace

int CDBMFieldSetFieldTable::AddField(CDBFieldSetFieldRec& rec, bool makeName) {
    if (!makeName) return AddRecord(rec);
    std::int64_t id;
    {
        std::unique_lock<CDBMFieldSetFieldTable> l(*this);
        id = insertLocked([&](std::int64_t newId) {
            auto stored = std::make_shared<CDBFieldSetFieldRec>(rec);
            char name[32];
            std::snprintf(name, sizeof name, "COL%05lld", static_cast<long long>(newId));
            stored->COL_NAME = name;
            return stored;
        });
    }
    rec.FLD_SET_ID = id;
    return DB_OK;
}

int CDBMFieldSetFieldTable::GetClientIDMaps(CDBClientFieldMap& map, CDBClientLookupLists& lists) {
    std::shared_lock<CDBMFieldSetFieldTable> l(*this);
    for (const auto& [id, rec] : value) {
        if (rec->CLIENT_ID == 0) continue;
        map.emplace(rec->CLIENT_ID, std::make_pair(rec->FLD_SET_ID, rec->DATA_TYPE));
        if (rec->LUL_ID != 0) lists.emplace_back(rec->CLIENT_ID, rec->LUL_ID);
    }
    return DB_OK;
}

int CDBMFieldSetFieldTable::AddBuiltinFields() {
    auto lists = manager_.GetLookupListTable();
    auto sets = manager_.GetFieldSetTableTable();
    if (!lists || !sets) return DB_TABLE_MISSING;
    // The field's lookup list, made just before the field.
    auto makeList = [&](List kind, const CDBFieldSetFieldRec& rec, std::int64_t& listId) {
        switch (kind) {
            case List::None: return DB_OK;
            case List::Own: return lists->AddNamedLookupList(rec.DISP_NAME, listId, rec.DATA_TYPE == 11);
            case List::ImageType: return lists->AddImageTypeList(listId);
            case List::Rating: return lists->AddRatingList(listId);
            case List::Keyword: return lists->AddKeywordList(listId);
            case List::MediaType: return lists->AddMediaTypeList(listId);
        }
        return DB_OK;
    };
    for (const Step& step : BuiltinSteps()) {
        for (const AssetField& f : step.asset) {
            CDBFieldSetFieldRec rec;
            rec.FS_TABL_ID = 0;
            rec.COL_NAME = f.column;
            rec.DISP_NAME = FieldDisplayName(f.str);
            rec.CLIENT_ID = f.client;
            rec.DATA_TYPE = f.type;
            rec.SIZE = f.size;
            if (f.indexed) rec.IS_INDEXED = 1;
            if (f.fullText) rec.IS_FULLTXT = 1;
            if (int rc = makeList(f.list, rec, rec.LUL_ID); rc != DB_OK) return rc;
            if (int rc = AddField(rec, false); rc != DB_OK) return rc;
        }
        std::int64_t table = -1;
        if (step.exif) {
            if (int rc = sets->GetTableIDByName("AssetExif", table); rc != DB_OK) return rc;
        }
        for (const Run& run : step.runs) {
            for (int client = run.first; client <= run.last; ++client) {
                CDBFieldSetFieldRec rec;
                rec.FS_TABL_ID = table;
                rec.DISP_NAME = FieldDisplayName(run.str + static_cast<unsigned>(client - run.first));
                rec.CLIENT_ID = client;
                rec.DATA_TYPE = 6;
                List list = List::None;
                for (const Special& sp : step.specials) {
                    bool hit = false;
                    for (int c : sp.clients) hit = hit || c == client;
                    if (!hit) continue;
                    rec.DATA_TYPE = sp.type;
                    rec.SIZE = sp.size;
                    if (sp.indexed) rec.IS_INDEXED = 1;
                    if (sp.fullText) rec.IS_FULLTXT = 1;
                    list = sp.list;
                    break;
                }
                if (int rc = makeList(list, rec, rec.LUL_ID); rc != DB_OK) return rc;
                if (int rc = AddField(rec, true); rc != DB_OK) return rc;
            }
        }
    }
    return DB_OK;
}

std::string CDBMFieldSetFieldTable::DebugLine(const CDBFieldSetFieldRec& rec) const { return GetDebugString(rec); }

}  // namespace cat
