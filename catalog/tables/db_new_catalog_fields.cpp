#include "catalog/tables/db_new_catalog_fields.h"

#include <string>

#include "catalog/engine/catalog_strings.h"
#include "catalog/engine/db_codes.h"
#include "catalog/tables/db_table_set.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_sub_table.h"

namespace cat {
namespace {

// Row flags.
enum : unsigned {
    kIdx = 1,        // index tag of the column's name
    kFts = 2,        // full-text column
    kOwnList = 4,    // a lookup list of its own, caller-given keys
    kAutoList = 8,   // a lookup list of its own, automatic keys
    kMediaType = 16, // the "MediaType" list
    kImageType = 32, // the "ImageType" list
    kRating = 64,    // the "Rating" list with its items
    kKeyword = 128,  // the "Keyword" list
};

// A run of rows: first..last; the client number and the string id rise by
// one with the row, the rest is equal. table: 0 Asset, 1-5 the sub-tables
// in kMetadataSubTables order, -1 no column. name only for Asset columns
// (sub-table columns are named after their row id).
struct RowRun {
    int first, last;
    const char* name;
    int table;
    int client;
    int kind;
    unsigned str;
    int size;
    int decimals;
    unsigned flags;
};

constexpr RowRun kRows[] = {
    // Asset base columns.
    {1, 1, "FOLDER_ID", 0, 0, 1, 40128, 8, 0, 0},
    {2, 2, "FILE_TP_ID", 0, 1, 1, 40129, 8, 0, 0},
    {3, 3, "SIZE", 0, 8, 2, 40136, 8, 0, 0},
    {4, 4, "WIDTH", 0, 50, 0, 40138, 10, 0, 0},
    {5, 5, "HEIGHT", 0, 47, 0, 40137, 10, 0, 0},
    {6, 6, "BPP", 0, 45, 0, 40139, 10, 0, 0},
    {7, 7, "IMAGE_TYPE", 0, 49, 8, 40155, 8, 0, kIdx | kImageType},
    {8, 8, "NUM_PAGES", 0, 48, 0, 40140, 10, 0, 0},
    {9, 9, "ISREADONLY", 0, 13, 3, 40141, 4, 0, 0},
    {10, 10, "ISHIDDEN", 0, 14, 3, 40142, 4, 0, 0},
    {11, 11, "HASASAUDIO", 0, 15, 3, 40153, 4, 0, 0},
    {12, 12, "HASEMCPROF", 0, 16, 3, 40160, 4, 0, 0},
    {13, 13, "HASEXIFSCN", 0, 0, 3, 40250, 4, 0, 0},
    {14, 14, "SORT_ORDER", 0, 2, 0, 40131, 10, 0, kIdx},
    {15, 15, "CAPTION", 0, 19, 6, 40143, 0, 0, kFts},
    {16, 16, "RATING", 0, 21, 0, 40146, 10, 0, kIdx | kRating},
    {17, 17, "NOTES", 0, 20, 6, 40144, 0, 0, kFts},
    {18, 18, "AUTHOR", 0, 17, 6, 40145, 0, 0, kFts},
    {19, 19, "FTMODIFIED", 0, 10, 4, 40147, 8, 0, kIdx},
    {20, 20, "FTCREATED", 0, 11, 4, 40150, 8, 0, kIdx},
    {21, 21, "FTACCESSED", 0, 12, 4, 40151, 8, 0, kIdx},
    {22, 22, "QELDATE", 0, 18, 4, 40148, 8, 0, kIdx},
    {23, 23, "EXIFDATE", 0, 88, 4, 40149, 8, 0, kIdx},
    {24, 24, "LMTSCNCMPL", 0, 0, 4, 40247, 8, 0, 0},
    {25, 25, "RECCREDATE", 0, 35, 4, 40253, 8, 0, kIdx},
    {26, 26, "CRC", 0, 3, 0, 40130, 10, 0, 0},
    {27, 27, "ATTRS", 0, 46, 0, 40152, 10, 0, 0},
    {28, 28, "KEYWORDS", 0, 22, 11, 40154, 0, 0, kFts | kKeyword},
    {29, 29, "RPP", 0, 25, 6, 40458, 0, 0, 0},
    {30, 30, "RAWDATE", 0, 29, 4, 40459, 8, 0, 0},
    {31, 31, "RPPUSED", 0, 30, 3, 40460, 4, 0, 0},
    {32, 32, "ISTHMBROT", 0, 36, 3, 41539, 4, 0, 0},
    {33, 33, "TAGGED", 0, 24, 3, 41515, 10, 0, 0},
    {34, 34, "RSVDBOOL1", 0, 37, 3, 41540, 4, 0, 0},
    {35, 35, "RSVDBOOL2", 0, 38, 3, 41541, 4, 0, 0},
    {36, 36, "RSVDBOOL3", 0, 39, 3, 41542, 4, 0, 0},
    {37, 37, "RSVDMEMO1", 0, 40, 6, 41543, 0, 0, 0},
    {38, 38, "RSVDINT1", 0, 41, 0, 41544, 10, 0, 0},
    {39, 39, "RSVDINT2", 0, 42, 0, 41545, 10, 0, 0},
    {40, 40, "RSVDINT3", 0, 43, 0, 41546, 10, 0, 0},
    // "AssetExif".
    {41, 43, nullptr, 1, 55, 6, 40157, 0, 0, 0},
    {44, 44, nullptr, 1, 58, 6, 40161, 0, 0, 0},
    {45, 46, nullptr, 1, 60, 6, 40015, 0, 0, 0},
    {47, 47, nullptr, 1, 62, 8, 40017, 0, 0, kOwnList},
    {48, 49, nullptr, 1, 63, 10, 40018, 0, 0, 0},
    {50, 50, nullptr, 1, 65, 8, 40020, 0, 0, kOwnList},
    {51, 51, nullptr, 1, 66, 6, 40021, 0, 0, 0},
    {52, 53, nullptr, 1, 70, 6, 40025, 0, 0, 0},
    {54, 54, nullptr, 1, 72, 8, 40027, 0, 0, kOwnList},
    {55, 55, nullptr, 1, 73, 6, 40028, 0, 0, 0},
    {56, 56, nullptr, 1, 87, 6, 40036, 0, 0, 0},
    {57, 57, nullptr, 1, 102, 6, 40051, 0, 0, 0},
    {58, 58, nullptr, 1, 108, 6, 40056, 0, 0, 0},
    {59, 59, nullptr, 1, 122, 8, 40070, 0, 0, kOwnList},
    // "ExifImage".
    {60, 60, nullptr, 2, 59, 6, 40014, 0, 0, 0},
    {61, 62, nullptr, 2, 68, 6, 40023, 0, 0, 0},
    {63, 63, nullptr, 2, 74, 6, 40029, 0, 0, 0},
    {64, 65, nullptr, 2, 75, 10, 40030, 0, 0, 0},
    {66, 66, nullptr, 2, 77, 8, 40032, 0, 0, kOwnList},
    {67, 67, nullptr, 2, 78, 6, 40033, 0, 0, 0},
    {68, 68, nullptr, 2, 79, 0, 40034, 0, 0, 0},
    {69, 69, nullptr, 2, 80, 6, 40035, 0, 0, 0},
    {70, 70, nullptr, 2, 67, 4, 40022, 0, 0, kIdx},
    {71, 71, nullptr, 2, 89, 4, 40038, 0, 0, kIdx},
    {72, 72, nullptr, 2, 90, 5, 40039, 5, 0, 0},
    {73, 74, nullptr, 2, 91, 10, 40040, 0, 0, 0},
    {75, 75, nullptr, 2, 93, 10, 40042, 8, 0, 0},
    {76, 76, nullptr, 2, 94, 10, 40043, 0, 0, 0},
    {77, 78, nullptr, 2, 95, 10, 40044, 8, 0, 0},
    {79, 79, nullptr, 2, 97, 10, 40046, 0, 0, 0},
    {80, 82, nullptr, 2, 98, 8, 40047, 0, 0, kOwnList},
    {83, 83, nullptr, 2, 101, 10, 40050, 0, 0, 0},
    {84, 87, nullptr, 2, 104, 6, 40052, 0, 0, 0},
    {88, 88, nullptr, 2, 109, 8, 40057, 0, 0, kOwnList},
    {89, 90, nullptr, 2, 110, 0, 40058, 0, 0, 0},
    {91, 91, nullptr, 2, 112, 6, 40060, 0, 0, 0},
    {92, 92, nullptr, 2, 113, 0, 40061, 0, 0, 0},
    {93, 93, nullptr, 2, 114, 10, 40062, 0, 0, 0},
    {94, 94, nullptr, 2, 115, 6, 40063, 0, 0, 0},
    {95, 96, nullptr, 2, 116, 10, 40064, 8, 0, 0},
    {97, 97, nullptr, 2, 118, 8, 40066, 0, 0, kOwnList},
    {98, 98, nullptr, 2, 119, 6, 40067, 0, 0, 0},
    {99, 99, nullptr, 2, 120, 10, 40068, 0, 0, 0},
    {100, 100, nullptr, 2, 121, 8, 40069, 0, 0, kOwnList},
    {101, 101, nullptr, 2, 123, 8, 40071, 0, 0, kOwnList},
    {102, 103, nullptr, 2, 124, 6, 40072, 0, 0, 0},
    {104, 106, nullptr, 2, 126, 8, 40074, 0, 0, kOwnList},
    {107, 107, nullptr, 2, 129, 10, 40077, 0, 0, 0},
    {108, 108, nullptr, 2, 130, 0, 40078, 0, 0, 0},
    {109, 113, nullptr, 2, 131, 8, 40079, 0, 0, kOwnList},
    {114, 114, nullptr, 2, 136, 6, 40084, 0, 0, 0},
    {115, 115, nullptr, 2, 137, 8, 40085, 0, 0, kOwnList},
    {116, 116, nullptr, 2, 138, 6, 40086, 0, 0, 0},
    // "ExifGPS".
    {117, 117, nullptr, 3, 145, 6, 40087, 0, 0, 0},
    {118, 118, nullptr, 3, 146, 8, 40088, 0, 0, kOwnList},
    {119, 119, nullptr, 3, 147, 6, 40089, 0, 0, 0},
    {120, 120, nullptr, 3, 148, 8, 40090, 0, 0, kOwnList},
    {121, 121, nullptr, 3, 149, 6, 40091, 0, 0, 0},
    {122, 122, nullptr, 3, 150, 8, 40092, 0, 0, kOwnList},
    {123, 123, nullptr, 3, 151, 10, 40093, 0, 0, 0},
    {124, 125, nullptr, 3, 152, 6, 40094, 0, 0, 0},
    {126, 127, nullptr, 3, 154, 8, 40096, 0, 0, kOwnList},
    {128, 128, nullptr, 3, 156, 10, 40098, 0, 0, 0},
    {129, 129, nullptr, 3, 157, 8, 40099, 0, 0, kOwnList},
    {130, 130, nullptr, 3, 158, 10, 40100, 0, 0, 0},
    {131, 131, nullptr, 3, 159, 8, 40101, 0, 0, kOwnList},
    {132, 132, nullptr, 3, 160, 10, 40102, 0, 0, 0},
    {133, 133, nullptr, 3, 161, 8, 40103, 0, 0, kOwnList},
    {134, 134, nullptr, 3, 162, 10, 40104, 0, 0, 0},
    {135, 135, nullptr, 3, 163, 6, 40105, 0, 0, 0},
    {136, 136, nullptr, 3, 164, 8, 40106, 0, 0, kOwnList},
    {137, 137, nullptr, 3, 165, 6, 40107, 0, 0, 0},
    {138, 138, nullptr, 3, 166, 8, 40108, 0, 0, kOwnList},
    {139, 139, nullptr, 3, 167, 6, 40109, 0, 0, 0},
    {140, 140, nullptr, 3, 168, 8, 40110, 0, 0, kOwnList},
    {141, 141, nullptr, 3, 169, 10, 40111, 0, 0, 0},
    {142, 142, nullptr, 3, 170, 8, 40112, 0, 0, kOwnList},
    {143, 143, nullptr, 3, 171, 10, 40113, 0, 0, 0},
    {144, 147, nullptr, 3, 172, 6, 40114, 0, 0, 0},
    // "AssetMedia".
    {148, 148, nullptr, 4, 177, 8, 40156, 0, 0, kMediaType},
    {149, 158, nullptr, 4, 178, 6, 40162, 0, 0, 0},
    {159, 160, nullptr, 4, 188, 0, 40172, 0, 0, 0},
    {161, 161, nullptr, 4, 190, 6, 40174, 0, 0, 0},
    {162, 171, nullptr, 4, 191, 0, 40175, 0, 0, 0},
    // Client fields without a column.
    {172, 192, nullptr, -1, 201, 6, 40185, 0, 0, 0},
    {193, 218, nullptr, -1, 225, 6, 40206, 0, 0, 0},
    {219, 226, nullptr, -1, 251, 6, 40254, 0, 0, 0},
    {227, 233, nullptr, -1, 259, 6, 41508, 0, 0, 0},
    {234, 234, nullptr, -1, 266, 6, 41607, 0, 0, 0},
    {235, 235, nullptr, -1, 268, 6, 41576, 0, 0, 0},
    {236, 250, nullptr, -1, 270, 6, 40232, 0, 0, 0},
    {251, 289, nullptr, -1, 285, 6, 40461, 0, 0, 0},
    {290, 297, nullptr, -1, 324, 6, 41500, 0, 0, 0},
    {298, 314, nullptr, -1, 332, 6, 41522, 0, 0, 0},
    {315, 340, nullptr, -1, 461, 6, 41549, 0, 0, 0},
    // "AssetIPTC".
    {341, 341, nullptr, 5, 490, 6, 40263, 0, 0, kFts},
    {342, 342, nullptr, 5, 491, 5, 40264, 32, 0, 0},
    {343, 344, nullptr, 5, 492, 8, 40265, 0, 0, kOwnList},
    {345, 345, nullptr, 5, 494, 11, 40267, 0, 0, kAutoList},
    {346, 346, nullptr, 5, 495, 5, 40268, 16, 0, 0},
    {347, 347, nullptr, 5, 496, 11, 40269, 0, 0, kFts | kAutoList},
    {348, 348, nullptr, 5, 497, 4, 40270, 0, 0, 0},
    {349, 349, nullptr, 5, 498, 6, 40271, 0, 0, kFts},
    {350, 350, nullptr, 5, 499, 4, 40272, 0, 0, 0},
    {351, 351, nullptr, 5, 500, 5, 40273, 16, 0, 0},
    {352, 352, nullptr, 5, 501, 8, 40274, 0, 0, kOwnList},
    {353, 353, nullptr, 5, 502, 11, 40275, 0, 0, kFts | kAutoList},
    {354, 354, nullptr, 5, 503, 11, 40276, 0, 0, kAutoList},
    {355, 357, nullptr, 5, 504, 6, 40277, 0, 0, kFts},
    {358, 358, nullptr, 5, 507, 5, 40280, 2, 0, 0},
    {359, 359, nullptr, 5, 508, 6, 40281, 0, 0, kFts},
    {360, 360, nullptr, 5, 509, 6, 40282, 0, 0, 0},
    {361, 361, nullptr, 5, 510, 6, 40283, 0, 0, kFts},
    {362, 364, nullptr, 5, 511, 6, 40284, 0, 0, 0},
    {365, 365, nullptr, 5, 514, 6, 40288, 0, 0, kFts},
    {366, 366, nullptr, 5, 515, 11, 40287, 0, 0, kAutoList},
    // Asset.
    {367, 367, "QELDBUPOFF", 0, 26, 3, 41590, 4, 0, 0},
    {368, 368, "HASQELDBSC", 0, 0, 3, 41591, 4, 0, 0},
    {369, 369, "IMGEDITED", 0, 27, 3, 41547, 4, 0, 0},
    {370, 370, "DEVELOPED", 0, 28, 3, 41548, 4, 0, 0},
    {371, 371, "QELONLINE", 0, 0, 3, 41592, 4, 0, 0},
    {372, 372, "QELDBLMT", 0, 0, 4, 41608, 8, 0, 0},
    {373, 373, "MDDIRTY", 0, 0, 1, 41609, 8, 0, 0},
    // "AssetIPTC".
    {374, 374, nullptr, 5, 516, 6, 41594, 0, 0, 0},
    {375, 375, nullptr, 5, 517, 11, 41604, 0, 0, kAutoList},
    {376, 376, nullptr, 5, 518, 11, 41603, 0, 0, kAutoList},
    {377, 377, nullptr, 5, 519, 6, 41593, 0, 0, 0},
    {378, 385, nullptr, 5, 520, 6, 41595, 0, 0, 0},
    // Client fields without a column.
    {386, 386, nullptr, -1, 222, 6, 41605, 0, 0, 0},
    {387, 387, nullptr, -1, 349, 6, 41606, 0, 0, 0},
    {388, 388, nullptr, -1, 269, 6, 41575, 0, 0, 0},
    // Asset.
    {389, 389, "LABEL", 0, 31, 6, 41610, 0, 0, kFts},
    // "ExifImage".
    {390, 395, nullptr, 2, 139, 6, 41611, 0, 0, 0},
    {396, 396, nullptr, 2, 81, 8, 41617, 0, 0, kOwnList},
    {397, 401, nullptr, 2, 82, 6, 41618, 0, 0, 0},
    // "ExifGPS".
    {402, 402, nullptr, 3, 176, 10, 41631, 0, 0, 0},
    // "AssetExif".
    {403, 403, nullptr, 1, 103, 7, 41632, 0, 0, 0},
    {404, 405, nullptr, 1, 488, 6, 41633, 0, 0, 0},
    // Asset.
    {406, 406, "GEOLUNDONE", 0, 0, 3, 41641, 4, 0, 0},
    {407, 407, "SNAPSHOTS", 0, 33, 6, 41642, 0, 0, 0},
    {408, 408, "ISORPHAN", 0, 0, 3, 41643, 4, 0, 0},
    // "AssetExif".
    {409, 409, nullptr, 1, 487, 6, 41644, 0, 0, 0},
    // Asset.
    {410, 410, "ISREMOTE", 0, 0, 3, 41645, 4, 0, 0},
    {411, 411, "LMTFACESCN", 0, 0, 4, 41646, 8, 0, 0},
    {412, 412, "FACEEBDPD", 0, 44, 3, 41647, 4, 0, 0},
};

// The lookup list a row gets just before it is written; 0 when none.
int addRowList(CDBTableSet& tm, const RowRun& run, const std::string& displayName, std::int64_t& listId) {
    CDBLookupListTable& lists = *tm.LookupListTable();
    listId = 0;
    if (run.flags & kImageType) return lists.AddImageTypeList(listId);
    if (run.flags & kRating) return lists.AddRatingList(listId, *tm.LookupListItemTable());
    if (run.flags & kKeyword) return lists.AddKeywordList(listId);
    if (run.flags & kMediaType) return lists.AddMediaTypeList(listId);
    if (run.flags & (kOwnList | kAutoList)) return lists.AddFieldLookupList(displayName, listId, (run.flags & kAutoList) != 0);
    return DB_OK;
}

}  // namespace

void NewCatalogAssetRows(std::vector<CDBFieldSetFieldRec>& rows) {
    rows.clear();
    for (const RowRun& run : kRows) {
        if (run.table != 0) continue;
        for (int row = run.first; row <= run.last; ++row) {
            CDBFieldSetFieldRec rec;
            rec.FLD_SET_ID = row;
            rec.FS_TABL_ID = 0;
            rec.COL_NAME = run.name;
            rec.CLIENT_ID = run.client + (row - run.first);
            rec.DATA_TYPE = run.kind;
            rec.SIZE = run.size;
            rec.DECIMALS = run.decimals;
            rec.IS_INDEXED = (run.flags & kIdx) ? 1 : 255;
            rec.IS_FULLTXT = (run.flags & kFts) ? 1 : 255;
            rows.push_back(std::move(rec));
        }
    }
}

std::string FieldDisplayName(std::uint32_t stringId) {
    std::string text = LoadCatalogString(stringId);
    if (text.empty()) text = "Field " + std::to_string(stringId);
    return text;
}

int SetUpNewCatalogFieldSets(CDBTableSet& tm) {
    CDBFieldSetTableTable* sets = tm.FieldSetTableTable();
    CDBFieldSetFieldTable* fields = tm.FieldSetFieldTable();
    if (!sets || !fields || !tm.LookupListTable() || !tm.LookupListItemTable()) return DB_NOT_CONNECTED;
    if (!sets->IsOpen()) return DB_TABLE_NOT_OPEN;
    if (!fields->IsOpen()) return DB_TABLE_NOT_OPEN;

    // The sub-tables' names; an existing row of a name is taken as it is.
    std::int64_t setIds[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        CDBFieldSetTableRec rec;
        rec.NAME = kMetadataSubTables[i];
        const int rc = sets->AddTable(rec);
        if (rc != DB_OK && rc != DB_ALREADY_EXISTS) return rc;
        setIds[i + 1] = rec.FS_TABL_ID;
        if (rc == DB_ALREADY_EXISTS && sets->FindTableID(rec.NAME, setIds[i + 1]) != DB_OK) return rc;
    }

    for (const RowRun& run : kRows) {
        for (int row = run.first; row <= run.last; ++row) {
            const int step = row - run.first;
            CDBFieldSetFieldRec rec;
            rec.CLIENT_ID = run.client + step;
            rec.DATA_TYPE = run.kind;
            rec.DISP_NAME = FieldDisplayName(run.str + static_cast<unsigned>(step));
            rec.FS_TABL_ID = run.table < 0 ? -1 : setIds[run.table];
            rec.SIZE = run.size;
            rec.DECIMALS = run.kind == 10 ? 6 : run.decimals;
            rec.IS_INDEXED = (run.flags & kIdx) ? 1 : 255;
            rec.IS_FULLTXT = (run.flags & kFts) ? 1 : 255;
            if (run.name) rec.COL_NAME = run.name;
            int rc = addRowList(tm, run, rec.DISP_NAME, rec.LUL_ID);
            if (rc != DB_OK) return rc;
            if ((rc = fields->AddField(rec, run.name == nullptr)) != DB_OK) return rc;
        }
    }

    // The sub-table files, described by the rows just written.
    for (const char* name : kMetadataSubTables) {
        CDBSubTableBase sub(fields->Catalog(), name);
        const int rc = sub.Create();
        if (rc != DB_OK) return rc;
    }

    // The Asset table itself, made anew from its rows through the column
    // writer. Only an empty table is replaced: one with rows is kept.
    CDBAssetTable* assets = tm.AssetTable();
    if (!assets) return DB_OK;
    const bool wasOpen = assets->IsOpen();
    long count = 0;
    if (wasOpen) {
        if (int rc = assets->GetRecordCount(true, count); rc != DB_OK) return rc;
        if (count != 0) return DB_OK;
        assets->Close();
    }
    int rc = assets->CreateFromFieldSets(assets->TableName(), assets->CreateFlags());
    if (wasOpen) {
        const int opened = assets->Open(0);
        if (rc == DB_OK) rc = opened;
    }
    return rc;
}

}  // namespace cat
