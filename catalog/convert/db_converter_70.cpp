// Catalogs of format 1.0 (version 7.0): every table rewritten row by row,
// most with their old ids.
#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_file_type_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/api/db_query_interface.h"
#include "catalog/api/db_thumbnail_interface.h"
#include "catalog/api/db_field_set_interface.h"
#include "catalog/convert/db_converters.h"
#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

// The name of the new field that old field set 20 becomes, and the name
// prefix of the old category root that is not carried over.
constexpr unsigned kKeywordFieldName = 40154;
constexpr unsigned kSkippedRootPrefix = 40456;
// The old image-type field set.
constexpr std::int64_t kOldImageTypeField = 14;

unsigned char FlagByte(int flag) { return flag == -1 ? 255 : static_cast<unsigned char>(flag); }
int FlagInt(int flag) { return flag == -1 ? 255 : flag; }

}  // namespace

int CDB70Converter::Convert() {
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    PostStart();
    const int rc = InCopy([this] {
        int r = CheckVersion();
        if (r == DB_OK) r = CountRecords();
        using Step = int (CDB70Converter::*)();
        for (Step s : {&CDB70Converter::ConvertFolderRoots, &CDB70Converter::ConvertFolders,
                       &CDB70Converter::ConvertFileTypes, &CDB70Converter::ConvertAssetTypes,
                       &CDB70Converter::ConvertLookupListItems, &CDB70Converter::ConvertAssets,
                       &CDB70Converter::ConvertAssetTypeFileTypeJoins, &CDB70Converter::ConvertLookupValues,
                       &CDB70Converter::ConvertCategoryRoots, &CDB70Converter::ConvertCategories,
                       &CDB70Converter::ConvertCategoryAssetJoins, &CDB70Converter::ConvertSyncDevices,
                       &CDB70Converter::ConvertSyncDeviceAssetJoins})
            if (r == DB_OK) r = (this->*s)();
        // Thumbnails are carried when they can be.
        if (r == DB_OK) (void)ConvertThumbnails();
        if (r == DB_OK) r = ConvertKeywords();
        return r;
    });
    PostEnd(rc);
    return rc;
}

int CDB70Converter::CountRecords() {
    total_ = 0;
    std::unique_ptr<xbase::Data4> t;
    int rc = OpenOldTable("Thumb1.dbf", t);
    if (rc == DB_OK) {
        oldThumbRows_ = t->recCount();
        total_ += oldThumbRows_;
        t->close();
    }
    for (const char* f : {"FolderRoot.dbf", "Folder.dbf", "FileType.dbf"}) {
        rc = OpenOldTable(f, t);
        if (rc == DB_OK) {
            total_ += t->recCount();
            t->close();
        } else if (rc != DB_NOT_FOUND) {
            return rc;
        }
    }
    for (const char* f : {"AssetType.dbf", "Asset.dbf", "JoinFieldSetFileType.dbf", "JoinAssetTypeFileType.dbf",
                          "LookupListItem.dbf", "LookupValueItem.dbf", "CategoryRoot.dbf", "Category.dbf",
                          "JoinCategoryAsset.dbf", "SyncDevice.dbf", "JoinSyncDeviceAsset.dbf"})
        if ((rc = CountTableRecords(f)) != DB_OK) return rc;
    return DB_OK;
}

int CDB70Converter::ConvertFolderRoots() {
    ExplicitIds(Tables()->FolderRootTable());
    CDBFolderInterface* folders = core_->FolderInterface();
    return WalkOldTable("FolderRoot.dbf", [&](CDBOldTableRow& row) {
        CDBFolderRootRec rec;
        ReadFolderRootBase(row, rec);
        if (rec.ROOT_TYPE == "PhotoDisc") photoDiscRoots_.push_back(static_cast<double>(rec.FOLD_RT_ID));
        (void)folders->AddFolderRootDirect(&rec);
        return true;
    });
}

int CDB70Converter::ConvertFolders() {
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
        (void)folders->AddFolderDirect(&rec);
        return true;
    });
}

