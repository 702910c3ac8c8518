// Catalogs of table layouts 1.10 to 1.17. One table plan serves all eight
// layouts; each class tells what its layout needs beyond the tables every
// layout takes over whole.
#include <cmath>
#include <filesystem>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_collection_interface.h"
#include "catalog/convert/db_converters.h"
#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_collection_tables.h"
#include "catalog/tables/db_date_info_table.h"
#include "catalog/tables/db_face_tables.h"
#include "catalog/tables/db_field_set_tables.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_import_tables.h"
#include "catalog/tables/db_keyword_tables.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "catalog/tables/db_sub_table.h"
#include "catalog/tables/db_sync_device_tables.h"
#include "catalog/tables/db_thumb_table.h"
#include "platform/system/text.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

// Field-set client ids of the EXIF makers' note and camera make.
constexpr int kMakersNoteClient = 103;
constexpr int kCameraMakeClient = 60;
constexpr std::uint64_t kHasExifScanMask = 0x4000000;

// 1 is yes, -1 no (255), anything else unset.
int FlagOf(CDBOldTableRow& row, const char* name) {
    const int v = row.Int(name);
    return v == 1 ? 1 : v == -1 ? 255 : 0;
}

// A text as stored: a memo's text up to its first zero byte, or the
// field's own text; only names lose their trailing blanks.
std::string StoredText(xbase::Data4& data, const char* name) {
    xbase::Field4 f;
    if (f.init(data, name) != 0 || !f.isValid()) return {};
    std::string text = f.type() == 'M' || f.type() == 'X' ? xbase::Field4memo(f).str() : f.str();
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

bool StartsNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && sys::CompareNoCase(text.substr(0, n), prefix) == 0;
}

std::string StemOf(CDBTableBase* table) {
    return table && table->GetData4() ? std::filesystem::path(table->GetData4()->fileName()).stem().string() : "";
}

}  // namespace

// ---------------------------------------------------------------- the classes

CDBVrel60Converter::CDBVrel60Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel50Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 10;
    stepCode_ = 19;
    missingIndexNotFound_ = true;
}

CDB160Converter::CDB160Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                 std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel60Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 11;
    stepCode_ = 20;
    plan_.categoryRootsByRow = false;
}

CDBVrel70Converter::CDBVrel70Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDB160Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 11;
    stepCode_ = 22;
    plan_.categoryRootsByRow = true;
    plan_.exif = ExifForm::NoteKept;
}

CDBVrel80Converter::CDBVrel80Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel70Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 12;
    stepCode_ = 24;
}

CDBVrel90Converter::CDBVrel90Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                                       std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDBVrel80Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 13;
    stepCode_ = 27;
    plan_.collections = CollectionStep::Rows;
    plan_.assets = AssetForm::B;
    plan_.thumbnails3 = true;
}

CDBVrel100Converter::CDBVrel100Converter(CDBInterfaceContext* core, const std::string& oldFolder,
                                         CDBConverterIDs* ids, std::vector<std::string>* messages,
                                         CQueryResultQueue* queue)
    : CDBVrel90Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 15;
    stepCode_ = 31;
    plan_.categoryRootsByRow = false;
    plan_.collections = CollectionStep::Copied;
    plan_.exif = ExifForm::Copied;
}

CDBVrel2018Converter::CDBVrel2018Converter(CDBInterfaceContext* core, const std::string& oldFolder,
                                           CDBConverterIDs* ids, std::vector<std::string>* messages,
                                           CQueryResultQueue* queue)
    : CDBVrel100Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 16;
    stepCode_ = 35;
    plan_.importTables = true;
    plan_.assets = AssetForm::C;
}

CDBVrel2019Converter::CDBVrel2019Converter(CDBInterfaceContext* core, const std::string& oldFolder,
                                           CDBConverterIDs* ids, std::vector<std::string>* messages,
                                           CQueryResultQueue* queue)
    : CDBVrel2018Converter(core, oldFolder, ids, messages, queue) {
    minor_ = 17;
    stepCode_ = 38;
    plan_.faceTables = true;
    plan_.assets = AssetForm::D;
}

