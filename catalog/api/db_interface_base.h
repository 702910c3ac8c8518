// The base of the catalog interfaces: the connection core they work on and
// the common guards of every method.
#pragma once

#include "catalog/engine/db_codes.h"
#include "catalog/engine/db_connection.h"
#include "catalog/engine/db_table_manager.h"

namespace cat {

class CDBInterfaceBase {
public:
    explicit CDBInterfaceBase(CDBConnectionCore* core) : core_(core) {}
    virtual ~CDBInterfaceBase() = default;

    // Kinds of tables for DisableAutoIncrement.
    enum TableKind : int {
        TK_ASSET = 0, TK_CATEGORY, TK_CATEGORY_ROOT, TK_FOLDER, TK_FOLDER_ROOT, TK_FILE_TYPE, TK_LOOKUP_LIST_ITEM,
        TK_ASSET_TYPE, TK_DATE_INFO, TK_KEYWORD, TK_COLLECTION, TK_COLLECTION_ROOT, TK_COLLECTION_QUERY, TK_COLLECTION_ASSET,
    };
    // Records appended afterwards to that table keep the ids written into
    // them, until it is opened again. 1013 always, for unknown kinds too.
    int DisableAutoIncrement(int tableKind);

protected:
    bool ReadOnly() const { return core_->OpenMode() == DB_MODE_READONLY; }
    CDBTableManager* Tables() const { return core_->TableManager(); }
    CDBConnectionCore* core_;
};

}  // namespace cat