int CDB70Converter::ConvertFileTypes() {
    CDBFileTypeInterface* types = core_->FileTypeInterface();
    int rc = types->DeleteAllFileTypes();
    if (rc != DB_OK) return rc;
    ExplicitIds(Tables()->FileTypeTable());
    return WalkOldTable("FileType.dbf", [&](CDBOldTableRow& row) {
        CDBFileTypeRec rec;
        rec.FILE_TP_ID = row.ID("FILE_TP_ID");
        rec.NAME = row.Text("NAME");
        rec.EXT_LIST = row.Text("EXT_LIST");
        (void)types->AddFileType(&rec);
        return true;
    });
}

int CDB70Converter::ConvertAssetTypes() {
    CDBFileTypeInterface* types = core_->FileTypeInterface();
    int rc = types->DeleteAllAssetTypes();
    if (rc != DB_OK) return rc;
    ExplicitIds(Tables()->AssetTypeTable());
    return WalkOldTable("AssetType.dbf", [&](CDBOldTableRow& row) {
        CDBAssetTypeRec rec;
        rec.ASST_TP_ID = row.ID("ASST_TP_ID");
        rec.NAME = row.Text("NAME");
        rec.DESCR = row.Text("DESCR");
        (void)types->AddAssetType(&rec);
        return true;
    });
}

int CDB70Converter::ConvertLookupListItems() {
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

void CDB70Converter::ReadAssetBase(CDBOldTableRow& row, CDBAssetRec& rec) {
    rec.ASSET_ID = row.ID("ASSET_ID");
    rec.FOLDER_ID = row.ID("FOLDER_ID");
    rec.FILE_TP_ID = row.ID("FILE_TP_ID");
    rec.NAME = row.Text("NAME");
    while (!rec.NAME.empty() && (rec.NAME.back() == '\t' || rec.NAME.back() == '\r' || rec.NAME.back() == '\n'))
        rec.NAME.pop_back();
    rec.CRC = row.Int("CRC");
    rec.SORT_ORDER = row.Int("SORT_ORDER");
    rec.WIDTH = row.Int("WIDTH");
    rec.HEIGHT = row.Int("HEIGHT");
    rec.BPP = row.Int("BPP");
    rec.NUM_PAGES = row.Int("NUM_PAGES");
    rec.RATING = row.Int("RATING");
    rec.SIZE = static_cast<std::int64_t>(row.Number("SIZE"));
    rec.FTCREATED = row.Time("FTCREATED");
    rec.FTACCESSED = row.Time("FTACCESSED");
    rec.QELDATE = row.Time("QELDATE");
    rec.EXIFDATE = row.Time("EXIFDATE");
    rec.FTMODIFIED = row.Time("FTMODIFIED");
    if (!rec.FTMODIFIED) rec.FTMODIFIED = TimestampNow();
    rec.ISREADONLY = FlagInt(row.Flag("ISREADONLY"));
    rec.ISHIDDEN = FlagInt(row.Flag("ISHIDDEN"));
    rec.CAPTION = row.Text("CAPTION");
    rec.NOTES = row.Text("NOTES");
    rec.AUTHOR = row.Text("AUTHOR");
}

int CDB70Converter::ConvertAssets() {
    std::unique_ptr<xbase::Data4> assets, values;
    int rc = OpenOldTable("Asset.dbf", assets);
    if (rc != DB_OK) return rc;
    if ((rc = OpenOldTable("LookupValueItem.dbf", values)) != DB_OK) return rc;
    if (values->select("ASS_ID_TAG") != 0) return DB_NO_TAG;
    if (assets->fieldNumber("SIZE") == 0) return DB_KIT_ERROR;
    assets->close();
    ExplicitIds(Tables()->AssetTable());
    CDBAssetInterface* writer = core_->AssetInterface();
    CDBOldTableRow value(*values, utf8_);
    return WalkOldTable("Asset.dbf", [&](CDBOldTableRow& row) {
        CDBAssetRec rec;
        ReadAssetBase(row, rec);
        // The image type: the first live value of the old image-type field set.
        const double key = static_cast<double>(rec.ASSET_ID);
        for (int k = values->seek(key); k == 0; k = values->seekNext(key))
            if (!values->deleted() && value.ID("FLD_SET_ID") == kOldImageTypeField) {
                rec.IMAGE_TYPE = value.ID("LLITEM_ID");
                break;
            }
        rec.TAGGED = rec.RPPUSED = rec.ISTHMBROT = 255;
        rec.QELDBLMT = TimestampNow();
        rec.QELDBUPOFF = ComputeUpdateOffState(rec);
        (void)writer->AddAsset(&rec);
        return true;
    });
}

int CDB70Converter::ConvertAssetTypeFileTypeJoins() {
    CDBFileTypeInterface* types = core_->FileTypeInterface();
    int rc = types->DeleteAllFileTypeJoins();
    if (rc != DB_OK) return rc;
    int last = DB_OK;
    rc = WalkOldTable("JoinAssetTypeFileType.dbf", [&](CDBOldTableRow& row) {
        last = types->AppendFileTypeToAssetType(row.ID("FILE_TP_ID"), row.ID("ASST_TP_ID"));
        return true;
    });
    return rc == DB_OK ? last : rc;
}

int CDB70Converter::ConvertLookupValues() {
    CDBFieldSetInterface* fields = core_->FieldSetInterface();
    CDBLookupListInterface* lists = core_->LookupListInterface();
    const std::string keywordField = LoadCatalogString(kKeywordFieldName);
    return WalkOldTable("LookupValueItem.dbf", [&](CDBOldTableRow& row) {
        std::int64_t field = row.ID("FLD_SET_ID");
        if (field == 20 || field == 0) {
            CDBFieldSetFieldRec named;
            if (fields->GetFieldSetFieldInfo(field == 20 ? keywordField : std::string(), &named) != DB_OK) return true;
            field = named.FLD_SET_ID;
        }
        CDBLookupValueItemRec rec;
        rec.FLD_SET_ID = field;
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.LLITEM_ID = row.ID("LLITEM_ID");
        (void)lists->AddLookupValueItem(&rec);
        return true;
    });
}

int CDB70Converter::ConvertCategoryRoots() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    int rc = categories->DeleteAllCatRoots();
    if (rc == DB_OK) rc = categories->DeleteAllCategories();
    if (rc != DB_OK) return rc;
    ExplicitIds(Tables()->CategoryRootTable());
    ExplicitIds(Tables()->CategoryTable());
    const std::string skipped = LoadCatalogString(kSkippedRootPrefix);
    return WalkOldTable("CategoryRoot.dbf", [&](CDBOldTableRow& row) {
        CDBCategoryRootRec rec;
        rec.CAT_ROOTID = row.ID("CAT_ROOTID");
        rec.NAME = row.Text("NAME");
        rec.ICON_ID = row.Int("ICON_ID") + 16871;
        if (!skipped.empty() && rec.NAME.compare(0, skipped.size(), skipped) == 0) {
            skippedRoot_ = rec.CAT_ROOTID;
            return true;
        }
        (void)categories->AddCategoryRootDirect(&rec);
        return true;
    });
}

