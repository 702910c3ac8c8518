// Catalogs of formats 1.2 (8.0), 1.3 (Vrel 1.x) and 1.4 (9.0): tables of
// the current layout copied whole and their texts re-encoded, the others
// rewritten row by row.
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/convert/db_converters.h"
#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/text.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

int FlagInt(int flag) { return flag == -1 ? 255 : flag; }

// A failure of reading the old catalog (a table missing, unreadable or
// damaged) ends the conversion even where a step's own result is not used.
int OldCatalogFailure(int rc) {
    return rc == DB_NOT_FOUND || rc == DB_TABLE_NOT_OPEN || rc == DB_KIT_ERROR || rc == DB_NO_TAG ? rc : DB_OK;
}

}  // namespace

// ---------------------------------------------------------------- 8.0

CDB80Converter::CDB80Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                               std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDB70Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 2;
}

int CDB80Converter::CountFieldSetFiles(int& last) {
    last = DB_OK;
    for (CDBSubTableBase* t : Tables()->SubTables())
        if ((last = CountTableRecords((std::string(t->TableName()) + ".dbf").c_str())) != DB_OK) return last;
    return DB_OK;
}

int CDB80Converter::CountRecords() {
    total_ = 30;
    int rc = CountTableRecords("CategoryRoot.dbf");
    if (rc == DB_OK) {
        total_ += 10;
        rc = CountTableRecords("Folder.dbf");
    }
    if (rc == DB_OK) rc = CountTableRecords("Asset.dbf");
    if (rc == DB_OK) CountFieldSetFiles(rc);
    if (rc == DB_OK) total_ += 30;
    return rc;
}

int CDB80Converter::Convert() {
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    PostStart();
    const int rc = InCopy([this] {
        CDBTableSet* t = Tables();
        int r = CheckVersion();
        if (r == DB_OK) r = CountRecords();
        if (r == DB_OK) r = CopyAndReencode(t->AssetTypeTable());
        if (r == DB_OK) r = CopyAndReencode(t->FileTypeTable());
        if (r == DB_OK) r = CopyOnly(t->JoinAssetTypeFileTypeTable());
        if (r == DB_OK) r = CopyAndReencode(t->LookupListTable());
        if (r == DB_OK) r = CopyAndReencode(t->LookupListItemTable());
        if (r == DB_OK) r = CDB80Converter::ConvertCategoryRoots();
        if (r == DB_OK) r = CopyAndReencode(t->CategoryTable());
        if (r == DB_OK) r = CDB80Converter::ConvertFolderRoots();
        if (r == DB_OK) AdvanceProgress(5);
        if (r == DB_OK) r = CDB80Converter::ConvertFolders();
        if (r == DB_OK) r = CDB80Converter::ConvertAssets();
        if (r == DB_OK) r = CopyFieldSetTables();
        if (r == DB_OK) r = CopyTrailingTables();
        if (r == DB_OK) r = CDB80Converter::ConvertLookupValues();
        if (r == DB_OK) r = ConvertKeywords();
        if (r == DB_OK) AdvanceProgress(5);
        return r;
    });
    PostEnd(rc);
    return rc;
}

int CDB80Converter::CopyTrailingTables() {
    CDBTableSet* t = Tables();
    int r = CopyOnly(t->ThumbTable(1));
    if (r == DB_OK) r = CopyOnly(t->ThumbTable(2));
    if (r == DB_OK) r = CopyAndReencode(t->SyncDeviceTable());
    if (r == DB_OK) r = CopyAndReencode(t->JoinSyncDeviceAssetTable());
    if (r == DB_OK) r = CopyOnly(t->JoinCategoryAssetTable());
    return r;
}