// ---------------------------------------------------------------- the plan

int CDBVrel60Converter::ConvertTables() {
    CDBTableSet* t = Tables();
    total_ = 160;
    counter_ = 0;
    auto step = [this](int rc) {
        if (rc == DB_OK) AdvanceProgress(5);
        return rc;
    };
    int r = DB_OK;
    for (CDBTableBase* table :
         {static_cast<CDBTableBase*>(t->DateInfoTable()), static_cast<CDBTableBase*>(t->AssetTypeTable()),
          static_cast<CDBTableBase*>(t->FileTypeTable()), static_cast<CDBTableBase*>(t->JoinAssetTypeFileTypeTable()),
          static_cast<CDBTableBase*>(t->LookupListTable()), static_cast<CDBTableBase*>(t->LookupListItemTable())})
        if (r == DB_OK) r = CopyOnly(table);
    if (r == DB_OK)
        r = plan_.categoryRootsByRow ? step(CDB80Converter::ConvertCategoryRoots()) : CopyOnly(t->CategoryRootTable());
    if (r == DB_OK) r = CopyOnly(t->CategoryTable());
    if (r == DB_OK && plan_.collections != CollectionStep::None) {
        r = CopyOnly(t->CollectionRootTable());
        if (r == DB_OK)
            r = plan_.collections == CollectionStep::Rows ? step(ConvertCollections()) : CopyOnly(t->CollectionTable());
        if (r == DB_OK) r = CopyOnly(t->CollectionQueryTable());
        if (r == DB_OK) r = CopyOnly(t->CollectionAssetTable());
    }
    if (r == DB_OK) r = CopyOnly(t->KeywordTable());
    if (r == DB_OK) r = step(CDB80Converter::ConvertFolderRoots());
    if (r == DB_OK) r = CopyOnly(t->FolderTable());
    if (r == DB_OK && plan_.importTables) {
        r = CopyOnly(t->ImportRootTable());
        if (r == DB_OK) r = CopyOnly(t->ImportTable());
    }
    if (r == DB_OK) r = CopyOnly(t->JoinCategoryAssetTable());
    if (r == DB_OK) r = CopyOnly(t->JoinKeywordAssetTable());
    std::set<std::int64_t> faces;
    if (r == DB_OK && plan_.faceTables) {
        for (CDBTableBase* table :
             {static_cast<CDBTableBase*>(t->FaceDescriptorTable()), static_cast<CDBTableBase*>(t->PersonTable()),
              static_cast<CDBTableBase*>(t->PersonThumbTable()), static_cast<CDBTableBase*>(t->RecognizedPersonTable()),
              static_cast<CDBTableBase*>(t->FaceTable()), static_cast<CDBTableBase*>(t->ManualFacePersonTable())})
            if (r == DB_OK) r = CopyOnly(table);
        if (r == DB_OK) r = step(CollectFaceAssets(faces));
    }
    if (r == DB_OK) r = step(ConvertLaterAssets(plan_.assets == AssetForm::D ? &faces : nullptr));
    // The makers'-note and camera-make columns of the field set.
    std::string noteColumn, makeColumn;
    if (r == DB_OK && plan_.exif != ExifForm::Copied) {
        (void)t->FieldSetFieldTable()->GetColumnNameByClientID(kMakersNoteClient, noteColumn);
        if (plan_.exif == ExifForm::NoteKept)
            (void)t->FieldSetFieldTable()->GetColumnNameByClientID(kCameraMakeClient, makeColumn);
    }
    for (CDBSubTableBase* sub : t->SubTables()) {
        if (r != DB_OK) break;
        const bool exif = plan_.exif != ExifForm::Copied && sys::CompareNoCase(sub->TableName(), "AssetExif") == 0;
        r = step(exif ? ConvertAssetExif(*sub, *t->AssetTable(), noteColumn, makeColumn) : CopyTable(sub, 0));
    }
    if (r == DB_OK) r = CopyOnly(t->ThumbTable(1));
    if (r == DB_OK) r = CopyOnly(t->ThumbTable(2));
    if (r == DB_OK && plan_.thumbnails3) r = CopyOnly(t->ThumbTable(3));
    if (r == DB_OK) r = CopyOnly(t->SyncDeviceTable());
    if (r == DB_OK) r = CopyOnly(t->JoinSyncDeviceAssetTable());
    if (r == DB_OK) r = CopyOnly(t->LookupValueItemTable());
    if (r == DB_OK) r = step(ConvertKeywords());
    return r;
}

