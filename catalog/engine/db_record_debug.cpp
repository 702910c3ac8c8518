#include "catalog/engine/db_record_debug.h"

#include <cstdio>
#include <vector>

namespace cat {

namespace {

template <class... Args>
std::string format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, args...);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// The one-byte flags hold 1 for yes and 255 (-1) for no.
int signedByte(unsigned char v) { return static_cast<signed char>(v); }

}  // namespace

std::string DebugTimestamp(CDBTimestamp t) {
    const DateParts p = SplitTimestamp(t);
    return format("%04u%02u%02u %02u:%02u:%02u.%03u", static_cast<unsigned>(p.year), static_cast<unsigned>(p.month),
                  static_cast<unsigned>(p.day), static_cast<unsigned>(p.hour), static_cast<unsigned>(p.minute),
                  static_cast<unsigned>(p.second), static_cast<unsigned>(p.msec));
}

std::string GetDebugString(const CDBFieldSetFieldRec& r) {
    return format(
        "FSFID %6llu, LLID %6llu, RelatedFID %6llu, FSTableID %6lld, ColName %12s, DispName %52s, TS %21s, DataType %2d, "
        "ClientID %8d, Size %8d, Decimals %8d, Attr %8d, Indexed %2d, FullText %2d",
        static_cast<unsigned long long>(r.FLD_SET_ID), static_cast<unsigned long long>(r.LUL_ID),
        static_cast<unsigned long long>(r.REL_ID), static_cast<long long>(r.FS_TABL_ID), r.COL_NAME.c_str(),
        r.DISP_NAME.c_str(), DebugTimestamp(r.TS).c_str(), r.DATA_TYPE, r.CLIENT_ID, r.SIZE, r.DECIMALS, r.ATTRS,
        signedByte(r.IS_INDEXED), signedByte(r.IS_FULLTXT));
}

std::string GetDebugString(const CDBLookupListRec& r) {
    return format("LLID %6llu, TS %21s, Name %28s, KeyName %31s, ValName %33s, Hidden %2d, Auto %2d",
                  static_cast<unsigned long long>(r.LUL_ID), DebugTimestamp(r.TS).c_str(), r.NAME.c_str(),
                  r.KEY_NAME.c_str(), r.VALUE_NAME.c_str(), static_cast<int>(r.IS_KEY_HD), static_cast<int>(r.IS_KEY_AT));
}

std::string GetDebugString(const CDBFieldSetTableRec& r) {
    return format("TableID %4llu, TS %12s, TableName %12s", static_cast<unsigned long long>(r.FS_TABL_ID),
                  DebugTimestamp(r.TS).c_str(), r.NAME.c_str());
}

std::string GetDebugString(const CDBAssetTypeRec&) { return "CDBAssetTypeRec debug string not implemented yet"; }
std::string GetDebugString(const CDBFileTypeRec&) { return "CDBFileTypeRec debug string not implemented yet"; }
std::string GetDebugString(const CDBFolderRootRec&) { return "CDBFolderRootRec debug string not implemented yet"; }
std::string GetDebugString(const CDBFolderRec&) { return "CDBFolderRec debug string not implemented yet"; }

std::string GetDebugString(const CDBLookupListItemRec& r) {
    return format("LLItemID %4llu, LLID %4llu, TS %21s, Key %12s, Value %28s",
                  static_cast<unsigned long long>(r.LLITEM_ID), static_cast<unsigned long long>(r.LUL_ID),
                  DebugTimestamp(r.TS).c_str(), r.KEY.c_str(), r.VALUE.c_str());
}

}  // namespace cat