int CDB80Converter::ConvertCategoryRoots() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    int rc = categories->DeleteAllCatRoots();
    if (rc == DB_OK) rc = categories->DeleteAllCategories();
    if (rc != DB_OK) return rc;
    ExplicitIds(Tables()->CategoryRootTable());
    ExplicitIds(Tables()->CategoryTable());
    const std::string skipped = LoadCatalogString(40456);
    return WalkOldTable("CategoryRoot.dbf", [&](CDBOldTableRow& row) {
        CDBCategoryRootRec rec;
        rec.CAT_ROOTID = row.ID("CAT_ROOTID");
        rec.NAME = row.Text("NAME");
        rec.ICON_ID = row.Int("ICON_ID");
        if (rec.ICON_ID != 0 && rec.ICON_ID < 18000) rec.ICON_ID += 1000;
        if (!skipped.empty() && rec.NAME.compare(0, skipped.size(), skipped) == 0) {
            skippedRoot_ = rec.CAT_ROOTID;
            return true;
        }
        (void)categories->AddCategoryRootDirect(&rec);
        return true;
    });
}

int CDB80Converter::ConvertFolderRoots() {
    ExplicitIds(Tables()->FolderRootTable());
    CDBFolderInterface* folders = core_->FolderInterface();
    return WalkOldTable("FolderRoot.dbf", [&](CDBOldTableRow& row) {
        CDBFolderRootRec rec;
        ReadFolderRootBase(row, rec);
        rec.VOL_NAME = row.Text("VOL_NAME");
        rec.FS_TYPE = row.Text("FS_TYPE");
        (void)folders->AddFolderRootDirect(&rec);
        return true;
    });
}

int CDB80Converter::ConvertFolders() {
    ExplicitIds(Tables()->FolderTable());
    CDBFolderInterface* folders = core_->FolderInterface();
    return WalkOldTable("Folder.dbf", [&](CDBOldTableRow& row) {
        CDBFolderRec rec;
        rec.FOLDER_ID = row.ID("FOLDER_ID");
        rec.NAME = row.Text("NAME");
        rec.FOLD_RT_ID = row.ID("FOLD_RT_ID");
        rec.FOLDR_TYPE = row.Int("FOLDR_TYPE");
        rec.IS_EXCLUDE = static_cast<signed char>(row.Flag("IS_EXCLUDE"));
        rec.PRNT_ID = row.ID("PRNT_ID");
        rec.ATTRS = row.Int("ATTRS");
        (void)folders->AddFolderDirect(&rec);
        return true;
    });
}

int CDB80Converter::ConvertAssets() {
    std::unique_ptr<xbase::Data4> assets;
    int rc = OpenOldTable("Asset.dbf", assets);
    if (rc != DB_OK) return rc;
    if (assets->fieldNumber("SIZE") == 0) return DB_KIT_ERROR;
    assets->close();
    ExplicitIds(Tables()->AssetTable());
    CDBAssetInterface* writer = core_->AssetInterface();
    return WalkOldTable("Asset.dbf", [&](CDBOldTableRow& row) {
        CDBAssetRec rec;
        ReadAssetBase(row, rec);
        rec.IMAGE_TYPE = row.ID("IMAGE_TYPE");
        rec.HASASAUDIO = FlagInt(row.Flag("HASASAUDIO"));
        rec.HASEMCPROF = FlagInt(row.Flag("HASEMCPROF"));
        rec.ATTRS = row.Int("ATTRS");
        rec.TAGGED = rec.RPPUSED = rec.ISTHMBROT = 255;
        rec.QELDBLMT = TimestampNow();
        rec.QELDBUPOFF = ComputeUpdateOffState(rec);
        (void)writer->AddAssetDirect(&rec);
        return true;
    });
}

int CDB80Converter::ConvertLookupValues() {
    CDBLookupListInterface* lists = core_->LookupListInterface();
    return WalkOldTable("LookupValueItem.dbf", [&](CDBOldTableRow& row) {
        CDBLookupValueItemRec rec;
        rec.FLD_SET_ID = row.ID("FLD_SET_ID");
        if (rec.FLD_SET_ID >= 234) rec.FLD_SET_ID += 2;
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.LLITEM_ID = row.ID("LLITEM_ID");
        (void)lists->AddLookupValueItem(&rec);
        return true;
    });
}

