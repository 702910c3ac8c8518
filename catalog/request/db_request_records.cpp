#include "catalog/request/db_request_records.h"

#include <strings.h>

#include <cstdio>

#include "catalog/request/db_date_conversions.h"
#include "platform/system/text.h"

namespace cat {

bool AddFolderRoots(CDBFolderRootList& list, const CDBFolderRootRec* recs, int count) {
    for (int i = 0; recs && i < count; ++i) {
        const std::int64_t id = recs[i].FOLD_RT_ID;
        if (list.Find(id) && !list.Replaces()) return false;
        if (list.Add(id, std::make_unique<CDBFolderRootRec>(recs[i])) != DB_OK) return false;
    }
    return true;
}

CDBFolderRootRec* FindFolderRootByKey(CDBFolderRootList& list, const std::string& key) {
    for (std::size_t i = 0; i < list.Count(); ++i) {
        CDBFolderRootRec* rec = list.At(i);
        if (rec && sys::UpperCase(rec->GetDBRootPath()) == sys::UpperCase(key)) return rec;
    }
    return nullptr;
}

void GetLocalFolderRoots(CDBFolderRootList& list, std::vector<CDBFolderRootRec*>& out, bool copies) {
    out.clear();
    for (std::size_t i = 0; i < list.Count(); ++i) {
        CDBFolderRootRec* rec = list.At(i);
        if (!rec || strcasecmp(rec->ROOT_TYPE.c_str(), "Local") != 0) continue;
        out.push_back(copies ? new CDBFolderRootRec(*rec) : rec);
    }
}

std::string LookupListItemDebugLine(const CDBLookupListItemRec& item) {
    std::string key = item.KEY;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    char buf[512];
    std::snprintf(buf, sizeof buf, "LLItemID %4llu, LLID %4llu, TS %21s, Key %12s, Value %28s",
                  static_cast<unsigned long long>(item.LLITEM_ID), static_cast<unsigned long long>(item.LUL_ID),
                  FormatFileTime(item.TS).c_str(), key.c_str(), item.VALUE.c_str());
    return buf;
}

bool LookupListItemBefore(const CDBLookupListItemRec& a, const CDBLookupListItemRec& b) {
    return sys::UpperCase(a.VALUE) < sys::UpperCase(b.VALUE);
}

}  // namespace cat
