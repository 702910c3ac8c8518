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

protected:
    bool ReadOnly() const { return core_->OpenMode() == DB_MODE_READONLY; }
    CDBTableManager* Tables() const { return core_->TableManager(); }
    CDBConnectionCore* core_;
};

}  // namespace cat