int CDB80Converter::CopyFieldSetRecords(xbase::Data4& old, CDBTableBase& table) {
    xbase::Data4& target = *table.GetData4();
    const int nOld = old.numFields(), nNew = target.numFields();
    old.select(nullptr);
    int kit = old.top();
    if (kit == xbase::r4eof || old.eof()) return DB_OK;
    int rc = DB_OK;
    CDBAssetTable* assets = Tables()->AssetTable();
    for (; rc == DB_OK && kit == 0 && !old.eof(); kit = old.skip(1)) {
        AdvanceProgress(1);
        if (old.deleted()) continue;
        if (target.appendStart() != 0) continue;
        target.blank();
        xbase::Field4 oldId(old, "ASSET_ID"), newId(target, "ASSET_ID");
        if (oldId.isValid() && newId.isValid()) newId.assignField(oldId);
        for (int i = 1; i <= nOld && i <= nNew; ++i) {
            xbase::Field4 from(old, i);
            if (sys::CompareNoCase(from.name(), "ASSET_ID") == 0) break;
            xbase::Field4 to(target, i);
            CopyFieldValue(from, to);
        }
        rc = table.MapKitResult(target.append());
        if (rc == DB_OK && nOld < nNew) {
            // The asset's metadata lacks the new fields: it is read again.
            CDBAssetRec rec;
            rec.ASSET_ID = static_cast<std::int64_t>(newId.getDouble());
            if (assets->GetAssetInfo(rec.ASSET_ID, AssetMask::EXISTENCE, rec) == DB_OK) {
                rec.HASEXIFSCN = 255;
                rec.FieldMask = 1ull << 26;  // HASEXIFSCN
                rc = assets->UpdateRecord(rec, false);
            }
        }
    }
    if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = DB_KIT_ERROR;
    return rc;
}

int CDB80Converter::CopyFieldSetTable(CDBTableBase& table) {
    std::unique_ptr<xbase::Data4> old;
    if (OpenOldTable(std::string(table.TableName()) + ".dbf", old) != DB_OK) return DB_OK;
    const int rc = CopyFieldSetRecords(*old, table);
    old->close();
    return rc;
}

int CDB80Converter::CopyFieldSetTables() {
    for (CDBSubTableBase* t : Tables()->SubTables()) {
        if (!t->IsOpen()) continue;
        if (int rc = CopyFieldSetTable(*t); rc != DB_OK) return rc;
    }
    return DB_OK;
}

int CDB80Converter::GetLocalFolderRoots(CDBFolderRootList& roots) {
    roots.RemoveAll();
    std::unique_ptr<xbase::Data4> table;
    const int rc = OpenOldTable("FolderRoot.dbf", table);
    if (rc != DB_OK) return rc;
    table->select(nullptr);
    CDBOldTableRow row(*table, false);
    for (int k = table->top(); k == 0 && !table->eof(); k = table->skip(1)) {
        if (table->deleted()) continue;
        std::string type = row.Text("ROOT_TYPE");
        while (!type.empty() && type.front() == ' ') type.erase(type.begin());
        if (sys::CompareNoCase(type, "Local") != 0) continue;
        auto rec = std::make_unique<CDBFolderRootRec>();
        ReadFolderRootBase(row, *rec);
        rec->VOL_NAME = row.Text("VOL_NAME");
        const std::int64_t id = rec->FOLD_RT_ID;
        (void)roots.Add(id, std::move(rec));
    }
    table->close();
    return rc;
}

// ---------------------------------------------------------------- Vrel 1.x

CDBVrel1XConverter::CDBVrel1XConverter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue,
                                       bool developSettings)
    : CDB80Converter(core, oldFolder, ids, messages, queue), developSettings_(developSettings) {
    minor_ = 3;
}

