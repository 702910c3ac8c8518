#include "catalog/engine/db_scratch_table.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cat {

CDBScratchTable::CDBScratchTable(CDBTableBase& source)
    : CDBTableBase(source.Core()), source_(source), name_(source.TableName()), idField_(source.IDFieldName()) {
    if (!source.IsOpen()) {
        status_ = DB_TABLE_NOT_OPEN;
        return;
    }
    xbase::Field4info fields = source.GetData4()->fieldInfo();
    for (auto& f : fields.items)
        if (f.nulls == xbase::r4autoIncrement || f.nulls == xbase::r4autoTimestamp) f.nulls = 0;
    xbase::Tag4info tags = source.GetData4()->tagInfo();
    // The definitions are used as given: no id field, stamp or id tags added.
    status_ = CreateFromInfo(idField_.c_str(), &fields, &tags, nullptr,
                             DB_CREATE_NO_ID | DB_CREATE_ID_NO_AUTOINC | DB_CREATE_NO_TS | DB_CREATE_TS_NO_AUTO |
                                 DB_CREATE_MEMO_BLOCK_64 | DB_CREATE_MEMO_COMPRESS);
}

int CDBScratchTable::Take(const std::function<void()>& fix) {
    if (status_ != DB_OK) return status_;
    return source_.CopyRecordTo(*this, fix);
}

int CDBScratchTable::Finish(const std::string& folder, const std::string& name, IProgress* progress) {
    int rc = status_;
    if (rc == DB_OK) rc = CopyTo(folder, name.c_str(), progress, false);
    const int closed = Close();
    return rc == DB_OK ? closed : rc;
}

int CDBTableBase::CopyRowsOfIDs(const char* tag, const std::vector<std::int64_t>& ids, const std::string& folder,
                                const std::string& name, IProgress* progress, const std::function<void()>& taken) {
    if (!IsOpen()) return DB_TABLE_NOT_OPEN;
    CDBScratchTable scratch(*this);
    int rc = scratch.Status();
    // The rows are found through the tag, then taken in id order.
    std::vector<std::pair<std::int64_t, long>> rows;
    auto note = [&] {
        rows.push_back({GetIDField(IDFieldName()), data_->recNo()});
        return true;
    };
    if (rc == DB_OK && ids.empty()) {
        rc = Select("ID_ND_TAG");
        int kit = rc == DB_OK ? data_->top() : 0;
        for (; rc == DB_OK && kit == 0 && !data_->eof(); kit = data_->skip(1)) note();
        if (rc == DB_OK && kit != 0 && kit != xbase::r4eof) rc = MapKitResult(kit);
    } else {
        std::vector<std::int64_t> keys = ids;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (std::size_t i = 0; i < keys.size() && rc == DB_OK; ++i) rc = VisitLiveRowsOfID(tag, keys[i], note);
    }
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size() && rc == DB_OK; ++i) {
        data_->go(rows[i].second);
        if (taken) taken();
        rc = scratch.Take();
    }
    const int finished = scratch.Finish(folder, name.empty() ? TableName() : name, progress);
    return rc == DB_OK ? finished : rc;
}

}  // namespace cat
