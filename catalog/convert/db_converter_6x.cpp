// Catalogs of the 6.x generation: the check, the progress total and the
// tree passes (folder roots, folders, category roots, categories and their
// links). Trees are nested sets per root: a node's parent is the enclosing
// live node of its root with the smallest right bound.
#include <algorithm>
#include <cctype>
#include <functional>

#include "catalog/api/db_asset_interface.h"
#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_field_set_interface.h"
#include "catalog/api/db_lookup_list_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/convert/db_converters.h"
#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"
#include "catalog/tables/db_lookup_value_item_table.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

constexpr unsigned kLeftOutRootText = 40456;
constexpr unsigned kKeywordFieldText = 40154;

std::int64_t TextId(CDBOldTableRow& row, const char* name) {
    return std::strtoll(row.Text(name).c_str(), nullptr, 10);
}

std::string Trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

CDB6XConverter::CDB6XConverter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                               std::vector<std::string>* messages, CQueryResultQueue* queue)
    : CDB70Converter(core, oldFolder, ids, messages, queue) {
    // Texts of this generation are in the system code page.
    utf8_ = false;
    thumbFile_ = "Thumb.dbf";
}

int CDB6XConverter::Convert() {
    if (SourceIsTarget()) return DB_BAD_ARGUMENT;
    PostStart();
    int result = CheckVersion();
    if (result == DB_OK) result = CountRecords();
    // The passes build the catalog in a copy that takes its place only when
    // every one of them succeeded.
    if (result == DB_OK)
        result = InCopy([this] {
            const std::function<int()> passes[] = {
                [this] { return ConvertFolderRoots6X(); },     [this] { return ConvertFolders6X(); },
                [this] { return ConvertFileTypes(); },         [this] { return ConvertAssetTypes(); },
                [this] { return ConvertLookupListItems6X(); }, [this] { return ConvertAssets6X(); },
                [this] { return ConvertAssetTypeFileTypeJoins(); }, [this] { return ConvertLookupValues6X(); },
                [this] { return ConvertCategoryRoots6X(); },   [this] { return ConvertCategories6X(); },
                [this] { return ConvertCategoryLinks6X(); }};
            int r = DB_OK;
            for (const auto& pass : passes)
                if (r == DB_OK) r = pass();
            if (r != DB_OK) return r;
            (void)ConvertThumbnails();
            return ConvertKeywords();
        });
    PostEnd(result);
    return result;
}