int CDBVrel1XConverter::CountRecords() {
    total_ = 45;
    int rc = CountTableRecords("Folder.dbf");
    if (rc == DB_OK) {
        total_ += 5;
        if (developSettings_) rc = CountTableRecords("Asset.dbf");
    }
    if (rc == DB_OK) CountFieldSetFiles(rc);
    if (rc == DB_OK) total_ += 30;
    return rc;
}

int CDBVrel1XConverter::Convert() {
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    PostStart();
    const int rc = InCopy([this] {
        CDBTableSet* t = Tables();
        int r = CheckVersion();
        if (r == DB_OK) r = CountRecords();
        if (r == DB_OK) r = CopyAndReencode(t->AssetTypeTable());
        if (r == DB_OK) r = CopyAndReencode(t->FileTypeTable());
        if (r == DB_OK) r = CopyOnly(t->JoinAssetTypeFileTypeTable());
        if (r == DB_OK) r = CopyAndReencode(t->LookupListTable());
        if (r == DB_OK) {
            r = OldCatalogFailure(ConvertLookupListItems());
            AdvanceProgress(5);
        }
        if (r == DB_OK) {
            r = CDB80Converter::ConvertCategoryRoots();
            AdvanceProgress(5);
            if (r == DB_OK) {
                r = OldCatalogFailure(ConvertCategories());
                AdvanceProgress(5);
            }
        }
        if (r == DB_OK) {
            r = CDB80Converter::ConvertFolderRoots();
            AdvanceProgress(5);
        }
        if (r == DB_OK) r = CDB80Converter::ConvertFolders();
        if (r == DB_OK) {
            r = ConvertAssets();
            AdvanceProgress(5);
            if (r == DB_OK && developSettings_) r = ConvertDevelopSettings(*t->AssetTable());
        }
        if (r == DB_OK) r = CopyFieldSetTables();
        if (r == DB_OK) r = CopyTrailingTables();
        if (r == DB_OK) r = CDB80Converter::ConvertLookupValues();
        if (r == DB_OK) r = ConvertKeywords();
        if (r == DB_OK) AdvanceProgress(5);
        return r;
    });
    PostEnd(rc);
    return rc;
}

int CDBVrel1XConverter::ConvertLookupListItems() {
    CDBLookupListInterface* lists = core_->LookupListInterface();
    int rc = lists->DeleteAllLookupListItemsItems();
    if (rc != DB_OK) return rc;
    ExplicitIds(Tables()->LookupListItemTable());
    return WalkOldTable("LookupListItem.dbf", [&](CDBOldTableRow& row) {
        CDBLookupListItemRec rec;
        rec.LLITEM_ID = row.ID("LLITEM_ID");
        rec.LUL_ID = row.ID("LUL_ID");
        rec.VALUE = row.Text("VALUE");
        rec.KEY = row.Text("KEY");
        (void)lists->AddLookupListItemRec(&rec);
        return true;
    });
}

int CDBVrel1XConverter::ConvertCategories() {
    ExplicitIds(Tables()->CategoryTable());
    return CDB70Converter::ConvertCategories();
}

int CDBVrel1XConverter::ConvertAssets() {
    std::unique_ptr<xbase::Data4> assets;
    int rc = OpenOldTable("Asset.dbf", assets);
    if (rc != DB_OK) return rc;
    if (assets->fieldNumber("SIZE") == 0) return DB_KIT_ERROR;
    assets->close();
    ExplicitIds(Tables()->AssetTable());
    CDBAssetInterface* writer = core_->AssetInterface();
    int last = DB_OK;
    rc = WalkOldTable("Asset.dbf", [&](CDBOldTableRow& row) {
        CDBAssetRec rec;
        ReadAssetBase(row, rec);
        rec.IMAGE_TYPE = row.ID("IMAGE_TYPE");
        rec.HASASAUDIO = FlagInt(row.Flag("HASASAUDIO"));
        rec.HASEMCPROF = FlagInt(row.Flag("HASEMCPROF"));
        rec.ATTRS = row.Int("ATTRS");
        rec.HASEXIFSCN = FlagInt(row.Flag("HASEXIFSCN"));
        rec.TAGGED = row.Flag("TAGGED") == 1 ? 1 : 255;
        rec.RPPUSED = FlagInt(row.Flag("RPPUSED"));
        rec.ISTHMBROT = FlagInt(row.Flag("ISTHMBROT"));
        rec.LMTSCNCMPL = row.Time("LMTSCNCMPL");
        rec.RAWDATE = row.Time("RAWDATE");
        rec.RPP = row.Text("RPP");
        rec.DEVELOPED = rec.RPP.empty() ? 0 : 1;
        rec.QELDBLMT = TimestampNow();
        rec.QELDBUPOFF = ComputeUpdateOffState(rec);
        AdjustAsset(row, rec);
        last = writer->AddAssetDirect(&rec);
        return true;
    });
    return rc != DB_OK ? rc : last;
}

