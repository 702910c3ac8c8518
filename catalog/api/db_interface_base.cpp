#include "catalog/api/db_interface_base.h"

#include "catalog/tables/db_asset_table.h"
#include "catalog/tables/db_file_type_table.h"
#include "catalog/tables/db_folder_root_table.h"
#include "catalog/tables/db_folder_table.h"
#include "catalog/tables/db_lookup_list_table.h"

namespace cat {

int CDBInterfaceBase::DisableAutoIncrement(int tableKind) {
    CDBTableSet* tm = Tables();
    if (!tm) return DB_OK;
    CDBTableBase* t = nullptr;
    switch (tableKind) {
        case TK_ASSET: t = tm->AssetTable(); break;
        case TK_FOLDER: t = tm->FolderTable(); break;
        case TK_FOLDER_ROOT: t = tm->FolderRootTable(); break;
        case TK_FILE_TYPE: t = tm->FileTypeTable(); break;
        case TK_LOOKUP_LIST_ITEM: t = tm->LookupListItemTable(); break;
        default: break;  // tables this catalog does not keep yet, and unknown kinds
    }
    if (t && t->IsOpen()) t->DisableAutoIncrement();
    return DB_OK;
}

}  // namespace cat