// ---------------------------------------------------------------- faces

int CDBVrel60Converter::CollectFaceAssets(std::set<std::int64_t>& assets) {
    // The copied face tables are the old files: read them there, read-only.
    CDBTableSet* t = Tables();
    std::map<std::int64_t, std::int64_t> assetOfFace;
    std::multimap<std::int64_t, std::int64_t> assetsOfDescriptor;
    int rc = WalkOldTable((StemOf(t->FaceTable()) + ".dbf").c_str(), [&](CDBOldTableRow& row) {
        const std::int64_t asset = row.ID("ASSET_ID");
        assetOfFace[row.ID("FACE_ID")] = asset;
        if (row.ID("DESC_ID") > 0) assetsOfDescriptor.emplace(row.ID("DESC_ID"), asset);
        return true;
    }, false);
    if (rc == DB_OK)
        rc = WalkOldTable((StemOf(t->ManualFacePersonTable()) + ".dbf").c_str(), [&](CDBOldTableRow& row) {
            const auto it = assetOfFace.find(row.ID("FACE_ID"));
            if (it != assetOfFace.end() && it->second > 0) assets.insert(it->second);
            return true;
        }, false);
    if (rc == DB_OK)
        rc = WalkOldTable((StemOf(t->RecognizedPersonTable()) + ".dbf").c_str(), [&](CDBOldTableRow& row) {
            const auto [from, to] = assetsOfDescriptor.equal_range(row.ID("DESC_ID_R"));
            for (auto it = from; it != to; ++it) assets.insert(it->second);
            return true;
        }, false);
    return rc;
}

// ---------------------------------------------------------------- assets