// ---------------------------------------------------------------- 9.0

CDB90Converter::CDB90Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                               std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel1XConverter(core, oldFolder, ids, messages, queue, false) {
    minor_ = 4;
}

int CDB90Converter::CountRecords() {
    total_ = 0;
    int rc = CountTableRecords("DateInfo.dbf");
    if (rc == DB_OK) total_ += 50;
    if (rc == DB_OK) CountFieldSetFiles(rc);
    if (rc == DB_OK) total_ += 30;
    return rc;
}

int CDB90Converter::Convert() {
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    PostStart();
    const int rc = InCopy([this] {
        CDBTableSet* t = Tables();
        int r = CheckVersion();
        if (r == DB_OK) r = CountRecords();
        if (r == DB_OK) r = ConvertDateInfo();
        if (r == DB_OK) r = CopyAndReencode(t->AssetTypeTable());
        if (r == DB_OK) r = CopyAndReencode(t->FileTypeTable());
        if (r == DB_OK) r = CopyOnly(t->JoinAssetTypeFileTypeTable());
        if (r == DB_OK) r = CopyAndReencode(t->LookupListTable());
        if (r == DB_OK) {
            r = OldCatalogFailure(ConvertLookupListItems());
            AdvanceProgress(5);
        }
        if (r == DB_OK) {
            r = CDB80Converter::ConvertCategoryRoots();
            AdvanceProgress(5);
            if (r == DB_OK) r = OldCatalogFailure(ConvertCategories());
        }
        if (r == DB_OK) {
            r = CDB80Converter::ConvertFolderRoots();
            AdvanceProgress(5);
        }
        if (r == DB_OK) r = CopyAndReencode(t->FolderTable());
        if (r == DB_OK) {
            r = OldCatalogFailure(CDBVrel1XConverter::ConvertAssets());
            AdvanceProgress(5);
        }
        if (r == DB_OK) r = CopyFieldSetTables();
        if (r == DB_OK) r = CopyTrailingTables();
        if (r == DB_OK) r = CDB80Converter::ConvertLookupValues();
        if (r == DB_OK) r = ConvertKeywords();
        if (r == DB_OK) AdvanceProgress(5);
        return r;
    });
    PostEnd(rc);
    return rc;
}

int CDB90Converter::ConvertDateInfo() {
    CDBThumbnailInterface* writer = core_->ThumbnailInterface();
    return WalkOldTable("DateInfo.dbf", [&](CDBOldTableRow& row) {
        const std::string digits = row.Text("DATEINFDTE");
        auto part = [&](std::size_t at, std::size_t n) {
            return digits.size() >= at + n ? std::atoi(digits.substr(at, n).c_str()) : 0;
        };
        CDBDateInfoRec rec;
        const int y = part(0, 4), m = part(4, 2), d = part(6, 2);
        rec.DATEINFDTE = y == 0 && m == 0 && d == 0 ? 0 : JoinTimestamp({y, m, d, 0, 0, 0, 0});
        rec.DESC = row.Text("DESC");
        rec.ASSET_ID = 0;
        (void)writer->UpdateDateInfoByDate(&rec, 1);
        return true;
    });
}

}  // namespace cat
