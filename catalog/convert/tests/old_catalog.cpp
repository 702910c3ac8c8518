#include "catalog/convert/tests/old_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/api/db_maintenance_interface.h"
#include "catalog/convert/db_converters.h"
#include "catalog/connection/db_connection.h"
#include "catalog/connection/db_table_manager.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "platform/xbase/data4.h"

namespace cat::test {

namespace fs = std::filesystem;

namespace {

CDBTimestamp Day(int y, int m, int d) { return JoinTimestamp({y, m, d, 12, 0, 0, 0}); }

void Assign(xbase::Data4& d, const std::string& name, const OldValue& v) {
    xbase::Field4 f;
    if (f.init(d, name.c_str()) != 0 || !f.isValid()) return;
    switch (f.type()) {
        case 'C':
        case 'L': f.assign(v.text.c_str()); break;
        case 'M':
        case 'X': xbase::Field4memo(f).assign(v.text.data(), v.text.size()); break;
        case 'T':
        case '7': {
            std::int32_t jd = 0, ms = 0;
            if (v.time && TimestampToJulian(v.time, jd, ms)) f.assignDateTime(jd, ms);
            break;
        }
        case 'I': f.assignLong(static_cast<long>(v.isText ? std::atof(v.text.c_str()) : v.number)); break;
        default: f.assignDouble(v.isText ? std::atof(v.text.c_str()) : v.number); break;
    }
}

}  // namespace

void OldCatalog::MakeTable(const std::string& path, const std::vector<OldField>& fields,
                           const std::vector<std::pair<std::string, std::string>>& tags, const std::vector<OldRow>& rows) {
    xbase::Code4 code;
    code.safety = 0;
    xbase::Field4info fi;
    for (const OldField& f : fields) fi.add(f.name, f.type, f.len);
    xbase::Tag4info ti;
    for (const auto& [name, expr] : tags) ti.add(name.c_str(), expr.c_str());
    xbase::Data4 d;
    ASSERT_EQ(0, d.create(code, path.c_str(), fi, tags.empty() ? nullptr : &ti)) << path;
    for (const OldRow& row : rows) {
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        for (const auto& [name, v] : row) Assign(d, name, v);
        ASSERT_EQ(0, d.append());
    }
    d.close();
}

void OldCatalog::AppendRows(const std::string& path, const std::vector<OldRow>& rows) {
    xbase::Code4 code;
    xbase::Data4 d;
    ASSERT_EQ(0, d.open(code, path.c_str())) << path;
    d.autoIncrementDisable();
    for (const OldRow& row : rows) {
        ASSERT_EQ(0, d.appendStart());
        d.blank();
        for (const auto& [name, v] : row) Assign(d, name, v);
        ASSERT_EQ(0, d.append());
    }
    d.close();
}

OldCatalog::OldCatalog(const std::string& folder, int minor, bool rowCategoryRoots) : folder_(folder), minor_(minor) {
    // The tables each format's converter reads row by row; the others are
    // copied whole and so have the current layout.
    rowByRow_ = {"Config", "FolderRoot", "CategoryRoot", "Asset"};
    if (minor >= 10) {
        if (!rowCategoryRoots || minor >= 15) rowByRow_.erase("CategoryRoot");
        if (minor <= 13) rowByRow_.insert("AssetExif");
        if (minor == 13) rowByRow_.insert("Collection");
        return;
    }
    if (minor == 0)
        for (const char* t : {"Folder", "FileType", "AssetType", "LookupListItem", "JoinAssetTypeFileType",
                              "LookupValueItem", "Category", "JoinCategoryAsset", "SyncDevice", "JoinSyncDeviceAsset",
                              "Thumb1"})
            rowByRow_.insert(t);
    if (minor >= 2 && minor <= 4) rowByRow_.insert("LookupValueItem");
    if (minor == 2 || minor == 3) rowByRow_.insert("Folder");
    if (minor == 3 || minor == 4)
        for (const char* t : {"LookupListItem", "Category"}) rowByRow_.insert(t);
    if (minor == 4) rowByRow_.insert("DateInfo");
}

std::vector<OldField> OldCatalog::layout(const std::string& t) const {
    const bool v80 = minor_ >= 2, v1x = minor_ >= 3;
    if (t == "Config") return {{"MAJOR_VER", 'I', 4}, {"MINOR_VER", 'I', 4}};
    if (t == "FolderRoot") {
        std::vector<OldField> f = {{"FOLD_RT_ID", 'B', 8}, {"NAME", 'C', 40}, {"DISC_ID", 'C', 40}, {"ROOT_TYPE", 'C', 20},
                                   {"SYS_PATH", 'C', 120}};
        if (v80) f.insert(f.end(), {{"VOL_NAME", 'C', 40}, {"FS_TYPE", 'C', 20}});
        return f;
    }
    if (t == "Folder") {
        std::vector<OldField> f = {{"FOLDER_ID", 'B', 8}, {"NAME", 'C', 100}, {"FOLD_RT_ID", 'B', 8}, {"FOLDR_TYPE", 'I', 4},
                                   {"IS_EXCLUDE", 'I', 4}, {"PRNT_ID", 'B', 8}};
        if (v80) f.push_back({"ATTRS", 'I', 4});
        return f;
    }
    if (t == "FileType") return {{"FILE_TP_ID", 'B', 8}, {"NAME", 'C', 40}, {"EXT_LIST", 'C', 200}};
    if (t == "AssetType") return {{"ASST_TP_ID", 'B', 8}, {"NAME", 'C', 40}, {"DESCR", 'C', 100}};
    if (t == "LookupListItem") return {{"LLITEM_ID", 'B', 8}, {"LUL_ID", 'B', 8}, {"KEY", 'C', 40}, {"VALUE", 'C', 100}};
    if (t == "Asset") {
        std::vector<OldField> f = {{"ASSET_ID", 'B', 8},   {"NAME", 'C', 200},       {"FOLDER_ID", 'B', 8},
                                   {"FILE_TP_ID", 'B', 8}, {"CRC", 'I', 4},          {"SORT_ORDER", 'I', 4},
                                   {"SIZE", 'B', 8},       {"FTMODIFIED", 'T', 8},   {"FTCREATED", 'T', 8},
                                   {"FTACCESSED", 'T', 8}, {"ISREADONLY", 'I', 4},   {"ISHIDDEN", 'I', 4},
                                   {"WIDTH", 'I', 4},      {"HEIGHT", 'I', 4},       {"BPP", 'I', 4},
                                   {"NUM_PAGES", 'I', 4},  {"QELDATE", 'T', 8},      {"CAPTION", 'M', 4},
                                   {"NOTES", 'M', 4},      {"AUTHOR", 'M', 4},       {"RATING", 'I', 4},
                                   {"EXIFDATE", 'T', 8}};
        if (v80) f.insert(f.end(), {{"IMAGE_TYPE", 'B', 8}, {"HASASAUDIO", 'I', 4}, {"HASEMCPROF", 'I', 4}, {"ATTRS", 'I', 4}});
        if (v1x)
            f.insert(f.end(), {{"HASEXIFSCN", 'I', 4}, {"LMTSCNCMPL", 'T', 8}, {"TAGGED", 'I', 4}, {"RAWDATE", 'T', 8},
                               {"RPP", 'M', 4}, {"RPPUSED", 'I', 4}, {"ISTHMBROT", 'I', 4}});
        if (minor_ >= 6) f.insert(f.end(), {{"QELDBUPOFF", 'I', 4}, {"HASQELDBSC", 'I', 4}});
        if (minor_ == 7 || minor_ == 8) f.insert(f.end(), {{"QELONLINE", 'I', 4}, {"IMGEDITED", 'I', 4}, {"DEVELOPED", 'I', 4}});
        if (minor_ == 9) f.insert(f.end(), {{"QELONLINE", 'I', 4}, {"LABEL", 'M', 4}});
        if (minor_ >= 10)
            f.insert(f.end(), {{"QELONLINE", 'I', 4}, {"IMGEDITED", 'I', 4}, {"DEVELOPED", 'I', 4}, {"LABEL", 'M', 4}});
        if (minor_ >= 13) f.insert(f.end(), {{"ISORPHAN", 'I', 4}, {"SNAPSHOTS", 'M', 4}});
        if (minor_ >= 16) f.insert(f.end(), {{"ISREMOTE", 'I', 4}, {"RSVDMEMO1", 'M', 4}});
        if (minor_ >= 17) f.insert(f.end(), {{"RSVDBOOL1", 'I', 4}, {"LMTFACESCN", 'T', 8}});
        return f;
    }
    if (t == "JoinAssetTypeFileType") return {{"FILE_TP_ID", 'B', 8}, {"ASST_TP_ID", 'B', 8}};
    if (t == "LookupValueItem") return {{"FLD_SET_ID", 'B', 8}, {"ASSET_ID", 'B', 8}, {"LLITEM_ID", 'B', 8}};
    if (t == "CategoryRoot") return {{"CAT_ROOTID", 'B', 8}, {"NAME", 'C', 40}, {"ICON_ID", 'I', 4}};
    if (t == "Category")
        return {{"CAT_ID", 'C', 20}, {"NAME", 'C', 40}, {"CAT_ROOTID", 'B', 8}, {"ATTRIBS", 'I', 4}, {"PRNT_ID", 'B', 8}};
    if (t == "JoinCategoryAsset") return {{"CAT_ID", 'B', 8}, {"ASSET_ID", 'B', 8}, {"SORT_ORDER", 'I', 4}};
    if (t == "SyncDevice")
        return {{"SYNCDEV_ID", 'B', 8}, {"DEV_IDENT", 'C', 40}, {"NAME", 'C', 40}, {"IS_PUSH", 'I', 4},
                {"IS_PULL", 'I', 4},    {"LSYNC_INFO", 'C', 100}, {"SYNC_RULES", 'M', 4}, {"SYNC_RSIZE", 'I', 4}};
    if (t == "JoinSyncDeviceAsset")
        return {{"ID", 'B', 8}, {"IS_DELETED", 'I', 4}, {"SYNCDEV_ID", 'B', 8}, {"ASSET_ID", 'B', 8},
                {"DEVFILEPTH", 'M', 4}, {"DEVFILEDTE", 'T', 8}};
    if (t == "Thumb1")
        return {{"ASSET_ID", 'B', 8}, {"CRC", 'I', 4}, {"SIZE", 'I', 4}, {"WIDTH", 'I', 4}, {"HEIGHT", 'I', 4},
                {"THUMBNAIL", 'M', 4}};
    if (t == "Collection")
        return {{"COL_ID", 'B', 8},  {"NAME", 'C', 40},       {"CLR_ROOTID", 'B', 8}, {"PRNT_ID", 'B', 8},
                {"ATTRIBS", 'I', 4}, {"IS_EXCLUDE", 'I', 4}, {"ICON_ID", 'I', 4}};
    if (t == "DateInfo") return {{"DATEINFOID", 'B', 8}, {"DATEINFDTE", 'C', 8}, {"DESC", 'C', 100}};
    return {};
}

void OldCatalog::table(const std::string& name, const std::vector<OldRow>& rows,
                       const std::vector<std::pair<std::string, std::string>>& tags) {
    const std::string path = folder_ + "/" + name + ".dbf";
    if (RowByRow(name)) MakeTable(path, layout(name), tags, rows);
    else if (!rows.empty()) AppendRows(path, rows);
}

void OldCatalog::Write() {
    // The current catalog: the tables of unchanged layout, with the lists
    // and the keyword item of the legacy keyword list.
    {
        CDBConnection c;
        ASSERT_EQ(DB_OK, c.CreateCatalog(folder_, true, true));
        CDBLookupListRec list;
        ASSERT_EQ(DB_OK, c.Core()->TableManager()->LookupListTable()->GetLookupListByName("Keyword", list));
        keywordList = list.LUL_ID;
        keywordItem = 500;
        CDBFieldSetFieldTable* fields = c.Core()->TableManager()->FieldSetFieldTable();
        (void)fields->GetColumnNameByClientID(103, noteColumn);
        (void)fields->GetColumnNameByClientID(60, makeColumn);
        c.Disconnect();
    }
    const bool ansi = minor_ < 6;
    const std::string cafe = ansi ? "caf\xE9" : "caf\xC3\xA9";
    const std::string rpp = "<parameters>\n\t\t<int id=\"WBTemperature\">1920</int>\n\t\t<int id=\"WBTint\">25</int>\n</parameters>";

    table("Config", {{{"MAJOR_VER", 1}, {"MINOR_VER", minor_}}});
    table("FolderRoot", {{{"FOLD_RT_ID", 3}, {"NAME", "C:"}, {"DISC_ID", "disc-c"}, {"ROOT_TYPE", "Local"}, {"SYS_PATH", "/c"},
                          {"VOL_NAME", "SYSTEM"}, {"FS_TYPE", "ext4"}},
                         {{"FOLD_RT_ID", 7}, {"NAME", "Disc " + cafe}, {"DISC_ID", "cd1"}, {"ROOT_TYPE", "PhotoDisc"}},
                         {{"FOLD_RT_ID", 8}, {"NAME", "Other disc"}, {"DISC_ID", "cd2"}, {"ROOT_TYPE", "photodisc"}}});
    table("Folder", {{{"FOLDER_ID", 11}, {"NAME", "\\"}, {"FOLD_RT_ID", 3}, {"PRNT_ID", 0}},
                     {{"FOLDER_ID", 12}, {"NAME", "Photos"}, {"FOLD_RT_ID", 3}, {"PRNT_ID", 11}},
                     {{"FOLDER_ID", 21}, {"NAME", "\\"}, {"FOLD_RT_ID", 7}, {"PRNT_ID", 0}},
                     {{"FOLDER_ID", 22}, {"NAME", "\\"}, {"FOLD_RT_ID", 8}, {"PRNT_ID", 0}}},
          {{"FR_IT_TAG", "FOLD_RT_ID"}});
    if (RowByRow("FileType"))
        table("FileType", {{{"FILE_TP_ID", 1}, {"NAME", "Folder"}}, {{"FILE_TP_ID", 2}, {"NAME", "JPEG"}, {"EXT_LIST", "*.jpg"}}});
    if (RowByRow("AssetType")) table("AssetType", {{{"ASST_TP_ID", 1}, {"NAME", "Images"}, {"DESCR", "Photos"}}});
    if (RowByRow("JoinAssetTypeFileType")) table("JoinAssetTypeFileType", {{{"FILE_TP_ID", 2}, {"ASST_TP_ID", 1}}});
    table("LookupListItem", {{{"LLITEM_ID", static_cast<double>(keywordItem)}, {"LUL_ID", static_cast<double>(keywordList)},
                              {"KEY", "Animals|Dogs"}, {"VALUE", "Animals|Dogs"}}});
    std::vector<OldRow> assets = {
        {{"ASSET_ID", 10}, {"NAME", "a.jpg"}, {"FOLDER_ID", 12}, {"FILE_TP_ID", 2}, {"SIZE", 12345}, {"RATING", 3},
         {"CAPTION", cafe}, {"EXIFDATE", OldValue::Time(Day(2020, 5, 1))}, {"FTMODIFIED", OldValue::Time(Day(2020, 5, 2))},
         {"TAGGED", 1}, {"RPP", rpp}, {"LABEL", "Red"}, {"QELONLINE", 0}, {"IMAGE_TYPE", 777}},
        {{"ASSET_ID", 20}, {"NAME", "b.jpg"}, {"FOLDER_ID", 21}, {"FILE_TP_ID", 2}, {"SIZE", 1}},
        {{"ASSET_ID", 35}, {"NAME", "c.jpg"}, {"FOLDER_ID", 22}, {"FILE_TP_ID", 2}, {"SIZE", 1}},
    };
    if (minor_ >= 10) {
        // What the later layouts carry: blanks kept in texts, flags of every
        // kind, an id with a fraction, a deleted-to-be row.
        assets[2].insert({{"CAPTION", "sea  "}, {"ISHIDDEN", -1}, {"ISREADONLY", 2}, {"SNAPSHOTS", "snap"},
                          {"ISREMOTE", 1}, {"RSVDMEMO1", "memo"}, {"RSVDBOOL1", 1},
                          {"LMTFACESCN", OldValue::Time(Day(2021, 1, 1))}, {"FTCREATED", OldValue::Time(0)}});
        assets.push_back({{"ASSET_ID", 41.9}, {"NAME", "d.jpg  "}, {"FOLDER_ID", 12}, {"FILE_TP_ID", 2}, {"SIZE", 2}});
    }
    table("Asset", assets);
    // The old image type (field set 14), the legacy keyword (field set 20,
    // the keywords field from 8.0 on).
    if (minor_ == 0)
        table("LookupValueItem", {{{"FLD_SET_ID", 14}, {"ASSET_ID", 10}, {"LLITEM_ID", 777}},
                                  {{"FLD_SET_ID", 20}, {"ASSET_ID", 10}, {"LLITEM_ID", static_cast<double>(keywordItem)}}},
              {{"ASS_ID_TAG", "ASSET_ID"}});
    else
        table("LookupValueItem", {{{"FLD_SET_ID", 28}, {"ASSET_ID", 10}, {"LLITEM_ID", static_cast<double>(keywordItem)},
                                   {"FSF_LLI_CB", CDBLookupValueItemTable::CombinedKey(28, keywordItem)}}});
    table("CategoryRoot", {{{"CAT_ROOTID", 4}, {"NAME", "Family"}, {"ICON_ID", 5}},
                           {{"CAT_ROOTID", 6}, {"NAME", "Temporary categories 2007"}, {"ICON_ID", 17999}}});
    table("Category", {{{"CAT_ID", "40"}, {"NAME", "Kids"}, {"CAT_ROOTID", 4}, {"PRNT_ID", 0}},
                       {{"CAT_ID", "60"}, {"NAME", "Scratch"}, {"CAT_ROOTID", 6}, {"PRNT_ID", 0}}});
    table("JoinCategoryAsset", {{{"ID", 1}, {"CAT_ID", 40}, {"ASSET_ID", 10}}, {{"ID", 2}, {"CAT_ID", 60}, {"ASSET_ID", 10}}});
    table("SyncDevice", RowByRow("SyncDevice")
                            ? std::vector<OldRow>{{{"SYNCDEV_ID", 1}, {"DEV_IDENT", "dev-1"}, {"NAME", "Phone"}, {"IS_PUSH", 1},
                                                   {"SYNC_RULES", "RULES-and-more"}, {"SYNC_RSIZE", 5}},
                                                  {{"SYNCDEV_ID", 2}, {"DEV_IDENT", "0"}, {"NAME", "None"}},
                                                  {{"SYNCDEV_ID", 3}, {"DEV_IDENT", " 0"}, {"NAME", "Blank"}}}
                            : std::vector<OldRow>{});
    if (RowByRow("Thumb1"))
        table("Thumb1", {{{"ASSET_ID", 20}, {"CRC", 9}, {"SIZE", 3}, {"WIDTH", 4}, {"HEIGHT", 5}, {"THUMBNAIL", "abcdef"}},
                         {{"ASSET_ID", 35}, {"CRC", 9}, {"SIZE", 3}, {"WIDTH", 4}, {"HEIGHT", 5}, {"THUMBNAIL", "xyz"}}},
              {{"ASS_ID_TAG", "ASSET_ID"}});
    if (RowByRow("DateInfo"))
        table("DateInfo", {{{"DATEINFOID", 1}, {"DATEINFDTE", "20070315"}, {"DESC", "Trip"}},
                           {{"DATEINFOID", 2}, {"DATEINFDTE", "00000000"}, {"DESC", "None"}}});
    if (RowByRow("Collection"))
        table("Collection", {{{"COL_ID", 5}, {"NAME", "Best"}, {"CLR_ROOTID", 1}, {"ATTRIBS", 0x50}, {"ICON_ID", 0}},
                             {{"COL_ID", 6}, {"NAME", "Old"}, {"CLR_ROOTID", 1}, {"PRNT_ID", 5}, {"ICON_ID", 17999}},
                             {{"COL_ID", 7}, {"NAME", "Kept"}, {"CLR_ROOTID", 1}, {"PRNT_ID", 5}, {"ICON_ID", 18000}}});
    if (minor_ == 17) {
        // Faces: a hand-named one on b.jpg, a recognised person's on c.jpg.
        table("Face", {{{"FACE_ID", 1}, {"ASSET_ID", 20}}, {{"FACE_ID", 2}, {"ASSET_ID", 35}, {"DESC_ID", 9}},
                       {{"FACE_ID", 3}, {"ASSET_ID", 10}, {"DESC_ID", 4}}});
        table("ManualFacePerson", {{{"FACE_ID", 1}, {"PERSON_ID", 1}}});
        table("RecognizedPerson", {{{"DESC_ID_R", 9}, {"PERSON_ID", 1}}});
    }
    // A metadata table of fewer fields than now, of those the format fills
    // row by row: two columns before the last two (ASSET_ID, TS) are missing.
    auto narrowed = [&](const std::string& name, const std::vector<OldRow>& rows) {
        const std::string path = folder_ + "/" + name + ".dbf";
        xbase::Code4 code;
        xbase::Data4 now;
        ASSERT_EQ(0, now.open(code, path.c_str()));
        xbase::Field4info fi = now.fieldInfo();
        now.close();
        ASSERT_GT(fi.items.size(), 6u);
        for (auto it = fi.items.end() - 4; it != fi.items.end() - 2; ++it)
            ASSERT_TRUE(it->name != noteColumn && it->name != makeColumn);
        fi.items.erase(fi.items.end() - 4, fi.items.end() - 2);
        std::vector<OldField> fields;
        for (const auto& i : fi.items) fields.push_back({i.name.c_str(), i.type, i.len});
        // The names live in fi; the table is made before it goes.
        MakeTable(path, fields, {{"ID_TAG", "ASSET_ID"}}, rows);
    };
    if (RowByRow("AssetExif"))
        // The makers' note and the camera make filled.
        narrowed("AssetExif", {{{"ASSET_ID", 10}, {makeColumn, "nikon corporation"}, {noteColumn, "note"}},
                               {{"ASSET_ID", 20}, {makeColumn, "Canon"}},
                               {{"ASSET_ID", 35}, {makeColumn, "Leica"}, {noteColumn, "note"}}});
    else if (minor_ >= 2 && minor_ < 10)
        narrowed(minor_ == 9 ? "AssetExif" : "ExifGPS", {{{"ASSET_ID", 10}}});
}

void ConverterTest::SetUp() {
    CatalogTest::SetUp();
    RegisterCatalogConverters();
}

void ConverterTest::OpenTarget(CDBConnection& c, const std::string& name) {
    const std::string path = dir.file(name);
    ASSERT_EQ(DB_OK, c.CreateCatalog(path, false, false));
    ASSERT_EQ(DB_OK, c.Connect(path, DB_MODE_EXCLUSIVE));
}

int ConverterTest::Convert(CDBConnection& c, int kind, const std::string& old, CQueryResultQueue* queue) {
    CDBConverterIDs ids;
    return c.Core()->MaintenanceInterface()->ConvertDatabase(kind, old, "", &ids, nullptr, queue, false);
}

std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        out[fs::relative(e.path(), folder).string()] = s.str();
    }
    return out;
}

}  // namespace cat::test