int CDBVrel60Converter::ConvertLaterAssets(const std::set<std::int64_t>* faces) {
    std::unique_ptr<xbase::Data4> old;
    int rc = OpenOldTable("Asset.dbf", old);
    if (rc != DB_OK) return rc;
    if (old->fieldNumber("SIZE") == 0) return DB_KIT_ERROR;
    old->close();
    ExplicitIds(Tables()->AssetTable());
    CDBAssetInterface* writer = core_->AssetInterface();
    const AssetForm form = plan_.assets;
    const bool b = form != AssetForm::A, c = form == AssetForm::C || form == AssetForm::D, d = form == AssetForm::D;
    int last = DB_OK;
    std::unique_ptr<xbase::Data4> table;
    rc = OpenOldTable("Asset.dbf", table);
    if (rc != DB_OK) return rc;
    table->select(nullptr);
    CDBOldTableRow row(*table, true);
    auto text = [&](const char* name) { return StoredText(*table, name); };
    for (int kit = table->top(); kit == 0 && !table->eof(); kit = table->skip(1)) {
        AdvanceProgress(1);
        if (table->deleted()) continue;
        CDBAssetRec rec;
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.NAME = row.Text("NAME");
        rec.FOLDER_ID = row.ID("FOLDER_ID");
        rec.FILE_TP_ID = row.ID("FILE_TP_ID");
        rec.CRC = row.Int("CRC");
        rec.SORT_ORDER = row.Int("SORT_ORDER");
        rec.SIZE = static_cast<std::int64_t>(row.Number("SIZE"));
        rec.FTMODIFIED = row.Time("FTMODIFIED");
        if (rec.FTMODIFIED == 0) rec.FTMODIFIED = TimestampNow();
        rec.FTCREATED = row.Time("FTCREATED");
        rec.FTACCESSED = row.Time("FTACCESSED");
        rec.ISREADONLY = FlagOf(row, "ISREADONLY");
        rec.ISHIDDEN = FlagOf(row, "ISHIDDEN");
        rec.WIDTH = row.Int("WIDTH");
        rec.HEIGHT = row.Int("HEIGHT");
        rec.BPP = row.Int("BPP");
        rec.NUM_PAGES = row.Int("NUM_PAGES");
        rec.QELDATE = row.Time("QELDATE");
        rec.CAPTION = text("CAPTION");
        rec.NOTES = text("NOTES");
        rec.AUTHOR = text("AUTHOR");
        rec.RATING = row.Int("RATING");
        rec.LABEL = text("LABEL");
        rec.EXIFDATE = row.Time("EXIFDATE");
        rec.IMAGE_TYPE = row.ID("IMAGE_TYPE");
        rec.HASASAUDIO = FlagOf(row, "HASASAUDIO");
        rec.HASEMCPROF = FlagOf(row, "HASEMCPROF");
        rec.ATTRS = row.Int("ATTRS");
        rec.HASEXIFSCN = FlagOf(row, "HASEXIFSCN");
        rec.LMTSCNCMPL = row.Time("LMTSCNCMPL");
        rec.TAGGED = FlagOf(row, "TAGGED");
        rec.RAWDATE = row.Time("RAWDATE");
        rec.RPP = text("RPP");
        rec.RPPUSED = FlagOf(row, "RPPUSED");
        rec.ISTHMBROT = FlagOf(row, "ISTHMBROT");
        rec.QELDBUPOFF = FlagOf(row, "QELDBUPOFF");
        rec.HASQELDBSC = FlagOf(row, "HASQELDBSC");
        rec.QELONLINE = FlagOf(row, "QELONLINE");
        rec.IMGEDITED = FlagOf(row, "IMGEDITED");
        rec.DEVELOPED = FlagOf(row, "DEVELOPED");
        if (b) {
            rec.ISORPHAN = FlagOf(row, "ISORPHAN");
            rec.SNAPSHOTS = text("SNAPSHOTS");
        }
        if (c) {
            rec.ISREMOTE = FlagOf(row, "ISREMOTE");
            rec.RSVDMEMO1 = text("RSVDMEMO1");
        }
        if (d) {
            rec.RSVDBOOL1 = FlagOf(row, "RSVDBOOL1");
            rec.LMTFACESCN = row.Time("LMTFACESCN");
            if (faces && faces->count(rec.ASSET_ID)) rec.FACEEBDPD = 1;
        }
        rec.QELDBLMT = TimestampNow();
        rec.MDDIRTY = 0;
        rec.GEOLUNDONE = 0;
        // A record the catalog refuses does not stop the pass.
        last = writer->AddAssetDirect(&rec);
    }
    table->close();
    return last;
}

// ---------------------------------------------------------------- AssetExif