int CDB70Converter::ConvertCategories() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    return WalkOldTable("Category.dbf", [&](CDBOldTableRow& row) {
        CDBCategoryRec rec;
        rec.ID = std::strtoll(row.Text("CAT_ID").c_str(), nullptr, 10);
        rec.NAME = row.Text("NAME");
        rec.ROOT_ID = row.ID("CAT_ROOTID");
        rec.ATTRIBS = row.Int("ATTRIBS");
        rec.PRNT_ID = row.ID("PRNT_ID");
        if (rec.ROOT_ID == skippedRoot_) return true;
        (void)categories->AddCategory(rec.PRNT_ID, 0, &rec);
        return true;
    });
}

int CDB70Converter::ConvertCategoryAssetJoins() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    return WalkOldTable("JoinCategoryAsset.dbf", [&](CDBOldTableRow& row) {
        CDBJoinCategoryAssetRec rec;
        rec.CAT_ID = row.ID("CAT_ID");
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.SORT_ORDER = row.Int("SORT_ORDER");
        // Joins of categories that were not carried over go with them.
        CDBCategoryRec category;
        if (categories->GetCategoryInfo(rec.CAT_ID, &category) == DB_OK && category.ID == rec.CAT_ID)
            (void)categories->AddCategoryJoinRecord(&rec);
        return true;
    });
}

