// Catalogs of formats 1.5 (version 10) to 1.9 (Vrel 5.0): most tables copied
// whole; category roots, folder roots and assets rewritten row by row; the
// metadata tables whose layout grew filled row by row from the old files.
#include <algorithm>

#include "catalog/convert/db_converters.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/text.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

int FlagInt(int flag) { return flag == -1 ? 255 : flag; }

bool NamedIn(const std::string& alias, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (sys::CompareNoCase(alias, n) == 0) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- version 10

CDB10Converter::CDB10Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                               std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDB90Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 5;
    stepCode_ = 9;
}

int CDB10Converter::CheckVersionCode(int& result) {
    int major = 0, minor = 0;
    result = ReadConfig(major, minor);
    if (result != DB_OK) return 0;
    if (major != 1) {
        result = major < 1 ? DB_OLDER_VERSION : DB_NEWER_VERSION;
        return 0;
    }
    if (minor != minor_) {
        result = DB_OLDER_VERSION;
        return 0;
    }
    return stepCode_;
}

int CDB10Converter::CountRecords() {
    total_ = 60;
    int rc = CountTableRecords("Folder.dbf");
    if (rc == DB_OK) rc = CountTableRecords("Asset.dbf");
    if (rc == DB_OK) total_ += 90;
    return rc;
}

int CDB10Converter::Convert() {
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    PostStart();
    int result = DB_OK;
    const int code = CheckVersionCode(result);
    if (result != DB_OK) return result;
    // The sequence's failure is the conversion's: the copy it worked on is
    // then dropped and the catalog stays as it was.
    if (code == stepCode_) result = InCopy([this] { return RunSequence(); });
    PostEnd(result);
    return result;
}

int CDB10Converter::RunSequence() { return ConvertFromVersion10(); }

bool CDB10Converter::RowByRow(const std::string& alias) const {
    return NamedIn(alias, {"AssetIPTC", "ExifGPS", "ExifImage", "AssetExif"});
}

int CDB10Converter::ConvertFromVersion10() {
    CDBTableSet* t = Tables();
    int r = CountRecords();
    for (CDBTableBase* table : {static_cast<CDBTableBase*>(t->DateInfoTable()), static_cast<CDBTableBase*>(t->AssetTypeTable()),
                                static_cast<CDBTableBase*>(t->FileTypeTable())})
        if (r == DB_OK) r = CopyAndReencode(table);
    if (r == DB_OK) r = CopyOnly(t->JoinAssetTypeFileTypeTable());
    if (r == DB_OK) r = CopyAndReencode(t->LookupListTable());
    if (r == DB_OK) r = CopyAndReencode(t->LookupListItemTable());
    if (r == DB_OK) {
        r = CDB80Converter::ConvertCategoryRoots();
        if (r == DB_OK) AdvanceProgress(5);
    }
    if (r == DB_OK) r = CopyAndReencode(t->CategoryTable());
    if (r == DB_OK) {
        r = CDB80Converter::ConvertFolderRoots();
        if (r == DB_OK) AdvanceProgress(5);
    }
    if (r == DB_OK) r = CopyAndReencode(t->FolderTable());
    if (r == DB_OK) r = CDBVrel1XConverter::ConvertAssets();
    for (CDBSubTableBase* sub : t->SubTables()) {
        if (r != DB_OK) break;
        const std::string alias = sub->TableName();
        r = RowByRow(alias) ? CopyMetadataTable(alias, *sub, *t->AssetTable()) : CopyTable(sub, 0);
        if (r == DB_OK) {
            AdvanceProgress(5);
            r = ReencodeTableText(sub);
        }
    }
    if (r == DB_OK) r = CopyOnly(t->ThumbTable(1));
    if (r == DB_OK) r = CopyOnly(t->ThumbTable(2));
    if (r == DB_OK) r = CopyAndReencode(t->SyncDeviceTable());
    if (r == DB_OK) r = CopyAndReencode(t->JoinSyncDeviceAssetTable());
    if (r == DB_OK) r = CopyOnly(t->JoinCategoryAssetTable());
    if (r == DB_OK) r = CopyOnly(t->LookupValueItemTable());
    if (r == DB_OK) {
        r = ConvertKeywords();
        if (r == DB_OK) AdvanceProgress(5);
    }
    return r;
}