int CDBVrel60Converter::ConvertAssetExif(CDBTableBase& table, CDBAssetTable& assets, const std::string& noteColumn,
                                         const std::string& makeColumn) {
    std::unique_ptr<xbase::Data4> old;
    int rc = OpenOldTable(std::string(table.TableName()) + ".dbf", old);
    if (rc != DB_OK) return rc;
    const bool keepNote = plan_.exif == ExifForm::NoteKept;
    xbase::Data4& target = *table.GetData4();
    const int n = old->numFields(), m = target.numFields();
    // The last two old fields land on the last two current ones.
    auto targetOf = [&](int i) { return m > n && i > n - 2 ? i + (m - n) : i; };
    // The special columns, by name, the first match only.
    int noteField = 0, makeField = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string name = xbase::Field4(*old, i).name();
        if (!noteField && !noteColumn.empty() && sys::CompareNoCase(name, noteColumn) == 0) noteField = i;
        if (keepNote && !makeField && !makeColumn.empty() && sys::CompareNoCase(name, makeColumn) == 0) makeField = i;
    }
    old->select(nullptr);
    for (int kit = old->top(); rc == DB_OK && kit == 0 && !old->eof(); kit = old->skip(1)) {
        if (old->deleted()) continue;
        if (target.appendStart() != 0) {
            rc = DB_KIT_ERROR;
            break;
        }
        target.blank();
        bool makeMatches = false, flag = false;
        for (int i = 1; i <= n; ++i) {
            const int j = targetOf(i);
            xbase::Field4 from(*old, i);
            const bool memoHasData =
                (from.type() == 'M' || from.type() == 'X') ? xbase::Field4memo(from).len() != 0 : !from.str().empty();
            if (i == makeField && memoHasData) {
                const std::string make = StoredText(*old, from.name());
                makeMatches = StartsNoCase(make, "NIKON") || StartsNoCase(make, "Canon");
            }
            if (i == noteField) {
                if (!keepNote) {
                    flag = flag || memoHasData;
                    continue;
                }
                if (makeMatches && memoHasData) flag = true;
            }
            if (j < 1 || j > m) continue;
            xbase::Field4 to(target, j);
            switch (from.type()) {
                case 'T':
                case '7': to.assignField(from); break;
                case 'B': to.assignDouble(from.getDouble()); break;
                case 'I': to.assignLong(from.getLong()); break;
                case 'X':
                    if (keepNote) {
                        xbase::Field4memo src(from);
                        xbase::Field4memo(to).assign(src.ptr(), src.len());
                        break;
                    }
                    [[fallthrough]];
                default: {
                    const std::string value = StoredText(*old, from.name());
                    if (to.type() == 'M' || to.type() == 'X') xbase::Field4memo(to).assign(value.c_str());
                    else to.assign(value.c_str());
                    break;
                }
            }
        }
        if (target.append() != 0) {
            rc = DB_KIT_ERROR;
            break;
        }
        if (flag) {
            CDBAssetRec rec;
            const std::int64_t id = static_cast<std::int64_t>(std::llround(xbase::Field4(target, "ASSET_ID").getDouble()));
            rc = assets.GetAssetInfo(id, kHasExifScanMask, rec);
            if (rc == DB_OK) {
                rec.ASSET_ID = id;
                rec.HASEXIFSCN = 255;
                rec.FieldMask = kHasExifScanMask;
                rc = assets.UpdateRecord(rec, false);
            }
        }
    }
    old->close();
    (void)table.Flush();
    return rc;
}

// ---------------------------------------------------------------- collections

int CDBVrel90Converter::CollectionIcon(int iconId, int attribs) {
    if (iconId == 0 || iconId == -1) return (attribs & 0x10) ? 18335 : (attribs & 0x40) ? 18336 : 18334;
    return iconId < 18000 ? iconId + 1000 : iconId;
}

int CDBVrel90Converter::ConvertCollections() {
    CDBCollectionInterface* collections = core_->CollectionInterface();
    if (!collections) return DB_NO_INTERFACE;
    ExplicitIds(Tables()->CollectionTable());
    return WalkOldTable("Collection.dbf", [&](CDBOldTableRow& row) {
        CDBCollectionRec rec;
        rec.ID = row.ID("COL_ID");
        rec.ROOT_ID = row.ID("CLR_ROOTID");
        rec.PRNT_ID = row.ID("PRNT_ID");
        rec.NAME = row.Text("NAME");
        rec.ATTRIBS = row.Int("ATTRIBS");
        rec.ICON_ID = CollectionIcon(row.Int("ICON_ID"), rec.ATTRIBS);
        (void)collections->AddCollectionDirect(&rec);
        return true;
    });
}

}  // namespace cat
