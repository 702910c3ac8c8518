// Catalogs of the 6.x generation: the check, the progress total and the
// tree passes (folder roots, folders, category roots, categories and their
// links). Trees are nested sets per root: a node's parent is the enclosing
// live node of its root with the smallest right bound.
#include <algorithm>

#include "catalog/api/db_category_interface.h"
#include "catalog/api/db_folder_interface.h"
#include "catalog/convert/db_converters.h"
#include "catalog/engine/catalog_strings.h"
#include "catalog/tables/db_category_tables.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

constexpr unsigned kLeftOutRootText = 40456;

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
}

int CDB6XConverter::Convert() {
    PostStart();
    int result = CheckVersion();
    if (result == DB_OK) result = CountRecords();
    if (result == DB_OK) {
        // Without the type, lookup, asset and thumbnail passes a conversion
        // would lose the pictures: refused, nothing written.
        sys::DebugOut("CDB6XConverter::Convert: skipped, the type, lookup, asset and thumbnail passes of 6.x catalogs "
                      "are not part of this catalog engine yet\n");
        result = DB_NOT_IMPLEMENTED;
    }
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
    thumbRecords_ = total_;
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
        rec.FOLD_RT_ID = row.ID("FOLD_RT_ID");
        rec.DISC_ID = row.Text("DISC_ID");
        rec.SYS_PATH = row.Text("SYS_PATH");
        rec.NAME = row.Text("NAME");
        rec.ROOT_TYPE = row.Text("ROOT_TYPE");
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

int CDB6XConverter::GetFolderRootList(CDBFolderRootList& roots) {
    roots.RemoveAll();
    const int rc = WalkOldTable("FolderRoot.dbf", [&](CDBOldTableRow& row) {
        if (sys::CompareNoCase(Trimmed(row.Text("ROOT_TYPE")), "Local") != 0) return true;
        auto rec = std::make_unique<CDBFolderRootRec>();
        rec->FOLD_RT_ID = row.ID("FOLD_RT_ID");
        rec->DISC_ID = row.Text("DISC_ID");
        rec->SYS_PATH = row.Text("SYS_PATH");
        rec->NAME = row.Text("NAME");
        rec->ROOT_TYPE = row.Text("ROOT_TYPE");
        const std::int64_t id = rec->FOLD_RT_ID;
        (void)roots.Add(id, std::move(rec));
        return true;
    }, false);
    return rc == DB_OK ? DB_OK : DB_TABLE_NOT_OPEN;
}

}  // namespace cat