int CDB10Converter::ConvertFromLaterVersion() {
    CDBTableSet* t = Tables();
    total_ = 160;
    int r = DB_OK;
    for (CDBTableBase* table :
         {static_cast<CDBTableBase*>(t->DateInfoTable()), static_cast<CDBTableBase*>(t->AssetTypeTable()),
          static_cast<CDBTableBase*>(t->FileTypeTable()), static_cast<CDBTableBase*>(t->JoinAssetTypeFileTypeTable()),
          static_cast<CDBTableBase*>(t->LookupListTable()), static_cast<CDBTableBase*>(t->LookupListItemTable())})
        if (r == DB_OK) r = CopyOnly(table);
    if (r == DB_OK) {
        r = ConvertCategoryRoots();
        if (r == DB_OK) AdvanceProgress(5);
    }
    if (r == DB_OK) r = CopyOnly(t->CategoryTable());
    if (r == DB_OK) {
        r = CDB80Converter::ConvertFolderRoots();
        if (r == DB_OK) AdvanceProgress(5);
    }
    if (r == DB_OK) r = CopyOnly(t->FolderTable());
    if (r == DB_OK) r = CopyOnly(t->JoinCategoryAssetTable());
    if (r == DB_OK) r = CDBVrel1XConverter::ConvertAssets();
    for (CDBSubTableBase* sub : t->SubTables()) {
        if (r != DB_OK) break;
        const std::string alias = sub->TableName();
        r = RowByRow(alias) ? CopyMetadataTable(alias, *sub, *t->AssetTable()) : CopyTable(sub, 0);
        if (r == DB_OK) AdvanceProgress(5);
    }
    for (CDBTableBase* table :
         {static_cast<CDBTableBase*>(t->ThumbTable(1)), static_cast<CDBTableBase*>(t->ThumbTable(2)),
          static_cast<CDBTableBase*>(t->SyncDeviceTable()), static_cast<CDBTableBase*>(t->JoinSyncDeviceAssetTable()),
          static_cast<CDBTableBase*>(t->LookupValueItemTable())})
        if (r == DB_OK) r = CopyOnly(table);
    if (r == DB_OK) {
        r = ConvertKeywords();
        if (r == DB_OK) AdvanceProgress(5);
    }
    return r;
}

int CDB10Converter::CopyMetadataTable(const std::string& name, CDBTableBase& table, CDBAssetTable& assets) {
    std::unique_ptr<xbase::Data4> old;
    int rc = OpenOldTable(name + ".dbf", old);
    if (rc != DB_OK) return rc;
    xbase::Data4& target = *table.GetData4();
    const int nOld = old->numFields(), nNew = target.numFields();
    // The new fields lie before the last two: the old ones at the end move up.
    auto targetOf = [&](int i) { return nOld < nNew && i > nOld - 2 ? i + (nNew - nOld) : i; };
    old->select(nullptr);
    int kit = old->top();
    for (; rc == DB_OK && kit == 0 && !old->eof(); kit = old->skip(1)) {
        if (old->deleted()) continue;
        if (target.appendStart() != 0) continue;
        target.blank();
        for (int i = 1; i <= nOld; ++i) {
            const int j = targetOf(i);
            if (j < 1 || j > nNew) continue;
            xbase::Field4 from(*old, i), to(target, j);
            switch (from.type()) {
                case 'T':
                case '7': to.assignField(from); break;
                case 'B': to.assignDouble(from.getDouble()); break;
                case 'I': to.assignLong(from.getLong()); break;
                case 'M': {
                    const std::string text = xbase::Field4memo(from).str();
                    if (to.type() == 'M' || to.type() == 'X') xbase::Field4memo(to).assign(text.data(), text.size());
                    else to.assign(text.c_str());
                    break;
                }
                default: to.assign(from.str().c_str()); break;
            }
        }
        if (target.append() != 0) {
            rc = DB_KIT_ERROR;
            break;
        }
        if (nOld != nNew) {
            CDBAssetRec rec;
            rec.ASSET_ID = table.GetIDField("ASSET_ID");
            if ((rc = assets.GetAssetInfo(rec.ASSET_ID, AssetMask::EXISTENCE, rec)) == DB_OK) {
                rec.HASEXIFSCN = 255;
                rec.FieldMask = 1ull << 26;  // HASEXIFSCN
                rc = assets.UpdateRecord(rec, false);
            }
        }
    }
    if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = DB_KIT_ERROR;
    old->close();
    (void)table.Flush();
    return rc;
}

