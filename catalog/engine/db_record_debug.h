// One-line texts of catalog records for the in-memory tables' dumps.
#pragma once

#include <string>

#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"

namespace cat {

// A time stamp as "yyyymmdd hh:mm:ss.mmm" of its UTC parts (all digits zero
// for the zero time stamp).
std::string DebugTimestamp(CDBTimestamp t);

std::string GetDebugString(const CDBFieldSetFieldRec& rec);
std::string GetDebugString(const CDBLookupListRec& rec);
std::string GetDebugString(const CDBFieldSetTableRec& rec);
std::string GetDebugString(const CDBAssetTypeRec& rec);
std::string GetDebugString(const CDBFileTypeRec& rec);
std::string GetDebugString(const CDBFolderRootRec& rec);
std::string GetDebugString(const CDBFolderRec& rec);
std::string GetDebugString(const CDBLookupListItemRec& rec);

}  // namespace cat