int CDB6XConverter::OpenOld(const char* file, std::unique_ptr<xbase::Data4>& table) {
    // Every table this generation must have: one that does not open is
    // unreadable, whether it is missing or damaged.
    const int rc = OpenOldTable(file, table);
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

int CDB6XConverter::CheckVersion() {
    std::unique_ptr<xbase::Data4> config;
    if (OpenOld("Config.dbf", config) != DB_OK) return DB_TABLE_NOT_OPEN;
    config->select(nullptr);
    if (config->top() != 0 || config->eof()) {
        config->close();
        return DB_KIT_ERROR;
    }
    const int major = CDBOldTableRow(*config, true).Int("MAJOR_VER");
    config->close();
    return major < 0 ? DB_OLDER_VERSION : major > 0 ? DB_NEWER_VERSION : DB_OK;
}

int CDB6XConverter::CountRecords() {
    total_ = 0;
    std::unique_ptr<xbase::Data4> t;
    if (OpenOld("Thumb.dbf", t) == DB_OK) {
        total_ += t->recCount();
        t->close();
    }
    oldThumbRows_ = total_;
    for (const char* file : {"FolderRoot.dbf", "Folder.dbf", "FileType.dbf", "AssetType.dbf", "Asset.dbf",
                             "JoinFieldSetFileType.dbf", "JoinAssetTypeFileType.dbf", "LookupListItem.dbf",
                             "LookupValueItem.dbf", "CategoryRoot.dbf", "Category.dbf", "JoinCategoryAsset.dbf"}) {
        if (OpenOld(file, t) != DB_OK) return DB_TABLE_NOT_OPEN;
        total_ += t->recCount();
        t->close();
    }
    return DB_OK;
}

std::map<std::int64_t, std::int64_t> CDB6XConverter::NearestParents(std::vector<NestedNode> nodes) {
    // By root, then by left bound: the enclosing nodes of each node are on
    // the stack, innermost on top.
    std::sort(nodes.begin(), nodes.end(), [](const NestedNode& a, const NestedNode& b) {
        return a.root != b.root ? a.root < b.root : a.left != b.left ? a.left < b.left : a.right > b.right;
    });
    std::map<std::int64_t, std::int64_t> parent;
    std::vector<const NestedNode*> stack;
    for (const NestedNode& n : nodes) {
        if (!stack.empty() && stack.back()->root != n.root) stack.clear();
        while (!stack.empty() && !(stack.back()->left < n.left && stack.back()->right > n.right)) stack.pop_back();
        parent[n.id] = stack.empty() ? 0 : stack.back()->id;
        stack.push_back(&n);
    }
    return parent;
}

int CDB6XConverter::ConvertFolderRoots6X() {
    ExplicitIds(Tables()->FolderRootTable());
    CDBFolderInterface* folders = core_->FolderInterface();
    std::unique_ptr<xbase::Data4> probe;
    if (OpenOld("FolderRoot.dbf", probe) != DB_OK) return DB_TABLE_NOT_OPEN;
    probe->close();
    int result = DB_OK;
    const int rc = WalkOldTable("FolderRoot.dbf", [&](CDBOldTableRow& row) {
        CDBFolderRootRec rec;
        ReadFolderRootBase(row, rec);
        if (rec.ROOT_TYPE == "PhotoDisc") photoDiscRoots_.push_back(static_cast<double>(rec.FOLD_RT_ID));
        if (rec.ROOT_TYPE == "CD/DVD" || rec.ROOT_TYPE == "Removable") {
            skippedRoots_.insert(rec.FOLD_RT_ID);
            return true;
        }
        result = folders->AddFolderRootDirect(&rec);
        return result == DB_OK;
    });
    return rc != DB_OK ? rc : result;
}

int CDB6XConverter::ConvertFolders6X() {
    ExplicitIds(Tables()->FolderTable());
    CDBFolderInterface* folders = core_->FolderInterface();
    std::unique_ptr<xbase::Data4> probe;
    if (OpenOld("Folder.dbf", probe) != DB_OK) return DB_TABLE_NOT_OPEN;
    probe->close();
    // The bounds of every live folder first, then the folders in table order.
    std::vector<NestedNode> nodes;
    int rc = WalkOldTable("Folder.dbf", [&](CDBOldTableRow& row) {
        nodes.push_back({row.ID("FOLD_RT_ID"), TextId(row, "FOLDER_ID"), TextId(row, "LEFT_WALK"), TextId(row, "RIGHT_WALK")});
        return true;
    }, false);
    if (rc != DB_OK) return rc;
    const std::map<std::int64_t, std::int64_t> parents = NearestParents(nodes);
    int result = DB_OK;
    rc = WalkOldTable("Folder.dbf", [&](CDBOldTableRow& row) {
        CDBFolderRec rec;
        rec.NAME = row.Text("NAME");
        rec.FOLD_RT_ID = row.ID("FOLD_RT_ID");
        rec.FOLDER_ID = row.ID("FOLDER_ID");
        rec.FOLDR_TYPE = row.Int("FOLDR_TYPE");
        rec.IS_EXCLUDE = row.Text("IS_EXCLUDE") == "T" ? 1 : -1;
        if (skippedRoots_.count(rec.FOLD_RT_ID)) {
            skippedFolders_.insert(rec.FOLDER_ID);
            return true;
        }
        if (row.Number("LEFT_WALK") >= 2) {
            const auto it = parents.find(TextId(row, "FOLDER_ID"));
            // A folder none of whose enclosing folders is left is not added.
            if (it == parents.end() || it->second == 0) return true;
            rec.PRNT_ID = it->second;
        }
        result = folders->AddFolderDirect(&rec);
        return result == DB_OK;
    });
    return rc != DB_OK ? rc : result;
}

int CDB6XConverter::ConvertCategoryRoots6X() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    int rc = categories->DeleteAllCatRoots();
    if (rc == DB_OK) rc = categories->DeleteAllCategories();
    if (rc != DB_OK) return rc;
    ExplicitIds(Tables()->CategoryRootTable());
    ExplicitIds(Tables()->CategoryTable());
    // The icon of a root is that of its first category.
    std::map<std::int64_t, int> icons;
    rc = WalkOldTable("Category.dbf", [&](CDBOldTableRow& row) {
        icons.emplace(row.ID("CAT_ROOTID"), row.Int("ICON_ID"));
        return true;
    }, false);
    if (rc != DB_OK) return DB_TABLE_NOT_OPEN;
    const std::string leftOut = LoadCatalogString(kLeftOutRootText);
    rc = WalkOldTable("CategoryRoot.dbf", [&](CDBOldTableRow& row) {
        CDBCategoryRootRec rec;
        rec.CAT_ROOTID = row.ID("CAT_ROOTID");
        rec.NAME = row.Text("NAME");
        if (const auto it = icons.find(rec.CAT_ROOTID); it != icons.end()) rec.ICON_ID = it->second;
        if (!leftOut.empty() && rec.NAME.compare(0, leftOut.size(), leftOut) == 0) {
            leftOutCategoryRoot_ = rec.CAT_ROOTID;
            return true;
        }
        (void)categories->AddCategoryRootDirect(&rec);
        return true;
    });
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

int CDB6XConverter::ConvertCategories6X() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    std::vector<NestedNode> nodes;
    int rc = WalkOldTable("Category.dbf", [&](CDBOldTableRow& row) {
        nodes.push_back({row.ID("CAT_ROOTID"), TextId(row, "CAT_ID"), TextId(row, "LEFT_WALK"), TextId(row, "RIGHT_WALK")});
        return true;
    }, false);
    if (rc != DB_OK) return DB_TABLE_NOT_OPEN;
    const std::map<std::int64_t, std::int64_t> parents = NearestParents(nodes);
    rc = WalkOldTable("Category.dbf", [&](CDBOldTableRow& row) {
        CDBCategoryRec rec;
        rec.ROOT_ID = row.ID("CAT_ROOTID");
        rec.NAME = row.Text("NAME");
        rec.ATTRIBS = row.Int("ATTRIBS");
        rec.ID = TextId(row, "CAT_ID");
        if (leftOutCategoryRoot_ != 0 && rec.ROOT_ID == leftOutCategoryRoot_) return true;
        const auto it = parents.find(rec.ID);
        const std::int64_t parent = it == parents.end() ? 0 : it->second;
        rec.PRNT_ID = parent;
        (void)categories->AddCategory(parent, 0, &rec);
        return true;
    });
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

int CDB6XConverter::ConvertCategoryLinks6X() {
    CDBCategoryInterface* categories = core_->CategoryInterface();
    const int rc = WalkOldTable("JoinCategoryAsset.dbf", [&](CDBOldTableRow& row) {
        CDBJoinCategoryAssetRec rec;
        rec.CAT_ID = row.ID("CAT_ID");
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.SORT_ORDER = row.Int("SORT_ORDER");
        if (skippedAssets_.count(rec.ASSET_ID)) return true;
        CDBCategoryRec category;
        if (categories->GetCategoryInfo(rec.CAT_ID, &category) == DB_OK && category.ID == rec.CAT_ID)
            (void)categories->AddCategoryJoinRecord(&rec);
        return true;
    });
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

int CDB6XConverter::ConvertLookupListItems6X() {
    // The keyword and image-type lists of the current catalog.
    const std::int64_t keywordList = ids_ ? static_cast<std::int64_t>(ids_->IDs[15]) : 0;
    const std::int64_t imageTypeList = ids_ ? static_cast<std::int64_t>(ids_->IDs[16]) : 0;
    CDBLookupListInterface* lists = core_->LookupListInterface();
    ExplicitIds(Tables()->LookupListItemTable());
    int rc = lists->DeleteAllLookupListItemsItems();
    if (rc != DB_OK) return rc;
    std::unique_ptr<xbase::Data4> items;
    if (OpenOld("LookupListItem.dbf", items) != DB_OK) return DB_TABLE_NOT_OPEN;
    if (items->select("LL_ID_TAG") != 0) return DB_NO_TAG;
    CDBOldTableRow row(*items, utf8_);
    // List 2 (the old image types) goes into the current image-type list;
    // the lists that sort after it keep their ids; those before it go.
    int kit = items->seek(2.0);
    for (; kit == 0; kit = items->seekNext(2.0)) {
        AdvanceProgress(1);
        if (items->deleted()) continue;
        CDBLookupListItemRec rec;
        rec.LLITEM_ID = row.ID("LLITEM_ID");
        rec.LUL_ID = imageTypeList;
        rec.KEY = row.Text("KEY");
        rec.VALUE = row.Text("VALUE");
        (void)lists->AddLookupListItemRec(&rec);
    }
    for (kit = items->eof() ? xbase::r4eof : 0; kit == 0 && !items->eof(); kit = items->skip(1)) {
        AdvanceProgress(1);
        if (items->deleted() || row.ID("LUL_ID") <= 2) continue;
        CDBLookupListItemRec rec;
        rec.LLITEM_ID = row.ID("LLITEM_ID");
        rec.LUL_ID = row.ID("LUL_ID");
        rec.KEY = row.Text("KEY");
        rec.VALUE = row.Text("VALUE");
        if (rec.LUL_ID == keywordList) {
            // Keywords cannot hold separators: one item per cleaned text.
            std::string value = rec.VALUE;
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
            std::replace_if(value.begin(), value.end(), [](char ch) { return ch == ';' || ch == ',' || ch == ' '; }, '_');
            const auto [it, first] = keywordValues_.emplace(value, rec.LLITEM_ID);
            if (!first) {
                keywordMerge_[rec.LLITEM_ID] = it->second;
                continue;
            }
            rec.VALUE = value;
        }
        (void)lists->AddLookupListItemRec(&rec);
    }
    items->close();
    return DB_OK;
}

int CDB6XConverter::ConvertAssets6X() {
    std::unique_ptr<xbase::Data4> assets, values;
    if (OpenOld("Asset.dbf", assets) != DB_OK || OpenOld("LookupValueItem.dbf", values) != DB_OK)
        return DB_TABLE_NOT_OPEN;
    if (values->select("ASS_ID_TAG") != 0) return DB_NO_TAG;
    ExplicitIds(Tables()->AssetTable());
    if (assets->fieldNumber("COL0000001") == 0) return DB_KIT_ERROR;
    assets->close();
    CDBAssetInterface* writer = core_->AssetInterface();
    CDBOldTableRow value(*values, utf8_);
    // A logical column: "T" yes, "F" no, anything else unset.
    auto logical = [](CDBOldTableRow& row, const char* name) {
        const std::string v = row.Text(name);
        return v == "T" ? 1 : v == "F" ? 255 : 0;
    };
    return WalkOldTable("Asset.dbf", [&](CDBOldTableRow& row) {
        CDBAssetRec rec;
        rec.ASSET_ID = row.ID("ASSET_ID");
        rec.NAME = Trimmed(row.Text("DISPNAME"));
        rec.FOLDER_ID = row.ID("FOLDER_ID");
        rec.FILE_TP_ID = row.ID("FILE_TP_ID");
        rec.CRC = row.Int("CRC");
        rec.SORT_ORDER = row.Int("SORT_ORDER");
        if (skippedFolders_.count(rec.FOLDER_ID)) {
            skippedAssets_.insert(rec.ASSET_ID);
            return true;
        }
        rec.SIZE = static_cast<std::int64_t>(row.Number("COL0000001"));
        rec.FTMODIFIED = row.Time("COL0000002");
        if (rec.FTMODIFIED == 0) rec.FTMODIFIED = TimestampNow();
        rec.LMTSCNCMPL = rec.FTMODIFIED;
        rec.FTCREATED = row.Time("COL0000003");
        rec.FTACCESSED = row.Time("COL0000004");
        rec.ISREADONLY = logical(row, "COL0000005");
        rec.ISHIDDEN = logical(row, "COL0000006");
        rec.WIDTH = row.Int("COL0000008");
        rec.HEIGHT = row.Int("COL0000009");
        rec.BPP = row.Int("COL0000010");
        rec.NUM_PAGES = row.Int("COL0000011");
        rec.QELDATE = row.Time("COL0000015");
        rec.CAPTION = row.Text("COL0000016");
        rec.NOTES = row.Text("COL0000017");
        rec.AUTHOR = row.Text("COL0000018");
        rec.RATING = row.Int("COL0000019");
        rec.EXIFDATE = row.Time("COL0000047");
        // The image type: the first live value of the old image-type field set.
        const double key = static_cast<double>(rec.ASSET_ID);
        for (int k = values->seek(key); k == 0; k = values->seekNext(key))
            if (!values->deleted() && value.ID("FLD_SET_ID") == 14) {
                rec.IMAGE_TYPE = value.ID("LLITEM_ID");
                break;
            }
        (void)writer->AddAsset(&rec);
        return true;
    });
}

int CDB6XConverter::ConvertLookupValues6X() {
    std::unique_ptr<xbase::Data4> probe;
    if (OpenOld("LookupValueItem.dbf", probe) != DB_OK) return DB_TABLE_NOT_OPEN;
    probe->close();
    CDBFieldSetInterface* fields = core_->FieldSetInterface();
    CDBLookupListInterface* lists = core_->LookupListInterface();
    const std::string keywordField = LoadCatalogString(kKeywordFieldText);
    const int rc = WalkOldTable("LookupValueItem.dbf", [&](CDBOldTableRow& row) {
        CDBLookupValueItemRec rec;
        rec.LLITEM_ID = row.ID("LLITEM_ID");
        rec.FLD_SET_ID = row.ID("FLD_SET_ID");
        rec.ASSET_ID = row.ID("ASSET_ID");
        if (rec.FLD_SET_ID == 20 || rec.FLD_SET_ID == 0) {
            if (rec.FLD_SET_ID == 20)
                if (const auto it = keywordMerge_.find(rec.LLITEM_ID); it != keywordMerge_.end()) rec.LLITEM_ID = it->second;
            CDBFieldSetFieldRec named;
            if (fields->GetFieldSetFieldInfo(rec.FLD_SET_ID == 20 ? keywordField : std::string(), &named) != DB_OK)
                return true;
            rec.FLD_SET_ID = named.FLD_SET_ID;
        }
        if (skippedAssets_.count(rec.ASSET_ID)) return true;
        (void)lists->AddLookupValueItem(&rec);
        return true;
    });
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

int CDB6XConverter::GetFolderRootList(CDBFolderRootList& roots) {
    roots.RemoveAll();
    const int rc = WalkOldTable("FolderRoot.dbf", [&](CDBOldTableRow& row) {
        if (sys::CompareNoCase(Trimmed(row.Text("ROOT_TYPE")), "Local") != 0) return true;
        auto rec = std::make_unique<CDBFolderRootRec>();
        ReadFolderRootBase(row, *rec);
        const std::int64_t id = rec->FOLD_RT_ID;
        (void)roots.Add(id, std::move(rec));
        return true;
    }, false);
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

}  // namespace cat