// ---------------------------------------------------------------- Vrel 2.5 to 5.0

CDBVrel25Converter::CDBVrel25Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDB10Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 6;
    stepCode_ = 11;
    utf8_ = true;
}

int CDBVrel25Converter::ConvertCategoryRoots() { return CDB80Converter::ConvertCategoryRoots(); }

bool CDBVrel25Converter::RowByRow(const std::string& alias) const { return CDB10Converter::RowByRow(alias); }

void CDBVrel25Converter::AdjustAsset(CDBOldTableRow& row, CDBAssetRec& rec) {
    rec.QELDBUPOFF = FlagInt(row.Flag("QELDBUPOFF"));
    rec.HASQELDBSC = FlagInt(row.Flag("HASQELDBSC"));
    rec.QELONLINE = keepsOnline_ ? FlagInt(row.Flag("QELONLINE")) : 0;
    rec.IMGEDITED = keepsEdited_ ? FlagInt(row.Flag("IMGEDITED")) : 0;
    if (keepsEdited_) rec.DEVELOPED = FlagInt(row.Flag("DEVELOPED"));
    rec.LABEL = keepsLabel_ ? row.Text("LABEL") : std::string();
}

CDBVrel30Converter::CDBVrel30Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel25Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 7;
    stepCode_ = 13;
    keepsOnline_ = keepsEdited_ = true;
}

CDBVrel40Converter::CDBVrel40Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel30Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 8;
    stepCode_ = 15;
}

bool CDBVrel40Converter::RowByRow(const std::string& alias) const {
    return NamedIn(alias, {"ExifImage", "ExifGPS", "AssetExif"});
}

CDBVrel50Converter::CDBVrel50Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel40Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 9;
    stepCode_ = 17;
    keepsEdited_ = false;
    keepsLabel_ = true;
}

bool CDBVrel50Converter::RowByRow(const std::string& alias) const { return NamedIn(alias, {"AssetExif"}); }

// ---------------------------------------------------------------- the converters by version code

std::unique_ptr<CDBConverterBase> MakeCatalogConverter(const CDBConverterRequest& r) {
    const int k = r.Kind;
    auto make = [&]() -> std::unique_ptr<CDBConverterBase> {
        switch (k) {
            case 3: return std::make_unique<CDB6XConverter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 4: return std::make_unique<CDB70Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 5: return std::make_unique<CDB80Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 6:
            case 7: return std::make_unique<CDBVrel1XConverter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue, k == 7);
            case 8: return std::make_unique<CDB90Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 9:
            case 10: return std::make_unique<CDB10Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 11:
            case 12: return std::make_unique<CDBVrel25Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 13:
            case 14: return std::make_unique<CDBVrel30Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 15: return std::make_unique<CDBVrel40Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 16:
            case 17: return std::make_unique<CDBVrel50Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 18:
            case 19: return std::make_unique<CDBVrel60Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 20: return std::make_unique<CDB160Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 21:
            case 22: return std::make_unique<CDBVrel70Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 23:
            case 24:
            case 25: return std::make_unique<CDBVrel80Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 26:
            case 27:
            case 28: return std::make_unique<CDBVrel90Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 30:
            case 31:
            case 32: return std::make_unique<CDBVrel100Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 34:
            case 35:
            case 36: return std::make_unique<CDBVrel2018Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            case 37:
            case 38:
            case 39: return std::make_unique<CDBVrel2019Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
            default: return nullptr;
        }
    };
    // The local roots of an old catalog are listed alike from 8.0 on.
    if (r.ForListing && (k == 3 || k == 4))
        return std::make_unique<CDB6XConverter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue);
    if (r.ForListing) return k >= 5 && k <= 39 && k != 29 && k != 33 ? std::make_unique<CDB80Converter>(r.Core, r.Source, r.IDs, r.Messages, r.Queue) : nullptr;
    return make();
}

void RegisterCatalogConverters() {
    static const bool registered = [] {
        RegisterConverterFactory(MakeCatalogConverter);
        return true;
    }();
    (void)registered;
}

}  // namespace cat