int CDB70Converter::ConvertSyncDevices() {
    std::unique_ptr<xbase::Data4> probe;
    const int rc = OpenOldTable("SyncDevice.dbf", probe);
    if (rc != DB_OK) return rc;
    probe->close();
    CDBSyncDeviceTable* devices = Tables()->SyncDeviceTable();
    ExplicitIds(devices);
    return WalkOldTable("SyncDevice.dbf", [&](CDBOldTableRow& row) {
        CDBSyncDeviceRec rec;
        rec.SYNCDEV_ID = row.ID("SYNCDEV_ID");
        rec.DEV_IDENT = row.Text("DEV_IDENT");
        if (rec.DEV_IDENT == "0") return true;
        rec.IS_PULL = FlagByte(row.Flag("IS_PULL"));
        rec.IS_PUSH = FlagByte(row.Flag("IS_PUSH"));
        rec.LSYNC_INFO = row.Text("LSYNC_INFO");
        rec.NAME = row.Text("NAME");
        const std::string rules = row.Bytes("SYNC_RULES");
        const int size = row.Int("SYNC_RSIZE");
        rec.Rules = rules.substr(0, size > 0 ? static_cast<std::size_t>(size) : 0);
        (void)devices->AddRecord(rec);
        return true;
    });
}

int CDB70Converter::ConvertSyncDeviceAssetJoins() {
    CDBJoinSyncDeviceAssetTable* joins = Tables()->JoinSyncDeviceAssetTable();
    return WalkOldTable("JoinSyncDeviceAsset.dbf", [&](CDBOldTableRow& row) {
        CDBJoinSyncDeviceAssetRec rec;
        rec.IS_DELETED = FlagByte(row.Flag("IS_DELETED"));
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.ID = row.ID("ID");
        rec.SYNCDEV_ID = row.ID("SYNCDEV_ID");
        rec.DEVFILEPTH = row.Text("DEVFILEPTH");
        rec.DEVFILEDTE = row.Time("DEVFILEDTE");
        (void)joins->AddRecord(rec);
        return true;
    });
}

int CDB70Converter::ConvertThumbnails() {
    std::unique_ptr<xbase::Data4> folders, thumbs;
    int rc = OpenOldTable("Folder.dbf", folders);
    if (rc == DB_OK) rc = OpenOldTable(thumbFile_, thumbs);
    if (rc != DB_OK) return rc;
    if (folders->select("FR_IT_TAG") != 0 || thumbs->select("ASS_ID_TAG") != 0) return DB_NO_TAG;
    const std::int64_t start = counter_;
    CDBOldTableRow folder(*folders, utf8_), thumb(*thumbs, utf8_);
    CDBQueryInterface* query = core_->QueryInterface();
    CDBThumbnailInterface* writer = core_->ThumbnailInterface();
    for (double root : photoDiscRoots_) {
        std::vector<std::int64_t> folderIds;
        for (int k = folders->seek(root); k == 0; k = folders->seekNext(root))
            if (!folders->deleted()) folderIds.push_back(folder.ID("FOLDER_ID"));
        for (std::int64_t f : folderIds) {
            CDBAssetList list;
            if (query->GetAssetListByFolder(f, 1, &list) != DB_OK) continue;
            for (std::size_t i = 0; i < list.Count(); ++i) {
                const double id = static_cast<double>(list.At(i)->ASSET_ID);
                int k = thumbs->seek(id);
                for (; k == 0 && thumbs->deleted(); k = thumbs->seekNext(id)) AdvanceProgress(1);
                if (k != 0) continue;
                CDBThumbnailRec rec;
                rec.ASSET_ID = list.At(i)->ASSET_ID;
                rec.CRC = thumb.Int("CRC");
                rec.WIDTH = thumb.Int("WIDTH");
                rec.HEIGHT = thumb.Int("HEIGHT");
                rec.QUALITY = -1;
                rec.IS_EMBED = 1;
                const std::string bytes = thumb.Bytes("THUMBNAIL");
                const int size = thumb.Int("SIZE");
                rec.SetData(bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(std::max(size, 0))));
                AdvanceProgress(1);
                rec.THM_DEF_ID = 1;
                (void)writer->AddThumbnailDirect(&rec);
                rec.THM_DEF_ID = 2;
                (void)writer->AddThumbnailDirect(&rec);
            }
        }
    }
    counter_ = start + oldThumbRows_;
    AdvanceProgress(1);
    return DB_OK;
}

}  // namespace cat
